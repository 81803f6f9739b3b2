// The tests' small disk (support/small_disk.h) is a real file system that fills, for root and for a
// normal user alike, wherever the kernel gives a process a user namespace; and the namespace a
// normal user's test program runs in leaves its permissions those of the user.
#include "support/small_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Whether the kernel gives a process of this user a user namespace here (none in a chroot, nor where
// a switch of the kernel's is 0): a child of one thread tries, as the test program did before it had
// threads of its own.
bool kernelGivesNamespaces() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SmallDisk, IsARealFileSystemThatFillsForEveryUser) {
    if (::geteuid() != 0 && !kernelGivesNamespaces())
        GTEST_SKIP() << "the kernel gives no user namespace here: " << testsupport::noMountRights();
    testsupport::TempDir dir;
    // A thread that was running before the disk came (Qt's, a worker's) does not see it.
    struct Elsewhere {
        std::promise<void> written;
        std::future<bool> seen;
        ~Elsewhere() {
            try {
                written.set_value();
            } catch (const std::future_error&) {
            }
        }
    } elsewhere;
    elsewhere.seen = std::async(std::launch::async, [&dir, ready = elsewhere.written.get_future()]() mutable {
        ready.wait();
        return std::filesystem::exists(dir.file("stick/log"));
    });
    disktest::SmallDisk disk(dir.file("stick"), std::size_t{1} << 20);
    ASSERT_TRUE(disk.real()) << disk.why();
    EXPECT_EQ(disk.reason(), std::strerror(ENOSPC));

    const int fd = ::open(disk.file("log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(64 << 10, 'x');
    ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    disk.fill();
    errno = 0;
    EXPECT_EQ(::write(fd, block.data(), block.size()), -1);
    EXPECT_EQ(errno, ENOSPC);
    disk.free();
    EXPECT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ::close(fd);
    elsewhere.written.set_value();
    EXPECT_FALSE(elsewhere.seen.get());
}

// The user namespace gives a normal user's test program the right to mount, not root's rights:
// a file it may not write stays so.
TEST(SmallDisk, TheTestProgramKeepsTheUsersPermissions) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes any file";
    testsupport::TempDir dir;
    const std::string file = dir.file("read-only");
    std::ofstream(file) << "x";
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    errno = 0;
    EXPECT_EQ(::open(file.c_str(), O_WRONLY | O_CLOEXEC), -1);
    EXPECT_EQ(errno, EACCES);
    disktest::SmallDisk disk(dir.file("stick"), std::size_t{1} << 20);
    errno = 0;
    EXPECT_EQ(::open(file.c_str(), O_WRONLY | O_CLOEXEC), -1);  // also while a disk is mounted
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
