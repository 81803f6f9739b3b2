// The upper vector register halves: cleared on request, and clean at the start
// of every piece of a parallel pass whatever state its caller is in.
#include <gtest/gtest.h>

#include <atomic>

#include "core/parallel.h"
#include "core/vector_state.h"
#include "support/vector_registers.h"

namespace {

TEST(VectorState, ClearingMarksTheUpperHalvesUnused) {
    if (!testsupport::upperInUseKnown()) GTEST_SKIP() << "the processor does not report the register state";
    testsupport::dirtyUpperHalves();
    ASSERT_TRUE(testsupport::upperInUse());
    core::clearUpperVectorState();
    EXPECT_FALSE(testsupport::upperInUse());
}

TEST(VectorState, EveryPieceOfAPassStartsClean) {
    if (!testsupport::upperInUseKnown()) GTEST_SKIP() << "the processor does not report the register state";
    // Twice: the second pass finds the kept threads as the first left them,
    // with the registers in use.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::atomic<int> dirty{0};
        testsupport::dirtyUpperHalves();
        core::parallel::runPieces(16, [&](int) {
            if (testsupport::upperInUse()) dirty.fetch_add(1);
            testsupport::dirtyUpperHalves();
        });
        EXPECT_EQ(dirty.load(), 0);
    }
    core::clearUpperVectorState();
}

}  // namespace
