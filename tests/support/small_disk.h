#pragma once
// A small disk under a test's folder: a tmpfs of a given size mounted there in a mount namespace
// of the test's own thread (the recording's files are all written from that thread). Root may
// mount one; a normal user's test program may in the user namespace its main() entered
// (mount_rights.h). Only where no namespace can be had (a chroot, the kernel's switches, a container's
// filter) does the file-size limit stand in for a disk with no room left; real() says which, why()
// why, and the test's output says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/mount_rights.h"

namespace disktest {

class SmallDisk {
  public:
    SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        why_ = testsupport::noMountRights();
        if (!why_.empty()) {
            say("no small disk can be mounted: " + why_);
            return;
        }
        testsupport::MountRights rights;
        home_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || ::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            say("no small disk can be mounted: " + why_);
            return;
        }
        inOwnNamespace_ = true;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        // Private first, so nothing mounted here is seen outside.
        tmpfs_ = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!tmpfs_) {
            why_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
            leaveNamespace();
            say("no small disk can be mounted: " + why_);
        }
    }
    ~SmallDisk() {
        free();
        testsupport::MountRights rights;
        if (tmpfs_) ::umount2(folder_.c_str(), MNT_DETACH);
        leaveNamespace();
        if (home_ >= 0) ::close(home_);
        std::signal(SIGXFSZ, previous_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // A real size-limited file system (else the file-size limit stands in).
    bool real() const { return tmpfs_; }
    // Why the file-size limit stands in (empty for a real one).
    const std::string& why() const { return why_; }
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    // Where the file-size limit stands in: says in the test's output what the test checks instead of
    // its real path. Said before the limit is set, which would lose it as it loses any write to a file.
    void sayStandIn(const std::string& instead) const {
        if (!tmpfs_) say("the file-size limit stands in for a full disk (it holds for every file of the process): " +
                         instead);
    }
    // What a full disk answers a write: "No space left on device", or the limit's "File too large".
    std::string reason() const { return std::strerror(tmpfs_ ? ENOSPC : EFBIG); }

    // No room left from here on.
    void fill() {
        if (!tmpfs_) {
            rlimit none = limit_;
            none.rlim_cur = 0;
            ::setrlimit(RLIMIT_FSIZE, &none);
            return;
        }
        const int fd = ::open(file(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    // The room is back.
    void free() {
        if (tmpfs_) {
            ::unlink(file(".filler").c_str());
        } else {
            ::setrlimit(RLIMIT_FSIZE, &limit_);
        }
    }

  private:
    // One line in the test's output, under the test's name.
    static void say(const std::string& text) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() + ": " : "";
        std::printf("[ STAND-IN ] %s%s\n", name.c_str(), text.c_str());
        std::fflush(stdout);
    }
    void leaveNamespace() {
        if (inOwnNamespace_ && home_ >= 0) ::setns(home_, CLONE_NEWNS);
        inOwnNamespace_ = false;
    }
    std::string folder_;
    rlimit limit_{};
    void (*previous_)(int) = nullptr;
    int home_ = -1;
    bool inOwnNamespace_ = false;
    bool tmpfs_ = false;
    std::string why_;
};

}  // namespace disktest
