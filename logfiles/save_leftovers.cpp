// What interrupted saves of our own leave in a log folder, and when it may go; what a log saved
// elsewhere leaves beside its first name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_stream_format.h"

namespace modFileIO {

namespace {

constexpr std::array<std::string_view, 3> kLogEndings{".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin"};
constexpr std::array<std::string_view, 2> kExportEndings{".lif.dat.txt", ".clr.dat.txt"};
constexpr std::string_view kPart = ".part";
constexpr std::string_view kRecovered = "_Recovered";

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The title of a file our savers write ("<title>.lif.raw.bin", "<title>.lif.dat.txt", ...,
// also under its ".part" name, with or without the writer named in it); false for any other name.
bool titleOf(std::string_view name, std::string& title) {
    std::string base;
    if (endsWith(name, kPart)) {
        base = core::modTools::TempBaseName(name, kPart);
        name = base;
    }
    for (auto group : {std::span<const std::string_view>(kLogEndings), std::span<const std::string_view>(kExportEndings)})
        for (std::string_view ending : group)
            if (endsWith(name, ending)) {
                title = std::string(name.substr(0, name.size() - ending.size()));
                return true;
            }
    return false;
}

bool regularWithData(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The log of a title is complete in the folder, or the recovery stream of its points is kept
// (for a recovery's output: the stream it is rebuilt from).
bool pointsSafe(const std::string& folder, const std::string& title) {
    for (std::string_view ending : kLogEndings) {
        const std::string log = folder + "/" + title + std::string(ending);
        if (regularWithData(log) || present(TempStreamPath(log))) return true;
    }
    if (endsWith(title, kRecovered)) {
        const std::string source = title.substr(0, title.size() - kRecovered.size());
        for (std::string_view ending : kLogEndings)
            if (present(TempStreamPath(folder + "/" + source + std::string(ending)))) return true;
    }
    return false;
}

// The note of a stream of a log saved elsewhere: "<data root>/log/saved-elsewhere/<id>-<hash>.txt",
// named by the stream's own number and its path, so a later push of that name (another stream)
// never passes for it.
std::string savedElsewhereNote(const std::string& streamPath, std::uint32_t streamId) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : streamPath) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "%08x-%016llx.txt", static_cast<unsigned>(streamId),
                  static_cast<unsigned long long>(hash));
    return core::modTools::GetDataRoot() + "/log/saved-elsewhere/" + name;
}

std::uint32_t word(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The start of the stream at path: whether its header is whole or marked done, and its number.
enum class StreamHead { Other, Whole, Done };
StreamHead streamHead(const std::string& path, std::uint32_t& id) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a FIFO never waits
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return StreamHead::Other;
    unsigned char head[logfiles::kTempStreamHeaderBytes];
    struct stat st {};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof head)) {
        do {
            got = ::pread(fd, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof head)) return StreamHead::Other;
    id = word(head + 24);
    const logfiles::TempStreamLayout layout{word(head + 12), word(head + 16), word(head + 20)};
    const std::string whole = logfiles::tempStreamHeader(layout, id, logfiles::tempStreamLogName(path));
    if (whole.size() != sizeof head) return StreamHead::Other;
    if (std::memcmp(whole.data(), head, sizeof head) == 0) return StreamHead::Whole;
    // Marked done: the mark differs (and so the check); the format, layout, number and log named
    // are the same.
    static constexpr unsigned char kDone[8] = {'R', 'Y', 0xFF, 0xFF, 'D', 'O', 'N', 'E'};
    if (std::memcmp(head, kDone, sizeof kDone) == 0 && std::memcmp(whole.data() + 8, head + 8, sizeof head - 12) == 0)
        return StreamHead::Done;
    return StreamHead::Other;
}

// The note of an HD record stream of a log saved elsewhere: "<data root>/log/saved-elsewhere/
// hd-<hash>.txt", named by the stream's path alone (whether a stream there is that push's is told
// by its records).
std::string hdSavedElsewhereNote(const std::string& streamPath) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : streamPath) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "hd-%016llx.txt", static_cast<unsigned long long>(hash));
    return core::modTools::GetDataRoot() + "/log/saved-elsewhere/" + name;
}

// The saved log a note names, while the note is about streamPath ("" otherwise).
std::string savedLogOfNote(const std::string& note, const std::string& streamPath) {
    std::ifstream in(note, std::ios::binary);
    std::string line, stream, saved;
    while (std::getline(in, line)) {
        if (line.starts_with("stream=")) stream = line.substr(7);
        if (line.starts_with("saved=")) saved = line.substr(6);
    }
    return stream == streamPath ? saved : std::string();
}

// Reads all of bytes at offset: false at a read error or the file's end.
bool readAllAt(int fd, void* data, size_t bytes, std::int64_t offset) {
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// A regular file opened for reading, never through a link nor waiting on a FIFO; -1 otherwise.
int openRegular(const std::string& path, std::int64_t& length) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    length = st.st_size;
    return fd;
}

// Whether the HD log at savedPath holds, under the same header word, every whole record of the
// stream at streamPath (records of nothing but zero bytes at the stream's end, which a power cut
// leaves and the log leaves out, aside): the stream's records are the first records of the log's
// block. Any read error says no.
bool savedLogHoldsStream(const std::string& streamPath, const std::string& savedPath) {
    std::int64_t streamLength = 0, savedLength = 0;
    const int stream = openRegular(streamPath, streamLength);
    if (stream < 0) return false;
    const int saved = openRegular(savedPath, savedLength);
    if (saved < 0) {
        ::close(stream);
        return false;
    }
    const auto closeBoth = [&] {
        ::close(stream);
        ::close(saved);
    };
    unsigned char word[4];
    if (streamLength < 4 || !readAllAt(stream, word, 4, 0)) {
        closeBoth();
        return false;
    }
    const std::int32_t header = logfiles::readInt32LE(word);
    const std::int64_t recordBytes = 4 * static_cast<std::int64_t>(logfiles::hdFieldCount(header));
    if (recordBytes == 0) {
        closeBoth();
        return false;
    }
    std::int64_t records = (streamLength - 4) / recordBytes;
    // The zero records at its end.
    std::vector<char> record(static_cast<size_t>(recordBytes));
    while (records > 0) {
        if (!readAllAt(stream, record.data(), record.size(), 4 + (records - 1) * recordBytes)) {
            closeBoth();
            return false;
        }
        if (std::any_of(record.begin(), record.end(), [](char c) { return c != 0; })) break;
        --records;
    }
    const std::int64_t bytes = records * recordBytes;
    // The log's block starts after a marker line: the first, or a later one where the text part
    // holds the marker's text (a note typed in, say).
    bool held = false;
    logfiles::BinaryFile log;
    struct stat opened {}, named {};
    std::vector<char> mine(65536), theirs(65536);
    // (The same file as the one opened without following a link.)
    if (log.open(savedPath, logfiles::BinaryFile::Mode::Read) &&
        ::fstat(::fileno(log.handle()), &opened) == 0 && ::fstat(saved, &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        int candidates = 0;
        for (std::optional<std::int64_t> end = logfiles::findTextEnd(log); end && !held && candidates < 64;
             end = logfiles::findTextEnd(log, *end), ++candidates) {
            const std::int64_t block = savedLength - *end - 4;
            unsigned char theirWord[4];
            if (block < bytes || block % recordBytes != 0 || !readAllAt(saved, theirWord, 4, *end) ||
                logfiles::readInt32LE(theirWord) != header)
                continue;
            bool same = true;
            for (std::int64_t at = 0; same && at < bytes; at += static_cast<std::int64_t>(mine.size())) {
                const auto piece = static_cast<size_t>(std::min<std::int64_t>(bytes - at, mine.size()));
                same = readAllAt(stream, mine.data(), piece, 4 + at) &&
                       readAllAt(saved, theirs.data(), piece, *end + 4 + at) &&
                       std::memcmp(mine.data(), theirs.data(), piece) == 0;
            }
            held = same;
        }
    }
    log.close();
    closeBoth();
    return held;
}

}  // namespace

bool NoteSavedElsewhere(const std::string& firstPath, std::uint32_t streamId, const std::string& savedPath,
                        std::string& error) {
    const std::string stream = TempStreamPath(firstPath);
    const std::string note = savedElsewhereNote(stream, streamId);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(note).parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return WriteTextFile(note, "stream=" + stream + "\nsaved=" + savedPath + "\n", error);
}

void ForgetSavedElsewhere(const std::string& firstPath, std::uint32_t streamId) {
    ::unlink(savedElsewhereNote(TempStreamPath(firstPath), streamId).c_str());
}

bool DropStreamOfSavedLog(const std::string& streamPath) {
    std::uint32_t id = 0;
    const StreamHead head = streamHead(streamPath, id);
    if (head == StreamHead::Other) return false;
    const std::string note = savedElsewhereNote(streamPath, id);
    std::string saved;
    {
        std::ifstream in(note, std::ios::binary);
        std::string line, stream;
        while (std::getline(in, line)) {
            if (line.starts_with("stream=")) stream = line.substr(7);
            if (line.starts_with("saved=")) saved = line.substr(6);
        }
        if (stream != streamPath) saved.clear();
    }
    // Without a note only a stream marked done goes; with one, only while the saved log is there.
    const bool savedThere = !saved.empty() && regularWithData(saved);
    if (head == StreamHead::Whole && !savedThere) return false;
    std::string unmarked;
    if (head == StreamHead::Whole) logfiles::markTempStreamDone(streamPath, unmarked);
    if (::unlink(streamPath.c_str()) != 0 && errno != ENOENT) return false;
    if (savedThere) {
        // The copy a save left to the dead disk had made of the same log.
        const std::string part = streamPath.substr(0, streamPath.size() - std::string_view(".temp").size()) + ".part";
        // (Unless that save is still writing it: its disk may be only slow.)
        struct stat st {};
        if (::lstat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode)) core::modTools::RemoveIfWriterGone(part);
    }
    ::unlink(note.c_str());
    return true;
}

bool NoteHdSavedElsewhere(const std::string& streamPath, const std::string& savedPath, std::string& error) {
    const std::string note = hdSavedElsewhereNote(streamPath);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(note).parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return WriteTextFile(note, "stream=" + streamPath + "\nsaved=" + savedPath + "\n", error);
}

void ForgetHdSavedElsewhere(const std::string& streamPath) {
    ::unlink(hdSavedElsewhereNote(streamPath).c_str());
}

bool DropHdStreamOfSavedLog(const std::string& streamPath) {
    const std::string note = hdSavedElsewhereNote(streamPath);
    const std::string saved = savedLogOfNote(note, streamPath);
    if (saved.empty() || !savedLogHoldsStream(streamPath, saved)) return false;
    if (::unlink(streamPath.c_str()) != 0 && errno != ENOENT) return false;
    // The copy a save left to the dead disk had made of the same log.
    constexpr std::string_view kHdTail = ".lif.raw.hd";
    if (streamPath.ends_with(kHdTail)) {
        const std::string part = streamPath.substr(0, streamPath.size() - kHdTail.size()) + ".lif.raw.bin.part";
        struct stat st {};
        if (::lstat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode)) core::modTools::RemoveIfWriterGone(part);
    }
    ::unlink(note.c_str());
    return true;
}

std::vector<std::string> RemoveSaveLeftovers(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    if (folder.empty()) return removed;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const std::string& name : names) {
        std::string title;
        const std::string path = folder + "/" + name;
        if (name.front() != '.' && endsWith(name, kPart)) {
            if (!titleOf(name, title) || !pointsSafe(folder, title)) continue;
            // Only once its writer is gone: a save still writing it (left to a slow disk, or another
            // program's on a shared folder) keeps it. A link goes, never its target.
            if (core::modTools::RemoveIfWriterGone(path)) removed.push_back(path);
            continue;
        }
        // ".<target>.tmp<pid>_<n>": the INI writer's; its own check keeps those of running processes.
        const size_t tmp = name.rfind(".tmp");
        if (name.size() < 2 || name.front() != '.' || tmp == std::string::npos || tmp < 2) continue;
        const std::string target = name.substr(1, tmp - 1);
        if (!titleOf(target, title) || !pointsSafe(folder, title)) continue;
        core::modTools::RemoveStaleTempFiles(folder + "/" + target);
        if (!present(path)) removed.push_back(path);
    }
    return removed;
}

std::string LeftBehindMessage(const std::string& savedPath, const std::string& folder,
                              const std::string& reason, const std::vector<std::string>& names) {
    std::string text = "The log is saved whole as\r\n" + savedPath +
                       "\r\nThese files of the push stay beside its first name, as the folder would not "
                       "let them go (" +
                       reason + "):\r\n" + folder;
    for (const std::string& name : names) text += "\r\n" + name;
    return text +
           "\r\nThey hold nothing the saved log lacks, and the recovery file among them is no "
           "interrupted push: delete them once the folder can be written again.";
}

std::string RemoveLeftBehind(const std::string& savedPath, const std::vector<std::string>& paths) {
    std::string folder, reason;
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        if (path.empty() || !present(path)) continue;
        if (path.ends_with(".temp")) {
            std::string unmarked;
            logfiles::markTempStreamDone(path, unmarked);  // its blocks never pass for another file's points
        }
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
        const std::string why = std::strerror(errno);
        const std::filesystem::path p(path);
        if (folder.empty()) folder = p.parent_path().string();
        if (reason.empty()) reason = why;
        names.push_back(p.filename().string() + (why == reason ? "" : " (" + why + ")"));
    }
    return names.empty() ? std::string() : LeftBehindMessage(savedPath, folder, reason, names);
}

}  // namespace modFileIO
