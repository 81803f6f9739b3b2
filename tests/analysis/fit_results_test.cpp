// Decay fits end in the results recorded here, bit for bit: single fits over
// a fixed set of decays (noise-free, noisy, on offsets, held by a bound, with
// failing steps, short and hand-set ranges) and the channel fits of four
// waveforms. The values were recorded from the fitter itself; the fits are
// checked against independent least-squares results elsewhere
// (fitting_test.cpp). What these hold is that a change in how the fitter
// computes leaves every result as it was: parameters, chi-square, the steps of
// the run, the evaluation count and the model and residual arrays (by a digest
// of their bits).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "analysis/channel_fits.h"
#include "tests/analysis/decay_waves.h"

using namespace modFitting;

namespace {

// FNV-1a over the bytes of the values, continuing from h.
std::uint64_t digest(std::span<const float> v, std::uint64_t h = 1469598103934665603u) {
    // Reading floats through unsigned char is allowed by the aliasing rules. The bytes are taken
    // in memory order, so the recorded digests hold for machines of one byte order only.
    const auto* b = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t i = 0; i < v.size_bytes(); ++i) {
        h ^= b[i];
        // Unsigned multiplication wraps modulo 2^64, which the hash relies on. The XOR has to come
        // first: swapping the two steps gives a different hash and invalidates every recorded
        // digest.
        h *= 1099511628211u;
    }
    // Passing this result in as h for the next span gives the digest of both spans joined, which
    // is how the channel test folds its curve columns into one number.
    return h;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and it also lets a NaN match a NaN with the
// same bits, which == never does.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Still a finite float, and far below any real start amplitude in the table, so it can be
// recognised by an exact comparison.
constexpr float kFromData = -3e38f;  // start amplitude: the first sample of the range

// The table fills this by position, so a field added or moved here shifts the meaning of every
// row.
struct Decay {
    const char* what;
    double a, tau, offset, noise;  // decay_waves::decay, 0.5 ns per sample
    int samples;
    // Without effect where noise is 0, since no random value is then added.
    unsigned seed;
    // Both ends are inclusive. The table goes beyond ordinary ranges on purpose: 40..39 is empty,
    // and 5..320 runs past an array of 300 samples.
    int first, last;  // fit range, set after loading every sample
    float a0, tau0;   // start values
    int retry;
};

// What one run must leave behind. The floats are written in hexadecimal so that each literal names
// its exact bits, with no decimal rounding in between.
struct Outcome {
    // chi2Trial is kept apart from chi2 because the two may end far apart: a rejected trial leaves
    // a worse value, and a run whose trials all miss the bounds leaves 0.
    float a1, tau1, chi2, chi2Trial;
    // A pass whose first trial is accepted costs 4 evaluations and the closing step 3, so 3 passes
    // give 15. Trials outside the bounds are not evaluated: 51 such passes give 51 * 3 + 3 = 156.
    int passes, failures, evaluations;
    std::uint64_t model, residual;
};

struct Recorded {
    Decay in;
    Outcome out;
};

// clang-format off
const Recorded kRecorded[] = {
    {{"noise-free 500 mV, 8 ns", 500, 8, 0, 0, 120, 1, 0, 59, kFromData, 5, 1},
     {0x1.f3ffacp+8, 0x1.ffffdcp+2, 0x1.88baap-22, 0x1.88baap-22, 3, 0, 15,
      0x97f185b4736c66ddu, 0x666c33d00f792b37u}},
    {{"noise-free 2000 mV, 2 ns", 2000, 2, 0, 0, 60, 1, 0, 29, kFromData, 5, 1},
     {0x1.f4p+10, 0x1p+1, 0x1.da3394p-30, 0x1.da3394p-30, 4, 0, 19,
      0xa2cfb7769ad7eaa8u, 0x6ab9b326377bbbabu}},
    {{"noise-free 50 mV, 25 ns", 50, 25, 0, 0, 300, 1, 0, 149, kFromData, 5, 1},
     {0x1.8fff6ep+5, 0x1.9005b2p+4, 0x1.0e850ap-21, 0x1.0e850ap-21, 4, 0, 19,
      0x4a24e24cce1deb0eu, 0x708fe6efd5b8f5e0u}},
    {{"noise-free 10000 mV, 12 ns", 10000, 12, 0, 0, 400, 1, 0, 199, kFromData, 5, 1},
     {0x1.388p+13, 0x1.8p+3, 0x1.c26ed6p-28, 0x1.c26ed6p-28, 5, 0, 23,
      0x9055d582c5e14ea7u, 0xa563bf02e6bca117u}},
    {{"noisy 500 mV, 8 ns", 500, 8, 0, 5, 120, 2, 0, 59, kFromData, 5, 1},
     {0x1.f4b6fep+8, 0x1.00966ap+3, 0x1.f90af4p+4, 0x1.f90af4p+4, 3, 0, 15,
      0x9ee0864f9afab657u, 0x0752f3e131622e53u}},
    {{"noisy on an offset", 2000, 3, 10, 20, 80, 3, 0, 39, kFromData, 5, 1},
     {0x1.f44be2p+10, 0x1.82c962p+1, 0x1.ca58d6p+8, 0x1.ca58d8p+8, 4, 0, 27,
      0xdcf0992ab3e3f942u, 0x27bc6afe0745ba91u}},
    {{"noisy on a negative offset", 120, 15, -2, 2, 200, 4, 0, 99, kFromData, 5, 1},
     {0x1.dd421cp+6, 0x1.c5f016p+3, 0x1.54ff8cp+1, 0x1.54ff8cp+1, 4, 0, 19,
      0x0e8e0684faade7f2u, 0xab27a437c9a195ffu}},
    {{"long noisy decay", 8000, 20, 40, 60, 300, 5, 0, 149, kFromData, 5, 1},
     {0x1.f5066ep+12, 0x1.45f4e2p+4, 0x1.daf42p+11, 0x1.daf42p+11, 5, 0, 129,
      0xc88e155063fda3e0u, 0x2a1c4292b08da6f5u}},
    {{"weak noisy decay", 60, 5, 0.5, 1.5, 100, 6, 0, 49, kFromData, 5, 1},
     {0x1.e52678p+5, 0x1.4edd2ap+2, 0x1.943d48p+1, 0x1.943d48p+1, 2, 0, 11,
      0x223587dba3732ca6u, 0x0a768f1720f1d38eu}},
    {{"fast decay, slow start", 900, 0.8, 0, 3, 200, 7, 0, 120, kFromData, 5, 1},
     {0x1.c0e51p+9, 0x1.983376p-1, 0x1.53d89ep+3, 0x1.53d89ep+3, 5, 0, 23,
      0x74d70ee078aea289u, 0x544774067d8ecfa8u}},
    {{"slow decay, fast start", 300, 60, 0, 3, 600, 8, 0, 400, kFromData, 0.5f, 1},
     {0x1.2be276p+8, 0x1.e14f68p+5, 0x1.268a9ep+3, 0x1.268a9ep+3, 5, 0, 23,
      0x8f1abf675b366846u, 0x9e96cf710cfe3395u}},
    {{"without retry", 49000, 5, 0, 0, 120, 1, 0, 59, 1, 5, 0},
     {0x1.ff0f28p-1, 0x1.400038p+2, 0x1.c31e1p+27, 0x1.a12246p+30, 1, 0, 7,
      0x6b13b6b180b37ae4u, 0x458f2e17a3f1b84au}},
    {{"noisy without retry", 700, 4, 0, 8, 120, 9, 0, 59, kFromData, 5, 0},
     {0x1.54f0c6p+9, 0x1.0532ap+2, 0x1.fe6e86p+5, 0x1.fe6e86p+5, 1, 0, 7,
      0x316f79956f376ea7u, 0xb8b8776c6cd6909cu}},
    {{"amplitude held by its bound", 200000, 5, 0, 0, 120, 1, 0, 59, 40000, 5, 1},
     {0x1.86ap+15, 0x1.899152p+2, 0x1.f0e5ecp+30, 0x1.f0e5e6p+30, 51, 0, 207,
      0xe122178f0819b7f8u, 0xac653f498c0bef4cu}},
    {{"start outside the bounds", 100000, 5, 0, 0, 120, 1, 0, 59, 60000, 5, 1},
     {0x1.d4cp+15, 0x1.4p+2, 0x1.2ca1cep+27, 0x0p+0, 51, 0, 156, 0xf8c379cd8e8d91e9u, 0x4ecd8062ba2f5a03u}},
    {{"weak signal", 3, 4, 0, 0, 120, 1, 0, 59, 2, 5, 1},
     {0x1.7bafbcp+1, 0x1.c0feb8p+1, 0x1.8f520ep-8, 0x1.8f520ep-8, 1, 0, 7,
      0x3be5a14e81a66e81u, 0xd684f45c2860703fu}},
    {{"overflowing data", 1e30, 1e9, 0, 0, 60, 1, 0, 59, 100, 5, 1},
     {0x1.9p+6, 0x1.4p+2, 0x0p+0, 0x0p+0, 51, 51, 156, 0xee1826b16439cd65u, 0x5999e18f5b6f16c3u}},
    {{"two points", 300, 6, 0, 4, 40, 7, 0, 1, 250, 5, 1},
     {0x1.291e9p+8, 0x1.65584ap+2, 0x1.05a4p-15, 0x1.05a4p-15, 2, 0, 11,
      0x6f4c0f436b7d1bdeu, 0x4959d384266578f5u}},
    {{"four points", 300, 6, 0, 4, 40, 7, 0, 3, 320, 9, 1},
     {0x1.27dd8cp+8, 0x1.9de72cp+2, 0x1.b349b4p+2, 0x1.b349b4p+2, 4, 0, 19,
      0xd988a10cc7008a77u, 0xf160f4b0f054f3b3u}},
    {{"range inside the array", 400, 7, 2, 3, 300, 10, 17, 130, kFromData, 5, 1},
     {0x1.762c9ep+8, 0x1.d97352p+2, 0x1.28e46p+3, 0x1.28e46p+3, 5, 0, 23,
      0x42e00fbf5d0249dbu, 0x65c67263a8279943u}},
    {{"empty range", 400, 7, 2, 3, 300, 11, 40, 39, kFromData, 5, 1},
     {0x1.78201p+4, 0x1.4p+2, 0x0p+0, 0x0p+0, 1, 0, 7, 0x835243787244dc30u, 0xccab01a4440d43c3u}},
    {{"range past the array", 400, 7, 2, 3, 300, 12, 5, 320, kFromData, 5, 1},
     {0x1.8b70aap+8, 0x1.cf3c82p+2, 0x1.76ce9cp+3, 0x1.76ce9cp+3, 4, 0, 19,
      0x570f9de483e0a147u, 0xb3ba5faeba0a9213u}},
    {{"noise alone", 0, 5, 0, 2, 200, 13, 0, 99, 1, 5, 1},
     {0x1.2ebcdp+0, 0x1.5d4744p+1, 0x1.13661ep+2, 0x1.13661ep+2, 1, 0, 7,
      0x7e263a99119d5e1bu, 0x79d92509fdb6aa62u}},
    {{"negative data", -50, 5, 0, 1, 200, 14, 0, 99, kFromData, 5, 1},
     {-0x1.8e2f54p+5, 0x1.4p+2, 0x1.ba751ep-1, 0x0p+0, 51, 0, 156, 0x6e6b1c3b6f2b2e48u, 0xf2d3ae5b862ea903u}},
};
// clang-format on

}  // namespace

TEST(DecayFitResults, SingleFitsEndAsRecorded) {
    for (const Recorded& r : kRecorded) {
        const Decay& c = r.in;
        SCOPED_TRACE(c.what);
        const auto data = decay_waves::decay(c.samples, c.a, c.tau, 0.5, c.offset, c.noise, c.seed);
        // A new fitter for every row, so no row depends on those before it and rows can be added
        // or reordered freely.
        Fitter f;
        // A reference into the fitter: what is written through it before the run is the input, and
        // what is read through it afterwards is the result.
        FitState& s = f.state();
        s.gFitEvalCount = 0;
        // The index of the last sample, not the number of samples.
        s.gFitArrayTop = c.samples - 1;
        f.Fit_SetData(data, 0, c.samples - 1, 0.5e-9f);
        // The load above was given the whole array as its range, so the row's own range has to be
        // set after it.
        s.gFitFirst = c.first;
        s.gFitLast = c.last;
        // The first index must lie inside the data, unlike the last one. In the row with range
        // 17..130 the fit starts from sample 17, not from the pulse maximum.
        s.gFitA1 = c.a0 == kFromData ? data[static_cast<size_t>(c.first)] : c.a0;
        s.gFitTau1 = c.tau0;
        s.gFitRetry = c.retry;
        f.Fit_Run();

        const Outcome& want = r.out;
        // The message prints rounded decimals, so the two numbers may look the same although their
        // bits differ.
        EXPECT_TRUE(sameBits(s.gFitA1, want.a1)) << s.gFitA1 << " " << want.a1;
        EXPECT_TRUE(sameBits(s.gFitTau1, want.tau1)) << s.gFitTau1 << " " << want.tau1;
        EXPECT_TRUE(sameBits(s.gFitChi2, want.chi2)) << s.gFitChi2 << " " << want.chi2;
        EXPECT_TRUE(sameBits(s.gFitChi2Trial, want.chi2Trial)) << s.gFitChi2Trial << " " << want.chi2Trial;
        EXPECT_EQ(f.lastRunPasses(), want.passes);
        EXPECT_EQ(f.lastRunFailures(), want.failures);
        EXPECT_EQ(s.gFitEvalCount, want.evaluations);
        EXPECT_EQ(digest(s.gFitModel), want.model);
        EXPECT_EQ(digest(s.gFitResidual), want.residual);
    }
}

// Four waveforms through one channel-fit object: the first sets the RE
// factors, the others are scaled by them (alternating process modes).
TEST(DecayFitResults, ChannelFitsEndAsRecorded) {
    // One waveform's results. The arrays are indexed by channel, and the five curve columns are
    // reduced to a single digest.
    struct Channels {
        std::array<float, 4> tau, area, a;
        float tauAvg;
        std::uint64_t curves;
    };
    // clang-format off
    const Channels recorded[] = {
        {{0x1.3ec63ep+1, 0x1.3cc6b2p+2, 0x1.434e2ap+3, 0x1.ba07dep+3},
         {0x1.6c1cf8p+10, 0x1.2e7f92p+10, 0x1.9d5dp+10, 0x1.f3f1cep+9},
         {0x1.c1e0fep+7, 0x1.80973ap+6, 0x1.217dfap+6, 0x1.08b562p+5},
         0x1.08244p+3, 0xa0d89802853e17c4u},
        {{0x1.4089ap+1, 0x1.7fcedp+2, 0x1.4345cep+3, 0x1.d9957p+3},
         {0x1.535536p+11, 0x1.a4734ep+11, 0x1.94ffecp+11, 0x1.22c5c2p+10},
         {0x1.9eed44p+8, 0x1.67207ap+7, 0x1.0169b6p+7, 0x1.c41636p+5},
         0x1.5d0cfcp+2, 0x8bd0b0419842d583u},
        {{0x1.3f5adep+1, 0x1.bf8204p+2, 0x1.4043e8p+3, 0x1.017b2ap+4},
         {0x1.ee20eep+11, 0x1.5f8bbcp+12, 0x1.24546ep+12, 0x1.ce7d06p+10},
         {0x1.2fdb6cp+9, 0x1.08ba8ep+8, 0x1.89e3b2p+7, 0x1.5a3b02p+6},
         0x1.3066ep+3, 0xe555525e4f035e80u},
        {{0x1.3faed8p+1, 0x1.00e05cp+3, 0x1.3f28c2p+3, 0x1.12ea6p+4},
         {0x1.45b326p+12, 0x1.06915cp+13, 0x1.7bf5b2p+12, 0x1.410cb4p+11},
         {0x1.901cecp+9, 0x1.601526p+8, 0x1.e908aep+7, 0x1.c4cca6p+6},
         0x1.864b4ap+2, 0xcea39019c91d2622u},
    };
    // clang-format on
    ChannelFits fits;
    // The order is part of the test: fits outlives the loop, and waveforms 2 to 4 use the factors
    // that waveform 1 left in it.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        // Gives 0.7, 1.3, 1.9 and 2.5, so the first pulse peaks at 224, 416, 608 and 800 mV.
        const double level = 0.1 + 0.6 * seed;
        // Only the second and fourth lifetimes change with the seed, to 5 and 14 ns for the first
        // waveform. The recorded lifetimes of the other two channels therefore stay near 2.5 and
        // 10 ns.
        const auto wave = decay_waves::fourPulses(500, 0.5,
                                                  {{{12, 320 * level, 2.5},
                                                    {64, 150 * level, 4.0 + seed},
                                                    {114, 110 * level, 10.0},
                                                    {165, 50 * level, 13.0 + seed}}},
                                                  1.5, seed);
        // Each boundary lies 4 samples ahead of its pulse's peak (8 before 12, 60 before 64, 110
        // before 114, 161 before 165), so the two rising samples fall on the pulse's own side. The
        // last value alternates 1, 0, 1, 0.
        const WaveInfo info{8, {60, 110, 161}, 0.5e-9f, static_cast<int32_t>(seed % 2)};
        // Curves and results are new for each waveform, so the channel-fit object is all that
        // carries over.
        FitCurves curves;
        ChannelFitResult r;
        // The two conditions are opposites: the first waveform sets the factors without being
        // scaled, and the later ones are scaled without setting them again.
        ASSERT_TRUE(fits.Fit_AllChannels(wave, curves, r, seed > 1, seed == 1, true, info));
        const Channels& want = recorded[seed - 1];
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_TRUE(sameBits(r.Tau[c], want.tau[c])) << "channel " << c;
            EXPECT_TRUE(sameBits(r.Area[c], want.area[c])) << "channel " << c;
            EXPECT_TRUE(sameBits(r.A[c], want.a[c])) << "channel " << c;
        }
        EXPECT_TRUE(sameBits(r.TauAvg, want.tauAvg));
        // The same start value as digest's default, written out because the loop has to pass h on
        // from column to column.
        std::uint64_t h = 1469598103934665603u;
        // The columns are chained in order, so two swapped curves change the digest as surely as a
        // changed value does.
        for (int c = 0; c < 5; ++c) h = digest(curves.column(c), h);
        EXPECT_EQ(h, want.curves);
    }
}
