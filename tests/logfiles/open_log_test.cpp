#include <gtest/gtest.h>

#include <filesystem>

#include "open_fixture.h"
#include "support/temp_dir.h"

namespace {

using opentest::OpenSession;
using rawlogtest::slurp;
using rawlogtest::spit;

TEST(OpenLog, LoadsReprocessesAndHandsOver) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ZN_001.lif.raw.bin");
    opentest::writeExampleLog(path, 60, 300);

    OpenSession s;
    ASSERT_EQ(s.load(path), modFileIO::kLoadDone) << s.prompter.lastMessage();
    EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
    EXPECT_EQ(s.data.DataPoints(), 59);
    EXPECT_EQ(s.data.File_Title(), "ZN_001.lif.raw.bin");
    EXPECT_EQ(s.data.File_Title_NoExt(), "ZN_001");
    EXPECT_EQ(s.pctx.gLogIni.path(), path);
    EXPECT_EQ(s.arrays.gWaveMatrix.pointCount(), 60);
    EXPECT_FALSE(s.modes.gLoading);
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay_InProgress"));
    EXPECT_EQ(s.display.afterLoad, 1);
    EXPECT_EQ(s.display.plotFiles, 1);
    EXPECT_EQ(s.display.replayEnds, 1);
    EXPECT_GT(s.data.Signal_MaxValue(), 0.0f);
    // The RE's row after the load.
    EXPECT_EQ(s.arrays.gDataRow[0], 0.0f);
    EXPECT_FLOAT_EQ(s.arrays.gDataRow[1], s.wave.Wave_Signal());
    EXPECT_FALSE(std::filesystem::exists(dir.file("ZN_001.lif.dat.txt")));

    // Quiet: no plot-scheme file, the text table written where asked.
    OpenSession q;
    std::filesystem::create_directory(dir.file("out"));
    ASSERT_EQ(q.load(path, true, dir.file("out")), modFileIO::kLoadDone);
    EXPECT_EQ(q.display.plotFiles, 0);
    EXPECT_TRUE(q.modes.gQuietLoad);
    const std::string table = slurp(dir.file("out/ZN_001.lif.dat.txt"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 60);
}

TEST(OpenLog, RefusalsAndCancelKeepTheOpenLog) {
    testsupport::TempDir dir;
    const std::string good = dir.file("A.lif.raw.bin");
    opentest::writeExampleLog(good, 20, 250);
    OpenSession s;
    ASSERT_EQ(s.load(good), modFileIO::kLoadDone);
    const std::vector<float> signals = s.arrays.gDataTable.values();
    const float firstSample = s.arrays.gWaveMatrix(50, 3);

    spit(dir.file("B.CLR.RAW.BIN"), "x");
    spit(dir.file("C.txt"), "x");
    // A truncated log: the block is cut short.
    const std::string whole = slurp(good);
    spit(dir.file("D.lif.raw.bin"), whole.substr(0, whole.size() - 4000));
    // A log whose header counts are garbage.
    std::string bad = whole;
    const auto at = bad.find("Wave_Points=");
    bad.replace(at, 12, "Wave_Points=x");
    spit(dir.file("E.lif.raw.bin"), bad);
    // A Dravlin log with another sample interval, cut short: refused at the
    // waveform block, after its header has set the processor up for it.
    std::string other = whole.substr(0, whole.size() - 4000);
    auto setLine = [&other](const std::string& key, const std::string& value) {
        const auto from = other.find("\n" + key + "=") + 1;
        other.replace(from, other.find('\r', from) - from, key + "=" + value);
    };
    setLine("Wave_DeltaX", "7.5E-10");
    setLine("Mode", "DRAVLIN");
    setLine("Data_Cols", "6");  // the columns a Dravlin log has
    spit(dir.file("G.lif.raw.bin"), other);
    // What the processor holds for the open log.
    auto processorState = [&s] {
        std::vector<float> v = {s.wave.RE_Area(),     s.wave.RE_ScatSum(),    s.wave.RE_FluorSum(),
                                s.wave.Wave_DeltaX(), s.wave.Wave_Signal(),   s.wave.Blank_ScatSum(),
                                s.wave.NormalizeByScatter() ? 1.0f : 0.0f};
        for (int i = 0; i < 3; ++i) {
            v.push_back(s.wave.Cutoff_Value(i));
            v.push_back(static_cast<float>(s.wave.Cutoff_lIndex(i)));
        }
        return v;
    };
    const std::vector<float> processor = processorState();

    struct Case {
        std::string path;
        int result;
        std::string message;  // the start of the message
    };
    const std::vector<Case> cases = {
        {dir.file("missing.lif.raw.bin"), 0, "File does not exist:\r\n" + dir.file("missing.lif.raw.bin")},
        {dir.file("B.CLR.RAW.BIN"), 0, "Invalid file:\r\n" + dir.file("B.CLR.RAW.BIN")},
        {dir.file("C.txt"), 0, "Invalid file:\r\n" + dir.file("C.txt")},
        {dir.file("D.lif.raw.bin"), 0, "The waveform data of this file cannot be read"},
        {dir.file("E.lif.raw.bin"), 0, "The log cannot be opened:\r\n" + dir.file("E.lif.raw.bin")},
        {dir.file("G.lif.raw.bin"), 0, "The waveform data of this file cannot be read"},
        {"", 2, ""},  // the dialog is cancelled
    };
    for (const Case& c : cases) {
        s.prompter.clear();
        EXPECT_EQ(s.load(c.path), c.result) << c.path;
        EXPECT_FALSE(s.modes.gLoading) << c.path;
        if (!c.message.empty()) {
            EXPECT_EQ(s.prompter.lastMessage().rfind(c.message, 0), 0u) << s.prompter.lastMessage();
        }
        EXPECT_EQ(s.arrays.gDataTable.values(), signals) << c.path;
        EXPECT_EQ(s.arrays.gWaveMatrix(50, 3), firstSample) << c.path;
        EXPECT_EQ(s.data.File_FullPath(), good) << c.path;
        EXPECT_EQ(s.pctx.gLogIni.path(), good) << c.path;
        EXPECT_EQ(processorState(), processor) << c.path;
    }
    // The cancelled dialog was asked with the LIF filter.
    EXPECT_EQ(s.prompter.records().back().text, "Load raw log data...");

    // Loads after the failures build in the memory the failures and the
    // replaced logs left behind: each gives what a first load gives.
    const std::string next = dir.file("F.lif.raw.bin");
    opentest::writeExampleLog(next, 33, 300);
    for (const std::string& path : {next, next, good}) {
        SCOPED_TRACE(path);
        OpenSession first;
        ASSERT_EQ(first.load(path), modFileIO::kLoadDone);
        ASSERT_EQ(s.load(path), modFileIO::kLoadDone);
        EXPECT_EQ(s.arrays.gDataTable.values(), first.arrays.gDataTable.values());
        EXPECT_EQ(s.arrays.gChannelTable.values(), first.arrays.gChannelTable.values());
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), first.arrays.gWaveMatrix.values());
        EXPECT_EQ(s.arrays.gWaveMatrix.itemCount(), first.arrays.gWaveMatrix.itemCount());
        EXPECT_EQ(s.data.DataPoints(), first.data.DataPoints());
    }
    EXPECT_EQ(s.arrays.gDataTable.values(), signals);
}

TEST(OpenLog, DialogChoiceAndFvdHandOver) {
    testsupport::TempDir dir;
    const std::string path = dir.file("P.lif.raw.bin");
    opentest::writeExampleLog(path, 5, 250);
    OpenSession s;
    s.prompter.answerText(path);
    std::string p;
    bool quiet = false, plan = false;
    std::string exp;
    EXPECT_EQ(modFileIO::LoadRawLog(s.pctx, s.svc, p, quiet, exp, plan), 1);
    EXPECT_EQ(p, path);
    EXPECT_EQ(s.svc.gBrowseFolder, dir.path().string());

    // ".fvd" in any case goes to the converter, without an existence test.
    EXPECT_EQ(s.load(dir.file("old.FvD")), 1);
    EXPECT_EQ(s.display.fvd, 1);
}

TEST(OpenLog, ColourHandOverBetweenTheLoaders) {
    testsupport::TempDir dir;
    // A colour log written by the raw-log writer.
    rawlogtest::Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Color, 4, 8);
    std::string clr = dir.file("K.clr.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_Color(w.ctx, clr));
    const std::string lif = dir.file("L.lif.raw.bin");
    opentest::writeExampleLog(lif, 5, 250);

    {  // LIF loader outside colour mode refuses a colour log.
        OpenSession s;
        EXPECT_EQ(s.load(clr), 2);
        EXPECT_EQ(s.prompter.lastMessage(), "Open the software in color mode prior to attempting to load this file");
        EXPECT_TRUE(s.arrays.gWaveMatrix.empty());
        EXPECT_FALSE(s.modes.gLoading);
    }
    {  // In colour mode it hands it to the colour loader, which loads it.
        OpenSession s;
        s.modes.gColorMode = true;
        EXPECT_EQ(s.load(clr), 2);
        EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
        EXPECT_EQ(s.data.DataPoints(), 3);
        for (std::int32_t i = 0; i <= 3; ++i) EXPECT_EQ(s.arrays.gDataTable(1, i), 1.0f);
        EXPECT_EQ(s.arrays.gDataTable(0, 2), w.arrays.gDataTable(0, 2));
        EXPECT_EQ(s.arrays.gDataRow[2], 2.0f);  // the white calibration spectrum's colour
    }
    {  // The colour loader in colour mode refuses a LIF log; outside it, the LIF loader loads it.
        OpenSession s;
        s.modes.gColorMode = true;
        EXPECT_EQ(s.loadColor(lif), 2);
        EXPECT_EQ(s.prompter.lastMessage(), "Open the software in LIF mode prior to attempting to load this file");
        OpenSession t;
        EXPECT_EQ(t.loadColor(lif), 2);
        EXPECT_EQ(t.data.DataPoints(), 4);
        EXPECT_EQ(t.data.File_FullPath(), lif);
    }
}

TEST(OpenLog, ReplayLoopReadsTheFileAgainUntilCleared) {
    testsupport::TempDir dir;
    const std::string path = dir.file("R.lif.raw.bin");
    opentest::writeExampleLog(path, 3, 250);
    OpenSession s;
    s.settings.setChecked("AdvOptions", "chkReplay", true);
    s.settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    s.display.loopPasses = 3;
    EXPECT_EQ(s.load(path), 1);
    EXPECT_EQ(s.display.afterLoad, 3);
    EXPECT_EQ(std::count(s.display.waits.begin(), s.display.waits.end(), 50), 9);
    EXPECT_FALSE(s.settings.checked("AdvOptions", "chkReplay_InProgress"));
}

}  // namespace

namespace {

TEST(OpenLog, ALogIsProcessedAgainstItsOwnReferencesWhateverWasOpenBefore) {
    // Two Dravlin logs with backgrounds and different REs, with the background
    // correction in force: the header's background re-analyses the RE, which
    // must be the RE of the log being read, not that of the log still open.
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    for (float scale : {1.0f, 3.0f}) {
        rawlogtest::Session w;
        rawlogtest::fillLog(w, rawlogtest::Kind::DravlinCond, 40, 300);
        for (float& v : w.arrays.gREWave) v *= scale;
        std::string path = dir.file(scale == 1.0f ? "A_001" : "B_001");
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path)) << w.ctx.lastError;
        paths.push_back(path);
    }
    for (const auto& [before, path] : {std::pair{paths[0], paths[1]}, std::pair{paths[1], paths[0]}}) {
        SCOPED_TRACE(path);
        OpenSession after, alone;
        for (OpenSession* x : {&after, &alone}) x->settings.setChecked("WaveMath", "chkForceBackground", true);
        ASSERT_EQ(after.load(before), modFileIO::kLoadDone);
        ASSERT_EQ(after.load(path), modFileIO::kLoadDone);
        ASSERT_EQ(alone.load(path), modFileIO::kLoadDone);
        EXPECT_EQ(after.wave.RE_ScatSum(), alone.wave.RE_ScatSum());
        EXPECT_EQ(after.wave.RE_FluorSum(), alone.wave.RE_FluorSum());
        EXPECT_EQ(after.arrays.gDataTable.values(), alone.arrays.gDataTable.values());
        EXPECT_EQ(after.data.Scatter_Max(), alone.data.Scatter_Max());
    }
}

}  // namespace
