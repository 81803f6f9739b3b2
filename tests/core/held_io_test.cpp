// The held disk of the tests (support/held_io.h): a call of its folder waits until it is let go and
// then lands, fails when told, and is noted with the thread that made it; other folders' calls
// (a sibling whose name begins with the folder's too) never wait.
#include "support/held_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/sync_worker.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HeldIo;
using testsupport::IoCall;
using testsupport::IoCalls;

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

struct Folders {
    testsupport::TempDir dir;
    std::string field = dir.file("field");
    std::string other = dir.file("field2");  // begins with the held folder's name, is not in it
    Folders() {
        std::filesystem::create_directories(field);
        std::filesystem::create_directories(other);
    }
};

TEST(HeldIo, AHeldWriteWaitsUntilLetGoThenLandsAndIsNotedWithItsThread) {
    Folders f;
    HeldIo disk(f.field);
    const std::string path = f.field + "/LOG.temp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    disk.hold(IoCall::Write | IoCall::Sync);
    std::thread::id writer;
    ssize_t written = 0;
    std::thread t([&] {
        writer = std::this_thread::get_id();
        written = ::write(fd, "12345", 5);
        ::fdatasync(fd);
    });
    ASSERT_TRUE(waitFor([&] { return disk.heldNow() == 1; }));
    EXPECT_EQ(contentOf(path), "");  // nothing reached the file while held
    disk.answer(IoCall::Write);
    ASSERT_TRUE(waitFor([&] { return disk.letGo() == 1 && disk.heldNow() == 1; }));  // now the sync waits
    EXPECT_EQ(contentOf(path), "12345");
    disk.answer();
    t.join();
    ::close(fd);
    EXPECT_EQ(written, 5);

    const auto calls = disk.calls();
    ASSERT_EQ(calls.size(), 3u);  // the open made on this thread, the write and the sync on the writer's
    EXPECT_EQ(calls[0].kind, IoCall::Open);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[0].path, path);
    EXPECT_EQ(calls[1].function, "write");
    EXPECT_EQ(calls[2].function, "fdatasync");
    for (const auto& c : {calls[1], calls[2]}) {
        EXPECT_EQ(c.thread, writer) << c.function;
        EXPECT_EQ(c.path, path) << c.function;
        EXPECT_GT(c.held, std::chrono::nanoseconds(0)) << c.function;
        EXPECT_EQ(c.err, 0) << c.function;
    }
    EXPECT_GE(disk.longestHeld(), calls[1].held);
    EXPECT_EQ(disk.callsOn(writer, IoCall::Sync).size(), 1u);
    EXPECT_TRUE(disk.callsOn(std::this_thread::get_id(), IoCall::Write | IoCall::Sync).empty());
}

// Every way the program writes, names, removes and syncs a file is seen, from any library: the
// C library's calls, its streams, the C++ library's, Qt's. Other folders go on while held.
TEST(HeldIo, EachKindOfCallIsSeenAndOnlyTheFolderIsHeld) {
    Folders f;
    HeldIo disk(f.field);
    struct Case {
        const char* what;
        IoCall kind;
        std::function<bool(const std::string& folder)> call;  // true: it went through
    };
    const std::vector<Case> cases = {
        {"open to make", IoCall::Open,
         [](const std::string& d) {
             const int fd = ::open((d + "/a").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
             return fd >= 0 && ::close(fd) == 0;
         }},
        {"openat relative to the folder", IoCall::Open,
         [](const std::string& d) {
             const int at = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             const int fd = ::openat(at, "b", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
             ::close(at);
             return fd >= 0 && ::close(fd) == 0;
         }},
        {"pwrite", IoCall::Write,
         [](const std::string& d) {
             const int fd = ::open((d + "/a").c_str(), O_RDONLY | O_CLOEXEC);  // a reading open is not held
             const int w = ::open((d + "/a").c_str(), O_WRONLY | O_CLOEXEC);
             iovec v{const_cast<char*>("xy"), 2};
             const bool ok = ::pwrite(w, "ab", 2, 0) == 2 && ::writev(w, &v, 1) == 2;
             ::close(fd);
             ::close(w);
             return ok;
         }},
        {"a stream's write, flush and close", IoCall::Write,
         [](const std::string& d) {
             std::FILE* s = std::fopen((d + "/c").c_str(), "wb");
             return s != nullptr && std::fwrite("abc", 1, 3, s) == 3 && std::fflush(s) == 0 && std::fclose(s) == 0;
         }},
        {"a C++ file stream", IoCall::Write,
         [](const std::string& d) {
             std::ofstream out(d + "/e", std::ios::binary);
             out << "text";
             out.close();
             return !out.fail();
         }},
        {"QFile", IoCall::Write,
         [](const std::string& d) {
             QFile q(QString::fromStdString(d + "/q"));
             return q.open(QIODevice::WriteOnly) && q.write("qt", 2) == 2 && q.flush();
         }},
        {"ftruncate", IoCall::Truncate,
         [](const std::string& d) {
             const int fd = ::open((d + "/a").c_str(), O_WRONLY | O_CLOEXEC);
             const bool ok = ::ftruncate(fd, 1) == 0;
             ::close(fd);
             return ok;
         }},
        {"fsync of the folder", IoCall::Sync,
         [](const std::string& d) {
             const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             const bool ok = ::fsync(fd) == 0;
             ::close(fd);
             return ok;
         }},
        {"std::filesystem::rename", IoCall::Rename,
         [](const std::string& d) {
             std::error_code ec;
             std::filesystem::rename(d + "/c", d + "/d", ec);
             return !ec;
         }},
        {"std::filesystem::remove", IoCall::Unlink,
         [](const std::string& d) {
             std::error_code ec;
             return std::filesystem::remove(d + "/d", ec) && !ec;
         }},
        {"unlinkat", IoCall::Unlink,
         [](const std::string& d) { return ::unlinkat(AT_FDCWD, (d + "/b").c_str(), 0) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held: the other folder's call goes through at once, the folder's waits.
        disk.hold(c.kind);
        EXPECT_TRUE(c.call(f.other));
        const auto before = disk.calls().size();
        bool done = false;
        std::thread t([&] { done = c.call(f.field); });
        const std::thread::id caller = t.get_id();
        ASSERT_TRUE(waitFor([&] { return disk.heldNow() > 0; }));
        disk.answer();
        t.join();
        EXPECT_TRUE(done);
        const auto calls = disk.calls();
        ASSERT_GT(calls.size(), before);
        bool seen = false;
        for (auto i = before; i < calls.size(); ++i) {
            if (calls[i].kind != c.kind) continue;
            seen = true;
            EXPECT_EQ(calls[i].thread, caller);
            EXPECT_TRUE(calls[i].path.starts_with(f.field + "/") || calls[i].path == f.field) << calls[i].path;
        }
        EXPECT_TRUE(seen);
    }
    for (const auto& c : disk.calls()) EXPECT_FALSE(c.path.starts_with(f.other)) << c.function << " " << c.path;
}

// A failing disk fails the held kinds with its errno (a held call too, once let go), nothing of
// it reaching the file; the other kinds go on.
TEST(HeldIo, AFailedCallGetsItsErrnoAndTheOthersGoOn) {
    Folders f;
    HeldIo disk(f.field);
    const std::string path = f.field + "/F";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    disk.hold(IoCall::Sync);
    int rc = 0, err = 0;
    std::thread t([&] {
        rc = ::fsync(fd);
        err = errno;
    });
    ASSERT_TRUE(waitFor([&] { return disk.heldNow() == 1; }));
    disk.fail(EIO, IoCall::Sync | IoCall::Rename);
    t.join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err, EIO);
    EXPECT_EQ(::write(fd, "ok", 2), 2);
    errno = 0;
    EXPECT_EQ(::rename(path.c_str(), (path + "2").c_str()), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(std::filesystem::exists(path));
    disk.fail(ENOSPC, IoCall::Write);
    std::FILE* s = std::fopen(path.c_str(), "ab");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::fwrite("lost", 1, 4, s), 0u);
    errno = 0;
    EXPECT_EQ(std::fclose(s), EOF);  // the stream is closed all the same
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
    EXPECT_EQ(contentOf(path), "ok");
    int failed = 0;
    for (const auto& c : disk.calls()) failed += c.err != 0 ? 1 : 0;
    EXPECT_EQ(failed, 4);  // the sync, the rename, the stream's write and its close
}

// A slow disk shows progress while a call waits; a dead one none. A sync worker watching it tells
// the one from the other.
TEST(HeldIo, ASlowDiskShowsProgressADeadOneNone) {
    Folders f;
    HeldIo disk(f.field);
    const int fd = ::open((f.field + "/S").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    core::SyncWorker worker;
    worker.setProgressFunction(disk.progressFunction());
    worker.setNotAnsweringAfter(std::chrono::milliseconds(200));
    int result = -1;
    disk.slow(IoCall::Sync);
    ASSERT_TRUE(worker.submit(fd, core::SyncKind::Data, [&](int err) { result = err; }));
    ASSERT_TRUE(waitFor([&] { return disk.heldNow() == 1; }));
    // Looked at for many times the limit: slow, never not answering.
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(worker.notAnswering(std::chrono::milliseconds(200))) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    disk.hold(IoCall::Sync);  // the disk stops
    const auto figure = disk.progress();
    EXPECT_TRUE(waitFor([&] { return worker.notAnswering(std::chrono::milliseconds(200)).has_value(); }));
    EXPECT_EQ(disk.progress(), figure);
    disk.answer();
    ASSERT_TRUE(waitFor([&] {
        worker.deliver();
        return result == 0;
    }));
    ::close(fd);
}

// The power cut sees the syncs a held disk lets go: the two layers are one.
TEST(HeldIo, ASyncLetGoIsRecordedByThePowerCut) {
    Folders f;
    testsupport::InProcessCut cut(f.field, testsupport::UnsyncedTail::Gone);
    ASSERT_TRUE(cut.ok()) << cut.why();
    HeldIo disk(f.field);
    const std::string path = f.field + "/P";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, "kept", 4), 4);
    disk.hold(IoCall::Sync);
    std::thread t([&] { ::fdatasync(fd); });
    ASSERT_TRUE(waitFor([&] { return disk.heldNow() == 1; }));
    EXPECT_EQ(cut.syncsSeen(), 0);
    disk.answer();
    t.join();
    ::close(fd);
    EXPECT_EQ(cut.syncsSeen(), 1);
    EXPECT_EQ(cut.syncedLength(path), 4);
}

}  // namespace
