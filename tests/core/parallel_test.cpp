// Data-parallel passes: every piece once, piece 0 on the caller's thread,
// failures rethrown only after every piece has finished, and passes started
// from inside a pass or from two threads at once run whole without waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel.h"

namespace {

using core::parallel::runPieces;

TEST(Parallel, EveryPieceRunsOnceWithTheFirstOnTheCaller) {
    EXPECT_GE(core::parallel::workers(), 1);
    EXPECT_LE(core::parallel::workers(), 4);
    for (int pieces : {0, 1, 2, 3, 7, 16}) {
        SCOPED_TRACE(pieces);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(pieces));
        std::thread::id first;
        runPieces(pieces, [&](int k) {
            runs[static_cast<std::size_t>(k)].fetch_add(1);
            if (k == 0) first = std::this_thread::get_id();
        });
        for (auto& r : runs) EXPECT_EQ(r.load(), 1);
        if (pieces > 0) {
            EXPECT_EQ(first, std::this_thread::get_id());
        }
    }
}

TEST(Parallel, AFailureIsRethrownAfterEveryPieceHasFinished) {
    std::atomic<int> finished{0};
    try {
        runPieces(6, [&](int k) {
            if (k == 4) throw std::runtime_error("piece 4");
            if (k == 2) throw std::logic_error("piece 2");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finished.fetch_add(1);
        });
        FAIL() << "nothing was thrown";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "piece 2");  // the lowest-numbered failure
    }
    EXPECT_EQ(finished.load(), 4);
    // The pool is usable again afterwards.
    std::atomic<int> again{0};
    runPieces(4, [&](int) { again.fetch_add(1); });
    EXPECT_EQ(again.load(), 4);
}

TEST(Parallel, NestedAndSimultaneousPassesComplete) {
    std::atomic<int> inner{0};
    runPieces(3, [&](int) { runPieces(3, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 9);

    std::atomic<int> total{0};
    auto pass = [&] {
        for (int i = 0; i < 200; ++i) runPieces(4, [&](int) { total.fetch_add(1); });
    };
    std::thread other(pass);
    pass();
    other.join();
    EXPECT_EQ(total.load(), 2 * 200 * 4);
}

TEST(Parallel, ThreadsStartedAheadAllTakePieces) {
    // Started ahead (twice: the second call does nothing), the kept threads
    // come up on their own; passes then spread over every one of them.
    core::parallel::startThreads();
    core::parallel::startThreads();
    const int workers = core::parallel::workers();
    std::set<std::thread::id> seen;
    for (int pass = 0; pass < 500 && static_cast<int>(seen.size()) < workers; ++pass) {
        std::mutex m;
        runPieces(workers * 4, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(m);
            seen.insert(std::this_thread::get_id());
        });
    }
    EXPECT_EQ(static_cast<int>(seen.size()), workers);
}

}  // namespace
