// The program's own measure of a reading thread's progress (the bytes the system read for it and
// the processor time it used), run against real threads: one that reads a file grows it with each
// piece, one whose disk holds its open stands still, and grows again once the disk answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "logfiles/reading_progress.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HeldIo;
using testsupport::IoCall;

// A thread that opens `path`, then reads it one piece each time the test asks, until told to end.
// Every member it touches is shared with the test through the object, which outlives the thread
// (the destructor lets it go and joins it on every path out of a test).
struct Reader {
    std::mutex m;
    std::condition_variable cv;
    int asked = 0;    // pieces asked for
    int read = 0;     // pieces read
    bool opened = false;
    bool end = false;
    std::atomic<long> tid{0};
    std::thread thread;

    explicit Reader(std::string path) {
        thread = std::thread([this, path] {
            tid = static_cast<long>(::gettid());
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            {
                std::lock_guard lock(m);
                opened = fd >= 0;
            }
            cv.notify_all();
            std::vector<char> piece(64 * 1024);
            std::unique_lock lock(m);
            for (;;) {
                cv.wait(lock, [&] { return end || asked > read; });
                if (end) break;
                lock.unlock();
                const ssize_t n = fd >= 0 ? ::pread(fd, piece.data(), piece.size(), 0) : -1;
                lock.lock();
                read += n > 0 ? 1 : 0;
                if (n <= 0) end = true;
                cv.notify_all();
            }
            if (fd >= 0) ::close(fd);
        });
    }
    ~Reader() {
        {
            std::lock_guard lock(m);
            end = true;
        }
        cv.notify_all();
        thread.join();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Asks for one more piece and waits until it has been read (false: the read failed).
    bool readOne() {
        std::unique_lock lock(m);
        const int want = ++asked;
        cv.notify_all();
        cv.wait(lock, [&] { return read >= want || end; });
        return read >= want;
    }
    bool waitOpened() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return opened || end; });
        return opened;
    }
};

std::string bigFile(const testsupport::TempDir& dir) {
    const std::string path = dir.file("held/LOG.lif.raw.bin");
    std::filesystem::create_directories(dir.file("held"));
    std::ofstream(path, std::ios::binary) << std::string(256 * 1024, 'x');
    return path;
}

TEST(ReadingProgress, GrowsWithEachPieceItsThreadReads) {
    testsupport::TempDir dir;
    Reader reader(bigFile(dir));
    ASSERT_TRUE(reader.waitOpened());
    ASSERT_GT(reader.tid.load(), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto before = modFileIO::readingProgress(reader.tid);
        ASSERT_TRUE(before);
        ASSERT_TRUE(reader.readOne());
        const auto after = modFileIO::readingProgress(reader.tid);
        ASSERT_TRUE(after);
        // The piece's 64 KiB at least (the processor time may add to it).
        EXPECT_GE(*after, *before + 64 * 1024);
    }
    EXPECT_FALSE(modFileIO::readingProgress(0));
}

TEST(ReadingProgress, StandsStillWhileTheDiskHoldsItsThreadAndGrowsOnceItAnswers) {
    testsupport::TempDir dir;
    const std::string path = bigFile(dir);
    HeldIo disk(dir.file("held"));
    disk.hold(IoCall::Read);
    Reader reader(path);  // let go and joined before the disk (declared after it)
    struct Answer {       // the held open goes on on every path out
        HeldIo& d;
        ~Answer() { d.answer(IoCall::Read); }
    } answer{disk};
    for (int i = 0; i < 100000 && disk.heldNow() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(disk.heldNow(), 1);
    ASSERT_GT(reader.tid.load(), 0);
    // A held thread uses no processor time and reads nothing: two looks a while apart give the same
    // figure (the first looks may still see the last tick of its way into the wait).
    bool still = false;
    std::optional<std::uint64_t> last = modFileIO::readingProgress(reader.tid);
    ASSERT_TRUE(last);
    for (int i = 0; i < 50 && !still; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = modFileIO::readingProgress(reader.tid);
        ASSERT_TRUE(now);
        still = *now == *last;
        last = now;
    }
    EXPECT_TRUE(still) << "the figure of a held thread kept growing";
    disk.answer(IoCall::Read);
    ASSERT_TRUE(reader.waitOpened());
    ASSERT_TRUE(reader.readOne());
    const auto after = modFileIO::readingProgress(reader.tid);
    ASSERT_TRUE(after);
    EXPECT_GE(*after, *last + 64 * 1024);
}

}  // namespace
