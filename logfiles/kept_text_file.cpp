#include "logfiles/kept_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "core/file_system.h"
#include "core/sync_worker.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/side_file_tails.h"

namespace modFileIO {

namespace {

// Opens path for reading and writing, never through a link: a link at the name is removed first.
// created is set when the name was new. -1 with errno set on failure.
int openContinued(const std::string& path, bool& created) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    created = fd >= 0;
    if (fd >= 0 || errno != EEXIST) return fd;
    // Without waiting: a FIFO at the name never holds the push up (it is refused below).
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Creates path anew: whatever had the name (a link, an old file) is removed, never followed.
int openFresh(const std::string& path) {
    int fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
        fd = core::modTools::CreateNewFile(path, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

}  // namespace

std::string_view wholeLinesOf(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const std::size_t end = text.rfind('\n');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The file as its writer has it: touched only on the thread that writes it.
struct KeptTextFile::Disk {
    std::string path;
    int fd = -1;
    int openErr = 0;            // why the file could not be opened (0: it was)
    std::uint64_t onDisk = 0;   // bytes in the file, ending with a whole line
    bool whole = true;          // the file took every line so far
    std::string why;            // the first failure
    bool created = false;
    void fail(int err) {
        if (why.empty()) why = err == ETIMEDOUT ? std::string(kDiskNotAnsweringWhy) : logfiles::systemError(err);
        whole = false;
    }
    ~Disk() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// What the opening of a file found, for the owner's thread.
struct Opened {
    int fd = -1;
    int folderFd = -1;  // its folder, when the name is new (for the folder's sync)
    int folderErr = 0;  // why the folder could not be opened
    bool created = false;
    std::string earlier;  // the text of a continued file
};

// Opens the file (fresh, or continued from its last whole line): 0 or the errno.
int openOnDisk(KeptTextFile::Disk& d, bool fresh, Opened& o) {
    const int fd = fresh ? openFresh(d.path) : openContinued(d.path, d.created);
    if (fresh && fd >= 0) d.created = true;
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return err;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!fresh && st.st_size > 0) {
        // The earlier text of the file is part of the whole.
        std::string& text = o.earlier;
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        // A power cut may have left the last lines torn or as NUL bytes: the file goes on from its
        // last whole line.
        CutToWholeLines(fd, text);
    }
    d.fd = fd;
    d.onDisk = o.earlier.size();
    o.fd = fd;
    o.created = d.created;
    if (d.created) {
        const std::string parent = std::filesystem::path(d.path).parent_path().string();
        o.folderFd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (o.folderFd < 0) o.folderErr = errno;
    }
    return 0;
}

// Appends a line at the end of the file's whole lines: 0 or the errno. A line the file does not take
// is taken back, and the file takes no more lines.
int appendOnDisk(KeptTextFile::Disk& d, const std::string& line) {
    if (d.fd < 0) return d.openErr != 0 ? d.openErr : EBADF;
    if (!d.whole) return 0;
    if (core::modTools::WriteAllAt(d.fd, line.data(), line.size(), d.onDisk)) {
        d.onDisk += line.size();
        return 0;
    }
    const int err = errno;
    d.fail(err);
    // What went of the line is taken back: the file ends with its last whole line.
    while (::ftruncate(d.fd, static_cast<off_t>(d.onDisk)) != 0 && errno == EINTR) {
    }
    return err;
}

// Ends the file: put on disk (with its folder when its name is new), or written again whole where
// it lacks lines. "" when it holds text, else why not; notAnswering when a sync did not answer in
// time (the descriptor then goes on a thread of its own, and nothing more is asked of the disk).
std::string closeOnDisk(KeptTextFile::Disk& d, const std::string& text, const core::FileWriter::Sync& sync,
                        bool& notAnswering) {
    if (d.fd >= 0) {
        if (d.whole) {
            const int err = sync(d.fd, core::SyncKind::Data);
            if (err == ETIMEDOUT) {
                d.fail(err);
                core::LeaveToThread([fd = d.fd] { ::close(fd); });
                d.fd = -1;
                notAnswering = true;
                return d.why;
            }
            if (err != 0 && err != EINVAL) d.fail(err);
        }
        if (::close(d.fd) != 0 && d.whole) d.fail(errno);
        d.fd = -1;
    } else if (d.openErr != 0) {
        d.fail(d.openErr);
    }
    // A new name its folder could not put on disk may go with a power cut: written again, or told.
    if (d.whole && d.created) {
        const std::string parent = std::filesystem::path(d.path).parent_path().string();
        const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int err = dir < 0 ? errno : sync(dir, core::SyncKind::Full);
        if (dir >= 0) ::close(dir);
        if (err == ETIMEDOUT) {
            d.fail(err);
            notAnswering = true;
            return d.why;
        }
        if (err != 0 && err != EINVAL) d.fail(err);
    }
    std::string result;
    if (!d.whole && !WriteTextFile(d.path, text, result) && result.empty()) result = d.why;
    return result;
}

}  // namespace

KeptTextFile::~KeptTextFile() {
    forget();
}

void KeptTextFile::beginSyncs() {
    // The worker's results come back while this is still the file they belong to (PacedSync).
    sync_.begin(fd_, core::SyncKind::Data, static_cast<std::int64_t>(onDisk_), worker_, {}, [this](int err) {
        // What the failed sync held may never reach the disk: the close writes the file again whole.
        if (err != EINVAL) fail(err);
    });
}

std::uint64_t KeptTextFile::bytesOnDisk() const {
    return static_cast<std::uint64_t>(sync_.onDisk());
}

bool KeptTextFile::syncPending() const {
    return sync_.handedOver();
}


void KeptTextFile::fail(int err) {
    if (why_.empty()) why_ = err == ETIMEDOUT ? std::string(kDiskNotAnsweringWhy) : logfiles::systemError(err);
    whole_ = false;
}

void KeptTextFile::hand(std::function<int(Disk&, const core::FileWriter::Sync&)> work,
                        std::function<void(int)> done) {
    if (!fileWriter_) {
        done(work(*disk_, core::syncDescriptor));
        return;
    }
    fileWriter_->submit(
        path_, [disk = disk_, work = std::move(work)](const core::FileWriter::Sync& sync) { return work(*disk, sync); },
        [alive = std::weak_ptr<const bool>(alive_), done = std::move(done)](int err) {
            if (alive.lock()) done(err);  // else the file was closed meanwhile
        });
}

bool KeptTextFile::open(const std::string& path, bool fresh) {
    forget();
    path_ = path;
    if (!logfiles::PathIsWhole(path)) {
        fail(EINVAL);
        return false;
    }
    fileWriter_ = writer_;
    disk_ = std::make_shared<Disk>();
    disk_->path = path;
    alive_ = std::make_shared<const bool>(true);
    auto opened = std::make_shared<Opened>();
    auto failed = std::make_shared<bool>(false);  // read only when the file was opened here, at once
    hand([fresh, opened](Disk& d, const core::FileWriter::Sync&) {
            d.openErr = openOnDisk(d, fresh, *opened);
            return d.openErr;
        },
         [this, opened, failed](int err) {
             if (err != 0) {
                 fail(err);
                 *failed = true;
                 return;
             }
             // Lines appended meanwhile follow the file's earlier text.
             text_ = opened->earlier + text_;
             onDisk_ = opened->earlier.size();
             created_ = opened->created;
             fd_ = opened->fd;
             beginSyncs();
             // A new name is put on disk with its folder, so that lines put on disk are never lost
             // with it.
             if (opened->folderFd >= 0) {
                 sync_.syncFolder(opened->folderFd, [this](int e) { fail(e); });
                 const int dir = opened->folderFd;
                 if (fileWriter_)
                     fileWriter_->submit(path_, [dir](const core::FileWriter::Sync&) { return ::close(dir) == 0 ? 0 : errno; });
                 else
                     ::close(dir);
             } else if (opened->created) {
                 fail(opened->folderErr);
             }
         });
    return !*failed;
}

bool KeptTextFile::append(const std::string& line) {
    if (!isOpen()) return false;
    text_ += line;
    if (!disk_ || !whole_) {
        whole_ = false;
        return false;
    }
    hand([line](Disk& d, const core::FileWriter::Sync&) { return appendOnDisk(d, line); },
         [this, size = line.size()](int err) {
             if (err != 0) {
                 fail(err);
                 return;
             }
             onDisk_ += size;
             // Put on disk about a second after the sync before began (on the worker where there is one).
             const int e = sync_.appended(static_cast<std::int64_t>(onDisk_));
             if (e != 0 && e != EINVAL) fail(e);
         });
    return whole_;
}

std::string KeptTextFile::close() {
    if (!isOpen()) return {};
    if (!disk_) {
        // Never opened (a name that cannot be one): the text goes as a whole, or why not is told.
        std::string result;
        if (!WriteTextFile(path_, text_, result) && result.empty()) result = why_;
        forget();
        return result;
    }
    auto result = std::make_shared<std::string>();
    auto quiet = std::make_shared<bool>(false);
    std::string told;
    if (fileWriter_) {
        fileWriter_->submit(path_, [disk = disk_, text = text_, result, quiet](const core::FileWriter::Sync& sync) {
            *result = closeOnDisk(*disk, text, sync, *quiet);
            return 0;
        });
        // Waited for at most until its disk has been quiet for the writer's limit: the close then
        // goes on on the writer, and the text is not asked of that disk here.
        if (fileWriter_->waitIdle() == ETIMEDOUT) {
            fail(ETIMEDOUT);
            told = why_;
        } else {
            told = *result;  // the writer's lock passed it here
        }
    } else {
        const core::FileWriter::Sync sync = [](int fd, core::SyncKind kind) { return core::SyncFile(fd, kind); };
        told = closeOnDisk(*disk_, text_, sync, *quiet);
    }
    forget();
    return told;
}

void KeptTextFile::forget() {
    // The file's descriptor goes where it is written.
    if (fileWriter_ && disk_)
        fileWriter_->submit(path_, [disk = std::move(disk_)](const core::FileWriter::Sync&) mutable {
            disk.reset();
            return 0;
        });
    disk_.reset();
    fileWriter_.reset();
    alive_.reset();
    fd_ = -1;
    sync_.end();
    path_.clear();
    text_.clear();
    why_.clear();
    onDisk_ = 0;
    whole_ = true;
    created_ = false;
}

bool KeptTextFile::moveTo(const std::string& newPath, std::string& reason) {
    if (!isOpen() || newPath == path_) return true;
    // The whole text goes to the new name first; the old file goes only once it is there. A writer
    // whose disk does not answer leaves the new name (on another disk) to a writer of its own.
    std::shared_ptr<core::FileWriter> writer = fileWriter_;
    // The writer of the old name, when its disk did not answer: it keeps the old file's removal.
    std::shared_ptr<core::FileWriter> deadWriter;
    if (writer && writer->waitIdle() == ETIMEDOUT) {
        deadWriter = writer;
        writer = writer->sibling();
    }
    auto moved = std::make_shared<Disk>();
    moved->path = newPath;
    auto why = std::make_shared<std::string>();
    auto rc = std::make_shared<int>(0);
    const std::string oldPath = path_;
    // Whether the caller was told the file stays at its first name (its disk did not answer in time):
    // a move left to that disk then never takes the file away from there.
    enum : int { Moving, GivenUp, Moved };
    auto state = std::make_shared<std::atomic<int>>(Moving);
    // The new file, whole, opened for the later lines.
    const auto writeNew = [moved, why, rc, state, text = text_]() {
        if (state->load() == GivenUp) return *rc = ECANCELED;
        if (!WriteTextFile(moved->path, text, *why)) return *rc = EIO;
        int fd;
        do {
            fd = ::open(moved->path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            moved->openErr = errno;
            moved->fail(errno);
        } else {
            moved->fd = fd;
            moved->onDisk = text.size();
        }
        int expected = Moving;
        if (!state->compare_exchange_strong(expected, Moved)) {
            // Given up meanwhile: the file goes on at its first name, and this copy would lack its
            // later lines.
            if (moved->fd >= 0) ::close(moved->fd);
            moved->fd = -1;
            ::unlink(moved->path.c_str());
            return *rc = ECANCELED;
        }
        return 0;
    };
    int err;
    if (writer) {
        // The job waited for touches the new name's disk only: the wait judges that disk.
        writer->submit(newPath, [writeNew](const core::FileWriter::Sync&) { return writeNew(); });
        err = writer->waitIdle();
        if (err != ETIMEDOUT) err = *rc;  // the writer's lock passed it here

    } else {
        // A file with no writer (one that could not be opened, or opened outside a push): on the sync
        // worker of the wait in force, with copies of its own, or here where none is.
        err = core::RunOnDisk(newPath, writeNew);
    }
    if (err == ETIMEDOUT) {
        int expected = Moving;
        if (state->compare_exchange_strong(expected, GivenUp)) {
            reason = kDiskNotAnsweringWhy;
            return false;
        }
        err = 0;  // moved just then: what it found passed here with the state
    }
    if (err != 0) {
        reason = *why;
        return false;
    }
    // The old name goes once the new one is whole. Its disk may be the one that does not answer:
    // it then keeps the removal, and is not waited for again (a writer already not answering keeps
    // it behind what it holds; otherwise the wait judges that disk, as every wait does).
    if (!deadWriter) core::RunOnDisk(oldPath, [oldPath] { return ::unlink(oldPath.c_str()) == 0 ? 0 : errno; });
    else
        deadWriter->submit(oldPath, [oldPath](const core::FileWriter::Sync&) {
            return ::unlink(oldPath.c_str()) == 0 ? 0 : errno;
        });
    // The old file's descriptor goes where it was written.
    const std::string text = text_;
    forget();
    path_ = newPath;
    text_ = text;
    fileWriter_ = writer;
    disk_ = moved;
    alive_ = std::make_shared<const bool>(true);
    onDisk_ = text_.size();
    created_ = false;  // the writer has put the name on disk
    if (moved->fd < 0) {
        fail(moved->openErr);
        return true;
    }
    fd_ = moved->fd;
    beginSyncs();  // the writer has put the whole text on disk
    return true;
}

}  // namespace modFileIO
