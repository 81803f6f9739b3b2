// A first-generation log filled into the program's log: the record, tables and
// callouts it leaves, a failed read that keeps the open log, and the raw log
// written from it opening again as version 0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/version_stamp.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/fvdconvert/fvd_convert.h"
#include "utilities/fvdconvert/old_log.h"
#include "support/quiet_plot_file_hooks.h"

namespace {

namespace fs = std::filesystem;
using namespace utilities::fvdconvert;

using utiltest::num;
using utiltest::pulse;

// A header-file set with the marker, `points` rows 0.5 m apart of t samples, an ".info" and a ".plot".
void writeTabSet(const fs::path& base, const std::string& marker, int points, int t = 100) {
    std::string fvd = "Time";
    for (int j = 0; j < t; ++j) fvd += "\t" + num(static_cast<float>(j) * 2.0f);
    fvd += "\r\n" + marker;
    for (int j = 0; j < t; ++j) fvd += "\t" + num(pulse(j, 0.05f));
    fvd += "\r\n";
    for (int i = 0; i < points; ++i) {
        fvd += num(1.0f + 0.5f * static_cast<float>(i));
        for (int j = 0; j < t; ++j) fvd += "\t" + num(pulse(j, 0.03f));
        fvd += "\r\n";
    }
    utiltest::spit(base.string() + ".fvd", fvd);
    const auto label = [](const std::string& l) { return (l + std::string(19, ' ')).substr(0, 19); };
    std::string info = label("Site:") + "Depot\r\n" + label("Client:") + "ACME\r\n" + label("Date:") + "2006-05-04\r\n" +
                       label("Time:") + "10:00:00\r\n" + label("Unit:") + "U1\r\n" + label("Operator:") + "Kim\r\n" +
                       label("Job:") + "J1\r\n" + label("Run:") + "1h30m15s\r\n" + label("Max:") + "40% @ 3\r\n" +
                       label("Depth:") + "Max: 10\r\n";
    for (int i = 11; i <= 16; ++i) info += "-\r\n";
    info += label("Units:") + "Metric\r\n-\r\n-\r\nFix: 3\r\nA note\r\n";
    utiltest::spit(base.string() + ".info", info);
    std::string plot = "2.2\r\n3.1\r\nSand\r\n\r\nwet\r\n";   // slot 0: snapped to 2.5 .. 3.5
    plot += "-9\r\n-9\r\nnothing\r\n\r\n\r\n";                // slot 1: no range
    for (int k = 2; k < 5; ++k) plot += "0\r\n0\r\n\r\n\r\n\r\n";
    utiltest::spit(base.string() + ".plot", plot);
}

struct RecordingHooks : testsupport::QuietPlotFileHooks {
    std::vector<std::string> calls;
    void Callouts_Clear(int mode) override { calls.push_back("clear " + std::to_string(mode)); }
    void Cursor_GoToDepth(float top, float bottom, int flag) override {
        calls.push_back("go " + num(top) + " " + num(bottom) + " " + std::to_string(flag));
    }
    void Callout_Capture(int slot, int mode) override {
        calls.push_back("capture " + std::to_string(slot) + " " + std::to_string(mode));
    }
    void Wave_PlotREorBlank(int i) override { calls.push_back("plot " + std::to_string(i)); }
};

TEST(FvdFill, PidGenerationBecomesTheOpenLogAndSavesAsVersion001) {
    core::ScopedRegionalConvention iso(core::RegionalConvention::iso());
    testsupport::TempDir dir;
    const auto base = dir.path() / "old1";
    utiltest::writePidSet(base, 12, ".pst");  // side files match in any case
    auto read = ReadOldLog(base.string() + ".fvd");
    ASSERT_TRUE(std::holds_alternative<OldLog>(read)) << std::get<ReadError>(read).message();
    const OldLog& log = std::get<OldLog>(read);
    EXPECT_TRUE(log.pidGeneration);

    utiltest::Session s;
    RecordingHooks hooks;
    const std::string target = base.string() + ".lif.raw.bin";
    ASSERT_TRUE(FillOldLog(s.ctx, s.svc, hooks, log, target)) << s.ctx.lastError;
    EXPECT_TRUE(hooks.calls.empty());  // the PID generation has no callouts
    EXPECT_EQ(s.data.WavePoints(), 149);
    EXPECT_EQ(s.data.DataPoints(), 11);
    EXPECT_EQ(s.data.DataSets(), 3);
    EXPECT_EQ(s.data.mode(), "ZANTO");
    EXPECT_EQ(s.modes.gProcessMode, core::kProcessStandard);
    EXPECT_EQ(core::MyVersion_Decode(s.data.Version()), "0.0.1");
    EXPECT_EQ(s.data.Time_Start(), (core::DateTime{2006, 5, 4, 10, 20, 30}));
    EXPECT_FLOAT_EQ(s.data.Depth_Max_Ft(), 1.1f);
    EXPECT_EQ(s.data.File_Title(), "old1.lif.raw.bin");
    EXPECT_EQ(s.data.File_Title_NoExt(), "old1");
    EXPECT_GT(s.data.RE_Area(), 0.0f);
    EXPECT_FLOAT_EQ(s.arrays.gREWave[18], 50.0f);
    EXPECT_FLOAT_EQ(s.arrays.gWaveMatrix(18, 11), 31.0f);
    EXPECT_FLOAT_EQ(s.arrays.gDataTable(core::kColDepth, 11), 1.1f);
    EXPECT_EQ(s.arrays.gPointCut.size(), 12u);
    EXPECT_GT(s.arrays.gDataTable(core::kColSignal, 11), s.arrays.gDataTable(core::kColSignal, 0));
    // The largest signal is the last point's (the pulses grow with depth): its depth is the one
    // the page and the saved log give, not 0.
    EXPECT_FLOAT_EQ(s.data.Signal_MaxValue(), s.arrays.gDataTable(core::kColSignal, 11));
    EXPECT_FLOAT_EQ(s.data.Signal_MaxDepth_Ft(), 1.1f);

    std::string p = target;
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(s.ctx, p)) << s.ctx.lastError;
    utiltest::Session again;
    ASSERT_TRUE(again.log.load(target, true, "", false)) << again.ctx.lastError;
    EXPECT_EQ(again.data.WavePoints(), 149);
    EXPECT_EQ(again.data.DataSets(), 3);
    EXPECT_EQ(again.data.DataPoints(), 11);
    EXPECT_EQ(core::MyVersion_Decode(again.data.Version()), "0.0.1");
    EXPECT_NEAR(again.data.Signal_MaxDepth_Ft(), 1.1f, 0.001f);
}

TEST(FvdFill, HeaderFileGenerationWithCallouts) {
    testsupport::TempDir dir;
    const auto base = dir.path() / "old2";
    writeTabSet(base, "-8.5", 8);
    auto read = ReadOldLog(base.string() + ".fvd");
    ASSERT_TRUE(std::holds_alternative<OldLog>(read)) << std::get<ReadError>(read).message();
    utiltest::Session s;
    RecordingHooks hooks;
    ASSERT_TRUE(FillOldLog(s.ctx, s.svc, hooks, std::get<OldLog>(read), base.string() + ".lif.raw.bin"))
        << s.ctx.lastError;
    EXPECT_EQ(s.data.mode(), "Dravlin");
    EXPECT_EQ(s.modes.gProcessMode, core::kProcessDravlin);
    EXPECT_EQ(s.data.DataSets(), 6);
    EXPECT_EQ(s.data.WavePoints(), 99);
    EXPECT_FLOAT_EQ(s.data.Wave_DeltaX(), 2E-9f);
    EXPECT_TRUE(s.data.Metric());
    EXPECT_FLOAT_EQ(s.data.Depth_Max_M(), 4.5f);  // the last depth, not the header's 10
    EXPECT_EQ(s.data.Site(), "Depot");
    EXPECT_EQ(s.data.Time_Stop(), (core::DateTime{2006, 5, 4, 11, 30, 15}));
    EXPECT_EQ(s.data.QualityIndicator(), 2);
    EXPECT_EQ(s.data.Callout_Caption(0), "Sand wet");
    EXPECT_FLOAT_EQ(s.data.Callout_Range(0, 0), 2.5f);
    EXPECT_FLOAT_EQ(s.data.Callout_Range(0, 1), 3.5f);
    EXPECT_EQ(s.settings.text("Callout", "txtWave", 1), "nothing ");
    EXPECT_FLOAT_EQ(s.data.Callout_Range(2, 0), 0.0f);
    // Slot 0 only: the -9 slot and the 0/0 slots capture nothing (no snap to the first depth).
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"clear 2", "go " + num(2.5f) + " " + num(3.5f) + " 1", "capture 0 0",
                                                     "plot 0"}));
}

TEST(FvdFill, AFailedReadKeepsTheOpenLog) {
    testsupport::TempDir dir;
    const std::string open = dir.file("open.lif.raw.bin");
    utiltest::writeLog(open);
    utiltest::Session s;
    ASSERT_TRUE(s.log.load(open, true, "", false));
    const auto points = s.data.DataPoints();

    const auto base = dir.path() / "bad";
    utiltest::writePidSet(base, 5, ".pst");
    fs::remove(base.string() + ".pst");
    const auto read = ReadOldLog(base.string() + ".fvd");
    ASSERT_TRUE(std::holds_alternative<ReadError>(read));
    EXPECT_NE(std::get<ReadError>(read).message().find("bad.PST"), std::string::npos);
    EXPECT_EQ(s.data.File_FullPath(), open);
    EXPECT_EQ(s.data.DataPoints(), points);
}

// Convert over a list: the three files per log, which open again as raw logs.
TEST(FvdConvert, WritesRawTableAndJpgForEachLog) {
    core::ScopedRegionalConvention iso(core::RegionalConvention::iso());
    testsupport::TempDir dir;
    utiltest::writePidSet(dir.path() / "a", 6, ".pst");
    writeTabSet(dir.path() / "b", "-9", 7);
    utiltest::Session s;
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    std::vector<std::string> jpgs, progress;
    conv.writeJpg = [&](const std::string& p) {
        jpgs.push_back(p);
        utiltest::spit(p, "jpg");
        return true;
    };
    conv.progress = [&](const std::string& t) { progress.push_back(t); };
    conv.fileList = dir.file("a.fvd") + "\r\n" + dir.file("b.FVD") + "\r\n\r\n" + dir.file("ignored.fvd");
    const auto out = conv.Convert(1, "", false);
    EXPECT_TRUE(out.failed.empty()) << out.failed.front();
    EXPECT_EQ(out.written, (std::vector<std::string>{dir.file("a.lif.raw.bin"), dir.file("b.lif.raw.bin")}));
    EXPECT_EQ(jpgs, (std::vector<std::string>{dir.file("a.lif.jpg"), dir.file("b.lif.jpg")}));
    EXPECT_EQ(progress, (std::vector<std::string>{"0000 / 0001", "0001 / 0001"}));
    struct Want {
        const char* name;
        int wavePoints, dataSets, dataPoints;
    };
    for (const auto& w : {Want{"a", 149, 3, 5}, Want{"b", 99, 3, 6}}) {
        EXPECT_TRUE(fs::exists(dir.file(std::string(w.name) + ".lif.dat.txt"))) << w.name;
        utiltest::Session again;
        ASSERT_TRUE(again.log.load(dir.file(std::string(w.name) + ".lif.raw.bin"), true, "", false)) << w.name;
        EXPECT_EQ(again.data.WavePoints(), w.wavePoints);
        EXPECT_EQ(again.data.DataSets(), w.dataSets);
        EXPECT_EQ(again.data.DataPoints(), w.dataPoints);
        EXPECT_EQ(core::MyVersion_Decode(again.data.Version()), "0.0.1");
    }
}

// A file that cannot be converted (more points than a log holds, or counts
// that would ask for more memory than there is) stops with a message naming
// the file and the line, writes nothing, and the next file is converted.
TEST(FvdConvert, AFileThatCannotBeConvertedStopsAloneAndWritesNothing) {
    testsupport::TempDir dir;
    std::string many = "Time\t0\t2\r\n-9\t0.05\t0.05\r\n";
    for (int i = 0; i < 10050; ++i) many += num(0.01f * static_cast<float>(i)) + "\t0.001\t0.002\r\n";
    utiltest::spit(dir.file("many.fvd"), many);
    std::string wide = "Time", re = "-9";
    for (int j = 0; j < 1000000; ++j) {
        wide += "\t2";
        re += "\t0";
    }
    wide += "\r\n" + re + "\r\n";
    for (int i = 0; i < 15000; ++i) wide += "0.1\r\n";
    utiltest::spit(dir.file("wide.fvd"), wide);
    utiltest::writePidSet(dir.path() / "good", 6, ".pst");
    utiltest::Session s;
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    conv.fileList = dir.file("many.fvd") + "\r\n" + dir.file("wide.fvd") + "\r\n" + dir.file("good.fvd");
    const auto out = conv.Convert(1, "", false);
    EXPECT_EQ(out.written, std::vector<std::string>{dir.file("good.lif.raw.bin")});
    ASSERT_EQ(out.failed.size(), 2u);
    EXPECT_EQ(out.failed[0].rfind(dir.file("many.fvd") + ", line 10004: ", 0), 0u) << out.failed[0];
    EXPECT_EQ(out.failed[1].rfind(dir.file("wide.fvd") + ", line 3: ", 0), 0u) << out.failed[1];
    EXPECT_FALSE(fs::exists(dir.file("many.lif.raw.bin")));
    EXPECT_FALSE(fs::exists(dir.file("wide.lif.raw.bin")));
    EXPECT_TRUE(s.prompter.saw("The old log cannot be read:\r\n" + out.failed[0]));
    EXPECT_TRUE(utiltest::opensSilently(dir.file("good.lif.raw.bin")));
}

TEST(FvdConvert, ViewOnlyAndOtherModesWriteNothing) {
    testsupport::TempDir dir;
    utiltest::writePidSet(dir.path() / "a", 6, ".pst");
    utiltest::Session s;
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    conv.writeJpg = [](const std::string&) { return true; };
    EXPECT_TRUE(conv.Convert(1, dir.file("a.FVD").substr(0, dir.file("a.FVD").size() - 4) + ".fvd", true).written.empty());
    EXPECT_EQ(s.data.DataPoints(), 5);  // the old log is the open log
    EXPECT_EQ(s.data.File_Title(), "a.lif.raw.bin");
    conv.fileList = dir.file("a.fvd");
    EXPECT_TRUE(conv.Convert(0, "", false).written.empty());
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);  // .fvd, .PID, .pst only
}

// The overwrite question looks at the target in the output folder; a No skips it.
TEST(FvdConvert, OverwriteQuestionTestsTheRealTarget) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "out");
    utiltest::writePidSet(dir.path() / "a", 6, ".pst");
    utiltest::spit(dir.file("a.lif.raw.bin"), "beside the source, not the target");
    utiltest::Session s;
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    conv.fileList = dir.file("a.fvd");
    conv.newDirectory = true;
    conv.outputFolder = (dir.path() / "out").string();
    auto out = conv.Convert(1, "", false);
    EXPECT_TRUE(s.prompter.messages().empty());  // no question: the target in out/ did not exist
    EXPECT_EQ(out.written, (std::vector<std::string>{(dir.path() / "out" / "a.lif.raw.bin").string()}));
    EXPECT_EQ(utiltest::slurp(dir.file("a.lif.raw.bin")), "beside the source, not the target");

    const std::string before = utiltest::slurp((dir.path() / "out" / "a.lif.raw.bin").string());
    s.prompter.answerBool(false);
    out = conv.Convert(1, "", false);
    ASSERT_EQ(s.prompter.messages().size(), 1u);
    EXPECT_NE(s.prompter.messages()[0].find("Overwrite already created raw files?"), std::string::npos);
    EXPECT_TRUE(out.written.empty());
    EXPECT_EQ(utiltest::slurp((dir.path() / "out" / "a.lif.raw.bin").string()), before);
}

TEST(FvdConvert, FolderRunAndItsCancelledLevelsQuestion) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "sub");
    utiltest::writePidSet(dir.path() / "sub" / "a", 6, ".pst");
    utiltest::spit((dir.path() / "sub" / "bad.fvd").string(), "header only\r\n");  // no data point, no side files
    utiltest::Session s;
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    conv.fileList = dir.path().string();
    s.prompter.answerText(std::nullopt);
    auto out = conv.Convert(1, "", false);
    EXPECT_TRUE(out.abandoned);
    EXPECT_TRUE(out.written.empty());

    s.prompter.answerText("1");
    out = conv.Convert(1, "", false);
    EXPECT_FALSE(out.abandoned);
    EXPECT_EQ(out.written, (std::vector<std::string>{(dir.path() / "sub" / "a.lif.raw.bin").string()}));
    ASSERT_EQ(out.failed.size(), 1u);  // the bad file ends with a message, the run goes on
    EXPECT_NE(out.failed[0].find("bad.fvd"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "sub" / "bad.lif.raw.bin"));
}

// A header-file ".fvd" of t samples with a short pulse in the RE and every row.
void writeShortTab(const fs::path& fvd, int t) {
    const float shape[] = {0.01f, 0.05f, 0.03f, 0.02f, 0.01f, 0.005f};
    std::string text = "Time";
    for (int j = 0; j < t; ++j) text += "\t" + num(static_cast<float>(j) * 2.0f);
    text += "\r\n-9";
    for (int j = 0; j < t; ++j) text += "\t" + num(shape[j % 6]);
    text += "\r\n";
    for (int i = 0; i < 7; ++i) {
        text += num(1.0f + 0.5f * static_cast<float>(i));
        for (int j = 0; j < t; ++j) text += "\t" + num(shape[j % 6] * 0.5f);
        text += "\r\n";
    }
    utiltest::spit(fvd.string(), text);
}

// The first-generation probe recorded oscilloscope traces only. An old log is
// never an HD-board log, whatever its sample count and whatever log was open
// before: it is processed as a trace, and its raw log keeps its waveforms. A
// raw log of 4 samples per waveform would open as an HD-board log, so a
// 4-sample old log is never converted.
TEST(FvdConvert, AnOldLogIsNeverAnHdLog) {
    testsupport::TempDir dir;
    writeTabSet(dir.path() / "tab", "-9", 7);
    utiltest::writePidSet(dir.path() / "pid", 6, ".pst");
    for (const bool hdBefore : {false, true}) {
        utiltest::Session s;
        s.modes.gHDMode = hdBefore;  // as an HD-board log leaves it
        s.wave.HD(hdBefore);
        RecordingHooks hooks;
        FvdConvert conv(s.ctx, s.svc, hooks);
        conv.fileList = dir.file("tab.fvd") + "\r\n" + dir.file("pid.fvd");
        const auto out = conv.Convert(1, "", false);
        const std::string what = hdBefore ? "after an HD-board log" : "after a trace log";
        EXPECT_TRUE(out.failed.empty()) << what << ": " << out.failed.front();
        ASSERT_EQ(out.written.size(), 2u) << what;
        EXPECT_FALSE(s.modes.gHDMode) << what;
        // HD processing puts the channel boundaries at the first samples (0, 1, 2).
        EXPECT_NE(s.settings.text("Tab", "txtCutOffTime", 2), "2") << what;
        for (const char* name : {"tab", "pid"}) {
            const auto old = ReadOldLog(dir.file(std::string(name) + ".fvd"));
            const auto& waves = std::get<OldLog>(old).data.waves;
            utiltest::Session again;
            ASSERT_TRUE(again.log.load(dir.file(std::string(name) + ".lif.raw.bin"), true, "", false)) << name;
            EXPECT_FALSE(again.modes.gHDMode) << what << ", " << name;
            EXPECT_EQ(again.data.WavePoints(), std::get<OldLog>(old).data.wavePoints) << what << ", " << name;
            ASSERT_EQ(again.arrays.gWaveMatrix.size(), waves.size()) << what << ", " << name;
            EXPECT_TRUE(std::equal(waves.begin(), waves.end(), again.arrays.gWaveMatrix.data()))
                << what << ", " << name << ": the waveforms are not those of the old log";
        }
    }

    // Short waveforms: too short for the channel boundaries of a trace, they end in a message
    // and leave the open (HD-board) log as it was; 4 samples are not even read into the log.
    for (const int t : {2, 3, 4, 5}) {
        const fs::path fvd = dir.path() / ("short" + std::to_string(t) + ".fvd");
        writeShortTab(fvd, t);
        for (const bool viewOnly : {true, false}) {
            utiltest::Session s;
            s.modes.gHDMode = true;
            s.wave.HD(true);
            RecordingHooks hooks;
            FvdConvert conv(s.ctx, s.svc, hooks);
            const auto out = conv.Convert(1, fvd.string(), viewOnly);
            const std::string what = std::to_string(t) + " samples" + (viewOnly ? ", viewed" : ", converted");
            ASSERT_EQ(out.failed.size(), 1u) << what;
            EXPECT_EQ(out.failed[0].rfind(fvd.string() + ": ", 0), 0u) << out.failed[0];
            if (t == 4 && !viewOnly) {
                EXPECT_NE(out.failed[0].find("4 samples per waveform opens as an HD-board log"), std::string::npos)
                    << out.failed[0];
            }
            EXPECT_TRUE(out.written.empty()) << what;
            EXPECT_TRUE(s.modes.gHDMode) << what << ": the open log's state changed";
        }
    }
}

// A file far larger than an old log can be (a wrong file picked, here a sparse
// 4 GiB one) is refused from its size before its rows are read, with a message
// naming it; the open log stays and nothing is written.
TEST(FvdConvert, AFileLargerThanAnOldLogCanBeIsRefusedUnread) {
    testsupport::TempDir dir;
    const std::string open = dir.file("open.lif.raw.bin");
    utiltest::writeLog(open);
    writeTabSet(dir.path() / "tab", "-9", 7);
    utiltest::writePidSet(dir.path() / "pid", 6, ".pst");
    for (const char* name : {"tab.fvd", "pid.fvd"}) fs::resize_file(dir.file(name), std::uintmax_t{4} << 30);
    utiltest::Session s;
    ASSERT_TRUE(s.log.load(open, true, "", false));
    const auto points = s.data.DataPoints();
    RecordingHooks hooks;
    FvdConvert conv(s.ctx, s.svc, hooks);
    for (const char* name : {"tab.fvd", "pid.fvd"}) {
        for (const bool viewOnly : {true, false}) {
            const auto out = conv.Convert(1, dir.file(name), viewOnly);
            ASSERT_EQ(out.failed.size(), 1u) << name;
            EXPECT_EQ(out.failed[0].rfind(dir.file(name) + ": the file holds 4096 MB, more than an old log", 0), 0u)
                << out.failed[0];
            EXPECT_TRUE(s.prompter.saw("The old log cannot be read:\r\n" + out.failed[0]));
            EXPECT_TRUE(out.written.empty());
            EXPECT_EQ(s.data.File_FullPath(), open);
            EXPECT_EQ(s.data.DataPoints(), points);
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("tab.lif.raw.bin")));
    EXPECT_FALSE(fs::exists(dir.file("pid.lif.raw.bin")));
}

}  // namespace
