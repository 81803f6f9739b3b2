// The checks run at the rig: the string-pot capture against the example, the
// pore-pressure dissipation test and the conductivity calibration sequence.
// Timer handlers are driven directly; no test waits for real seconds.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "acquisition/ec_cal.h"
#include "acquisition/event_sync_worker.h"
#include "acquisition/fch.h"
#include "acquisition/pot_check.h"
#include "acquisition/ppdt_test.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "logfiles/file_io.h"
#include "sim/depth_board_sim.h"
#include "support/absent_port.h"
#include "support/held_io.h"
#include "support/small_disk.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---------------------------------------------------------------- string pot

struct PotRig {
    testsupport::TempDir dir;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    sim::BoardSim board;
    acq::PotCheck pot{hub.cDepth(), prompter};
    std::vector<std::pair<acq::PotPoint, acq::PotPoint>> red, black;

    PotRig() {
        hub.setDeviceResolver(
            [this](int n) { return n == 5 ? board.slaveName() : testsupport::absentPort(); });
        pot.setSegmentSink([this](acq::PotPoint a, acq::PotPoint b, std::int32_t colour) {
            (colour == acq::kPotCaptureColour ? red : black).push_back({a, b});
        });
    }
    // The string pot on the board simulator, answering.
    void potOnline() {
        auto& depth = hub.cDepth();
        depth.setCommandPauseMs(1);
        depth.setInt_A0_Enable(true);
        depth.setInt_CalVal(10);
        depth.Init(1, 5, false);
        ASSERT_TRUE(io::waitUntil([&] { return board.commands().contains("M"); }, testsupport::kStateWaitMs));
    }
    // The board reports a pot voltage (counts of 4096 on 5 V) and the driver has taken it.
    void potReads(int counts) {
        char line[8];
        std::snprintf(line, sizeof line, "U2%03X", counts);
        board.sendLine(line);
        const float volts = counts * 5.0f / 4096;
        ASSERT_TRUE(io::waitUntil([&] { return hub.cDepth().StatusOK() && hub.cDepth().RawDec() == volts; }, testsupport::kStateWaitMs));
    }
};

// A number of the example file, "." and six decimals.
std::string decimal(double v) { return core::formatNumber(v, "0.000000"); }

TEST(PotCheck, CapturesThirtySecondsOfThePotOnTheBoardSimulatorInRedOverTheExample) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PotRig r;
    std::filesystem::create_directories(r.dir.path() / "lib");
    std::string example;
    for (int i = 0; i < 300; ++i) example += decimal(i / 10.0) + "," + decimal(0.5 + i / 75.0) + "\r\n";
    writeFile(r.dir.file("lib/pot.csv"), example);
    r.pot.load(r.dir.path().string());
    EXPECT_TRUE(r.prompter.records().empty());
    ASSERT_EQ(r.pot.example().size(), 300u);
    r.pot.plotExample();
    EXPECT_EQ(r.black.size(), 299u);

    // Not yet the string pot: refused.
    EXPECT_FALSE(r.pot.cmdRecord_Click());
    EXPECT_EQ(r.prompter.lastMessage(), acq::kPotCannotRecord);
    r.potOnline();
    EXPECT_FALSE(r.pot.cmdRecord_Click());  // the pot has not answered yet
    EXPECT_EQ(r.prompter.records().size(), 2u);

    r.potReads(0x800);  // 2.500 V
    ASSERT_TRUE(r.pot.cmdRecord_Click());
    EXPECT_FALSE(r.pot.recordEnabled());
    for (int n = 0; n <= 300 && r.pot.capturing(); ++n) {
        if (n % 50 == 10) r.potReads(0x800 + n);  // the string is lowered now and then
        r.pot.Timer1_Timer();
    }
    EXPECT_FALSE(r.pot.capturing());
    EXPECT_TRUE(r.pot.recordEnabled());
    const auto& cap = r.pot.capture();
    ASSERT_EQ(cap.size(), 301u);  // 0 to 30 s at 0.1 s
    EXPECT_FLOAT_EQ(cap[0].volts, 2.5f);
    EXPECT_FLOAT_EQ(cap[300].time, 30.0f);
    EXPECT_FLOAT_EQ(cap[300].volts, (0x800 + 260) * 5.0f / 4096);
    EXPECT_EQ(r.pot.rawDepthText(), "2.817");
    EXPECT_EQ(r.red.size(), 299u);  // the segment from sample 0 to 1 is not drawn
    EXPECT_FLOAT_EQ(r.red.front().first.time, 0.1f);
    r.pot.Timer1_Timer();  // a late tick after the end takes nothing
    EXPECT_EQ(r.pot.capture().size(), 301u);

    // A second capture draws over the first.
    ASSERT_TRUE(r.pot.cmdRecord_Click());
    r.pot.Timer1_Timer();
    EXPECT_EQ(r.pot.capture().size(), 1u);
    EXPECT_EQ(r.red.size(), 299u);
}

TEST(PotCheck, PlotPositionsOnThirtySecondsAndFiveAndAHalfVolts) {
    const acq::PotPlotXY mid = acq::potPlotPosition({15.0f, 2.75f}, 600, 400);
    EXPECT_FLOAT_EQ(mid.x, 300);
    EXPECT_FLOAT_EQ(mid.y, 200);  // half the plot height
    const acq::PotPlotXY top = acq::potPlotPosition({30.0f, 5.5f}, 600, 400);
    EXPECT_FLOAT_EQ(top.x, 600);
    EXPECT_FLOAT_EQ(top.y, 0);
}

TEST(PotCheck, AMissingShortOrGarbledExampleOpensWithThePointsReadAndNamesTheFile) {
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        size_t points;
    };
    std::string full, shortFile, garbled, longer;
    for (int i = 0; i < 300; ++i) full += decimal(i / 10.0) + ",1.5\n";
    for (int i = 0; i < 120; ++i) shortFile += decimal(i / 10.0) + ",1.5\r\n";
    garbled = full;
    garbled.replace(0, 8, "x,\0\xff\xfe,,");  // the first line is damaged
    garbled += "\x01\x02 binary tail";
    longer = full + "30.0,1.5\n30.1,1.5\n";
    const Case cases[] = {
        {"missing", "", 0},
        {"short", shortFile, 120},
        {"garbled", garbled, 299},
        {"empty", std::string("\n\n"), 0},
        {"longer", longer, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.path() / "lib");
        if (!c.text.empty()) writeFile(dir.file("lib/pot.csv"), c.text);
        core::Settings settings;
        core::ScriptedPrompter prompter;
        fCH hub{settings, prompter};
        acq::PotCheck pot{hub.cDepth(), prompter};
        pot.load(dir.path().string());
        EXPECT_EQ(pot.example().size(), c.points);
        if (c.points == 300) {
            EXPECT_TRUE(prompter.records().empty());
            continue;
        }
        ASSERT_EQ(prompter.records().size(), 1u);
        EXPECT_NE(prompter.lastMessage().find(dir.file("lib/pot.csv")), std::string::npos) << prompter.lastMessage();
        pot.plotExample();  // draws what was read without failing
    }
}

TEST(PotCheck, TheShippedExampleIsThreeHundredPointsOfASmoothRamp) {
    const acq::PotExample ex = acq::readPotExample(RYN_TEST_DATA_DIR "/../../data/lib/pot.csv");
    EXPECT_TRUE(ex.error.empty()) << ex.error;
    ASSERT_EQ(ex.points.size(), 300u);
    EXPECT_FLOAT_EQ(ex.points.front().time, 0.0f);
    EXPECT_FLOAT_EQ(ex.points.back().time, 29.9f);
    for (size_t i = 1; i < ex.points.size(); ++i) {
        EXPECT_GE(ex.points[i].volts, ex.points[i - 1].volts);
        EXPECT_LT(ex.points[i].volts - ex.points[i - 1].volts, 0.05f);  // no spikes
    }
    EXPECT_LT(ex.points.back().volts, acq::kPotYMax);
}

// ---------------------------------------------------------------- pore pressure

struct PpdtRig {
    // The test file's figures and the window's texts are regional: US here, like the depth text below.
    core::ScopedRegionalConvention us{core::RegionalConvention::us()};
    testsupport::TempDir dir;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    std::string depthText = "12.35";
    acq::PpdtTest test{ctx, prompter, [this] { return depthText; }};
    int plots = 0, clears = 0;
    std::vector<bool> runButton;

    PpdtRig() {
        data.File_FullPath(dir.file("MW-01.lif.raw.bin"));
        data.File_Title_NoExt("MW-01");
        test.onPlot = [this] { ++plots; };
        test.onPlotClear = [this] { ++clears; };
        test.runPpdtEnabled = [this](bool on) { runButton.push_back(on); };
        test.Form_Load();
    }
    // One interval at one sample a second.
    void interval(float pressure, int samples = 5) {
        for (int s = 0; s < samples; ++s) test.UpdatePres(pressure);
        test.tmrPPDT_Timer();
    }
};

TEST(PorePressureTest, AtOneSampleASecondEachTickAveragesFiveAndWritesItsLine) {
    PpdtRig r;
    for (int s = 0; s < 40; ++s) r.test.UpdatePres(99.0f);  // the window stood open before the test
    ASSERT_TRUE(r.test.start(42.5f));
    EXPECT_TRUE(r.test.running());
    EXPECT_TRUE(r.test.endEnabled());
    EXPECT_TRUE(r.test.refuseClose());
    EXPECT_EQ(r.runButton, std::vector<bool>{false});
    EXPECT_EQ(r.clears, 1);
    EXPECT_EQ(r.test.filePath(), r.dir.file("MW-01. - 12_35.ppdt.txt"));

    for (int tick = 1; tick <= 12; ++tick) r.interval(40.0f - tick * 0.5f);
    EXPECT_EQ(r.test.ticks(), 12);
    EXPECT_EQ(r.test.presCountText(), "5");  // the first tick too: only this test's samples
    EXPECT_EQ(r.test.presAvgText(), "34.00");
    EXPECT_EQ(r.plots, 12);
    EXPECT_FLOAT_EQ(r.test.pressures()[0], 42.5f);
    EXPECT_FLOAT_EQ(r.test.pressures()[1], 39.5f);

    const auto curve = r.test.curve();
    ASSERT_EQ(curve.size(), 12u);
    EXPECT_FLOAT_EQ(curve.front().x1, 0.0f);
    EXPECT_FLOAT_EQ(curve.front().y1, 42.5f);  // from the start pressure at time 0
    EXPECT_FLOAT_EQ(curve.back().x2, 1.0f);    // tick 12 is at one minute
    EXPECT_FLOAT_EQ(curve.back().y2, 34.0f);

    r.test.cmdEnd_Click();
    EXPECT_FALSE(r.test.running());
    EXPECT_FALSE(r.test.endEnabled());
    EXPECT_FALSE(r.test.refuseClose());
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    std::string expected = "Time\tPressure\tLog: MW-01\tDepth: 12.35\r\n0\t42.500\r\n";
    for (int tick = 1; tick <= 12; ++tick) {
        expected += std::to_string(tick * 5) + "\t" + core::formatNumber(40.0 - tick * 0.5, "0.000") + "\r\n";
    }
    EXPECT_EQ(slurp(r.test.filePath()), expected);

    r.test.tmrPPDT_Timer();  // a tick after the end changes nothing
    EXPECT_EQ(r.test.ticks(), 12);
}

TEST(PorePressureTest, AnIntervalWithoutSamplesWritesNoLineAndLeavesAGap) {
    PpdtRig r;
    ASSERT_TRUE(r.test.start(30.0f));
    r.interval(29.0f);
    r.test.tmrPPDT_Timer();  // the module is off: no sample
    EXPECT_EQ(r.test.presCountText(), "0");
    EXPECT_EQ(r.test.presAvgText(), "");
    r.interval(27.0f, 3);
    EXPECT_EQ(r.test.presCountText(), "3");
    r.interval(26.0f);
    r.test.cmdEnd_Click();
    EXPECT_EQ(slurp(r.test.filePath()),
              "Time\tPressure\tLog: MW-01\tDepth: 12.35\r\n0\t30.000\r\n5\t29.000\r\n15\t27.000\r\n20\t26.000\r\n");
    const auto curve = r.test.curve();
    ASSERT_EQ(curve.size(), 2u);  // 0-5 s and 15-20 s; the gap has no segment on either side
    EXPECT_FLOAT_EQ(curve[1].x1, 15.0f / 60);
}

TEST(PorePressureTest, AFullPressureTableEndsTheTestWithAMessage) {
    PpdtRig r;
    r.test.onPlot = nullptr;
    ASSERT_TRUE(r.test.start(10.0f));
    for (int tick = 1; tick < acq::kPpdtMaxTicks; ++tick) r.interval(10.0f, 1);
    EXPECT_TRUE(r.test.running());
    EXPECT_TRUE(r.prompter.records().empty());
    r.interval(11.0f, 1);  // the 10000th interval fills the table
    EXPECT_FALSE(r.test.running());
    EXPECT_EQ(r.runButton.back(), true);
    ASSERT_EQ(r.prompter.records().size(), 1u);
    EXPECT_NE(r.prompter.lastMessage().find("10000"), std::string::npos);
    EXPECT_FLOAT_EQ(r.test.pressures()[10000], 11.0f);
    const std::string file = slurp(r.test.filePath());
    EXPECT_NE(file.find("\r\n50000\t11.000\r\n"), std::string::npos);  // past 32767 seconds
    r.interval(12.0f, 1);
    EXPECT_EQ(r.test.ticks(), acq::kPpdtMaxTicks);
}

TEST(PorePressureTest, AFileThatCannotBeCreatedIsReportedAndNoTestStarts) {
    PpdtRig r;
    r.data.File_FullPath(r.dir.file("no such folder/MW-01.lif.raw.bin"));
    EXPECT_FALSE(r.test.start(20.0f));
    EXPECT_FALSE(r.test.running());
    EXPECT_FALSE(r.test.endEnabled());
    EXPECT_FALSE(r.test.refuseClose());
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    ASSERT_EQ(r.prompter.records().size(), 1u);
    EXPECT_NE(r.prompter.lastMessage().find("no such folder"), std::string::npos);
    r.test.tmrPPDT_Timer();
    EXPECT_EQ(r.test.ticks(), 0);
}

// A test whose disk fills: told once, without a box that holds the timer up, with the file and the
// reason; the test goes on, and its end writes the file whole, or says which file lacks pressures.
TEST(PorePressureTest, ADiskThatFillsIsToldOnceAndTheFileWrittenWholeAtTheEnd) {
    for (const bool stillFull : {false, true}) {
        SCOPED_TRACE(stillFull ? "still full at the end" : "room back at the end");
        PpdtRig r;
        disktest::SmallDisk disk(r.dir.file("stick"), std::size_t{1} << 20);
        r.data.File_FullPath(disk.file("MW-01.lif.raw.bin"));
        std::vector<std::string> notices;
        r.test.notice = [&](const std::string& text) { notices.push_back(text); };
        ASSERT_TRUE(r.test.start(30.0f));
        std::string expected = "Time\tPressure\tLog: MW-01\tDepth: 12.35\r\n0\t30.000\r\n";
        for (int tick = 1; tick <= 400; ++tick) {
            if (tick == 3) disk.fill();
            r.interval(20.0f);
            expected += std::to_string(tick * 5) + "\t20.000\r\n";
        }
        const std::string file = r.test.filePath();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(
            notices[0],
            "The pore pressure test file cannot be written:\n" + file + "\n(" + disk.reason() +
                ").\nThe test goes on: its pressures are kept and the file is written whole at its end.");
        EXPECT_TRUE(r.prompter.records().empty());
        EXPECT_TRUE(expected.starts_with(slurp(file))) << "the file holds a broken line";
        if (!stillFull) disk.free();
        r.test.cmdEnd_Click();
        if (stillFull) {
            EXPECT_TRUE(r.prompter.lastMessage().starts_with(
                "The pore pressure test file could not be written whole:\r\n" + file + "\r\n("))
                << r.prompter.lastMessage();
            continue;
        }
        EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
        EXPECT_TRUE(slurp(file) == expected) << "the file differs from the test's pressures";
    }
}

// The test as the program runs it: its file made, written and closed on a writer of its own while
// the window thread keeps its events going, waited for until the disk has been quiet for the limit.
struct HeldPpdtRig : PpdtRig {
    static constexpr int kLimitMs = 300;
    std::string field = dir.file("field");
    bool madeField = std::filesystem::create_directories(field);
    testsupport::HeldIo disk{field};
    acq::EventSyncWorker syncs;
    std::thread::id window = std::this_thread::get_id();
    QTimer tick;  // counts the window thread's events while the disk holds a call
    int eventsWhileHeld = 0;
    std::string expected = "Time\tPressure\tLog: MW-01\tDepth: 12.35\r\n0\t30.000\r\n";

    HeldPpdtRig() {
        data.File_FullPath(field + "/MW-01.lif.raw.bin");
        ctx.syncWorker = &syncs.worker();
        ctx.syncWait = acq::EventSyncWorker::waitKeepingWindows;
        syncs.worker().setNotAnsweringAfter(std::chrono::milliseconds(kLimitMs));
        syncs.worker().setProgressFunction(disk.progressFunction());
        test.diskProgress = disk.progressFunction();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (disk.heldNow() > 0) ++eventsWhileHeld;
        });
        tick.start(10);
    }
    ~HeldPpdtRig() {
        ctx.syncWorker = nullptr;
        ctx.syncWait = nullptr;
        ctx.ppdtLog.setSyncWorker(nullptr);
    }
    void intervals(int from, int to) {
        for (int t = from; t <= to; ++t) {
            interval(20.0f + static_cast<float>(t));
            expected += std::to_string(t * 5) + "\t" + core::formatNumber(20.0 + t, "0.000") + "\r\n";
        }
    }
};

// A dead disk: the test starts all the same (its lines kept), End Test comes back once the disk has
// been quiet for the limit and says the file is not whole for want of its disk, and once the disk
// answers the file holds every line. The window thread never waits on that disk.
TEST(PorePressureTest, AHeldDiskNeitherHoldsTheWindowsNorLosesALine) {
    HeldPpdtRig r;
    r.disk.hold();
    ASSERT_TRUE(r.test.start(30.0f)) << r.prompter.lastMessage();
    EXPECT_TRUE(r.test.running());
    r.intervals(1, 6);
    r.test.cmdEnd_Click();
    EXPECT_FALSE(r.test.running());
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    const std::string file = r.test.filePath();
    EXPECT_EQ(r.prompter.lastMessage(), "The pore pressure test file could not be written whole:\r\n" + file +
                                            "\r\n(" + modFileIO::kDiskNotAnsweringWhy +
                                            ").\r\nThe file lacks some or all of the pressures of the test.");
    EXPECT_GT(r.disk.heldNow(), 0);
    EXPECT_GT(r.eventsWhileHeld, 2);
    EXPECT_TRUE(r.disk.callsOn(r.window).empty()) << r.disk.callsOn(r.window).front().function;

    r.disk.answer();
    EXPECT_TRUE(io::waitUntil([&] { return slurp(file) == r.expected; }, 30000)) << slurp(file);
    EXPECT_TRUE(r.disk.callsOn(r.window).empty());
}

// Made on the writer, a file that cannot be created still refuses the test at once.
TEST(PorePressureTest, OnItsWriterAFileThatCannotBeCreatedRefusesTheTest) {
    HeldPpdtRig r;
    r.data.File_FullPath(r.field + "/no such folder/MW-01.lif.raw.bin");
    EXPECT_FALSE(r.test.start(20.0f));
    EXPECT_FALSE(r.test.running());
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    ASSERT_EQ(r.prompter.records().size(), 1u);
    EXPECT_TRUE(r.prompter.lastMessage().starts_with("The pore pressure test file could not be created:"))
        << r.prompter.lastMessage();
    EXPECT_NE(r.prompter.lastMessage().find(std::strerror(ENOENT)), std::string::npos) << r.prompter.lastMessage();
    EXPECT_TRUE(r.disk.callsOn(r.window).empty()) << r.disk.callsOn(r.window).front().function;
    EXPECT_FALSE(r.disk.calls().empty());
}

// A slow disk: End Test waits for it (the windows going on) and tells nothing; the file is whole when
// it comes back.
TEST(PorePressureTest, ASlowDiskIsWaitedForAtTheEndWithNothingTold) {
    HeldPpdtRig r;
    ASSERT_TRUE(r.test.start(30.0f)) << r.prompter.lastMessage();
    r.intervals(1, 2);
    r.disk.slow();
    r.intervals(3, 6);
    QTimer letGo;
    bool answered = false;
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        if (answered || r.disk.longestHeld() < std::chrono::milliseconds(4 * HeldPpdtRig::kLimitMs)) return;
        answered = true;
        r.disk.answer();
    });
    letGo.start(10);
    r.test.cmdEnd_Click();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    EXPECT_EQ(slurp(r.test.filePath()), r.expected);
    EXPECT_GT(r.eventsWhileHeld, 2);
    EXPECT_TRUE(r.disk.callsOn(r.window).empty()) << r.disk.callsOn(r.window).front().function;
}

TEST(PorePressureTest, ScalesTakeTheTypedPairsAndDrawBadPairsOnTheDefaults) {
    struct Case {
        std::array<std::string, 4> text;
        acq::PpdtScales expected;
    };
    const Case cases[] = {
        {{"0", "10", "0", "60"}, {0, 10, 0, 60}},
        {{"30", "20", "10", "50"}, {0, 10, 10, 50}},  // time reversed
        {{"2", "5", "40", "40"}, {2, 5, 0, 60}},      // pressure pair empty
        {{"5", "5", "x", ""}, {0, 10, 0, 60}},
        {{"0.5", "1.5", "-5", "5"}, {0.5f, 1.5f, -5, 5}},
    };
    for (const Case& c : cases) {
        PpdtRig r;
        r.test.txtScale = c.text;
        const acq::PpdtScales s = r.test.scales();
        EXPECT_FLOAT_EQ(s.timeMin, c.expected.timeMin) << c.text[0];
        EXPECT_FLOAT_EQ(s.timeMax, c.expected.timeMax) << c.text[1];
        EXPECT_FLOAT_EQ(s.presMin, c.expected.presMin) << c.text[2];
        EXPECT_FLOAT_EQ(s.presMax, c.expected.presMax) << c.text[3];
        EXPECT_EQ(r.test.txtScale, c.text);  // the texts keep what was typed
    }
    PpdtRig r;
    r.test.txtScale_KeyDown(acq::kPpdtKeyEnter);
    r.test.txtScale_KeyDown(acq::kPpdtKeyRedraw);
    r.test.txtScale_KeyDown(56);
    EXPECT_EQ(r.plots, 2);
    const acq::PpdtXY p = acq::ppdtPlotPosition(5.0f, 30.0f, {}, 600, 300);
    EXPECT_FLOAT_EQ(p.x, 300);
    EXPECT_FLOAT_EQ(p.y, 150);
}

// ---------------------------------------------------------------- conductivity

struct EcRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    fCH hub{settings, prompter};
    int beeps = 0;
    acq::EcCal ec{{[this] { return hub.cDepth().Cond_Raw(); }, [] { return std::string("TDS3034B,C012345"); },
                   [] { return core::DateTime{2026, 3, 7, 10, 0, 0}; }, [this] { ++beeps; }},
                  desktop};

    // One 10-second reading: 20 samples, then the end of the reading.
    void reading(float volts) {
        hub.cDepth().EC_VtoMS(volts);
        ASSERT_TRUE(ec.avgEnabled());
        ASSERT_TRUE(ec.runTimerEnabled());
        for (int s = 0; s < 20; ++s) ec.tmrAvg_Timer();
        ec.tmrRun_Timer();
        EXPECT_FALSE(ec.avgEnabled());
        EXPECT_FALSE(ec.runTimerEnabled());
    }
};

TEST(ConductivityCalibration, TheSequenceAveragesEachStandardAndCopiesTheValues) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    EcRig r;
    EXPECT_EQ(r.ec.status(), "Click Run When Ready");
    r.ec.cmdCopy_Click();  // before any Run: the design-time lines
    EXPECT_EQ(r.desktop.clipboard, "EC Test Values\r\nTDS3034B,C012345\r\n2026-03-07\r\n\r\n0.0\r\n0.0\r\n0.0\r\n0.0");

    r.ec.cmdRun_Click();
    EXPECT_FALSE(r.ec.runButtonEnabled());
    EXPECT_EQ(r.ec.status(), "Reading bare 0 mS/s");
    EXPECT_EQ(r.ec.statusColour(), 255);
    EXPECT_EQ(r.beeps, 1);
    const float volts[4] = {1.2345f, 0.4f, 2.0004f, 3.15f};
    const char* positions[3] = {"Position 25 mS/s", "Position 266 mS/s", "Position 560 mS/s"};
    const char* readings[3] = {"Reading 25 mS/s", "Reading 266 mS/s", "Reading 560 mS/s"};
    for (int step = 0; step < 4; ++step) {
        r.reading(volts[step]);
        EXPECT_EQ(r.beeps, step + 2);
        if (step == 3) break;
        EXPECT_TRUE(r.ec.pauseEnabled());
        EXPECT_EQ(r.ec.status(), positions[step]);
        EXPECT_EQ(r.ec.statusColour(), 0xFF0000);  // blue while the next standard is placed
        r.ec.tmrAvg_Timer();                       // no sampling during the pause
        r.ec.tmrPause_Timer();
        EXPECT_FALSE(r.ec.pauseEnabled());
        EXPECT_EQ(r.ec.status(), readings[step]);
        EXPECT_EQ(r.ec.statusColour(), 255);
    }
    EXPECT_EQ(r.ec.status(), "Complete");
    EXPECT_EQ(r.ec.statusColour(), 0);
    EXPECT_TRUE(r.ec.runButtonEnabled());
    EXPECT_EQ(r.ec.results(), "1234.5\r\n400.0\r\n2000.4\r\n3150.0");
    r.ec.cmdCopy_Click();
    EXPECT_EQ(r.desktop.clipboard,
              "EC Test Values\r\nTDS3034B,C012345\r\n2026-03-07\r\n\r\n1234.5\r\n400.0\r\n2000.4\r\n3150.0");

    // A new Run starts again from reading 0 with zeroed readings.
    r.ec.cmdRun_Click();
    EXPECT_EQ(r.ec.step(), 0);
    EXPECT_FLOAT_EQ(r.ec.readings()[0], 0.0f);
    EXPECT_EQ(r.ec.results(), "1234.5\r\n400.0\r\n2000.4\r\n3150.0");  // shown until the first reading ends
    r.reading(1.0f);
    EXPECT_EQ(r.ec.results(), "1000.0\r\n0.0\r\n0.0\r\n0.0");
}

}  // namespace
