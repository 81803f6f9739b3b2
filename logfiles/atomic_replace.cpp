// AtomicReplace: a file written whole under "<target>.part" and renamed over its target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/file_system.h"
#include "core/sync_worker.h"
#include "logfiles/raw_log_file.h"

namespace logfiles {

AtomicReplace::AtomicReplace(std::string target) : target_(std::move(target)) {
    temp_ = target_ + ".part";
    if (!PathIsWhole(target_)) {
        // Cut at its NUL the name would be another file, which the cleanup
        // below would remove.
        createError_ = EINVAL;
        return;
    }
    // What stands at the target now: the file the operator chose to replace, or none. Another
    // file put there before the rename (a save left to a slow disk lands late) is never replaced.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) {
        targetWas_ = true;
        targetDev_ = st.st_dev;
        targetIno_ = st.st_ino;
    }
    // The name is ours where no writer holds it: a leftover of an interrupted save (or a link)
    // goes, and the file is created exclusively, so a link placed at the name in between makes the
    // create fail, not write through it. The file is locked while it is written (LockNewTemp), so a
    // remover never takes it from under this save; a file another save writes now stays, and this
    // one takes a name of its own, as it does where the file system takes no lock.
    static std::atomic<unsigned> named{0};
    bool ownName = false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        core::modTools::RemoveIfWriterGone(temp_);
        const int fd = core::modTools::CreateNewFile(temp_, 0666);
        if (fd < 0) {
            if (errno != EEXIST) break;
            // A live save's (or, seldom, a name of one's own still taken): another name of one's own.
            temp_ = core::modTools::WriterTempName(target_ + ".part", ".part", named++);
            ownName = true;
            continue;
        }
        switch (core::modTools::LockNewTemp(fd, temp_)) {
            case core::modTools::TempLock::Locked:
                fd_ = fd;
                created_ = true;
                return;
            case core::modTools::TempLock::Taken:
                ::close(fd);  // taken for a leftover before it was locked: made again
                continue;
            case core::modTools::TempLock::Refused: {
                if (ownName) {  // no lock here: the name says whose it is
                    fd_ = fd;
                    created_ = true;
                    return;
                }
                // The probe goes (where it is still this one's) and the file takes a name of its own.
                struct stat mine {}, there {};
                if (::fstat(fd, &mine) == 0 && ::lstat(temp_.c_str(), &there) == 0 &&
                    mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
                    ::unlink(temp_.c_str());
                ::close(fd);
                temp_ = core::modTools::WriterTempName(target_ + ".part", ".part", named++);
                ownName = true;
                continue;
            }
        }
    }
    createError_ = errno != 0 ? errno : EEXIST;
}

AtomicReplace::~AtomicReplace() {
    if (!done_) discard();
    unlock();
}

void AtomicReplace::discard() {
    // Removed while still locked: the name is this file's until then.
    if (created_) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unlock();
    created_ = false;
    done_ = true;
}

void AtomicReplace::keepLockPastClose() {
    if (fd_ >= 0 && lock_ < 0) lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

void AtomicReplace::unlock() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

bool AtomicReplace::write(const void* data, size_t size) {
    if (done_ || fd_ < 0 || writeError_ != 0) {
        if (writeError_ == 0) writeError_ = fd_ < 0 && createError_ != 0 ? createError_ : EBADF;
        error_ = (created_ ? "cannot write " : "cannot create ") + temp_ + ": " + systemError(writeError_);
        return false;
    }
    direct_ = true;
    if (core::modTools::WriteAll(fd_, data, size)) return true;
    writeError_ = errno;
    error_ = "cannot write " + temp_ + ": " + systemError(writeError_);
    return false;
}

bool AtomicReplace::commit() {
    if (done_) return error_.empty();
    if (!created_) {
        error_ = "cannot create " + temp_ + ": " + systemError(createError_ != 0 ? createError_ : EIO);
        discard();
        return false;
    }
    if (direct_) {
        // Written through our own descriptor: put on disk through it, never reopened by name.
        if (writeError_ == 0) writeError_ = core::SyncFile(fd_, core::SyncKind::Full);
        if (writeError_ == ETIMEDOUT) {
            notAnswering_ = true;
            error_ = core::DiskNotAnsweringText(std::filesystem::path(target_).parent_path().string());
            core::LeaveToThread([fd = fd_, lock = lock_, temp = temp_] {
                ::unlink(temp.c_str());
                ::close(fd);
                if (lock >= 0) ::close(lock);
            });
            fd_ = -1;
            lock_ = -1;
            created_ = false;
            done_ = true;
            return false;
        }
        // The lock outlives the close (a copy of the descriptor holds it) until the rename is done.
        keepLockPastClose();
        const int closed = ::close(fd_);
        if (closed != 0 && writeError_ == 0) writeError_ = errno;
        fd_ = -1;
        if (writeError_ != 0) {
            error_ = "cannot write " + temp_ + ": " + systemError(writeError_);
            discard();
            return false;
        }
        const bool renamed = renameOver();
        unlock();
        return renamed;
    }
    keepLockPastClose();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    BinaryFile file(temp_, BinaryFile::Mode::ReadWrite);
    if (!file.isOpen()) {
        error_ = "cannot open " + temp_ + ": " + systemError(errno);
        discard();
        return false;
    }
    const bool synced = file.sync();
    const int syncErr = errno;
    if (!file.close() || !synced) {
        error_ = "cannot write " + temp_ + ": " + systemError(syncErr);
        discard();
        return false;
    }
    const bool renamed = renameOver();
    unlock();
    return renamed;
}

namespace {

// Renames from over to, only where nothing stands at `to`: 0, or the errno (EEXIST: something
// does). A file system without the exclusive rename gets a hard link and the old name's removal;
// one without links (FAT, exFAT) a look just before a plain rename.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// "<folder>/<stem>_Kept[n]<endings>" for target "<folder>/<stem><endings>" (the endings from the
// name's first dot), free now.
std::string keptName(const std::string& target, int n) {
    const std::filesystem::path p(target);
    const std::string name = p.filename().string();
    const size_t dot = name.find('.', 1);
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string tail = dot == std::string::npos ? std::string() : name.substr(dot);
    return (p.parent_path() / (stem + "_Kept" + (n > 1 ? std::to_string(n) : std::string()) + tail)).string();
}

}  // namespace

bool AtomicReplace::renameOver() {
    if (wanted_ && !wanted_()) {
        abandoned_ = true;
        error_ = target_ + " was not put in place: the file was no longer wanted there";
        discard();
        return false;
    }
    struct stat st {};
    const bool there = ::lstat(target_.c_str(), &st) == 0;
    const bool sameAsBefore = there && targetWas_ && st.st_dev == targetDev_ && st.st_ino == targetIno_;
    int err = 0;
    if (sameAsBefore)
        err = std::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    else
        err = there ? EEXIST : renameNoReplace(temp_, target_);
    if (err == EEXIST) {
        // A file came to the name meanwhile: it stays, and this one is kept beside it under a name
        // of its own, with the reason said; neither is destroyed.
        for (int n = 1; n < 1000; ++n) {
            const std::string kept = keptName(target_, n);
            const int keptErr = renameNoReplace(temp_, kept);
            if (keptErr == EEXIST) continue;
            if (keptErr != 0) break;
            keptAs_ = kept;
            created_ = false;
            done_ = true;
            error_ = "another file was put at " + target_ + " while this one was being saved: it is kept as it is, "
                     "and this one is kept as " + kept;
            const std::string folder = std::filesystem::path(target_).parent_path().string();
            core::modTools::SyncFolder(folder.empty() ? "." : folder);
            return false;
        }
        error_ = "another file was put at " + target_ + " while this one was being saved: it is kept as it is, "
                 "and this one stays as " + temp_;
        created_ = false;  // never removed: it is the only copy
        done_ = true;
        return false;
    }
    if (err != 0) {
        error_ = "cannot replace " + target_ + ": " + systemError(err);
        discard();
        return false;
    }
    done_ = true;
    created_ = false;
    replaced_ = true;
    // The rename itself on disk: until then a power cut can take the new file with its name.
    const std::string folder = std::filesystem::path(target_).parent_path().string();
    if (!core::modTools::SyncFolder(folder.empty() ? "." : folder)) {
        error_ = "cannot put the folder of " + target_ + " on disk: " + systemError(errno);
        return false;
    }
    return true;
}

}  // namespace logfiles
