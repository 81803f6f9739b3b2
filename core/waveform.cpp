#include "core/waveform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/parallel.h"
#include "core/prompter.h"
#include "core/settings.h"

namespace core {
namespace {

constexpr const char* kSection = "WaveMath";

// Smallest / largest element, starting from 0 (never above / below 0).
float arrayMin(std::span<const float> a) {
    float m = 0.0f;
    for (float v : a)
        if (v < m) m = v;
    return m;
}
float arrayMax(std::span<const float> a) {
    float m = 0.0f;
    for (float v : a)
        if (v > m) m = v;
    return m;
}

float single(double v) {
    return static_cast<float>(v);
}

// Sums and maxima of the four channels of one waveform, each over samples
// from[k]..to[k], with base[i] subtracted from sample i when base is given: per
// sample one float subtraction, the non-finite test, one float addition and the
// maximum, in sample order, as the one-waveform analysis does.
void sumOne(const float* row, const std::array<std::int32_t, 4>& from, const std::array<std::int32_t, 4>& to,
            const float* base, float* sum, float* top) {
    for (std::size_t k = 0; k < 4; ++k) {
        float s = 0.0f;
        float t = 0.0f;
        for (std::int32_t i = from[k]; i <= to[k]; ++i) {
            float v = row[i];
            if (base != nullptr) v = v - base[i];
            if (!std::isfinite(v)) v = 0.0f;
            s += v;
            t = v > t ? v : t;
        }
        sum[k] = s;
        top[k] = t;
    }
}

// Waveforms whose channel sums run side by side.
constexpr std::size_t kLanes = 16;

// Sums and maxima of the four channels of kLanes waveforms: [channel][lane].
struct LaneSums {
    float sum[4][kLanes];
    float top[4][kLanes];
};

using Channels = std::array<std::int32_t, 4>;

// The side-by-side channel sums of kLanes waveforms (rows) as sumOne gives
// them. Lane l adds the samples of rows[l] with the same float operations in
// the same order, but without the non-finite test: as long as every sample is
// finite that test changes nothing, and a sample that is not finite leaves a
// sum that is not finite either (an infinity or NaN never turns finite again);
// finishLanes sums such a lane again with sumOne. The maximum is taken as
// max(v, top), which is v > top ? v : top.
template <bool Subtract>
void sumLanesBaseline(const float* const* rows, const Channels& from, const Channels& to, const float* base,
                      LaneSums& out) {
#if defined(__SSE2__)
    constexpr std::size_t kVectors = kLanes / 4;
    for (std::size_t k = 0; k < 4; ++k) {
        __m128 sum[kVectors];
        __m128 top[kVectors];
        for (std::size_t g = 0; g < kVectors; ++g) sum[g] = top[g] = _mm_setzero_ps();
        auto add = [&](std::size_t g, __m128 v, std::int32_t i) {
            if constexpr (Subtract) v = _mm_sub_ps(v, _mm_set1_ps(base[i]));
            sum[g] = _mm_add_ps(sum[g], v);
            top[g] = _mm_max_ps(v, top[g]);
        };
        std::int32_t i = from[k];
        const std::int32_t end = to[k];
        for (; i + 3 <= end; i += 4) {
            for (std::size_t g = 0; g < kVectors; ++g) {
                const float* const* r = rows + 4 * g;
                __m128 x0 = _mm_loadu_ps(r[0] + i), x1 = _mm_loadu_ps(r[1] + i);
                __m128 x2 = _mm_loadu_ps(r[2] + i), x3 = _mm_loadu_ps(r[3] + i);
                _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
                add(g, x0, i);
                add(g, x1, i + 1);
                add(g, x2, i + 2);
                add(g, x3, i + 3);
            }
        }
        for (; i <= end; ++i)
            for (std::size_t g = 0; g < kVectors; ++g) {
                const float* const* r = rows + 4 * g;
                add(g, _mm_setr_ps(r[0][i], r[1][i], r[2][i], r[3][i]), i);
            }
        for (std::size_t g = 0; g < kVectors; ++g) {
            _mm_storeu_ps(out.sum[k] + 4 * g, sum[g]);
            _mm_storeu_ps(out.top[k] + 4 * g, top[g]);
        }
    }
#else
    for (std::size_t k = 0; k < 4; ++k) {
        float sum[kLanes] = {};
        float top[kLanes] = {};
        for (std::int32_t i = from[k]; i <= to[k]; ++i)
            for (std::size_t l = 0; l < kLanes; ++l) {
                float v = rows[l][i];
                if constexpr (Subtract) v = v - base[i];
                sum[l] += v;
                top[l] = v > top[l] ? v : top[l];
            }
        for (std::size_t l = 0; l < kLanes; ++l) {
            out.sum[k][l] = sum[l];
            out.top[k][l] = top[l];
        }
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RYN_WIDE_LANES 1
// The same with eight lanes to a vector, for processors with AVX (chosen at
// run time): the same single-precision additions and maxima, lane by lane.
// Eight waveforms a vector: lanes 0-3 and 4-7 come from two four-sample loads
// put side by side, then transposed within each half.
#define RYN_WIDE_TRANSPOSE(x0, x1, x2, x3)            \
    do {                                              \
        const __m256 t0 = _mm256_unpacklo_ps(x0, x1); \
        const __m256 t1 = _mm256_unpacklo_ps(x2, x3); \
        const __m256 t2 = _mm256_unpackhi_ps(x0, x1); \
        const __m256 t3 = _mm256_unpackhi_ps(x2, x3); \
        x0 = _mm256_shuffle_ps(t0, t1, 0x44);         \
        x1 = _mm256_shuffle_ps(t0, t1, 0xEE);         \
        x2 = _mm256_shuffle_ps(t2, t3, 0x44);         \
        x3 = _mm256_shuffle_ps(t2, t3, 0xEE);         \
    } while (false)

template <bool Subtract>
__attribute__((target("avx"))) void sumLanesWide(const float* const* rows, const Channels& from,
                                                 const Channels& to, const float* base, LaneSums& out) {
    constexpr std::size_t kVectors = kLanes / 8;
    for (std::size_t k = 0; k < 4; ++k) {
        __m256 sum[kVectors];
        __m256 top[kVectors];
        for (std::size_t g = 0; g < kVectors; ++g) sum[g] = top[g] = _mm256_setzero_ps();
        std::int32_t i = from[k];
        const std::int32_t end = to[k];
#define RYN_WIDE_ADD(g, x, at)                                                  \
    do {                                                                        \
        __m256 v = (x);                                                         \
        if constexpr (Subtract) v = _mm256_sub_ps(v, _mm256_set1_ps(base[at])); \
        sum[g] = _mm256_add_ps(sum[g], v);                                      \
        top[g] = _mm256_max_ps(v, top[g]);                                      \
    } while (false)
        for (; i + 3 <= end; i += 4) {
            for (std::size_t g = 0; g < kVectors; ++g) {
                const float* const* r = rows + 8 * g;
                __m256 x0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(r[0] + i)),
                                                 _mm_loadu_ps(r[4] + i), 1);
                __m256 x1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(r[1] + i)),
                                                 _mm_loadu_ps(r[5] + i), 1);
                __m256 x2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(r[2] + i)),
                                                 _mm_loadu_ps(r[6] + i), 1);
                __m256 x3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(r[3] + i)),
                                                 _mm_loadu_ps(r[7] + i), 1);
                RYN_WIDE_TRANSPOSE(x0, x1, x2, x3);
                RYN_WIDE_ADD(g, x0, i);
                RYN_WIDE_ADD(g, x1, i + 1);
                RYN_WIDE_ADD(g, x2, i + 2);
                RYN_WIDE_ADD(g, x3, i + 3);
            }
        }
        for (; i <= end; ++i)
            for (std::size_t g = 0; g < kVectors; ++g) {
                const float* const* r = rows + 8 * g;
                RYN_WIDE_ADD(
                    g, _mm256_setr_ps(r[0][i], r[1][i], r[2][i], r[3][i], r[4][i], r[5][i], r[6][i], r[7][i]),
                    i);
            }
#undef RYN_WIDE_ADD
        for (std::size_t g = 0; g < kVectors; ++g) {
            _mm256_storeu_ps(out.sum[k] + 8 * g, sum[g]);
            _mm256_storeu_ps(out.top[k] + 8 * g, top[g]);
        }
    }
}
#undef RYN_WIDE_TRANSPOSE

bool wideLanesAvailable() {
    static const bool available = __builtin_cpu_supports("avx");
    return available;
}
#endif

// Sums again, one at a time, the lanes whose side-by-side sums are not finite.
void finishLanes(const float* const* rows, const Channels& from, const Channels& to, const float* base,
                 LaneSums& out) {
    for (std::size_t l = 0; l < kLanes; ++l) {
        if (std::isfinite(out.sum[0][l]) && std::isfinite(out.sum[1][l]) && std::isfinite(out.sum[2][l]) &&
            std::isfinite(out.sum[3][l]))
            continue;
        float sum[4];
        float top[4];
        sumOne(rows[l], from, to, base, sum, top);
        for (std::size_t k = 0; k < 4; ++k) {
            out.sum[k][l] = sum[k];
            out.top[k][l] = top[k];
        }
    }
}

void sumLanes(const float* const* rows, const Channels& from, const Channels& to, const float* base,
              bool wide, LaneSums& out) {
#if defined(RYN_WIDE_LANES)
    if (wide && wideLanesAvailable()) {
        if (base != nullptr)
            sumLanesWide<true>(rows, from, to, base, out);
        else
            sumLanesWide<false>(rows, from, to, nullptr, out);
        finishLanes(rows, from, to, base, out);
        return;
    }
#else
    (void)wide;
#endif
    if (base != nullptr)
        sumLanesBaseline<true>(rows, from, to, base, out);
    else
        sumLanesBaseline<false>(rows, from, to, nullptr, out);
    finishLanes(rows, from, to, base, out);
}

}  // namespace

void declareWaveformControls(Settings& settings) {
    // The window's own declaration (with its control positions) takes precedence.
    auto declare = [&settings](const char* name, const char* value) {
        settings.declareDefault(kSection, 0, name, -1, value);
    };
    declare("chkDVnomin", "0");
    declare("chkDVnoCorrect", "0");
    declare("chkForceBackground", "0");
    declare("txtREThreshold", "0.04");
}

cRYN_Waveform::cRYN_Waveform(const Modes& modes, LogArrays& arrays, const Settings& settings,
                             Prompter& prompter)
    : modes_(&modes), arrays_(&arrays), settings_(&settings), prompter_(&prompter) {}

void cRYN_Waveform::ChannelIgnore(std::int32_t channel, bool ignore) {
    if (channel < 0 || channel > 3) throw std::out_of_range("ChannelIgnore: channel outside 0..3");
    channelIgnore_[static_cast<std::size_t>(channel)] = ignore;
}

const cRYN_Waveform::CalloutSlot& cRYN_Waveform::slot(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(callouts_.size()))
        throw std::out_of_range("Callout slot outside 0..4");
    return callouts_[static_cast<std::size_t>(i)];
}

void cRYN_Waveform::setColorIndex(std::int32_t& target, std::int32_t channel) {
    if (channel < 0 || channel > 3) throw std::out_of_range("Colour channel index outside 0..3");
    target = channel;
}
void cRYN_Waveform::Color_IndexRed(std::int32_t channel) {
    setColorIndex(colorMap_.red, channel);
}
void cRYN_Waveform::Color_IndexGreen(std::int32_t channel) {
    setColorIndex(colorMap_.green, channel);
}
void cRYN_Waveform::Color_IndexBlue(std::int32_t channel) {
    setColorIndex(colorMap_.blue, channel);
}
void cRYN_Waveform::Color_IndexOffColor(std::int32_t channel) {
    setColorIndex(colorMap_.offColor, channel);
}

void cRYN_Waveform::SetupColor(std::int32_t colour) {
    colorMap_.setOffColor(colour);
}

std::int32_t cRYN_Waveform::Wave_CalcColor(std::span<const float, 4> sums, std::int32_t& inv, bool NoRedDamp,
                                           bool KeepFitColor) {
    const bool damp = !(colorMap_.sharesOff() || NoRedDamp || (dvRedLimit_ && normalizeByScatter_));
    const ChannelColors c = channelColors(sums, colorMap_, damp);
    if (KeepFitColor) fitColor_ = c.color;
    inv = c.inverted;
    return c.color;
}

// ---------------------------------------------------------------------------
// Analysis

void cRYN_Waveform::Process_Wave(std::span<float> wave) {
    if (modes_->gBaselineOn) {
        const std::vector<float>& base = arrays_->gBaselineWave;
        const std::size_t count = std::min(wave.size(), base.size());
        for (std::size_t i = 0; i < count; ++i) wave[i] = single(static_cast<double>(wave[i]) - base[i]);
    }
    Wave_Analyze(wave, false);
}

cRYN_Waveform::ChannelPlan cRYN_Waveform::planChannels(std::int32_t n) {
    const std::int32_t c0 = hd_ ? 0 : cutoff_[0];
    const std::int32_t c1 = hd_ ? 1 : cutoff_[1];
    const std::int32_t c2 = hd_ ? 2 : cutoff_[2];

    // End of channel 4 and the counting window.
    const bool valley = !valleyIsWholeWave_ && sumValley_ >= 1 && sumValley_ <= 100;
    std::int32_t end4 = valley ? 2 * c2 - c1 : n;
    if (dvRedLimit_ && normalizeByScatter_) end4 = 2 * c2 - c1;

    // Refuse before anything changes: the channels must lie inside the waveform.
    if (c0 > n || c1 > n || c2 > n)
        throw std::out_of_range("Channel boundary beyond the waveform (upper sample index " +
                                std::to_string(n) + ")");
    if (end4 > n)
        throw std::out_of_range("End of channel 4 beyond the waveform (upper sample index " +
                                std::to_string(n) + ")");

    if (hd_) cutoff_ = {0, 1, 2};
    if (!valley) {
        // Every sample counts. The upper index stored here is remembered as such,
        // so a short waveform (n <= 100) is not read as a valley width next time.
        sumValley_ = n;
        valleyIsWholeWave_ = true;
    }

    // A sample i of a channel ending at e counts when e - i <= SumValley;
    // boundaries below 0 leave their channels empty.
    ChannelPlan plan;
    plan.n = n;
    const std::array<std::int32_t, 4> first{0, c0 + 1, c1 + 1, c2 + 1};
    plan.last = {c0, c1, c2, end4};
    for (std::size_t k = 0; k < 4; ++k) plan.from[k] = std::max({first[k], 0, plan.last[k] - sumValley_});
    return plan;
}

cRYN_Waveform::Corrections cRYN_Waveform::corrections(bool NoCorrect) const {
    Corrections c;
    // The Dravlin background correction. Without an RE (RE_FluorSum 0) it has
    // no reference and is not applied.
    c.background = !NoCorrect && blank_.scatSum != 0.0f && modes_->gProcessMode == kProcessDravlin &&
                   re_.fluorSum != 0.0f &&
                   (modes_->gLogVersion > 214.0f || settings_->checked(kSection, "chkForceBackground")) &&
                   settings_->checkState(kSection, "chkDVnoCorrect") == 0;
    if (c.background)
        c.backgroundScatter = static_cast<double>(blank_.scatSum) * 2000.0 / re_.fluorSum - 14.0;
    // The scatter floor; the setting is only read when the floor applies.
    c.floor = normalizeByScatter_ && scatterMin_;
    if (c.floor) {
        if (hd_)
            c.scatterFloor = 0.0001f;
        else if (settings_->checked(kSection, "chkDVnomin"))
            c.scatterFloor = 1.0f;
    }
    return c;
}

void cRYN_Waveform::Process_Waves(std::span<const float> block, std::int32_t samples,
                                  const std::function<void(std::int32_t)>& done) {
    if (samples <= 0 || block.size() % static_cast<std::size_t>(samples) != 0)
        throw std::invalid_argument("Process_Waves: the block is not a whole number of waveforms");
    const std::size_t count = block.size() / static_cast<std::size_t>(samples);
    if (count == 0) return;
    const std::int32_t n = samples - 1;
    const ChannelPlan plan = planChannels(n);
    const Corrections corr = corrections(false);

    // What Process_Wave does to its copy, done on the way: the baseline is
    // subtracted (in float, which gives the bits of the double subtraction
    // rounded to float; beyond the baseline's end a +0 is subtracted, which
    // changes nothing) and the last two samples, cleared, are left out.
    const bool subtract = modes_->gBaselineOn;
    std::vector<float> base;
    if (subtract) {
        base.assign(static_cast<std::size_t>(samples), 0.0f);
        const std::size_t m = std::min(base.size(), arrays_->gBaselineWave.size());
        std::copy_n(arrays_->gBaselineWave.begin(), m, base.begin());
    }
    std::array<std::int32_t, 4> to = plan.last;
    if (!hd_)
        for (auto& e : to) e = std::min(e, n - 2);
    auto firstSample = [&](const float* row) {
        if (!hd_ && n <= 1) return 0.0f;
        return subtract ? row[0] - base[0] : row[0];
    };

    // The sums of group g (waveforms kLanes * g ..), and the first sample of each.
    const std::size_t groups = (count + kLanes - 1) / kLanes;
    auto sumGroup = [&](std::size_t g, LaneSums& lanes, float* first) {
        const std::size_t j = g * kLanes;
        // A short last group repeats its last waveform in the lanes left over.
        const std::size_t used = std::min(kLanes, count - j);
        const float* rows[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l)
            rows[l] = block.data() + (j + std::min(l, used - 1)) * static_cast<std::size_t>(samples);
        sumLanes(rows, plan.from, to, subtract ? base.data() : nullptr, wideVectors_, lanes);
        // The next group is fetched while this one is finished: sixteen rows
        // read side by side are more streams than the hardware follows.
        if (j + kLanes < count) {
            const char* next = reinterpret_cast<const char*>(
                block.data() + (j + kLanes) * static_cast<std::size_t>(samples));
            const std::size_t bytes =
                std::min(kLanes, count - j - kLanes) * static_cast<std::size_t>(samples) * sizeof(float);
            for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(next + b);
        }
        for (std::size_t l = 0; l < used; ++l) first[l] = firstSample(rows[l]);
    };
    auto finishGroup = [&](std::size_t g, const LaneSums& lanes, const float* first) {
        const std::size_t j = g * kLanes;
        const std::size_t used = std::min(kLanes, count - j);
        for (std::size_t l = 0; l < used; ++l) {
            finishAnalysis({lanes.sum[0][l], lanes.sum[1][l], lanes.sum[2][l], lanes.sum[3][l]},
                           {lanes.top[0][l], lanes.top[1][l], lanes.top[2][l], lanes.top[3][l]}, first[l],
                           corr);
            done(static_cast<std::int32_t>(j + l));
        }
    };

    // A long run has its sums (pure arithmetic on the stored samples, most of
    // the time it takes) made ahead on other threads, while this one finishes
    // the analyses and calls done in order, summing itself any stretch that
    // no other thread has taken yet.
    constexpr std::size_t kBytesPerThread = std::size_t{1} << 20;
    const std::size_t threads =
        std::min({static_cast<std::size_t>(workers_ > 0 ? workers_ : core::parallel::workers()),
                  block.size() * sizeof(float) / kBytesPerThread, groups});
    if (threads >= 2) {
        struct GroupSums {
            LaneSums lanes;
            float first[kLanes];
        };
        constexpr std::size_t kStretch = 4;  // groups taken at a time
        const std::size_t stretches = (groups + kStretch - 1) / kStretch;
        std::vector<GroupSums> sums(groups);
        // Per stretch: 0 nobody's yet, 1 being summed, 2 summed.
        const auto state = std::make_unique<std::atomic<int>[]>(stretches);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        auto take = [&](std::size_t c) {
            int idle = 0;
            return state[c].compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
        };
        auto sumStretch = [&](std::size_t c) {
            const std::size_t until = std::min(groups, (c + 1) * kStretch);
            for (std::size_t g = c * kStretch; g < until; ++g) sumGroup(g, sums[g].lanes, sums[g].first);
            state[c].store(2, std::memory_order_release);
        };
        core::parallel::runPieces(static_cast<int>(threads), [&](int k) {
            if (k > 0) {
                while (!stop.load(std::memory_order_relaxed)) {
                    const std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
                    if (c >= stretches) break;
                    if (take(c)) sumStretch(c);
                }
                return;
            }
            // The other threads stop taking work once this one is done or has
            // thrown (done may throw).
            struct Stop {
                std::atomic<bool>& flag;
                ~Stop() { flag.store(true, std::memory_order_relaxed); }
            } stopOnExit{stop};
            for (std::size_t c = 0; c < stretches; ++c) {
                if (take(c))
                    sumStretch(c);
                else
                    while (state[c].load(std::memory_order_acquire) != 2) std::this_thread::yield();
                const std::size_t until = std::min(groups, (c + 1) * kStretch);
                for (std::size_t g = c * kStretch; g < until; ++g) finishGroup(g, sums[g].lanes, sums[g].first);
            }
        });
        return;
    }
    LaneSums lanes;
    float first[kLanes];
    for (std::size_t g = 0; g < groups; ++g) {
        sumGroup(g, lanes, first);
        finishGroup(g, lanes, first);
    }
}

void cRYN_Waveform::Wave_Analyze(std::span<float> w, bool NoCorrect) {
    const std::int32_t n = static_cast<std::int32_t>(w.size()) - 1;
    const ChannelPlan plan = planChannels(n);

    // The last two samples contribute nothing.
    if (!hd_) {
        if (n >= 0) w[static_cast<std::size_t>(n)] = 0.0f;
        if (n >= 1) w[static_cast<std::size_t>(n - 1)] = 0.0f;
    }

    // Channel sums and maxima. A sample that is not a finite number (a damaged
    // waveform) counts as nothing.
    //
    // Each sum is rounded to float after every addition. A double sum of two
    // floats rounded to float equals the float sum (double has more than twice
    // float's precision), so the additions are done in float, in sample order.
    // A skipped sample adds +0, which leaves a sum unchanged (a sum started at
    // +0 never becomes -0), and never raises a maximum (both start at 0).
    const float* const data = w.data();
    std::array<float, 4> s{};
    std::array<float, 4> channelMax{};
    for (std::size_t k = 0; k < 4; ++k) {
        float sum = 0.0f;
        float top = 0.0f;
        for (std::int32_t i = plan.from[k]; i <= plan.last[k]; ++i) {
            float v = data[i];
            if (!std::isfinite(v)) v = 0.0f;
            sum += v;
            top = v > top ? v : top;
        }
        s[k] = sum;
        channelMax[k] = top;
    }
    finishAnalysis(s, channelMax, n >= 0 ? w[0] : 0.0f, corrections(NoCorrect));
}

void cRYN_Waveform::finishAnalysis(std::array<float, 4> s, const std::array<float, 4>& channelMax,
                                   float first, const Corrections& corr) {
    float waveMax = 0.0f;
    float fluorMax = 0.0f;
    for (std::size_t k = 0; k < 4; ++k) {
        if (channelMax[k] > waveMax) waveMax = channelMax[k];
        if (k > 0 && channelMax[k] > fluorMax) fluorMax = channelMax[k];
    }

    // Channels left out.
    if (ignore1st_) s[0] = 0.0f;
    for (std::size_t k = 0; k < 4; ++k)
        if (channelIgnore_[k]) s[k] = 0.0f;

    // Scatter sum with the Dravlin background correction.
    float scat = s[0];
    if (corr.background) scat = single(static_cast<double>(scat) - corr.backgroundScatter);

    // A zero sum is never stored: 0 reads as 0.01.
    if (scat == 0.0f) scat = 0.01f;
    if (corr.floor && scat < corr.scatterFloor) scat = corr.scatterFloor;
    float fluor = single(static_cast<double>(s[1]) + s[2] + s[3]);
    if (fluor == 0.0f) fluor = 0.01f;
    float total = single(static_cast<double>(fluor) + scat);
    if (total == 0.0f) total = 0.01f;

    // Channel areas from the sums before the correction.
    std::array<float, 4> areas{};
    for (std::size_t k = 0; k < 4; ++k)
        areas[k] = hd_ ? s[k] : single(static_cast<double>(s[k]) * deltaX_ * kAreaScale);
    const float area = single(static_cast<double>(areas[0]) + areas[1] + areas[2] + areas[3]);

    // Colour inputs: shifted to 0 and scaled to 0..1.
    const float minimum = arrayMin(std::span<const float>(s));
    if (minimum < 0.0f)
        for (float& v : s) v = single(static_cast<double>(v) - minimum);
    float maximum = arrayMax(std::span<const float>(s));
    if (maximum == 0.0f) maximum = 1.0f;
    for (float& v : s) v = single(static_cast<double>(v) / maximum);
    chanRatio_ = s;

    wave_.scatSum = scat;
    wave_.fluorSum = fluor;
    wave_.waveSum = total;
    wave_.areaCh = areas;
    wave_.area = area;
    wave_.waveMax = waveMax;
    wave_.fluorMax = fluorMax;

    // Colour.
    std::int32_t inv = 0;
    wave_.color = Wave_CalcColor(std::span<const float, 4>(chanRatio_), inv, false, false);
    colorInvert_ = inv;

    // Signal. A quotient that overflows a float reads as no signal.
    float signal = 0.0f;
    if (normalizeByScatter_) {
        if (re_.fluorSum != 0.0f && re_.scatSum != 0.0f && scat != 0.0f)
            signal = single((static_cast<double>(fluor) / re_.fluorSum) /
                            (static_cast<double>(scat) / re_.scatSum) * 100.0);
    } else if (re_.waveSum != 0.0f) {
        signal = single(static_cast<double>(total) / re_.waveSum * 100.0);
    }
    if (modes_->gO2Mode) signal = first;
    if (!std::isfinite(signal)) signal = 0.0f;
    wave_.signal = signal;
}

// ---------------------------------------------------------------------------
// References

void cRYN_Waveform::Process_RE(std::span<float> wave, bool ResetBlank, bool KeepRatio) {
    // A fresh RE is analysed without the background correction; the background's
    // scatter sum is cleared once the analysis has succeeded.
    Wave_Analyze(wave, ResetBlank);
    if (ResetBlank) blank_.scatSum = 0.0f;
    const float ratio = single(static_cast<double>(wave_.fluorSum) / wave_.scatSum);
    scatCorrect_ = single(static_cast<double>(ratio) / 8.0);
    if (!KeepRatio) reRatio_ = ratio;
    re_ = wave_;
    re_.signal = 100.0f;
    wave_.signal = 100.0f;
}

void cRYN_Waveform::Process_Blank(std::span<float> wave) {
    Wave_Analyze(wave, true);
    blank_ = wave_;
    // The stored RE is re-analysed against the new background; with no RE
    // there is nothing to re-analyse.
    if (modes_->gProcessMode == kProcessDravlin &&
        (settings_->checked(kSection, "chkForceBackground") || modes_->gLogVersion > 214.0f) &&
        !arrays_->gREWave.empty()) {
        Process_RE(arrays_->gREWave, false, true);
        Wave_Analyze(wave, true);
    }
}

// ---------------------------------------------------------------------------
// Channel boundaries

std::int32_t cRYN_Waveform::FindSlopeIndex(std::span<const float> w, float range, float threshold,
                                           std::int32_t start, std::int32_t end) const {
    // A flat waveform (range 0) has no edge.
    if (start > end || range == 0.0f) return 0;
    start = std::max(start, 1);
    for (std::int32_t i = start; i <= end; ++i) {
        const float slope = single(
            (static_cast<double>(w[static_cast<std::size_t>(i)]) - w[static_cast<std::size_t>(i - 1)]) /
            range);
        if (slope > threshold) return i - 1;
    }
    return 0;
}

std::int32_t cRYN_Waveform::searchEdge(std::span<const float> w, float range, float threshold,
                                       std::int32_t start) const {
    const std::int32_t n = static_cast<std::int32_t>(w.size()) - 1;
    std::int32_t found = FindSlopeIndex(w, range, threshold, start, n);
    if (found == 0) found = FindSlopeIndex(w, range, single(threshold / 2.0), start, n);
    return found;
}

void cRYN_Waveform::Process_Cutoffs(std::span<const float> w, bool NoBackOff) {
    if (hd_) {
        frontIndex_ = 0;
        cutoff_ = {0, 1, 2};
        cutoffValue_ = {0.0f, 1.0f, 2.0f};
        return;
    }
    const std::int32_t n = static_cast<std::int32_t>(w.size()) - 1;
    float threshold = 0.045f;
    for (;;) {
        threshold = single(static_cast<double>(threshold) - 0.005);
        if (modes_->gRERules) {
            const float t = modTools::TextBoxToSingle(settings_->text(kSection, "txtREThreshold"));
            if (t > 0.0f && t < 1.0f) threshold = t;
        }
        lastSearchedN_ = n;
        const float range = single(static_cast<double>(arrayMax(w)) - arrayMin(w));

        std::int32_t front = searchEdge(w, range, threshold, 1);
        std::array<std::int32_t, 3> c{};
        c[0] = searchEdge(w, range, threshold, front + 20);
        c[1] = searchEdge(w, range, threshold, c[0] + 20);
        c[2] = searchEdge(w, range, threshold, c[1] + 20);
        if (!NoBackOff) {
            const auto backOff = static_cast<std::int32_t>(std::nearbyint(n / 100.0 - 1.0));
            for (auto& v : c) v -= backOff;
        }
        if (front == 0) {
            c = {100, 160, 220};
            if (!modes_->gFixedCutoffs) prompter_->info(kCutoffFailedMessage, kProgramTitle, MessageIcon::None);
        }
        if (modes_->gFixedCutoffs) {
            front = 0;
            c = {30, 60, 90};
        }
        frontIndex_ = front;
        cutoff_ = c;
        for (std::size_t k = 0; k < 3; ++k)
            cutoffValue_[k] = single(static_cast<double>(c[k]) * deltaX_ * kAreaScale);

        if (cutoffValue_[2] > 0.0f || modes_->gRERules || threshold < 0.01f) break;
    }
}

void cRYN_Waveform::PhosphMode(bool on) {
    if (on) {
        savedCutoff_ = cutoff_;
        cutoff_ = {lastSearchedN_, lastSearchedN_, lastSearchedN_};
    } else {
        cutoff_ = savedCutoff_;
    }
}

// ---------------------------------------------------------------------------
// Callouts and test waveforms

void cRYN_Waveform::CalloutTransfer(std::int32_t i) {
    slot(i);  // range check
    CalloutSlot& c = callouts_[static_cast<std::size_t>(i)];
    c.scatSum = wave_.scatSum;
    c.fluorSum = wave_.fluorSum;
    c.waveSum = wave_.waveSum;
    c.area = wave_.area;
    c.signal = wave_.signal;
    c.color = modes_->gLifetimeOn ? fitColor_ : wave_.color;
    c.colorFluor = colorInvert_;
    c.waveMax = wave_.waveMax;
    c.fluorMax = wave_.fluorMax;
    c.stdDev = stdDev_;
}

void cRYN_Waveform::Wave_Create(std::vector<float>& wave, std::span<float, 4> amplitudes, std::int16_t& c0,
                                std::int16_t& c1, std::int16_t& c2, std::int32_t last, std::int32_t first) {
    if (deltaX_ == 0.0f) throw std::domain_error("Wave_Create: the sample interval is 0");
    if (last < 0) throw std::invalid_argument("Wave_Create: negative upper sample index");
    if (c0 == 0) c0 = static_cast<std::int16_t>(cutoff_[0]);
    if (c1 == 0) c1 = static_cast<std::int16_t>(cutoff_[1]);
    if (c2 == 0) c2 = static_cast<std::int16_t>(cutoff_[2]);
    for (float& a : amplitudes)
        a = single(static_cast<double>(a) / (static_cast<double>(deltaX_) * kAreaScale));

    auto shape = [](std::int32_t k) -> double {
        static constexpr double head[6] = {0.02, 0.08, 0.105, 0.1, 0.09, 0.08};
        if (k < 6) return head[k];
        if (k < 20) return 0.1 - 0.005 * k;
        return 0.0;
    };
    wave.assign(static_cast<std::size_t>(last) + 1, 0.0f);
    const std::int32_t begin = std::max(first, 0);
    for (std::int32_t i = 0; i < std::min(begin, last + 1); ++i)
        wave[static_cast<std::size_t>(i)] = (i % 2 == 0) ? -0.111f : 0.111f;
    std::int32_t k = 0;
    for (std::int32_t i = begin; i <= last; ++i) {
        if (i == c0 + 1 || i == c1 + 1 || i == c2 + 1) k = 0;
        const std::size_t channel = i <= c0 ? 0 : i <= c1 ? 1 : i <= c2 ? 2 : 3;
        wave[static_cast<std::size_t>(i)] = single(shape(k) * amplitudes[channel]);
        ++k;
    }
}

}  // namespace core
