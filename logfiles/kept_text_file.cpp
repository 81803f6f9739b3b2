#include "logfiles/kept_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

KeptTextFile::~KeptTextFile() {
    closeDescriptor();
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

void KeptTextFile::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void KeptTextFile::fail(int err) {
    if (why_.empty()) why_ = err == ETIMEDOUT ? std::string(kDiskNotAnsweringWhy) : logfiles::systemError(err);
    whole_ = false;
}

bool KeptTextFile::open(const std::string& path, bool fresh) {
    closeDescriptor();
    sync_.end();
    path_ = path;
    text_.clear();
    why_.clear();
    onDisk_ = 0;
    whole_ = true;
    created_ = false;
    if (!logfiles::PathIsWhole(path)) {
        fail(EINVAL);
        return false;
    }
    const int fd = fresh ? openFresh(path) : openContinued(path, created_);
    if (fresh && fd >= 0) created_ = true;
    if (fd < 0) {
        fail(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        fail(err);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!fresh && st.st_size > 0) {
        // The earlier text of the file is part of the whole.
        text_.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text_.size()) {
            const ssize_t n = ::pread(fd, text_.data() + got, text_.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text_.resize(got);
        // A power cut may have left the last lines torn or as NUL bytes: the file goes on from its
        // last whole line.
        CutToWholeLines(fd, text_);
    }
    onDisk_ = text_.size();
    fd_ = fd;
    beginSyncs();
    // A new name is put on disk with its folder, so that lines put on disk are never lost with it.
    if (created_) sync_.syncFolderOf(path, [this](int err) { fail(err); });
    return true;
}

bool KeptTextFile::append(const std::string& line) {
    if (!isOpen()) return false;
    text_ += line;
    if (fd_ < 0 || !whole_) {
        whole_ = false;
        return false;
    }
    if (core::modTools::WriteAllAt(fd_, line.data(), line.size(), onDisk_)) {
        onDisk_ += line.size();
        // Put on disk about a second after the sync before began (on the worker where there is one).
        const int err = sync_.appended(static_cast<std::int64_t>(onDisk_));
        if (err != 0 && err != EINVAL) fail(err);
        return whole_;
    }
    fail(errno);
    // What went of the line is taken back: the file ends with its last whole line.
    while (::ftruncate(fd_, static_cast<off_t>(onDisk_)) != 0 && errno == EINTR) {
    }
    return false;
}

std::string KeptTextFile::close() {
    if (!isOpen()) return {};
    if (fd_ >= 0) {
        if (whole_) {
            const int err = core::SyncFile(fd_, core::SyncKind::Data);
            if (err == ETIMEDOUT) {
                // Its disk does not answer: nothing more is asked of it here (the descriptor goes
                // on a thread of its own), and the text is not written there again.
                fail(err);
                core::LeaveToThread([fd = fd_] { ::close(fd); });
                fd_ = -1;
                sync_.end();
                const std::string result = why_;
                forget();
                return result;
            }
            if (err != 0 && err != EINVAL) fail(err);
        }
        if (::close(fd_) != 0 && whole_) fail(errno);
        fd_ = -1;
    }
    sync_.end();
    // A new name its folder could not put on disk may go with a power cut: written again, or told.
    if (whole_ && created_ && !core::modTools::SyncFolder(std::filesystem::path(path_).parent_path().string()))
        fail(errno);
    std::string result;
    if (!whole_ && !WriteTextFile(path_, text_, result) && result.empty()) result = why_;
    forget();
    return result;
}

void KeptTextFile::forget() {
    closeDescriptor();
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
    if (!WriteTextFile(newPath, text_, reason)) return false;
    closeDescriptor();
    ::unlink(path_.c_str());
    path_ = newPath;
    onDisk_ = text_.size();
    sync_.end();
    whole_ = true;
    created_ = false;  // the writer has put the name on disk
    // Later lines go to the new file.
    int fd;
    do {
        fd = ::open(newPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(errno);
        return true;
    }
    fd_ = fd;
    beginSyncs();  // the writer has put the whole text on disk
    return true;
}

}  // namespace modFileIO
