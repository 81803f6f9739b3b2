// The room check of a push's start on real file systems: ext4 on a loop
// device of the test's own (root only) and the disk of the test's folder. A
// folder with room passes, one without is told with its free space, and the
// log's room is reserved without a file of the log's size being made: the
// probe keeps its size of 0, so no file system writes zeros for it (FAT
// emulates a reservation that lengthens a file by writing them, which is
// seconds at every start on a stick). A log longer than the process may write
// is told as such.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logfiles/log_naming.h"
#include "support/loop_disk.h"
#include "support/temp_dir.h"

namespace {

// A reservation made by this thread while a test watches, and the file it was made on just after.
struct Reservation {
    int mode = 0;
    off_t length = 0;
    int error = 0;  // 0: made
    off_t sizeAfter = 0;
    std::uint64_t bytesTakenAfter = 0;
};
thread_local std::vector<Reservation>* tWatched = nullptr;

struct WatchReservations {
    std::vector<Reservation> made;
    WatchReservations() { tWatched = &made; }
    ~WatchReservations() { tWatched = nullptr; }
    WatchReservations(const WatchReservations&) = delete;
    WatchReservations& operator=(const WatchReservations&) = delete;
};

std::uint64_t freeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return 0;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// A real file system for the check: its folder, or why there is none.
struct Disk {
    const char* name;
    std::function<std::string(const std::string& work, std::unique_ptr<testsupport::LoopDisk>& loop)> make;
};

}  // namespace

// The room check's reservations go to the system as they are; one made while a test watches is
// written down with the file's size and the room it took just after.
extern "C" int fallocate(int fd, int mode, off_t offset, off_t len) {
    using Real = int (*)(int, int, off_t, off_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fallocate"));
    const int result = real != nullptr ? real(fd, mode, offset, len) : (errno = ENOSYS, -1);
    if (tWatched != nullptr) {
        const int err = result == 0 ? 0 : errno;
        struct stat st {};
        ::fstat(fd, &st);
        tWatched->push_back({mode, len, err, st.st_size, static_cast<std::uint64_t>(st.st_blocks) * 512});
        errno = err;
    }
    return result;
}

namespace {

TEST(RoomCheck, TheLogsRoomIsReservedWithoutWritingAFileOfItsSize) {
    const Disk disks[] = {
        {"ext4 on a loop device",
         [](const std::string& work, std::unique_ptr<testsupport::LoopDisk>& loop) {
             loop = std::make_unique<testsupport::LoopDisk>(work, testsupport::LoopDisk::Fs::Ext4);
             return loop->mounted() ? loop->folder() : std::string();
         }},
        {"the disk of the test's folder",
         [](const std::string& work, std::unique_ptr<testsupport::LoopDisk>&) {
             std::filesystem::create_directories(work + "/logs");
             return work + "/logs";
         }},
    };
    int checked = 0;
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.name);
        testsupport::TempDir dir;
        std::unique_ptr<testsupport::LoopDisk> loop;
        const std::string folder = disk.make(dir.file("disk"), loop);
        if (folder.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", disk.name, loop ? loop->why().c_str() : "none");
            continue;
        }
        ++checked;
        const auto before = entries(folder);  // ext4's lost+found
        // Room: a log of 8 MiB (a whole LIF log is about 36 MB; the loop disk holds 64 MB).
        const std::uint64_t log = std::uint64_t{8} << 20;
        ASSERT_GT(freeBytes(folder), 2 * log);
        {
            WatchReservations watch;
            EXPECT_EQ(modFileIO::FolderRoomProblem(folder, log), "");
            ASSERT_EQ(watch.made.size(), 1u);
            const Reservation& r = watch.made.front();
            EXPECT_EQ(r.mode, FALLOC_FL_KEEP_SIZE);
            EXPECT_EQ(r.length, static_cast<off_t>(log));
            EXPECT_EQ(r.error, 0) << std::strerror(r.error);
            EXPECT_EQ(r.sizeAfter, 0) << "a file of the log's size was made";
            EXPECT_GE(r.bytesTakenAfter, log) << "the room was not taken";
        }
        EXPECT_EQ(entries(folder), before) << "the probe was left behind";
        // No room: told with the free space, before anything is reserved.
        {
            WatchReservations watch;
            const std::uint64_t more = freeBytes(folder) + (std::uint64_t{64} << 20);
            const std::string told = modFileIO::FolderRoomProblem(folder, more);
            EXPECT_TRUE(told.starts_with("The folder \"" + folder + "\" has only ")) << told;
            EXPECT_NE(told.find(" MB free. A log of 10,001 points needs about "), std::string::npos) << told;
            EXPECT_TRUE(watch.made.empty());
        }
        EXPECT_EQ(entries(folder), before);
    }
    EXPECT_GE(checked, 1);
}

// The process may not write a file as long as the log (its file-size limit): told before the start,
// as a full disk is, with nothing reserved.
TEST(RoomCheck, ALogLongerThanTheProcessMayWriteIsTold) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("logs");
    std::filesystem::create_directories(folder);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string told, within;
    std::size_t reservations = 0;
    {
        WatchReservations watch;
        told = modFileIO::FolderRoomProblem(folder, std::uint64_t{8} << 20);
        reservations = watch.made.size();
        within = modFileIO::FolderRoomProblem(folder, std::uint64_t{1} << 19);
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(told, "The folder \"" + folder + "\" cannot take a whole log: " + std::strerror(EFBIG) +
                        ". A log of 10,001 points needs about 8.0 MB.");
    EXPECT_EQ(reservations, 0u);
    EXPECT_EQ(within, "");
    EXPECT_TRUE(entries(folder).empty());
}

}  // namespace
