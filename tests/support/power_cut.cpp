#include "power_cut.h"

#include "held_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <compare>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace testsupport {

namespace {

struct Key {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const Key&) const = default;
};
Key keyOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

struct Entry {
    Key key;
    bool folder = false;
};
using Listing = std::map<std::string, Entry>;

// The block a file system allocates and writes whole.
constexpr size_t kBlock = 4096;

std::string errorText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

struct InProcessCut::State {
    std::string root;
    Key rootKey;
    UnsyncedTail tail = UnsyncedTail::Gone;
    std::map<Key, std::string> content;  // by inode: the content of its last sync
    std::map<Key, Listing> listings;     // by folder inode: its entries at its last sync
    // A descriptor open for reading on every inode the ledger names (the root's too): the
    // content is read through it, and no new file takes the number while it is open.
    std::map<Key, int> held;
    std::map<Key, off_t> lengthAtCut;
    std::map<Key, std::string> removedAtCut;  // held files without a name at the cut: their bytes
    std::map<Key, std::uint64_t> lastShot;     // by inode: the order of the sync on disk
    std::uint64_t shots = 0;
    bool cut = false;
    int syncs = 0;
    std::function<void()> duringSync;
    std::uint64_t id = 0;  // of this cut among all this program makes
    std::string problem;

    ~State() { release(); }
    void release() {
        for (const auto& [key, fd] : held) ::close(fd);
        held.clear();
        content.clear();
        listings.clear();
        lengthAtCut.clear();
        removedAtCut.clear();
        lastShot.clear();
    }
    bool fail(const std::string& why) {
        if (problem.empty()) problem = why;
        return false;
    }
    // Holds the entry `name` of the open folder `at`, a regular file or a folder; its key is
    // returned through `key`. False for anything else, or one that went meanwhile.
    bool holdEntry(int at, const char* name, Key& key, bool& folder) {
        struct stat st{};
        if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
        key = keyOf(st);
        folder = S_ISDIR(st.st_mode);
        if (held.contains(key)) return true;
        const int fd = ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        struct stat opened{};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || keyOf(opened) != key) {
            if (fd >= 0) ::close(fd);
            return fd >= 0 ? false : fail(errorText(std::string("opening ") + name));
        }
        held.emplace(key, fd);
        return true;
    }
    // The content of a held file (the program's own descriptor may be open for writing only).
    bool contentOf(const Key& key, std::string& bytes) {
        const auto h = held.find(key);
        if (h == held.end()) return fail("a synced file of " + root + " was not found in it");
        bytes.clear();
        char buffer[65536];
        ssize_t n;
        while ((n = ::pread(h->second, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        if (n != 0) return fail(errorText("reading a synced file of " + root));
        return true;
    }
    bool readContent(const Key& key) {
        std::string bytes;
        if (!contentOf(key, bytes)) return false;
        content[key] = std::move(bytes);
        return true;
    }
    // The entries of the open folder `fd` (regular files and folders), each held.
    bool listingOf(int fd, Listing& listing) {
        const int in = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = in < 0 ? nullptr : ::fdopendir(in);
        if (dir == nullptr) {
            if (in >= 0) ::close(in);
            return fail(errorText("listing a synced folder of " + root));
        }
        listing.clear();
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            Entry entry;
            if (holdEntry(::dirfd(dir), e->d_name, entry.key, entry.folder)) listing[name] = entry;
        }
        ::closedir(dir);
        return true;
    }
    bool readListing(int fd, const Key& key) {
        Listing listing;
        if (!listingOf(fd, listing)) return false;
        listings[key] = std::move(listing);
        return true;
    }
    // Everything under the held folder `key`, as on disk.
    bool recordTree(const Key& key, int depth) {
        if (depth > 64 || !readListing(held.at(key), key)) return false;
        bool ok = true;
        for (const auto& [name, entry] : listings[key])
            ok = (entry.folder ? recordTree(entry.key, depth + 1) : readContent(entry.key)) && ok;
        return ok;
    }
    bool baseline() {
        release();
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            return fail(errorText("opening " + root));
        }
        rootKey = keyOf(st);
        held.emplace(rootKey, fd);
        return recordTree(rootKey, 0);
    }
    // Finds the inode `key` under the held folder `at` and holds it.
    bool find(int at, const Key& key, int depth) {
        const int in = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = in < 0 ? nullptr : ::fdopendir(in);
        if (dir == nullptr) {
            if (in >= 0) ::close(in);
            return false;
        }
        bool found = false;
        std::vector<std::string> folders;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st{};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (keyOf(st) == key) {
                Key k;
                bool folder;
                found = holdEntry(::dirfd(dir), e->d_name, k, folder);
                break;
            }
            if (S_ISDIR(st.st_mode)) folders.push_back(name);
        }
        for (size_t i = 0; !found && i < folders.size() && depth < 64; ++i) {
            const int sub = ::openat(::dirfd(dir), folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            found = find(sub, key, depth + 1);
            ::close(sub);
        }
        ::closedir(dir);
        return found;
    }
    // Whether the file open as `st` is one of the folder's (held from here on).
    bool owns(const struct stat& st) {
        if (st.st_dev != rootKey.dev) return false;
        const Key key = keyOf(st);
        return held.contains(key) || find(held.at(rootKey), key, 0);
    }
    // What a sync of `fd` covers, taken as the sync is called: a write another thread makes
    // while the disk works may or may not be in it, and here it is not.
    struct Shot {
        Key key;
        bool folder = false;
        bool ok = false;
        std::uint64_t order = 0;
        std::string bytes;
        Listing listing;
    };
    Shot shoot(int fd, const struct stat& st) {
        Shot shot;
        shot.key = keyOf(st);
        shot.folder = S_ISDIR(st.st_mode);
        shot.order = ++shots;
        if (shot.folder) {
            shot.ok = listingOf(fd, shot.listing);
        } else if (S_ISREG(st.st_mode)) {
            shot.ok = contentOf(shot.key, shot.bytes);
        }
        return shot;
    }
    // The sync went through: what it covered is on disk, unless a later sync's is already.
    void synced(Shot&& shot) {
        ++syncs;
        if (!shot.ok) return;
        std::uint64_t& last = lastShot[shot.key];
        if (shot.order < last) return;
        last = shot.order;
        if (shot.folder) {
            listings[shot.key] = std::move(shot.listing);
        } else {
            content[shot.key] = std::move(shot.bytes);
        }
    }

    // What the disk holds at the next start.
    struct Node {
        bool folder = false;
        std::string bytes;
        std::map<std::string, Node> children;
    };
    // The blocks of removed files, each given to one file's unsynced end (StaleBlocks).
    struct FreedBlocks {
        std::vector<std::string> files;
        size_t next = 0;
    };
    Node rebuilt(const Key& folderKey, int depth, FreedBlocks& freedBlocks) const {
        Node node;
        node.folder = true;
        const auto listing = listings.find(folderKey);
        if (listing == listings.end() || depth > 64) return node;  // made, never synced: empty
        for (const auto& [name, entry] : listing->second) {
            if (entry.folder) {
                node.children[name] = rebuilt(entry.key, depth + 1, freedBlocks);
                continue;
            }
            Node file;
            const auto synced = content.find(entry.key);
            if (synced != content.end()) file.bytes = synced->second;
            const auto length = lengthAtCut.find(entry.key);
            const size_t kept = file.bytes.size();
            if (tail != UnsyncedTail::Gone && length != lengthAtCut.end() &&
                static_cast<size_t>(length->second) > kept) {
                file.bytes.resize(static_cast<size_t>(length->second), '\0');
                // The blocks past the last synced one were never written: they hold what the
                // removed file they belonged to held there.
                const size_t from = (kept + kBlock - 1) / kBlock * kBlock;
                if (tail == UnsyncedTail::StaleBlocks && from < file.bytes.size() &&
                    freedBlocks.next < freedBlocks.files.size()) {
                    const std::string& old = freedBlocks.files[freedBlocks.next++];
                    if (from < old.size())
                        file.bytes.replace(from, std::min(old.size(), file.bytes.size()) - from,
                                           old, from, std::min(old.size(), file.bytes.size()) - from);
                }
            }
            node.children[name] = std::move(file);
        }
        return node;
    }
    // The removed files whose blocks a file may be given: held, without a name at the cut, and
    // named in no synced listing either (a removal the disk undoes frees nothing).
    FreedBlocks freed() const {
        std::set<Key> named;
        for (const auto& [folder, listing] : listings)
            for (const auto& [name, entry] : listing) named.insert(entry.key);
        FreedBlocks blocks;
        for (const auto& [key, bytes] : removedAtCut)
            if (!named.contains(key)) blocks.files.push_back(bytes);
        return blocks;
    }
    bool write(const std::filesystem::path& at, const Node& node) {
        for (const auto& [name, child] : node.children) {
            const std::filesystem::path path = at / name;
            if (child.folder) {
                std::error_code ec;
                std::filesystem::create_directory(path, ec);
                if (ec) return fail("making " + path.string() + ": " + ec.message());
                if (!write(path, child)) return false;
                continue;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return fail(errorText("making " + path.string()));
            size_t done = 0;
            while (done < child.bytes.size()) {
                const ssize_t n = ::write(fd, child.bytes.data() + done, child.bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
            if (done != child.bytes.size()) return fail("writing " + path.string());
        }
        return true;
    }
};

namespace {

// The folders under a cut, read by the syncs of every thread.
std::mutex watchedLock;
std::vector<InProcessCut::State*> watched;
std::atomic<int> watchedCount{0};

int systemSync(int fd, bool dataOnly) {
    return static_cast<int>(::syscall(dataOnly ? SYS_fdatasync : SYS_fsync, fd));
}

std::uint64_t cutsMade = 0;

// The cut of this id, if it is still there (its owner may have gone while the disk worked).
InProcessCut::State* watchedById(std::uint64_t id) {
    for (InProcessCut::State* s : watched)
        if (s->id == id) return s;
    return nullptr;
}

int syncAndRecord(int fd, bool dataOnly) {
    if (watchedCount.load(std::memory_order_acquire) == 0) return systemSync(fd, dataOnly);
    struct stat st{};
    if (::fstat(fd, &st) != 0) return systemSync(fd, dataOnly);
    std::unique_lock lock(watchedLock);
    InProcessCut::State* state = nullptr;
    for (InProcessCut::State* s : watched)
        if (s->held.contains(s->rootKey) && s->owns(st)) state = s;
    if (state == nullptr) {
        lock.unlock();
        return systemSync(fd, dataOnly);
    }
    if (state->cut) {
        errno = EIO;  // the disk has gone
        return -1;
    }
    InProcessCut::State::Shot shot = state->shoot(fd, st);
    const std::function<void()> during = state->duringSync;
    const std::uint64_t id = state->id;
    // Other threads write and sync while this one waits for the disk.
    lock.unlock();
    if (during) during();
    const int rc = systemSync(fd, dataOnly);
    const int err = errno;
    lock.lock();
    if (rc != 0) {
        errno = err;
        return rc;
    }
    state = watchedById(id);
    if (state == nullptr) {
        errno = err;
        return 0;
    }
    if (state->cut) {
        errno = EIO;  // the power went before the disk had it
        return -1;
    }
    state->synced(std::move(shot));
    errno = err;
    return 0;
}

}  // namespace

InProcessCut::InProcessCut(const std::string& folder, UnsyncedTail tail) : state_(std::make_unique<State>()) {
    std::error_code ec;
    state_->root = std::filesystem::canonical(folder, ec).string();
    state_->tail = tail;
    std::lock_guard lock(watchedLock);
    if (ec) {
        state_->fail(folder + ": " + ec.message());
    } else {
        state_->baseline();
    }
    why_ = state_->problem;
    state_->id = ++cutsMade;
    // Every sync of this program (behind a held disk's hold, support/held_io.h) comes here.
    setSyncLayer(&syncAndRecord);
    watched.push_back(state_.get());
    watchedCount.fetch_add(1, std::memory_order_release);
}

InProcessCut::~InProcessCut() {
    std::lock_guard lock(watchedLock);
    std::erase(watched, state_.get());
    watchedCount.fetch_sub(1, std::memory_order_release);
}

bool InProcessCut::ok() const {
    std::lock_guard lock(watchedLock);
    return state_->problem.empty();
}

void InProcessCut::whileSyncing(std::function<void()> during) {
    std::lock_guard lock(watchedLock);
    state_->duringSync = std::move(during);
}

std::int64_t InProcessCut::syncedLength(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    std::lock_guard lock(watchedLock);
    const auto synced = state_->content.find(keyOf(st));
    return synced == state_->content.end() ? -1 : static_cast<std::int64_t>(synced->second.size());
}

int InProcessCut::syncsSeen() const {
    std::lock_guard lock(watchedLock);
    return state_->syncs;
}

bool InProcessCut::cut() {
    std::lock_guard lock(watchedLock);
    State& s = *state_;
    if (s.cut) {
        why_ = "cut already";
        return false;
    }
    s.cut = true;
    // The lengths the files had: what ext4 may give back as zeros past their last sync. And the
    // bytes of the removed ones, whose blocks are free for others.
    for (const auto& [key, fd] : s.held) {
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        s.lengthAtCut[key] = st.st_size;
        if (st.st_nlink == 0 && s.tail == UnsyncedTail::StaleBlocks) s.contentOf(key, s.removedAtCut[key]);
    }
    why_ = s.problem;
    return s.problem.empty();
}

bool InProcessCut::remount() {
    std::lock_guard lock(watchedLock);
    State& s = *state_;
    if (!s.cut) {
        why_ = "not cut";
        return false;
    }
    if (!s.problem.empty()) {
        why_ = s.problem;
        return false;
    }
    State::FreedBlocks freedBlocks = s.freed();
    const State::Node disk = s.rebuilt(s.rootKey, 0, freedBlocks);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(s.root, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
        if (ec) break;
    }
    if (ec) {
        why_ = "clearing " + s.root + ": " + ec.message();
        return false;
    }
    const bool written = s.write(s.root, disk);
    s.cut = false;
    const bool recorded = written && s.baseline();
    why_ = s.problem;
    return written && recorded;
}

PowerCutFolder::PowerCutFolder(const std::string& work, Fs fs, Way way) : fs_(fs) {
    if (fs == Fs::Ext4Writeback) {
        noDisk_ = "a disk's stale blocks are not to be had at will";
    } else if (way == Way::Disk) {
        auto disk = std::make_unique<LoopDisk>(work, fs == Fs::Ext4 ? LoopDisk::Fs::Ext4 : LoopDisk::Fs::Xfs);
        if (disk->mounted()) {
            disk_ = std::move(disk);
            return;
        }
        noDisk_ = disk->why();
    } else {
        noDisk_ = "asked for";
    }
    folder_ = work + "/cut";
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const UnsyncedTail tail = fs == Fs::Ext4            ? UnsyncedTail::Zeros
                              : fs == Fs::Ext4Writeback ? UnsyncedTail::StaleBlocks
                                                        : UnsyncedTail::Gone;
    cut_ = std::make_unique<InProcessCut>(folder_, tail);
}

PowerCutFolder::~PowerCutFolder() = default;

std::string PowerCutFolder::name() const {
    const std::string fs = fs_ == Fs::Ext4 ? "ext4" : fs_ == Fs::Xfs ? "xfs" : "ext4 data=writeback";
    return disk_ ? fs : fs + ", in-process (" + noDisk_ + ")";
}

const std::string& PowerCutFolder::why() const {
    return disk_ ? disk_->why() : cut_->why();
}

std::string PowerCutFolder::folder() const {
    return disk_ ? disk_->folder() : folder_;
}

std::int64_t PowerCutFolder::syncedLength(const std::string& path) const {
    return disk_ ? -1 : cut_->syncedLength(path);
}

bool PowerCutFolder::cut() {
    return disk_ ? disk_->cut() : cut_->cut();
}

bool PowerCutFolder::remount() {
    return disk_ ? disk_->remount() : cut_->remount();
}

}  // namespace testsupport
