// The reprocessing pass's every stored figure, compared bit for bit with
// figures recorded from an earlier build, in the modes the pass knows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;

// Order-sensitive 64-bit hash over the bits of floats: each byte is xored in, then the state is
// multiplied, wrapping on overflow. Changing the start value, the multiplier or the byte order
// invalidates all recorded strings.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(float v) {
        std::uint32_t b = 0;
        // Copying the bits keeps apart values that compare equal, such as 0.0 and -0.0, and lets
        // NaN be hashed. Shifting then feeds the low byte first on any machine: 1.0f is 0x3F800000
        // and goes in as 00, 00, 80, 3F.
        std::memcpy(&b, &v, sizeof b);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
};

// Hashes table, channels, waveform with its scalars, and maxima separately, so a mismatch shows
// which group changed. The order of the loops is part of the result.
std::string figures(OpenSession& s) {
    Digest table, channels, wave;
    for (std::int32_t i = 0; i < s.arrays.gDataTable.pointCount(); ++i)
        for (std::int32_t c = 0; c < s.arrays.gDataTable.itemCount(); ++c) table.add(s.arrays.gDataTable(c, i));
    for (std::int32_t i = 0; i < s.arrays.gChannelTable.pointCount(); ++i)
        for (std::int32_t c = 0; c < 4; ++c) channels.add(s.arrays.gChannelTable(c, i));
    for (float v : s.arrays.gWave) wave.add(v);
    for (float v : {s.wave.Wave_Signal(), s.wave.Wave_Color(), s.wave.Wave_ScatSum(), s.wave.Wave_FluorSum(),
                    s.wave.Wave_WaveMax(), s.wave.Wave_FluorMax(), s.wave.ChanRatio(3)})
        wave.add(v);
    Digest maxima;
    for (float v : {s.data.Signal_MaxValue(), s.data.Scatter_Max(), s.data.Fluor_Max()}) maxima.add(v);
    // Four groups of 16 hex digits and three spaces take 67 characters plus the terminator.
    char t[96];
    std::snprintf(t, sizeof t, "%016llx %016llx %016llx %016llx", static_cast<unsigned long long>(table.h),
                  static_cast<unsigned long long>(channels.h), static_cast<unsigned long long>(wave.h),
                  static_cast<unsigned long long>(maxima.h));
    return t;
}

struct Case {
    const char* name;
    std::function<void(OpenSession&)> setup;
    const char* expected;
};

TEST(ReprocessIdentity, EveryStoredFigureMatchesTheRecordedBits) {
    const Case cases[] = {
        {"standard", [](OpenSession&) {}, "bece4eb4d6efd852 eb52dad8e45fc927 9d58229b564f8cee 53c4d5d1177bdbbf"},
        {"dravlin",
         [](OpenSession& s) {
             s.modes.gProcessMode = core::kProcessDravlin;
             s.modes.gLogVersion = 215.0f;
             s.wave.NormalizeByScatter(true);
             s.wave.ScatterMin(true);
             // Scales a copy to 5%, leaving the reference waveform itself unchanged.
             std::vector<float> blank = s.arrays.gREWave;
             for (float& v : blank) v *= 0.05f;
             s.wave.Process_Blank(blank);
         },
         "d8a82babe04bf70b eb52dad8e45fc927 d3e289650922b64d b91ce030516b9dff"},
        {"oxygen", [](OpenSession& s) { s.modes.gO2Mode = true; }, "0adbb107d739e052 eb52dad8e45fc927 04f46dc8deb77fc5 53c4d5d1177bdbbf"},
        {"baseline, custom units and clipping",
         [](OpenSession& s) {
             s.settings.setChecked("AdvOptions", "chkBaselineCorrect", true);
             s.settings.setChecked("WaveMath", "chkCustomUnits", true);
             s.settings.setChecked("AdvOptions", "chkSignal_Clip", true);
             s.settings.setText("AdvOptions", "txtSignal_Clip_Value", "40000");
         },
         "677ac0dc690786bf a585c78ca742ebca 42d9bc3cc24e1386 c327e8bf29be1593"},
    };
    bool recorded = true;
    for (const Case& c : cases) {
        // A new folder and session for each case keep one case's modes and settings out of the
        // next.
        testsupport::TempDir dir;
        OpenSession s;
        modFileIO::FillExampleLog(s.pctx, s.wave, 120, 300);
        s.data.File_FullPath(dir.file("T.lif.raw.bin"));
        s.data.File_Title_NoExt("T");
        // Damaged and noisy samples in a few stored waveforms.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        s.arrays.gWaveMatrix.point(7)[150] = nan;
        s.arrays.gWaveMatrix.point(8)[3] = std::numeric_limits<float>::infinity();
        // Point i gets its noise at sample 40 + i: point 14 gains 0.37 at sample 54, while
        // multiples of 13 gain nothing. The highest sample touched is 159, and the NaN and
        // infinity above are not hit.
        for (std::int32_t i = 0; i < 120; ++i)
            s.arrays.gWaveMatrix.point(i)[static_cast<size_t>(40 + i)] += static_cast<float>(i % 13) * 0.37f;
        // Runs after the log is filled, since a setup may read the session's arrays, and before
        // the pass that must see its modes.
        c.setup(s);
        modFileIO::Reprocess_AllWaves(s.pctx, s.svc);
        const std::string got = figures(s);
        // A case with an empty expected string prints its digests in quotes, ready to be pasted
        // into the table. The remaining cases still run, and the final check fails the test so
        // that an unrecorded case can't pass unnoticed.
        if (*c.expected == '\0') {
            std::printf("CASE %s\n\"%s\"\n", c.name, got.c_str());
            recorded = false;
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_TRUE(recorded);
}

}  // namespace
