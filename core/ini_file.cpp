#include "core/ini_file.h"
#include "core/ascii_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "core/codepage.h"
#include "core/file_system.h"
#include "core/regional.h"
#include "core/sync_worker.h"

namespace core {
namespace {

constexpr std::string_view kTerminatorKey = "DATA";
constexpr std::string_view kTerminatorValue = "Binary Appended";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view content(std::string_view line) {  // the line without its ending
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A line ends with LF, CR LF, or (the last line of a file) a lone CR.
std::string_view ending(std::string_view line) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") return "\r\n";
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) return line.substr(line.size() - 1);
    return "";
}


enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, untrimmed
};

ParsedLine parseLine(std::string_view raw) {
    ParsedLine p;
    const std::string_view line = trim(content(raw));
    if (line.empty() || line.front() == ';') return p;
    if (line.front() == '[') {
        const size_t close = line.find(']');
        p.kind = LineKind::Section;
        p.name = trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = LineKind::Key;
    p.name = trim(line.substr(0, eq));
    p.value = line.substr(eq + 1);
    return p;
}

std::string readValue(std::string_view raw) {
    std::string_view v = trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

}  // namespace

// ---------------------------------------------------------------- IniDocument

bool IniDocument::isTerminatorLine(std::string_view line) {
    const ParsedLine p = parseLine(line);
    return p.kind == LineKind::Key && asciiEqualNoCase(p.name, kTerminatorKey) && trim(p.value) == kTerminatorValue;
}

IniDocument::IniDocument(std::string_view bytes, bool wholeText) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        lines_.emplace_back(bytes.substr(pos, end - pos));
        pos = end;
        if (isTerminatorLine(lines_.back())) {
            terminator_ = static_cast<long>(lines_.size()) - 1;
            if (!wholeText) break;
        }
    }
}

void IniDocument::recountTerminator() {
    terminator_ = -1;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (isTerminatorLine(lines_[i])) {
            terminator_ = static_cast<long>(i);
            return;
        }
}

const IniDocument::Index& IniDocument::index() const {
    if (index_) return *index_;
    Index idx;
    std::string current;  // lower-case name of the section being walked, "" when it is not the first of its name
    SectionSpan* open = nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = parseLine(lines_[i]);
        if (p.kind == LineKind::Section) {
            if (open) open->end = i;
            open = nullptr;
            current = asciiLower(p.name);
            auto [it, added] = idx.sections.try_emplace(current, SectionSpan{i, lines_.size()});
            if (added)
                open = &it->second;
            else
                current.clear();
        } else if (p.kind == LineKind::Key && open) {
            idx.keys.try_emplace(current + '\n' + asciiLower(p.name), i);
        }
    }
    index_ = std::move(idx);
    return *index_;
}

// A name is looked up as the reader takes it from a line: blanks at either end are not part of it.
std::optional<IniDocument::SectionSpan> IniDocument::findSection(std::string_view section) const {
    const auto& sections = index().sections;
    const auto it = sections.find(asciiLower(utf8ToCp1252(trim(section))));
    if (it == sections.end()) return std::nullopt;
    return it->second;
}

std::optional<size_t> IniDocument::findKey(std::string_view section, std::string_view key) const {
    const auto& keys = index().keys;
    const auto it = keys.find(asciiLower(utf8ToCp1252(trim(section))) + '\n' + asciiLower(utf8ToCp1252(trim(key))));
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const auto at = findKey(section, key);
    if (!at) return std::nullopt;
    return cp1252ToUtf8(readValue(parseLine(lines_[*at]).value));
}

bool IniDocument::hasSection(std::string_view section) const { return findSection(section).has_value(); }

void IniDocument::insertLine(size_t at, std::string line) {
    if (at > 0) {
        // The line before gets an ending when it has none; a lone CR is completed to CR LF.
        std::string& before = lines_[at - 1];
        if (before.empty() || before.back() != '\n') before += before.ends_with('\r') ? "\n" : "\r\n";
    }
    const bool terminator = terminator_ < 0 && isTerminatorLine(line);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    index_.reset();
    if (terminator)
        terminator_ = static_cast<long>(at);
    else if (terminator_ >= 0 && static_cast<long>(at) <= terminator_)
        ++terminator_;
}

bool IniDocument::canHold(std::string_view section, std::string_view key) {
    // "[name]" reads back as the name up to the first "]"; "name=value" as a key unless the
    // line starts as a comment or a section; a line ending ends either.
    const std::string_view s = trim(section), k = trim(key);
    if (s.empty() || s.find_first_of("]\r\n") != std::string_view::npos) return false;
    if (k.empty() || k.find_first_of("=\r\n") != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return false;
    return true;
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    if (!canHold(section, key) || value.find('\n') != std::string_view::npos) return false;
    const std::string k = utf8ToCp1252(trim(key));
    const std::string v = utf8ToCp1252(value);
    const auto span = findSection(section);
    if (span) {
        if (const auto at = findKey(section, key)) {
            std::string& line = lines_[*at];
            const std::string name(parseLine(line).name);
            // A value that ends with CR keeps it only ahead of a CR LF (a read takes a CR before
            // the line feed, or at the end of the text, as part of the line ending).
            std::string_view end = ending(line);
            if (v.ends_with('\r') && (end == "\n" || end.empty())) end = "\r\n";
            std::string updated = name + "=" + v + std::string(end);
            if (updated == line) return false;
            line = std::move(updated);
            if (static_cast<long>(*at) == terminator_ || (terminator_ < 0 && isTerminatorLine(line)))
                recountTerminator();
            return true;
        }
        // New key: after the last non-blank line of the section, ahead of the terminator.
        size_t at = span->end;
        if (terminator_ >= 0 && static_cast<size_t>(terminator_) > span->header &&
            static_cast<size_t>(terminator_) < span->end) {
            at = static_cast<size_t>(terminator_);
        } else {
            while (at > span->header + 1 && trim(content(lines_[at - 1])).empty()) --at;
        }
        insertLine(at, k + "=" + v + "\r\n");
        return true;
    }
    // New section: at the end of the text, ahead of the section that holds the terminator.
    size_t at = lines_.size();
    if (terminator_ >= 0) {
        at = static_cast<size_t>(terminator_);
        for (size_t i = at; i-- > 0;)
            if (parseLine(lines_[i]).kind == LineKind::Section) {
                at = i;
                break;
            }
    }
    insertLine(at, "[" + utf8ToCp1252(trim(section)) + "]\r\n");
    insertLine(at + 1, k + "=" + v + "\r\n");
    return true;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    const auto at = findKey(section, key);
    if (!at) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    index_.reset();
    recountTerminator();
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    const auto span = findSection(section);
    if (!span) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    index_.reset();
    recountTerminator();
    return true;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> out;
    const auto span = findSection(section);
    if (!span) return out;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        const ParsedLine p = parseLine(lines_[i]);
        if (p.kind == LineKind::Key) out.push_back(cp1252ToUtf8(p.name));
    }
    return out;
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (const auto& line : lines_) {
        const ParsedLine p = parseLine(line);
        if (p.kind != LineKind::Section) continue;
        const std::string l = asciiLower(p.name);
        if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
        seen.push_back(l);
        out.push_back(cp1252ToUtf8(p.name));
    }
    return out;
}

std::string IniDocument::text() const {
    size_t n = 0;
    for (const auto& l : lines_) n += l.size();
    std::string out;
    out.reserve(n);
    for (const auto& l : lines_) out += l;
    return out;
}

// ---------------------------------------------------------------- cInifile

cInifile::~cInifile() {
    if (!pending_.empty()) flush();
}

void cInifile::setTextLength(const std::string& path, std::uint64_t length) {
    fixedPath_ = length > 0 ? path : std::string();
    fixedLength_ = length;
}

void cInifile::setPath(std::string sPath) {
    if (sPath != path_ && !pending_.empty()) flush();
    path_ = std::move(sPath);
}

cInifile::Stamp cInifile::stampOf(const std::string& path, bool follow) {
    Stamp s;
    struct stat st {};
    if (path.empty() || (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 ||
        !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

const cInifile::Loaded& cInifile::load() {
    if (!memoryPath_.empty() && path_ == memoryPath_ && cache_ && cache_->path == path_) return *cache_;
    const std::uint64_t fixed = fixedTextLength();
    if (held_ && cache_ && cache_->path == path_ && cache_->fixedLength == fixed) return *cache_;
    const Stamp stamp = stampOf(path_, followLinks_);
    if (cache_ && cache_->path == path_ && cache_->stamp == stamp && cache_->fixedLength == fixed)
        return *cache_;
    Loaded fresh;
    fresh.path = path_;
    fresh.stamp = stamp;
    fresh.fixedLength = fixed;
    if (stamp.exists && fixed > 0) {
        // The text part is the first `fixed` bytes, whatever lines it holds.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks_ ? 0 : O_NOFOLLOW));
        // Read into memory that is not cleared first: the lines are copied out of it.
        std::unique_ptr<char[]> buf;
        size_t got = 0;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) >= fixed) {
            const auto want = static_cast<size_t>(fixed);
            buf.reset(new char[want]);
            while (got < want) {
                const ssize_t n = ::read(fd, buf.get() + got, want - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        }
        if (fd >= 0) ::close(fd);
        fresh.doc = IniDocument(std::string_view(buf.get(), got), true);
        fresh.textLength = got;
    } else if (stamp.exists) {
        // Read until the line that ends the text part, or to the end of the file.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks_ ? 0 : O_NOFOLLOW));
        // Read in chunks into memory that is not cleared first (the lines are
        // copied out of it), grown by doubling.
        std::unique_ptr<char[]> buf;
        size_t size = 0, room = 0;
        size_t scanFrom = 0;
        size_t textEnd = std::string::npos;
        if (fd >= 0) {
            constexpr size_t kChunk = 1 << 16;
            while (textEnd == std::string::npos) {
                if (room - size < kChunk) {
                    const size_t grown = std::max(room * 2, size + kChunk);
                    std::unique_ptr<char[]> larger(new char[grown]);
                    if (size > 0) std::memcpy(larger.get(), buf.get(), size);
                    buf = std::move(larger);
                    room = grown;
                }
                const ssize_t got = ::read(fd, buf.get() + size, kChunk);
                if (got <= 0) {
                    if (got < 0 && errno == EINTR) continue;
                    break;
                }
                size += static_cast<size_t>(got);
                const std::string_view read(buf.get(), size);
                size_t nl;
                while ((nl = read.find('\n', scanFrom)) != std::string_view::npos) {
                    const std::string_view line(buf.get() + scanFrom, nl + 1 - scanFrom);
                    scanFrom = nl + 1;
                    if (line.find('=') != std::string_view::npos && IniDocument::isTerminatorLine(line)) {
                        textEnd = scanFrom;
                        break;
                    }
                }
            }
            ::close(fd);
        }
        if (textEnd == std::string::npos) textEnd = size;
        fresh.doc = IniDocument(std::string_view(buf.get(), textEnd));
        fresh.textLength = textEnd;
    }
    cache_ = std::move(fresh);
    // A batch in progress is kept over a file that changed under it.
    for (const Op& op : pending_) applyTo(cache_->doc, op);
    return *cache_;
}

bool cInifile::applyTo(IniDocument& doc, const Op& op) {
    switch (op.kind) {
        case OpKind::Set: return doc.setValue(op.section, op.key, op.value);
        case OpKind::DeleteKey: return doc.removeKey(op.section, op.key);
        case OpKind::DeleteSection: return doc.removeSection(op.section);
    }
    return false;
}

bool cInifile::apply(const Op& op) {
    if (path_.empty() || op.section.empty()) return false;
    if (op.kind != OpKind::DeleteSection && op.key.empty()) return false;
    // A name the file cannot hold would be written where no read finds it again.
    if (op.kind == OpKind::Set && !IniDocument::canHold(op.section, op.key)) return false;
    load();
    // Nothing changes (a same-value write, a delete of what is absent): no write, success.
    if (!applyTo(cache_->doc, op)) return true;
    if (updateDepth_ > 0) {
        pending_.push_back(op);
        return true;
    }
    pending_.push_back(op);
    return flush();
}

namespace {

// One write of an INI file: a temporary file of its own beside the target, written, put on disk and
// renamed over it. It holds copies of all it uses, since a disk that does not answer keeps it on a
// thread of its own after the caller has gone on.
struct IniWrite {
    enum : int { Running, Abandoned, Renaming, Done };
    std::string target;  // the file written (a link at the path already followed)
    std::string text;
    std::uint64_t textLength = 0;  // bytes of the text part in the file on disk now
    unsigned newFileMode = 0666;
    int result = 0;  // the work's, read once state is Done
    std::atomic<int> state{Running};
    std::shared_ptr<cInifile::WriteGate> gate;  // its owner's (null: none)
};

// 0, or the errno of what failed (nothing of the write then left beside the target).
int writeIni(IniWrite& w) {
    if (w.state.load() == IniWrite::Abandoned) return ECANCELED;
    int err = 0;
    struct stat old {};
    const bool existed = ::lstat(w.target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A read-only file stays as it is, whoever runs the program.
    if (existed && (::access(w.target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) err = EACCES;

    // Temporary files a killed run left for this target go first.
    if (err == 0) modTools::RemoveStaleTempFiles(w.target);
    std::string tmp;
    int out = -1;
    if (err == 0) {
        // A new name of our own, created exclusively; a name already taken (by a
        // file or a link) is skipped. Never more open than the file it replaces,
        // even for the moment before fchmod.
        const unsigned mode = existed ? (old.st_mode & 0777) : w.newFileMode;
        for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
            tmp = modTools::HiddenTempName(w.target, static_cast<long>(::getpid()), static_cast<unsigned>(attempt));
            out = modTools::CreateNewFile(tmp, mode);
            if (out < 0 && errno != EEXIST) break;
        }
        if (out < 0) err = errno;
    }
    auto writeAll = [&](const char* p, size_t n) {
        while (n > 0) {
            const ssize_t wrote = ::write(out, p, std::min(n, modTools::kWritePieceBytes));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                err = wrote < 0 ? errno : ENOSPC;
                return false;
            }
            p += wrote;
            n -= static_cast<size_t>(wrote);
        }
        return true;
    };
    bool ok = err == 0;
    if (ok) ok = writeAll(w.text.data(), w.text.size());
    if (ok && existed && static_cast<std::uint64_t>(old.st_size) > w.textLength) {
        // The bytes after the text part, unchanged and in order.
        const int in = ::open(w.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        ok = in >= 0;
        if (!ok) err = errno;
        if (ok) {
            off_t inOff = static_cast<off_t>(w.textLength);
            std::uint64_t left = static_cast<std::uint64_t>(old.st_size) - w.textLength;
            while (ok && left > 0) {
                const ssize_t n = ::copy_file_range(in, &inOff, out, nullptr, left, 0);
                if (n > 0) {
                    left -= static_cast<std::uint64_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EIO)) {
                    err = errno;
                    ok = false;
                    break;
                }
                // No kernel copy here: plain reads and writes.
                std::string chunk(1 << 20, '\0');
                while (ok && left > 0) {
                    const ssize_t r = ::pread(in, chunk.data(), std::min<std::uint64_t>(chunk.size(), left), inOff);
                    if (r < 0 && errno == EINTR) continue;
                    if (r <= 0) {
                        err = r < 0 ? errno : EIO;
                        ok = false;
                        break;
                    }
                    ok = writeAll(chunk.data(), static_cast<size_t>(r));
                    inOff += r;
                    left -= static_cast<std::uint64_t>(r);
                }
            }
            ::close(in);
        }
    }
    if (ok && existed) ::fchmod(out, old.st_mode & 07777);
    if (ok) {
        err = SyncFile(out, SyncKind::Full);
        ok = err == 0;
        if (err == ETIMEDOUT) {
            // The disk does not answer: the temporary file is closed and removed by a thread that
            // may wait for it, never by this one.
            LeaveToThread([out, tmp] {
                ::close(out);
                ::unlink(tmp.c_str());
            });
            out = -1;
            tmp.clear();
        }
    }
    if (out >= 0 && ::close(out) != 0 && ok) {
        err = errno;
        ok = false;
    }
    // Told meanwhile that the write failed (its disk did not answer in time): the target stays as
    // it is, whatever was written since.
    int running = IniWrite::Running;
    if (ok && !w.state.compare_exchange_strong(running, IniWrite::Renaming)) {
        ::unlink(tmp.c_str());
        return ECANCELED;
    }
    // The same for the owner of the object, when it no longer waits for the work this write is part of.
    if (ok && w.gate && !w.gate->claim()) {
        ::unlink(tmp.c_str());
        return ECANCELED;
    }
    if (ok && ::rename(tmp.c_str(), w.target.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (w.gate) w.gate->release();
    if (!ok) {
        if (out >= 0) ::unlink(tmp.c_str());
        return err != 0 ? err : EIO;
    }
    // The new name is on disk only once its folder is.
    modTools::SyncFolder(std::filesystem::path(w.target).parent_path().string());
    return 0;
}

}  // namespace

bool cInifile::flush() {
    if (pending_.empty() || !cache_) {
        pending_.clear();
        return true;
    }
    if (!memoryPath_.empty() && cache_->path == memoryPath_) {
        // Kept in memory: the edits are in the text already.
        pending_.clear();
        lastError_.clear();
        cache_->textLength = cache_->doc.text().size();
        return true;
    }
    // The file changed on disk since it was read: read it again and replay the edits.
    if (stampOf(cache_->path, followLinks_) != cache_->stamp) {
        const std::string keep = path_;
        path_ = cache_->path;
        cache_.reset();
        load();
        path_ = keep;
    }
    std::vector<Op> ops = std::move(pending_);
    pending_.clear();
    Loaded& c = *cache_;
    lastError_.clear();

    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = c.path;
    if (followLinks_ && fs::is_symlink(target, ec)) {
        // A file linked on purpose is written where it lies. A dangling link is
        // replaced by a file of its own: its target is never created.
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved.string();
    }
    // Everything from here to the folder's sync waits for the disk: one work of its own, which runs on
    // the sync worker of the wait in force (the windows kept drawn) or here where none is.
    auto job = std::make_shared<IniWrite>();
    job->target = target;
    job->text = c.doc.text();
    job->textLength = c.textLength;
    job->newFileMode = newFileMode_;
    job->gate = gate_;
    auto stamp = std::make_shared<Stamp>();
    const std::string path = c.path;
    int err = RunOnDisk(target, [job, stamp, path, follow = followLinks_] {
        const int e = writeIni(*job);
        if (e == 0) *stamp = stampOf(path, follow);
        job->result = e;
        job->state.store(IniWrite::Done);
        return e;
    });
    if (err == ETIMEDOUT) {
        // The disk does not answer. The caller is told the write failed, so the work left to the disk
        // never renames its file over the target: a later write of the file (read again from disk)
        // must not be replaced by this older text once the disk answers. It removes its temporary
        // file instead. Only a work that ended meanwhile has a result of its own.
        int state = IniWrite::Running;
        if (!job->state.compare_exchange_strong(state, IniWrite::Abandoned) && state == IniWrite::Done) {
            err = job->result;
        } else {
            lastError_ = DiskNotAnsweringText(fs::path(target).parent_path().string());
            cache_.reset();
            return false;
        }
    }
    if (err != 0) {
        lastError_ = modTools::SystemErrorText(err);
        cache_.reset();  // the next read sees the file as it is
        return false;
    }
    // The wait ran the thread's events: what was read may have changed meanwhile (another path set,
    // the file read again); only the file just written takes the new stamp.
    if (cache_ && cache_->path == path && cache_->doc.text() == job->text) {
        cache_->stamp = *stamp;
        cache_->textLength = job->text.size();
    } else {
        cache_.reset();
    }
    return true;
}

std::string cInifile::value() {
    std::string out;
    if (path_.empty()) {
        out = default_;
    } else {
        const auto v = load().doc.value(section_, key_);
        out = v ? *v : default_;
    }
    if (out.find('\x03') == std::string::npos) return out;
    std::string decoded;
    decoded.reserve(out.size());
    for (char c : out) {
        if (c == '\x03')
            decoded += "\r\n";
        else
            decoded.push_back(c);
    }
    return decoded;
}

void cInifile::setValue(std::string_view sValue) {
    std::string encoded;
    encoded.reserve(sValue.size() + 1);
    for (char c : sValue) {
        if (c == '\0' || c == '\n') continue;
        encoded.push_back(c == '\r' ? '\x03' : c);
    }
    if (encoded.empty()) encoded = " ";
    lastReturnCode_ = apply(Op{OpKind::Set, section_, key_, encoded}) ? 1 : 0;
}

void cInifile::DeleteKey() { lastReturnCode_ = apply(Op{OpKind::DeleteKey, section_, key_, {}}) ? 1 : 0; }

void cInifile::DeleteSection() { lastReturnCode_ = apply(Op{OpKind::DeleteSection, section_, {}, {}}) ? 1 : 0; }

std::string cInifile::INISection() {
    std::string out;
    if (path_.empty()) return out;
    for (const auto& name : load().doc.keyNames(section_)) {
        out += name;
        out.push_back('\0');
    }
    return out;
}

bool cInifile::SectionExists() {
    return !path_.empty() && load().doc.hasSection(section_);
}

void cInifile::setINISection(std::string_view /*sSection*/) { DeleteSection(); }

std::string cInifile::Sections() {
    std::string out;
    if (path_.empty()) return out;
    for (const auto& name : load().doc.sectionNames()) {
        out += name;
        out.push_back('\0');
    }
    return out;
}

std::vector<std::string> cInifile::EnumerateCurrentSection() {
    if (path_.empty()) return {};
    return load().doc.keyNames(section_);
}

std::vector<std::string> cInifile::EnumerateAllSections() {
    if (path_.empty()) return {};
    std::vector<std::string> out = load().doc.sectionNames();
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
    return out;
}

void cInifile::beginMemory(std::string path) {
    setPath(path);
    Loaded empty;
    empty.path = path;
    cache_ = std::move(empty);
    memoryPath_ = std::move(path);
}

void cInifile::beginMemory(std::string path, std::string_view text) {
    beginMemory(std::move(path));
    cache_->doc = IniDocument(text);
    cache_->textLength = cache_->doc.text().size();
}

std::string cInifile::memoryText() const {
    return cache_ && !memoryPath_.empty() && cache_->path == memoryPath_ ? cache_->doc.text() : std::string();
}

std::string cInifile::endMemory() {
    if (!pending_.empty() && cache_ && cache_->path == memoryPath_) pending_.clear();
    std::string text = memoryText();
    memoryPath_.clear();
    cache_.reset();
    return text;
}

void cInifile::BeginUpdate() { ++updateDepth_; }

bool cInifile::EndUpdate() {
    if (updateDepth_ == 0) return true;
    if (--updateDepth_ > 0) return true;
    const bool ok = flush();
    if (!ok) lastReturnCode_ = 0;
    return ok;
}

std::int32_t cInifile::CLngDefault(std::string_view sString, std::int32_t lDefault) {
    const auto v = regional::parseNumber(sString);
    if (!v) return lDefault;
    const double r = std::nearbyint(*v);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        return lDefault;
    return static_cast<std::int32_t>(r);
}

void cInifile::SaveFormPosition(const IniWindow& frmThis) {
    const std::string keep = key_;
    const int state = frmThis.windowState();
    bool ok = true;
    auto put = [&](const char* k, const std::string& v) {
        key_ = k;
        setValue(v);
        ok = ok && Success();
    };
    if (state != 1) put("Maximised", state == 2 ? "1" : "0");
    if (state == 0) {
        put("Left", std::to_string(frmThis.left()));
        put("Top", std::to_string(frmThis.top()));
        put("Width", std::to_string(frmThis.width()));
        put("Height", std::to_string(frmThis.height()));
    }
    key_ = keep;
    if (!ok) lastReturnCode_ = 0;
}

void cInifile::LoadFormPosition(IniWindow& frmThis, const IniScreen& screen, std::int32_t lMinWidth,
                                std::int32_t lMinHeight) {
    const std::string keepKey = key_, keepDefault = default_;
    default_ = "FAIL";
    auto read = [&](const char* k, std::int32_t fallback) {
        key_ = k;
        return CLngDefault(value(), fallback);
    };
    std::int64_t left = read("Left", frmThis.left());
    std::int64_t top = read("Top", frmThis.top());
    std::int64_t width = std::max<std::int64_t>(read("Width", frmThis.width()), lMinWidth);
    std::int64_t height = std::max<std::int64_t>(read("Height", frmThis.height()), lMinHeight);
    const std::int64_t mx = 4LL * screen.twipsPerPixelX, my = 4LL * screen.twipsPerPixelY;
    const std::int64_t W = screen.width, H = screen.height;
    if (left < mx) left = mx;
    if (top < my) top = my;
    if (left + width > W - mx) {
        left = W - mx - width;
        if (left < mx) left = mx;
        if (left + width > W - mx) width = W - left - mx;
    }
    if (top + height > H - my) {
        top = H - my - height;
        if (top < my) top = my;
        if (top + height > H - my) height = H - top - my;
    }
    if (width >= lMinWidth && height >= lMinHeight)
        frmThis.move(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(width),
                     static_cast<std::int32_t>(height));
    if (read("Maximised", 0) != 0) frmThis.setWindowState(2);
    key_ = keepKey;
    default_ = keepDefault;
}

}  // namespace core
