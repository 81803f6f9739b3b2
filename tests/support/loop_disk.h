#pragma once
// A disk a test can pull the power of: a file system (ext4 or XFS) made in an image file in the
// test's own folder, attached to a loop device the kernel says is free (never a fixed
// /dev/loopN) and mounted under that folder in a mount namespace of the test's own thread, so
// nothing is seen outside and a killed test leaves no mount behind. cut() shuts the file system
// down as a power cut would (FS_IOC_SHUTDOWN without flushing the journal: what was not yet in
// it never reaches the disk); remount() mounts it again, so the journal is replayed, and the test
// sees what a machine would find after the cut. The destructor always unmounts and detaches.
//
//   testsupport::LoopDisk disk(dir.file("disk"), testsupport::LoopDisk::Fs::Ext4);
//   if (!disk.mounted()) { ... the stand-in, disk.why() says why ... }
//   ... write under disk.file("LOG.lif.raw.bin") ...
//   ASSERT_TRUE(disk.cut());
//   ... close every file of the disk ...
//   ASSERT_TRUE(disk.remount()) << disk.why();
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/child_process.h"

#ifndef FS_IOC_SHUTDOWN
#define FS_IOC_SHUTDOWN _IOR('X', 125, std::uint32_t)
#endif
#ifndef FS_GOING_DOWN_NOLOGFLUSH
#define FS_GOING_DOWN_NOLOGFLUSH 0x2
#endif

namespace testsupport {

class LoopDisk {
  public:
    enum class Fs { Ext4, Xfs };

    LoopDisk(std::string folder, Fs fs) : folder_(std::move(folder)), fs_(fs) {
        std::error_code ec;
        std::filesystem::create_directories(folder_ + "/mnt", ec);
        if (!makeImage() || !attach() || !enterNamespace()) return;
        if (!mountIt()) leaveNamespace();
    }
    ~LoopDisk() {
        unmount();
        leaveNamespace();
        detach();
        if (home_ >= 0) ::close(home_);
        std::error_code ec;
        std::filesystem::remove(folder_ + "/disk.img", ec);
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why the disk is not there (or why the last step failed).
    const std::string& why() const { return why_; }
    const char* name() const { return fs_ == Fs::Ext4 ? "ext4" : "xfs"; }
    std::string folder() const { return folder_ + "/mnt"; }
    std::string file(const std::string& n) const { return folder() + "/" + n; }
    const std::string& device() const { return device_; }

    // The power goes: nothing written from here on reaches the disk, nor what the journal did not
    // yet hold. Every later file call on the disk fails.
    bool cut() {
        if (!mounted_) return fail("not mounted");
        const int fd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return fail(std::string("open: ") + std::strerror(errno));
        std::uint32_t how = FS_GOING_DOWN_NOLOGFLUSH;
        const bool ok = ::ioctl(fd, FS_IOC_SHUTDOWN, &how) == 0;
        const int err = errno;
        ::close(fd);
        return ok || fail(std::string("FS_IOC_SHUTDOWN: ") + std::strerror(err));
    }
    // Mounts the disk again, as the next start after the cut finds it (every file of the disk
    // must have been closed first).
    bool remount() {
        if (!mounted_) return fail("not mounted");
        if (::umount2(folder().c_str(), 0) != 0) return fail(std::string("umount: ") + std::strerror(errno));
        mounted_ = false;
        return mountIt();
    }

  private:
    bool fail(const std::string& why) {
        why_ = why;
        return false;
    }
    bool makeImage() {
        image_ = folder_ + "/disk.img";
        // XFS takes no less than 300 MiB; the file is sparse.
        const off_t bytes = (fs_ == Fs::Ext4 ? off_t{64} : off_t{320}) << 20;
        const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
            if (fd >= 0) ::close(fd);
            return fail(std::string("image: ") + std::strerror(errno));
        }
        ::close(fd);
        ChildProcess mkfs;
        mkfs.errorTo(folder_ + "/mkfs.err");
        const bool started = fs_ == Fs::Ext4 ? mkfs.start({"mkfs.ext4", "-q", "-F", image_}, {}, true)
                                             : mkfs.start({"mkfs.xfs", "-q", "-f", image_}, {}, true);
        if (!started) return fail(std::string("mkfs.") + name() + " cannot be started");
        const auto code = mkfs.waitForExit(120000);
        if (!code || *code != 0) return fail(std::string("mkfs.") + name() + " failed");
        return true;
    }
    bool attach() {
        const int ctl = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (ctl < 0) return fail(std::string("/dev/loop-control: ") + std::strerror(errno));
        const int img = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
        for (int attempt = 0; img >= 0 && attempt < 16 && loop_ < 0; ++attempt) {
            const int n = ::ioctl(ctl, LOOP_CTL_GET_FREE);
            if (n < 0) {
                fail(std::string("LOOP_CTL_GET_FREE: ") + std::strerror(errno));
                break;
            }
            const std::string dev = "/dev/loop" + std::to_string(n);
            const int fd = ::open(dev.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                fail(dev + ": " + std::strerror(errno));
                break;
            }
            loop_config config{};
            config.fd = static_cast<std::uint32_t>(img);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                loop_ = fd;
                device_ = dev;
                break;
            }
            const int err = errno;
            ::close(fd);
            if (err != EBUSY) {  // taken by another process between the two calls: ask again
                fail(std::string("LOOP_CONFIGURE: ") + std::strerror(err));
                break;
            }
        }
        if (img >= 0) ::close(img);
        ::close(ctl);
        return loop_ >= 0;
    }
    void detach() {
        if (loop_ < 0) return;
        ::ioctl(loop_, LOOP_CLR_FD, 0);
        ::close(loop_);
        loop_ = -1;
    }
    // A mount namespace of this thread alone, its mounts private, so the disk is seen by this
    // test only and goes with it.
    bool enterNamespace() {
        home_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (home_ < 0) return fail(std::string("mount namespace: ") + std::strerror(errno));
        if (::unshare(CLONE_NEWNS) != 0) return fail(std::string("unshare: ") + std::strerror(errno));
        inOwnNamespace_ = true;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail(std::string("private mounts: ") + std::strerror(errno));
        return true;
    }
    void leaveNamespace() {
        if (inOwnNamespace_ && home_ >= 0) ::setns(home_, CLONE_NEWNS);
        inOwnNamespace_ = false;
    }
    bool mountIt() {
        if (::mount(device_.c_str(), folder().c_str(), name(), MS_NOSUID | MS_NODEV, nullptr) != 0)
            return fail(std::string("mount: ") + std::strerror(errno));
        mounted_ = true;
        return true;
    }
    void unmount() {
        if (mounted_ && ::umount2(folder().c_str(), 0) != 0) ::umount2(folder().c_str(), MNT_DETACH);
        mounted_ = false;
    }

    std::string folder_;
    Fs fs_;
    std::string image_;
    std::string device_;
    std::string why_;
    int loop_ = -1;
    int home_ = -1;
    bool inOwnNamespace_ = false;
    bool mounted_ = false;
};

}  // namespace testsupport
