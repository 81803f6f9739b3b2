// The in-process power cut (support/power_cut.h) takes what no sync put on disk, as a disk would:
// the power-cut tests of a normal user rest on it.
#include "support/power_cut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

using testsupport::InProcessCut;
using testsupport::UnsyncedTail;
using Files = std::map<std::string, std::string>;

void put(const std::string& path, const std::string& text, bool append = false) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << text;
}

// fsync() of a file or folder, as the program calls it.
int syncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = std::filesystem::is_directory(path) ? ::fsync(fd) : ::fdatasync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc;
}

// Every file under `folder`, by its path relative to it; a folder as "<name>/".
Files filesUnder(const std::string& folder) {
    Files files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        if (e.is_directory()) {
            files[name + "/"] = "";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[name] = text.str();
    }
    return files;
}

// What was there before the cut was set up counts as on disk; what follows counts only as far
// as a sync put it there.
TEST(InProcessCut, KeepsWhatWasSyncedOnly) {
    struct Case {
        const char* what;
        UnsyncedTail tail;
        std::function<void(const std::string&)> write;
        Files after;
    };
    const Case cases[] = {
        {"synced content kept, the end after it gone", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/old", "synced");
             ASSERT_EQ(syncPath(d + "/old"), 0);
             put(d + "/old", " lost", true);
         },
         {{"old", "synced"}, {"keep", "as before"}}},
        {"the end after the last sync comes back as zeros", UnsyncedTail::Zeros,
         [](const std::string& d) {
             put(d + "/old", "synced");
             ASSERT_EQ(syncPath(d + "/old"), 0);
             put(d + "/old", "-lost", true);
         },
         {{"old", std::string("synced\0\0\0\0\0", 11)}, {"keep", "as before"}}},
        {"an unsynced overwrite undone", UnsyncedTail::Zeros,
         [](const std::string& d) { put(d + "/old", "new"); },
         {{"old", "before"}, {"keep", "as before"}}},
        {"a new name in an unsynced folder gone, though its content was synced", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/new", "synced");
             ASSERT_EQ(syncPath(d + "/new"), 0);
         },
         {{"old", "before"}, {"keep", "as before"}}},
        {"a new name kept by a folder sync, its unsynced content not", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/new", "lost");
             ASSERT_EQ(syncPath(d), 0);
         },
         {{"old", "before"}, {"keep", "as before"}, {"new", ""}}},
        {"a new file and its folder synced", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/new", "synced");
             ASSERT_EQ(syncPath(d + "/new"), 0);
             ASSERT_EQ(syncPath(d), 0);
         },
         {{"old", "before"}, {"keep", "as before"}, {"new", "synced"}}},
        {"a replacing rename without a folder sync undone", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/old.tmp", "replaced");
             ASSERT_EQ(syncPath(d + "/old.tmp"), 0);
             std::filesystem::rename(d + "/old.tmp", d + "/old");
         },
         {{"old", "before"}, {"keep", "as before"}}},
        {"a replacing rename followed by a folder sync kept", UnsyncedTail::Gone,
         [](const std::string& d) {
             put(d + "/old.tmp", "replaced");
             ASSERT_EQ(syncPath(d + "/old.tmp"), 0);
             std::filesystem::rename(d + "/old.tmp", d + "/old");
             ASSERT_EQ(syncPath(d), 0);
         },
         {{"old", "replaced"}, {"keep", "as before"}}},
        {"a removal without a folder sync undone", UnsyncedTail::Gone,
         [](const std::string& d) { std::filesystem::remove(d + "/keep"); },
         {{"old", "before"}, {"keep", "as before"}}},
        {"a new folder synced by its parent, its own entries not", UnsyncedTail::Gone,
         [](const std::string& d) {
             std::filesystem::create_directory(d + "/sub");
             put(d + "/sub/file", "synced");
             ASSERT_EQ(syncPath(d + "/sub/file"), 0);
             ASSERT_EQ(syncPath(d), 0);
         },
         {{"old", "before"}, {"keep", "as before"}, {"sub/", ""}}},
        // A size on disk with data that never got there: the blocks hold what they last held.
        {"a new file whose name alone was synced holds a removed file's bytes", UnsyncedTail::StaleBlocks,
         [](const std::string& d) {
             std::filesystem::remove(d + "/keep");
             put(d + "/new", "fresh text!!");
             ASSERT_EQ(syncPath(d), 0);
         },
         {{"old", "before"}, {"new", std::string("as before\0\0\0", 12)}}},
        {"blocks past the last synced one hold a removed file's bytes at their offsets",
         UnsyncedTail::StaleBlocks,
         [](const std::string& d) {
             put(d + "/gone", std::string(3 * 4096, 'S'));
             ASSERT_EQ(syncPath(d + "/gone"), 0);
             ASSERT_EQ(syncPath(d), 0);
             std::filesystem::remove(d + "/gone");
             put(d + "/new", std::string(100, 'n'));
             ASSERT_EQ(syncPath(d + "/new"), 0);
             ASSERT_EQ(syncPath(d), 0);
             put(d + "/new", std::string(8000, 'x'), true);
         },
         {{"old", "before"},
          {"keep", "as before"},
          {"new", std::string(100, 'n') + std::string(4096 - 100, '\0') + std::string(8100 - 4096, 'S')}}},
        {"a removal the disk undoes frees no blocks", UnsyncedTail::StaleBlocks,
         [](const std::string& d) {
             std::filesystem::create_directory(d + "/sub");
             ASSERT_EQ(syncPath(d), 0);
             std::filesystem::remove(d + "/keep");
             put(d + "/sub/new", "fresh");
             ASSERT_EQ(syncPath(d + "/sub"), 0);
         },
         {{"old", "before"}, {"keep", "as before"}, {"sub/", ""}, {"sub/new", std::string(5, '\0')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string folder = dir.file("disk");
        std::filesystem::create_directory(folder);
        put(folder + "/old", "before");
        put(folder + "/keep", "as before");
        InProcessCut cut(folder, c.tail);
        ASSERT_TRUE(cut.ok()) << cut.why();
        c.write(folder);
        ASSERT_TRUE(cut.cut()) << cut.why();
        // The disk has gone: a sync says so.
        errno = 0;
        EXPECT_EQ(syncPath(folder + "/old"), -1);
        EXPECT_EQ(errno, EIO);
        ASSERT_TRUE(cut.remount()) << cut.why();
        EXPECT_EQ(filesUnder(folder), c.after);
    }
}

// A sync on another thread counts; what came back after a cut is on disk for the next one; a
// folder elsewhere is left alone.
TEST(InProcessCut, SyncsOfEveryThreadAndRepeatedCuts) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("disk");
    const std::string elsewhere = dir.file("elsewhere");
    std::filesystem::create_directory(folder);
    put(elsewhere, "untouched");
    InProcessCut cut(folder, UnsyncedTail::Gone);
    put(folder + "/stream", "first");
    int rc = -1;
    std::thread([&] { rc = syncPath(folder + "/stream") == 0 ? syncPath(folder) : -1; }).join();
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(cut.syncsSeen(), 2);
    EXPECT_EQ(syncPath(elsewhere), 0);
    EXPECT_EQ(cut.syncsSeen(), 2);
    ASSERT_TRUE(cut.cut()) << cut.why();
    EXPECT_EQ(syncPath(elsewhere), 0);  // another folder's disk is still there
    ASSERT_TRUE(cut.remount()) << cut.why();
    EXPECT_EQ(filesUnder(folder), (Files{{"stream", "first"}}));

    put(folder + "/stream", " second", true);
    ASSERT_TRUE(cut.cut()) << cut.why();
    ASSERT_TRUE(cut.remount()) << cut.why();
    EXPECT_EQ(filesUnder(folder), (Files{{"stream", "first"}}));
}

// A sync covers what the file held as it was called, not what another thread wrote while the disk
// worked; one under way when the power goes fails.
TEST(InProcessCut, ASyncCoversWhatTheFileHeldWhenItWasCalled) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("disk");
    std::filesystem::create_directory(folder);
    InProcessCut cut(folder, UnsyncedTail::Gone);
    put(folder + "/stream", "first");
    ASSERT_EQ(syncPath(folder), 0);
    cut.whileSyncing([&] { put(folder + "/stream", " written while the disk works", true); });
    ASSERT_EQ(syncPath(folder + "/stream"), 0);
    cut.whileSyncing([&] { ASSERT_TRUE(cut.cut()) << cut.why(); });
    errno = 0;
    EXPECT_EQ(syncPath(folder + "/stream"), -1);
    EXPECT_EQ(errno, EIO);
    ASSERT_TRUE(cut.remount()) << cut.why();
    EXPECT_EQ(filesUnder(folder), (Files{{"stream", "first"}}));
}

// The power-cut folder is a real disk where one can be mounted, and the in-process cut otherwise
// or when asked for; ext4 mounted data=writeback is always in-process, with its stale blocks.
TEST(PowerCutFolder, CutsWhetherOnADiskOrInProcess) {
    using testsupport::PowerCutFolder;
    for (const auto way : {PowerCutFolder::Way::Disk, PowerCutFolder::Way::InProcess}) {
        testsupport::TempDir dir;
        PowerCutFolder disk(dir.file("disk"), PowerCutFolder::Fs::Xfs, way);
        SCOPED_TRACE(disk.name());
        if (way == PowerCutFolder::Way::InProcess) {
            EXPECT_FALSE(disk.onDisk());
        }
        put(disk.file("kept"), "synced");
        ASSERT_EQ(syncPath(disk.file("kept")), 0);
        ASSERT_EQ(syncPath(disk.folder()), 0);
        put(disk.file("lost"), "not synced");
        ASSERT_TRUE(disk.cut()) << disk.why();
        ASSERT_TRUE(disk.remount()) << disk.why();
        EXPECT_EQ(filesUnder(disk.folder()).at("kept"), "synced");
        if (!disk.onDisk()) {
            EXPECT_FALSE(std::filesystem::exists(disk.file("lost")));  // a disk's journal may keep the name
        }
    }
    testsupport::TempDir dir;
    PowerCutFolder disk(dir.file("disk"), PowerCutFolder::Fs::Ext4Writeback);
    EXPECT_FALSE(disk.onDisk());
    put(disk.file("old"), "an old stream");
    ASSERT_EQ(syncPath(disk.file("old")), 0);
    ASSERT_EQ(syncPath(disk.folder()), 0);
    std::filesystem::remove(disk.file("old"));
    put(disk.file("new"), "a new stream");
    ASSERT_EQ(syncPath(disk.folder()), 0);
    ASSERT_TRUE(disk.cut()) << disk.why();
    ASSERT_TRUE(disk.remount()) << disk.why();
    EXPECT_EQ(filesUnder(disk.folder()), (Files{{"new", "an old strea"}}));
}

}  // namespace
