// Recording a log end to end against the oscilloscope simulator with emulated
// depth: start, the pass chain, step storage, stop, the raw log and its
// recovery stream.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "record_rig.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "sim/scope_sim.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

using recordtest::Rig;
using recordtest::sent;

TEST(Record, EmulatedPushOfTwentyFiveStepsIsWrittenAndReadsBack) {
    Rig r;
    r.ui.stopAt = 25;
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    EXPECT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(r.hub.arrays.gDataIndex, 25);
    EXPECT_EQ(r.ui.unitsApplied, 1);  // the panel's depth units are applied as the log starts
    EXPECT_EQ(r.recFiles.appended, 25);
    EXPECT_TRUE(std::filesystem::exists(r.recFiles.path));
    EXPECT_FALSE(std::filesystem::exists(r.recFiles.path + ".temp"));
    EXPECT_TRUE(r.rec.gFirstPushDone);
    EXPECT_TRUE(r.ui.recordEnabled);
    EXPECT_FALSE(r.hub.modes.gAcquiring);
    EXPECT_FALSE(r.hub.modes.gLoopRunning);
    // The instrument runs freely again.
    EXPECT_TRUE(sent(r.sim, "LOC NON"));

    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    ASSERT_EQ(back.data.DataPoints(), 24);
    for (int p = 0; p < 25; ++p) {
        EXPECT_NEAR(back.arrays.gDataTable(0, p), 0.1 * p, 1e-3) << p;
        EXPECT_EQ(back.arrays.gDataTable(3, p), 1.0f) << p;  // emulated rate
    }
    EXPECT_EQ(back.arrays.gWaveMatrix.values(), r.hub.arrays.gWaveMatrix.values());
    EXPECT_EQ(r.hub.cData().Rate_Max(), 1.0f);
}

TEST(Record, AFreshBackgroundIsStoredWithTheLogAndAStaleOneIsNot) {
    for (bool fresh : {true, false}) {
        SCOPED_TRACE(fresh);
        Rig r;
        const std::vector<float> blank(10, 1.5f);
        r.hub.arrays.gBlankWave = blank;
        r.hub.modes.gBlankStored = true;
        r.rec.gBlankFresh = fresh;
        r.ui.stopAt = 2;
        ASSERT_TRUE(r.rec.RecordLog_Start());
        r.rec.waitForEnd();
        ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
        Rig::Readback back;
        ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
        if (fresh) {
            EXPECT_EQ(back.arrays.gBlankWave, blank);
        } else {
            EXPECT_EQ(back.arrays.gBlankWave, std::vector<float>(back.arrays.gWaveMatrix.itemCount(), 0.0f));
        }
    }
}

TEST(Record, UnwritableFolderKeepsTheRecoveryStream) {
    Rig r;
    r.ui.stopAt = 5;
    ASSERT_TRUE(r.rec.RecordLog_Start());
    // While the push runs a folder takes the raw log's name: the log cannot be renamed into place
    // (whatever the rights of the user running the tests).
    std::filesystem::create_directories(r.recFiles.path + "/x");
    r.rec.waitForEnd();
    EXPECT_FALSE(r.rec.lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(r.recFiles.path + ".temp"));
    EXPECT_EQ(r.recFiles.deleted, 0);
    bool told = false;
    for (const auto& m : r.prompter.records()) told = told || m.text == acq::kRecoveryKeptMessage;
    EXPECT_TRUE(told);
    // The end still restored the instrument and the windows.
    EXPECT_TRUE(r.rec.gFirstPushDone);
    EXPECT_GE(r.ui.recordStops, 1);
    EXPECT_TRUE(sent(r.sim, "LOC NON"));
    std::ifstream in(r.recFiles.path + ".temp");
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, 5);
}

// The read-outs and plots: every pass outside HD mode; in HD mode the first pass, a slow one and
// any pass once 0.8 s have gone by since the last redraw, and no other.
TEST(Record, PassesRedrawAsTheModeAndTheLastRedrawSay) {
    struct Case {
        bool hd, slow;
        std::int64_t sinceMs;
        bool due;
    };
    const Case cases[] = {{false, false, 0, true},  {false, false, 10, true}, {true, false, -1, true},
                          {true, false, 0, false},  {true, false, 799, false}, {true, false, 800, true},
                          {true, false, 5000, true}, {true, true, 10, true}};
    for (const Case& c : cases)
        EXPECT_EQ(acq::stepDisplaysDue(c.hd, c.slow, c.sinceMs), c.due)
            << "hd " << c.hd << " slow " << c.slow << " since " << c.sinceMs;
}

TEST(Record, AutoEndStopsAfterTheStepBeyondTheStopDepth) {
    Rig r;
    r.settings.setChecked("Tab", "chkAutoEnd", true);
    r.settings.setText("Tab", "txtAutoEnd", "0.45");
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    // The emulated depth moves on after the storage of each pass: 0.4 is stored, the step to 0.5
    // passes the stop depth and ends the log before 0.5 is stored.
    EXPECT_EQ(r.hub.arrays.gDataIndex, 5);
    EXPECT_NEAR(r.hub.arrays.gDataTable(0, 4), 0.4, 1e-4);
    EXPECT_TRUE(r.rec.lastWriteOk());
}

TEST(Record, AutoEndAndIncrementReadThePointOnAGermanMachine) {
    testsupport::ScopedNumericLocale german;
    ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale: scripts/install-deps generates it";
    Rig r;
    r.settings.setChecked("Tab", "chkAutoEnd", true);
    r.settings.setText("Tab", "txtAutoEnd", "0.45");
    r.settings.setText("Tab", "txtEmulate_Increment", "0.2");
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    EXPECT_EQ(r.hub.arrays.gDataIndex, 3);
    EXPECT_NEAR(r.hub.arrays.gDataTable(0, 1), 0.2, 1e-4);
    EXPECT_NEAR(r.hub.arrays.gDataTable(0, 2), 0.4, 1e-4);
}

TEST(Record, TheLastPointOfTheLogEndsItAndTheLogIsWritten) {
    Rig r;
    // Skip most of the push: after the second step the log is one point short of full.
    r.ui.onStored = [&](int n) {
        if (n == 2) r.hub.arrays.gDataIndex = core::kMaxLogPoints - 1;
    };
    recordtest::FullNotice notice;
    notice.watch(r.prompter, r.rec, r.recFiles.path);
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    EXPECT_EQ(r.hub.arrays.gDataIndex, core::kMaxLogPoints);
    EXPECT_EQ(r.ui.stored, 3);
    // The operator is told once the log has ended and is on disk, never while it waits for the box.
    EXPECT_EQ(r.prompter.lastMessage(), acq::kLogFullMessage);
    EXPECT_EQ(notice.told, 1);
    EXPECT_TRUE(notice.written);
    EXPECT_TRUE(notice.over);
    EXPECT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints(), core::kMaxLogPoints - 1);
    EXPECT_NEAR(back.arrays.gDataTable(0, core::kMaxLogPoints - 1), 0.2, 1e-4);
}

TEST(Record, StopDuringZeroDepthQuestionAbandonsTheStart) {
    // HD mode with the interface board as depth source: the question is asked, the .hd stream is open.
    Rig r(false);
    r.hub.modes.gHDMode = true;
    r.hub.cDepth().Init_Int(1);
    std::function<void(acq::ZeroAnswer)> pending;
    r.ui.zero = [&](std::function<void(acq::ZeroAnswer)> a) { pending = std::move(a); };
    EXPECT_TRUE(r.rec.RecordLog_Start());
    EXPECT_TRUE(r.rec.starting());
    const std::string hd = modFileIO::HDStreamPath(r.recFiles.path);
    EXPECT_TRUE(std::filesystem::exists(hd));
    r.rec.RequestStop();
    EXPECT_FALSE(r.rec.busy());
    EXPECT_TRUE(r.ui.recordEnabled);
    EXPECT_EQ(r.ui.date, "");
    EXPECT_EQ(r.ui.recordStops, 1);
    // Removed by the push's writer: the window thread waits for no disk.
    EXPECT_TRUE(io::waitUntil([&] { return !std::filesystem::exists(hd); }, 30000));
    ASSERT_TRUE(pending);
    pending(acq::ZeroAnswer::Yes);  // a late answer does nothing
    EXPECT_FALSE(r.hub.modes.gAcquiring);
    EXPECT_FALSE(r.rec.busy());
}

TEST(Record, AbandonPathsLeaveRecordEnabledAndNoLoop) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> set;
    };
    const Case cases[] = {
        {"first push cancelled", [](Rig& r) { r.rec.gFirstPushDone = false; r.prompter.answerBool(false); }},
        {"old RE cancelled", [](Rig& r) { r.rec.gREFresh = false; r.prompter.answerBool(false); }},
        {"no file", [](Rig& r) { r.recFiles.path.clear(); }},
        {"HD stream cannot be created",
         [](Rig& r) {
             r.hub.modes.gHDMode = true;
             r.recFiles.path = r.dir.file("missing/PUSH.lif.raw.bin");
         }},
    };
    for (const auto& c : cases) {
        Rig r(false);
        c.set(r);
        EXPECT_FALSE(r.rec.RecordLog_Start()) << c.name;
        EXPECT_FALSE(r.rec.busy()) << c.name;
        EXPECT_TRUE(r.ui.recordEnabled) << c.name;
        EXPECT_FALSE(r.hub.modes.gAcquiring) << c.name;
        EXPECT_EQ(r.ui.date, "") << c.name;
        EXPECT_EQ(r.ui.clearPositions, 1) << c.name;
    }
    // A position typed on the Info tab stays.
    Rig r(false);
    r.recFiles.path.clear();
    r.settings.select("Tab", "optGPStoInfo", 2);
    EXPECT_FALSE(r.rec.RecordLog_Start());
    EXPECT_EQ(r.ui.clearPositions, 0);
}

bool titled(const core::ScriptedPrompter& p, const std::string& title) {
    for (const auto& m : p.records())
        if (m.title == title) return true;
    return false;
}

TEST(Record, StartChecksByModeBeforeTheFileIsChosen) {
    // Each start ends at the file dialog (no file), so only the checks before it run.
    struct Case {
        const char* name;
        std::int32_t processMode;
        bool continuous, hd, depthOk;
        std::array<float, 4> re;  // RE of the board: ratio = (b + c + d) / a
        bool depthMessage, ratioMessage, firstPush;
    };
    const Case cases[] = {
        {"ratio 7.5", 1, false, false, true, {2, 5, 5, 5}, false, false, false},
        {"ratio 8.5", 1, false, false, true, {2, 7, 5, 5}, false, false, false},
        {"ratio 7.49", 1, false, false, true, {100, 249, 250, 250}, false, true, false},
        {"ratio 8.51", 1, false, false, true, {100, 301, 300, 250}, false, true, false},
        {"standard mode", 0, false, false, true, {100, 249, 250, 250}, false, false, false},
        {"continuous log", 1, true, false, true, {100, 249, 250, 250}, false, false, false},
        {"continuous log, depth not ok", 0, true, false, false, {2, 5, 5, 5}, true, false, false},
        {"HD, depth not ok", 0, false, true, false, {2, 5, 5, 5}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(false);
        r.recFiles.path.clear();
        r.rec.gFirstPushDone = c.firstPush ? false : true;
        r.prompter.setDefaultBool(true);
        r.rec.gContinuousLog = c.continuous;
        r.hub.modes.gHDMode = c.hd;
        if (!c.depthOk) r.hub.cDepth().Init_Int(1);  // no board behind the port
        r.hub.cWave().HD(true);
        std::vector<float> re(c.re.begin(), c.re.end());
        r.hub.cWave().Process_RE(re);
        r.hub.modes.gProcessMode = c.processMode;
        EXPECT_FALSE(r.rec.RecordLog_Start());
        EXPECT_EQ(r.prompter.saw("Depth status is not ok, acquisition canceled, investigate problem"), c.depthMessage);
        EXPECT_EQ(titled(r.prompter, "Scatter Ratio"), c.ratioMessage);
        EXPECT_EQ(titled(r.prompter, "First Push"), c.firstPush);
        EXPECT_FALSE(titled(r.prompter, "Old RE"));
        EXPECT_TRUE(r.ui.recordEnabled);
    }
}

TEST(Record, ColumnsAndEmulationStepFromTheControlPanel) {
    struct Case {
        const char* name;
        int optMode;
        bool channel1, cond;
        const char* increment;
        std::int32_t dataSets;
        float step;
    };
    const Case cases[] = {
        {"standard", 0, true, false, "0.2", 3, 0.2f},
        {"Dravlin", 1, true, false, "0", 6, 0.1f},
        {"Dravlin without CH 1", 1, false, false, "abc", 3, 0.1f},
        {"Dravlin without CH 1, conductivity", 1, false, true, "0.1", 4, 0.1f},
        {"Dravlin with conductivity", 1, true, true, "0.1", 7, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.select("Tab", "optMode", c.optMode);
        r.settings.setChecked("WaveMath", "chkChannel", c.channel1, 0);
        r.settings.setChecked("Tab", "chkConductivity", c.cond);
        r.settings.setText("Tab", "txtEmulate_Increment", c.increment);
        r.ui.stopAt = 2;
        ASSERT_TRUE(r.rec.RecordLog_Start());
        r.rec.waitForEnd();
        EXPECT_EQ(r.hub.arrays.gDataSets, c.dataSets);
        EXPECT_EQ(r.hub.arrays.gDataTable.itemCount(), c.dataSets + 1);
        EXPECT_FLOAT_EQ(r.hub.cDepth().Emulate_DepthDelta_Ft(), c.step);
        EXPECT_NEAR(r.hub.arrays.gDataTable(0, 1), c.step, 1e-5);
    }
}

// The program's own recovery stream and text export.
TEST(Record, RecoveryStreamIsRemovedAfterTheWriteOrRecoversTheLog) {
    Rig r;
    std::string path = r.dir.file("PUSH3.lif.raw.bin");
    acq::StreamRecordFiles files(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.gFirstPushDone = rec.gREFresh = true;
    r.ui.rec = &rec;
    r.ui.stopAt = 25;
    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    const std::string complete = path;
    EXPECT_TRUE(std::filesystem::exists(complete));
    EXPECT_TRUE(std::filesystem::exists(r.dir.file("PUSH3.lif.dat.txt")));
    EXPECT_FALSE(std::filesystem::exists(complete + ".temp"));

    // A second push whose log cannot be put in place.
    path = r.dir.file("PUSH4.lif.raw.bin");
    r.ui.stopAt = 7;
    rec.gREFresh = true;
    r.hub.cDepth().Emulate_Play();  // the emulation window's play button
    ASSERT_TRUE(rec.RecordLog_Start());
    std::filesystem::create_directories(path + "/x");
    rec.waitForEnd();
    EXPECT_FALSE(rec.lastWriteOk());
    std::string temp = path + ".temp";
    ASSERT_TRUE(std::filesystem::exists(temp));
    std::vector<float> depths;
    for (int p = 0; p < 7; ++p) depths.push_back(r.hub.arrays.gDataTable(0, p));

    std::string base = complete;
    const std::string recovered = modFileIO::TempRecovery(r.files, temp, base, [&](const std::string& p) {
        r.hub.cData().File_FullPath(p);
        r.files.gLogIni.setPath(p);
        modFileIO::ReadSection_INFO(r.files);
        modFileIO::ReadSection_STATS(r.files);
        return modFileIO::ReadSection_DATA_INFO(r.files) && modFileIO::ReadSection_DATA(r.files) ? 1 : 0;
    });
    ASSERT_FALSE(recovered.empty()) << r.prompter.lastMessage();
    Rig::Readback back;
    ASSERT_TRUE(back.load(recovered)) << back.ctx.lastError;
    ASSERT_EQ(back.data.DataPoints(), 6);
    for (int p = 0; p < 7; ++p) EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, p), depths[p]) << p;
}

}  // namespace
