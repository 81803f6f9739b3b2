// A run of stored waveforms analysed side by side (Process_Waves) against each
// waveform analysed alone on a copy (Process_Wave): every figure must have the
// same bits, in every mode, for damaged, huge, short and odd-sized runs, with
// the baseline vector instructions and with the wider ones where the processor
// has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "waveform_rig.h"

namespace {

using core::cRYN_Waveform;

using wavetest::hex;

// The fixed seed is what makes two rigs comparable: given the same setup they draw the same noise,
// so their reference and baseline waveforms agree bit for bit before the analyses start.
struct Rig : wavetest::WaveRig {
    Rig() : WaveRig(777u) {}
};

// A block of `count` waveforms: a family of shapes from weak to strong, with
// some samples that are not numbers, huge ones, and ones in the cleared tail.
std::vector<float> makeBlock(Rig& r, std::int32_t count, std::int32_t samples, float offset) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> block;
    for (std::int32_t j = 0; j < count; ++j) {
        // The factor spreads neighbouring waveforms apart and the remainder keeps the amplitudes
        // bounded: j = 1 gives 37, j = 9 gives 333 % 311 = 22.
        const float f = static_cast<float>((j * 37) % 311);
        std::vector<float> w;
        // The synthetic pulses start after samples as late as 180, so shorter waveforms are filled
        // with scaled noise instead.
        if (samples >= 200) {
            w = r.make({300.0f + f, 10.0f + 3 * f, 5.0f + 2 * f, 2.0f + f}, samples, offset);
        } else {
            for (std::int32_t i = 0; i < samples; ++i) w.push_back(r.noise() * 100.0f + offset);
        }
        // Wraps any index into the waveform, negative ones included, so the damage below also
        // works on tiny runs. With 5 samples index 70 lands on 0; with 1 sample, samples - 2 = -1
        // lands on 0 as well.
        const auto at = [&](std::int32_t i) -> float& {
            return w[static_cast<std::size_t>(((i % samples) + samples) % samples)];
        };
        // Damage goes by position, so a run of 41 holds each kind at least five times, while
        // waveform 0, alone in a run of 1, stays undamaged.
        switch (j % 7) {
            case 1:
                at(5 + 61 * (j % 4)) = nan;
                break;
            case 2:
                // The sign follows the parity of j: waveform 2 gets minus infinity at sample 150,
                // waveform 9 plus infinity at sample 110.
                at(70 + 40 * (j % 4)) = (j % 2) ? inf : -inf;
                break;
            case 3:
                // The first sample matters most in oxygen mode, where it is itself the signal.
                at(0) = nan;
                break;
            case 4:
                // Finite but close to the float limit: two samples of 3.3e38 already add up to
                // more than a float can hold. Waveforms 4 and 11 get these, waveform 18 the
                // negative ones.
                for (std::int32_t i = 100; i < 130; ++i) at(i) = j % 3 ? 3.3e38f : -3e37f;
                break;
            case 5:
                // With a single sample both writes hit the same place and the infinity is what
                // remains.
                at(samples - 1) = nan;
                at(samples - 2) = inf;
                break;
            case 6:
                // Negative zero equals zero in a comparison but has other bits, so a path that
                // treats its sign differently can show up in the figures.
                at(samples / 2) = -0.0f;
                break;
            default:
                break;
        }
        block.insert(block.end(), w.begin(), w.end());
    }
    return block;
}

// One way of setting up the processor, with the length and offset of the waveforms to analyse
// under it. setup runs once on each of the two rigs, so it may depend on nothing but the rig it is
// given; otherwise the two would start from different states.
struct Mode {
    const char* name;
    std::function<void(Rig&)> setup;
    std::int32_t samples = 500;
    float offset = 0.0f;
};

const std::vector<Mode>& modes() {
    static const std::vector<Mode> table = {
        {"standard", [](Rig& r) { r.re(); }},
        {"standard, negative offset", [](Rig& r) { r.re(); }, 500, -3.5f},
        {"no RE", [](Rig&) {}},
        {"valley window",
         [](Rig& r) {
             r.re();
             r.wave.SumValley(20);
         }},
        {"channels left out",
         [](Rig& r) {
             r.re();
             r.wave.Ignore1st(true);
             r.wave.ChannelIgnore(2, true);
         }},
        {"baseline waveform shorter than the waveforms",
         [](Rig& r) {
             // The reference is acquired while the baseline is still off. The 300 baseline values
             // then reach only part of the 500 samples of each waveform, and sample 7 meets a
             // baseline value that is not a number.
             r.re();
             r.modes.gBaselineOn = true;
             for (int i = 0; i < 300; ++i) r.arrays.gBaselineWave.push_back(0.25f + r.noise());
             r.arrays.gBaselineWave[7] = std::numeric_limits<float>::quiet_NaN();
         }},
        {"baseline waveform longer than the waveforms",
         [](Rig& r) {
             r.re(250);
             r.modes.gBaselineOn = true;
             for (int i = 0; i < 600; ++i) r.arrays.gBaselineWave.push_back(r.noise());
         },
         250},
        {"dravlin", [](Rig& r) { r.dravlin(); }},
        {"dravlin, red limit and floor of 1",
         [](Rig& r) {
             r.dravlin();
             r.wave.DVredlimit(true);
             r.settings.setChecked("WaveMath", "chkDVnomin", true);
         },
         500, -0.2f},
        {"dravlin, no correction",
         [](Rig& r) {
             r.dravlin();
             r.settings.setChecked("WaveMath", "chkDVnoCorrect", true);
         }},
        {"oxygen",
         [](Rig& r) {
             r.modes.gO2Mode = true;
             r.re();
         },
         500, 1.5f},
        {"oxygen, baseline waveform",
         [](Rig& r) {
             r.modes.gO2Mode = true;
             r.re();
             r.modes.gBaselineOn = true;
             for (int i = 0; i < 500; ++i) r.arrays.gBaselineWave.push_back(0.5f + r.noise());
         },
         500, 1.5f},
        {"integrator values",
         [](Rig& r) {
             r.wave.HD(true);
             r.wave.Process_Cutoffs({});
         },
         6},
        {"one sample", [](Rig&) {}, 1},
        {"two samples, oxygen", [](Rig& r) { r.modes.gO2Mode = true; }, 2},
        {"five samples", [](Rig&) {}, 5},
    };
    return table;
}

// The figures of each waveform of block analysed alone, on a copy.
std::vector<std::string> eachAlone(Rig& r, const std::vector<float>& block, std::int32_t samples) {
    const auto n = static_cast<std::ptrdiff_t>(samples);
    std::vector<std::string> figures;
    // Steps by whole waveforms until it meets the end exactly, so the block must be a multiple of
    // samples and samples must be above 0.
    for (auto at = block.begin(); at != block.end(); at += n) {
        // Process_Wave writes into its argument, for instance when it clears the end samples, so
        // it gets a copy and the block stays fit for the run that follows.
        std::vector<float> copy(at, at + n);
        r.wave.Process_Wave(copy);
        // Read at once, because the next analysis replaces the figures. The same processor goes
        // through the whole block, so whatever one analysis leaves behind is in force for the
        // next.
        figures.push_back(r.figures());
    }
    return figures;
}

TEST(WaveformLockstep, EveryFigureMatchesTheOneWaveformAnalysis) {
    for (const Mode& mode : modes()) {
        // Counts just below, at and just above 16 show mistakes at the edge of a group; 41 leaves
        // one over after groups of 4 or 8 and nine after groups of 16.
        for (std::int32_t count : {1, 15, 16, 17, 41}) {
            for (bool wide : {false, true}) {
                SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(count) + " waveforms" +
                             (wide ? ", wide vectors" : ", baseline vectors"));
                Rig alone;
                Rig together;
                mode.setup(alone);
                mode.setup(together);
                together.wave.WideVectors(wide);
                // Made by one rig and used for both, since making it draws noise and moves that
                // rig's seed on. It comes after both setups, so the references are already equal.
                const std::vector<float> block = makeBlock(alone, count, mode.samples, mode.offset);
                const std::vector<float> stored = block;

                const std::vector<std::string> expected = eachAlone(alone, block, mode.samples);

                std::vector<std::string> got;
                std::vector<std::int32_t> order;
                // The figures must be fetched inside the callback: the processor holds those of
                // waveform j while it runs, and the next one replaces them.
                together.wave.Process_Waves(block, mode.samples, [&](std::int32_t j) {
                    order.push_back(j);
                    got.push_back(together.figures());
                });
                // Stops here when callbacks are missing or extra, because the loop below indexes
                // both lists by waveform.
                ASSERT_EQ(got.size(), expected.size());
                for (std::int32_t j = 0; j < count; ++j) {
                    EXPECT_EQ(order[static_cast<std::size_t>(j)], j);
                    EXPECT_EQ(got[static_cast<std::size_t>(j)], expected[static_cast<std::size_t>(j)])
                        << "waveform " << j;
                }
                // The stored samples are only read.
                EXPECT_EQ(std::memcmp(block.data(), stored.data(), block.size() * sizeof(float)), 0);
            }
        }
    }
}

TEST(WaveformLockstep, LongRunsSummedOnSeveralThreadsGiveTheSameBitsInOrder) {
    // Runs of a few megabytes have their sums made on other threads; the
    // analyses still finish, and done runs, in order on the caller's thread.
    const std::vector<std::string> names = {"standard", "baseline waveform shorter than the waveforms", "dravlin",
                                            "oxygen, baseline waveform"};
    // At 500 samples of 4 bytes this makes about 3.4 MB. The count divides evenly by neither 2 nor
    // 3 and leaves 7 over after groups of 16, so the shares of the threads come out uneven.
    constexpr std::int32_t kCount = 1703;
    for (const Mode& mode : modes()) {
        if (std::find(names.begin(), names.end(), mode.name) == names.end()) continue;
        for (int workers : {2, 3}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(workers) + " threads");
            Rig alone;
            Rig together;
            mode.setup(alone);
            mode.setup(together);
            together.wave.Workers(workers);
            const std::vector<float> block = makeBlock(alone, kCount, mode.samples, mode.offset);
            const std::vector<std::string> expected = eachAlone(alone, block, mode.samples);
            const auto caller = std::this_thread::get_id();
            std::int32_t next = 0;
            bool elsewhere = false;
            together.wave.Process_Waves(block, mode.samples, [&](std::int32_t j) {
                // Once set it stays set, so a single call on another thread is still seen after
                // the run.
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                // ASSERT leaves just this callback, not the test. next then stays where it is, so
                // later calls fail too and the final count shows the run as incomplete.
                ASSERT_EQ(j, next);
                EXPECT_EQ(together.figures(), expected[static_cast<std::size_t>(j)]) << "waveform " << j;
                ++next;
            });
            EXPECT_EQ(next, kCount);
            EXPECT_FALSE(elsewhere);
        }
    }

    // A failure in done ends the run there, after the other threads have stopped.
    Rig r;
    r.re();
    r.wave.Workers(3);
    const std::vector<float> block = makeBlock(r, kCount, 500, 0.0f);
    std::int32_t calls = 0;
    EXPECT_THROW(r.wave.Process_Waves(block, 500,
                                      [&](std::int32_t j) {
                                          ++calls;
                                          // The counter goes up before the throw, so waveforms 0
                                          // to 900 make 901 calls; a larger count would mean the
                                          // run went on after the failure.
                                          if (j == 900) throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(calls, 901);
}

TEST(WaveformLockstep, RefusesBeforeAnyAnalysis) {
    Rig r;
    r.re();
    r.wave.SumValley(20);
    // The reference has 500 samples and its third boundary lies near 176, so waveforms of 100
    // samples cannot hold it.
    const std::vector<float> block = makeBlock(r, 3, 100, 0.0f);
    int calls = 0;
    EXPECT_THROW(r.wave.Process_Waves(block, 100, [&](std::int32_t) { ++calls; }), std::out_of_range);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.wave.SumValley(), 20);  // the counting window is left as it was
    // The block has 300 samples, and 7 leaves 6 over; a length of 0 is refused with the same
    // error.
    EXPECT_THROW(r.wave.Process_Waves(block, 7, [&](std::int32_t) { ++calls; }), std::invalid_argument);
    EXPECT_THROW(r.wave.Process_Waves(block, 0, [&](std::int32_t) { ++calls; }), std::invalid_argument);
    EXPECT_EQ(calls, 0);
    // An empty run is accepted even at the length refused above: there is nothing to analyse, so
    // no error and no call.
    r.wave.Process_Waves({}, 100, [&](std::int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
