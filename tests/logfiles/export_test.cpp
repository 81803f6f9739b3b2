/*
 * Exports small logs built in memory to text files and compares the bytes read back with expected
 * columns. The log tests share one path: smallLog fills the session's tables, the test adjusts
 * settings or modes, the export runs, and the file is read from the temporary folder. Settings and
 * modes must be in place before the export call, which works from the session. The waveform test
 * at the end fills its own samples and answers the file prompt through a scripted prompter, so the
 * answer has to be given before each save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "core/regional.h"
#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;
using rawlogtest::slurp;

// A small LIF log in memory: depths, signals, channel areas, blow counts.
void smallLog(OpenSession& s, const std::string& path, const std::vector<float>& depths) {
    const auto n = static_cast<std::int32_t>(depths.size());
    s.arrays.gDataTable.assign(4, n);
    s.arrays.gChannelTable.assign(4, n);
    s.arrays.gBlowTable.assign(3, n);
    for (std::int32_t i = 0; i < n; ++i) {
        s.arrays.gDataTable(0, i) = depths[static_cast<size_t>(i)];
        s.arrays.gDataTable(1, i) = 12.5f;
        s.arrays.gDataTable(2, i) = 16711680.0f;  // pure blue
        s.arrays.gDataTable(3, i) = 0.75f;
        for (std::int32_t c = 0; c < 4; ++c) s.arrays.gChannelTable(c, i) = static_cast<float>(c + 1);
        // Blow depths sit 0.5 below the log's depths and the conductivity offset set further down
        // is 1.0, so the three depth columns of a line differ: a point at 9.9 gives 9.900, 10.900
        // and 10.400.
        s.arrays.gBlowTable(0, i) = depths[static_cast<size_t>(i)] + 0.5f;
        s.arrays.gBlowTable(1, i) = 3.0f;
    }
    // DataPoints holds the index of the last point, not the number of points: four depths give 3.
    s.data.DataPoints(n - 1);
    s.data.File_FullPath(path);
    // The title stays ZN_001 in every test, while the exported files are looked for under the name
    // in path: M.lif.raw.bin gives M.lif.dat.txt.
    s.data.File_Title_NoExt("ZN_001");
    s.data.CondOffset(1.0f);
}

TEST(ExportLif, LineLayoutDepthClipAndZeroREArea) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    OpenSession s;
    // With the clip at 10, the points 9.9 and 10.0 are written and 10.1 ends the export. The last
    // point, 9.5, lies within the clip but comes after that end, so it must not appear.
    smallLog(s, dir.file("ZN_001.lif.raw.bin"), {9.9f, 10.0f, 10.1f, 9.5f});
    s.data.RE_Area(0.0f);
    s.settings.setChecked("AdvOptions", "chkDepth_Clip", true);
    s.settings.setText("AdvOptions", "txtDepth_Clip_Value", "10");
    // An empty folder name puts the export beside the log file; the later call names the same
    // folder outright and overwrites the first result.
    ASSERT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, ""));
    const std::string text = slurp(dir.file("ZN_001.lif.dat.txt"));
    // Channel values: area / 0.001 (a Single) x 100, about area x 100000; the colour as RRGGBB.
    EXPECT_EQ(text,
              "9.900\t12.500\t99999.990\t199999.980\t300000.000\t399999.970\t0.750\t10.900\t0.000\t10.400\t3.000\t0000FF\r\n"
              "10.000\t12.500\t99999.990\t199999.980\t300000.000\t399999.970\t0.750\t11.000\t0.000\t10.500\t3.000\t0000FF\r\n");

    // A clip above the first point: an empty file.
    s.settings.setText("AdvOptions", "txtDepth_Clip_Value", "1");
    ASSERT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, dir.path().string()));
    EXPECT_EQ(slurp(dir.file("ZN_001.lif.dat.txt")), "");
}

TEST(ExportLif, LengthThatIsAMultipleOfFourLosesOneByte) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    // Find depths whose first writing is a multiple of 4 bytes and one that is not.
    for (int extra = 0; extra < 4; ++extra) {
        OpenSession s;
        std::vector<float> depths{1.0f, 2.0f};
        // Going from 2.0 to 10.0 adds three characters to the second line, one each in the depth,
        // the conductivity depth (3.000 to 11.000) and the blow depth (2.500 to 10.500).
        depths[1] = extra == 0 ? 2.0f : static_cast<float>(10 * extra);  // changes the length by whole digits
        smallLog(s, dir.file("M.lif.raw.bin"), depths);
        s.data.RE_Area(1.0f);
        ASSERT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, ""));
        const std::string text = slurp(dir.file("M.lif.dat.txt"));
        const bool shortened = text.find("\t3.00\t") != std::string::npos;
        // The text read back has already lost its byte, so one is added to get the length of the
        // first writing.
        EXPECT_EQ(shortened, (text.size() + 1) % 4 == 0) << text.size();
        if (shortened) {
            EXPECT_EQ(text.find("\t3.00\t"), text.find("\t3.00"));  // only in the first line
            EXPECT_NE(text.find("\t3.000\t", text.find("\r\n")), std::string::npos);
        }
    }
}

TEST(ExportLif, DravlinChannelsAndPressureFlowGroup) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    OpenSession s;
    smallLog(s, dir.file("P.lif.raw.bin"), {1.0f});
    s.modes.gProcessMode = core::kProcessDravlin;
    s.modes.gHDMode = true;  // areas taken as sums; the RE sums of a fresh processor are 0 (read as 1)
    s.modes.gLogPresFlow = true;
    s.arrays.gPresFlowTable.assign(5, 1);
    // The five rows get different values, 0.5 to 4.5, so a swapped or repeated column would show.
    // The group follows the colour, which otherwise ends the line.
    for (std::int32_t r = 0; r < 5; ++r) s.arrays.gPresFlowTable(r, 0) = static_cast<float>(r) + 0.5f;
    ASSERT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, ""));
    const std::string text = slurp(dir.file("P.lif.dat.txt"));
    // Position 0 ties the match to the start of the file. With the reference read as 1, an area of
    // 1 becomes 1 / 1 x 100 = 100.000.
    EXPECT_EQ(text.find("1.000\t12.500\t100.000\t200.000\t300.000\t400.000\t"), 0u) << text;
    EXPECT_NE(text.find("0000FF\t0.500\t1.500\t2.500\t3.500\t4.500\r\n"), std::string::npos) << text;
}

TEST(ExportColor, HeaderAndGeneralNumbers) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    OpenSession s;
    // The general form drops trailing zeros (1.25, 0.75) and turns the colour 16711680 into
    // 1.671168E+07, while the conductivity and hammer columns keep three decimals. Only the first
    // three channel areas appear, as X, Y and Z.
    smallLog(s, dir.file("C.clr.raw.bin"), {1.25f});
    s.arrays.gMunsellTable.assign(3, 1);
    s.arrays.gMunsellTable(0, 0) = "10YR";
    s.arrays.gMunsellTable(1, 0) = "5";
    s.arrays.gMunsellTable(2, 0) = "4";
    ASSERT_TRUE(modFileIO::Export_DatTxt_Color(s.pctx, ""));
    EXPECT_EQ(slurp(dir.file("C.clr.dat.txt")),
              "Depth\tRate\tX\tY\tZ\tRGB\tM_Hue\tM_Val\tM_Chr\tCnd_Depth\tCnd_Val\tHmr_Depth\tHmr_Rate\r\n"
              "1.25\t0.75\t1\t2\t3\t1.671168E+07\t10YR\t5\t4\t2.250\t0.000\t1.750\t3.000\r\n");
}

TEST(Export, FailureIsReportedAndTheOldFileKept) {
    testsupport::TempDir dir;
    OpenSession s;
    smallLog(s, dir.file("F.lif.raw.bin"), {1.0f});
    // The target folder does not exist.
    EXPECT_FALSE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, dir.file("nowhere")));
    EXPECT_NE(s.pctx.lastError, "");
    // A target that cannot be replaced: the old content stays.
    const std::string target = dir.file("F.lif.dat.txt");
    // A directory bearing the target's name stands in the way of the finished file. The export
    // must then fail, leave the directory alone and leave no .part file behind.
    std::filesystem::create_directory(target);
    EXPECT_FALSE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, ""));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

}  // namespace

namespace {

TEST(ExportWaveform, SampleTimesAndCancel) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    opentest::OpenSession s;
    // A step of 0.5e-9 seconds is written in nanoseconds, so sample i stands at i x 0.5 and the
    // last of the 500 at 499 x 0.5 = 249.5.
    s.wave.Wave_DeltaX(0.5e-9f);
    s.arrays.gWave.assign(500, 1.25f);
    s.svc.gInitDir = dir.path().string();
    s.prompter.answerText(dir.file("w.lif.wav.txt"));
    ASSERT_TRUE(modFileIO::SaveWaveformText(s.pctx, s.svc, core::DateTime{2026, 3, 4, 5, 6, 7}));
    // The proposed name is the given date and time with each part padded by zeros, placed in the
    // initial folder.
    EXPECT_EQ(s.prompter.records().back().initial, dir.path().string() + "/20260304_050607");
    const std::string text = rawlogtest::slurp(dir.file("w.lif.wav.txt"));
    EXPECT_EQ(text.rfind("0.0\t1.250\r\n0.5\t1.250\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n249.5\t1.250\r\n"), std::string::npos);
    // One line feed per sample: the file has no header line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 500);

    // The proposed name kept as it is: the waveform's extension is added, so the basis loaders list it;
    // a name with an extension of its own is written as given.
    for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{
             {"20261214_124312", "20261214_124312.lif.wav.txt"}, {"mine.txt", "mine.txt"}}) {
        s.prompter.answerText(dir.file(typed));
        ASSERT_TRUE(modFileIO::SaveWaveformText(s.pctx, s.svc, core::DateTime{2026, 12, 14, 12, 43, 12})) << typed;
        EXPECT_TRUE(std::filesystem::exists(dir.file(written))) << typed;
        // When an extension was added, nothing may be left under the bare name that was typed.
        EXPECT_FALSE(typed != written && std::filesystem::exists(dir.file(typed))) << typed;
    }

    // Cancelled: nothing written, no message.
    s.prompter.clear();
    // No answer is set after the clear, so the prompt counts as cancelled. The single record is
    // that prompt itself; an error message would make it two.
    EXPECT_FALSE(modFileIO::SaveWaveformText(s.pctx, s.svc, core::DateTime{}));
    EXPECT_EQ(s.prompter.records().size(), 1u);
}

}  // namespace
