#include "app/platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace app {

// What a listing's thread shares with the reader: the reader, while it lives, and the listings
// that came back and wait for it. The thread hands its result over under the lock, so it never
// posts to a reader that has gone; the reader takes the results under the same lock.
struct FolderReader::Shared {
    std::mutex m;
    FolderReader* reader = nullptr;
    std::vector<Listing> arrived;
};

FolderReader::FolderReader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->reader = this;
}

FolderReader::~FolderReader() {
    std::lock_guard lock(shared_->m);
    shared_->reader = nullptr;
}

FolderReader::Listing FolderReader::readHere(const std::string& folder) {
    Listing out;
    out.folder = folder;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.err = errno;
        return out;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        out.err = errno;
        ::close(fd);
        return out;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            isFolder = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        out.entries.push_back({name, isFolder});
        errno = 0;
    }
    if (errno != 0) out.err = errno;
    ::closedir(dir);
    return out;
}

const unsigned FolderReader::kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void FolderReader::read(const std::string& folder, int watchFd) {
    if (reading(folder)) return;
    if (out_.size() >= kMostOut) {
        // Too many folders hold their listings: this one is not waited for either.
        QMetaObject::invokeMethod(
            this, [this, folder] { arrived(Listing{folder, ETIMEDOUT, {}}); }, Qt::QueuedConnection);
        out_.push_back(folder);
        return;
    }
    out_.push_back(folder);
    // The thread's own handle on the instance: the asker may close its own meanwhile.
    const int watchCopy = watchFd >= 0 ? ::fcntl(watchFd, F_DUPFD_CLOEXEC, 0) : -1;
    // Detached: a folder that never answers keeps only this thread, which ends whenever it does.
    std::thread([shared = shared_, folder, watchCopy] {
        int watch = -1;
        if (watchCopy >= 0) {
            watch = ::inotify_add_watch(watchCopy, folder.c_str(), kWatchedChanges);
            ::close(watchCopy);
        }
        Listing listing = readHere(folder);
        listing.watch = watch;
        std::lock_guard lock(shared->m);
        if (FolderReader* r = shared->reader) {
            shared->arrived.push_back(std::move(listing));
            QMetaObject::invokeMethod(r, "deliverListings", Qt::QueuedConnection);
        }
    }).detach();
}

void FolderReader::deliverListings() {
    std::vector<Listing> listings;
    {
        std::lock_guard lock(shared_->m);
        listings.swap(shared_->arrived);
    }
    for (const Listing& listing : listings) arrived(listing);
}

void FolderReader::arrived(const Listing& listing) {
    const auto it = std::find(out_.begin(), out_.end(), listing.folder);
    if (it != out_.end()) out_.erase(it);
    if (listed) listed(listing);
}

bool FolderReader::reading(const std::string& folder) const {
    return std::find(out_.begin(), out_.end(), folder) != out_.end();
}

std::size_t FolderReader::out() const {
    return out_.size();
}

}  // namespace app
