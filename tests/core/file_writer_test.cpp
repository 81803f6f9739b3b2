// The writer of a push: works run on its own thread in the order they were handed over, also while
// one is held; results come back only through deliver(); a wait for it ends at the limit when its
// disk shows no progress, but not while the disk shows progress; a late result is still told; a
// retired or gone writer tells nothing and holds its caller up in nothing.
#include "core/file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using core::FileWriter;
using Clock = std::chrono::steady_clock;

// A gate works wait at until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> waiting{0};
    void pass() {
        std::unique_lock lock(m);
        ++waiting;
        cv.wait(lock, [&] { return open; });
        --waiting;
    }
    void let() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

template <class Test>
bool deliverUntil(FileWriter& w, Test test) {
    for (int i = 0; i < 10000 && !test(); ++i) {
        w.deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return test();
}

// Works handed over while the first is held wait behind it and run in order once it returns; the
// caller goes on meanwhile; the held work is told as not answering once its disk has been quiet for
// the limit (a wait for the writer ends there), and its late result comes back all the same.
TEST(FileWriter, KeepsOrderBehindAHeldWorkAndTellsItsLateResult) {
    testsupport::TempDir dir;
    const std::string file = dir.file("STREAM.temp");
    FileWriter w;
    std::uint64_t figure = 7;  // a dead disk: its figure never moves
    w.setProgressFunction([figure](std::uint64_t) { return std::optional<std::uint64_t>(figure); });
    w.setNotAnsweringAfter(std::chrono::milliseconds(200));

    // Shared with the works, which may run after the test has left (a gone writer waits for none);
    // the gate opens on every path out.
    const auto gate = std::make_shared<Gate>();
    struct Let {
        std::shared_ptr<Gate> g;
        ~Let() { g->let(); }
    } letAtEnd{gate};
    // On the writer's thread only, read after the results came back.
    const auto ran = std::make_shared<std::vector<int>>();
    std::vector<int> told;
    w.submit(file, [gate, ran](const FileWriter::Sync&) {
        gate->pass();
        ran->push_back(0);
        return EIO;  // what the disk said at last
    }, [&](int err) { told.push_back(err == EIO ? 0 : -1); });
    for (int k = 1; k <= 3; ++k)
        w.submit(file, [ran, k](const FileWriter::Sync&) {
            ran->push_back(k);
            return 0;
        }, [&told, k](int err) { told.push_back(err == 0 ? k : -1); });
    ASSERT_TRUE(deliverUntil(w, [&] { return gate->waiting.load() == 1; }));
    EXPECT_EQ(w.pending(), 4u);
    EXPECT_EQ(w.deliver(), 0u);

    // Slow at first is not "not answering"; quiet for the limit is, and the wait for it ends there.
    const auto held = w.held();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->path, file);
    const auto from = Clock::now();
    EXPECT_EQ(w.waitIdle(), ETIMEDOUT);
    EXPECT_GE(Clock::now() - from, std::chrono::milliseconds(150));
    ASSERT_TRUE(w.notAnswering(std::chrono::milliseconds(200)));
    EXPECT_TRUE(told.empty());

    gate->let();
    ASSERT_TRUE(deliverUntil(w, [&] { return told.size() == 4; }));
    EXPECT_EQ(*ran, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(w.waitIdle(), 0);
    EXPECT_FALSE(w.held());
}

// A disk that shows progress while a work is out is slow, not dead: the wait goes on past the limit
// until the work returns.
TEST(FileWriter, AWaitGoesOnWhileTheDiskShowsProgress) {
    testsupport::TempDir dir;
    FileWriter w;
    std::atomic<std::uint64_t> figure{0};
    w.setProgressFunction([&figure](std::uint64_t) { return std::optional<std::uint64_t>(++figure); });
    w.setNotAnsweringAfter(std::chrono::milliseconds(100));
    std::atomic<bool> done{false};
    w.submit(dir.file("SLOW.txt"), [&](const FileWriter::Sync&) {
        // Long past the limit, with the disk taking data all the while (it is looked at by the wait).
        const auto until = Clock::now() + std::chrono::milliseconds(600);
        while (Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done = true;
        return 0;
    });
    EXPECT_EQ(w.waitIdle(), 0);
    EXPECT_TRUE(done.load());
}

// A writer retired (the push is over) or gone tells nothing more, and its end waits for no work.
TEST(FileWriter, ARetiredOrGoneWriterTellsNothingAndWaitsForNothing) {
    testsupport::TempDir dir;
    auto gate = std::make_shared<Gate>();
    int told = 0;
    {
        FileWriter w;
        w.submit(dir.file("A.txt"), [gate](const FileWriter::Sync&) {
            gate->pass();
            return 0;
        }, [&told](int) { ++told; });
        ASSERT_TRUE(deliverUntil(w, [&] { return gate->waiting.load() == 1; }));
        w.retire();
        gate->let();
        EXPECT_EQ(w.waitIdle(), 0);
        EXPECT_EQ(w.deliver(), 0u);
    }
    EXPECT_EQ(told, 0);

    // Gone with a work held: the end returns at once; the work still runs once its disk answers.
    auto held = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        FileWriter w;
        w.submit(dir.file("B.txt"), [held, ran](const FileWriter::Sync&) {
            held->pass();
            *ran = true;
            return 0;
        });
        while (held->waiting.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The writer is gone while its work is still held.
    EXPECT_EQ(held->waiting.load(), 1);
    EXPECT_FALSE(ran->load());
    held->let();
    for (int i = 0; i < 5000 && !ran->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ran->load());
}

}  // namespace
