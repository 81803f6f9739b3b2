// Recording an oxygen log: readings from the sensor simulator on a
// pseudo-terminal, emulated depth, the real-time text, the written
// ".o2.raw.bin" read back with its oxygen column and colours, and the ends:
// a stop before any row, a full log, the GPS port after the push.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "logfiles/file_io.h"
#include "record_rig.h"
#include "sim/gps_sim.h"
#include "sim/o2_sim.h"

namespace {

using recordtest::Rig;

// Counts the Record/End switches of the oxygen window.
struct Buttons : acq::RecordButtons {
    bool recordEnabled = true, recording = false;
    int disabledTimes = 0;
    void setRecordEnabled(bool e) override {
        recordEnabled = e;
        if (!e) ++disabledTimes;
    }
    void showRecording(bool r) override { recording = r; }
};

struct O2Rig : Rig {
    Buttons buttons;
    sim::O2Sim sensor;
    O2Rig() : Rig(false) {
        hub.modes.gO2Mode = true;
        recFiles.path = dir.file("O2_001.o2.raw.bin");
        rec.setOxygenButtons(&buttons);
        const QString device = sensor.slaveName();
        hub.cO2().port().setDeviceResolver([device](int) { return device; });
        sensorReady = hub.cO2().O2_Init();
        EXPECT_TRUE(sensorReady) << hub.cO2().lastError();
    }
    bool sensorReady = false;  // the sensor's port is open: pushes on its stream can end
    std::vector<std::string> rtLines() const {
        std::ifstream in(recFiles.path + ".rt.txt", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

// Reads an oxygen log back with the colours recomputed from its O2 column.
struct O2Readback {
    struct Hooks : modFileIO::ProcessorHooks {
        using ProcessorHooks::ProcessorHooks;
        cRYN_O2 o2;
        std::int32_t o2ToColor(float oxygen) override { return o2.O2toColor(oxygen); }
    };
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    Hooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    bool load(const std::string& path) {
        modes.gO2Mode = true;
        data.File_FullPath(path);
        ctx.gLogIni.setPath(path);
        modFileIO::ReadSection_INFO(ctx);
        modFileIO::ReadSection_STATS(ctx);
        return modFileIO::ReadSection_DATA_INFO(ctx) && modFileIO::ReadSection_DATA(ctx);
    }
};

TEST(RecordO2, PushOnTheSensorSimulatorStoresRowsOnlyPastTheLastDepth) {
    O2Rig r;
    r.sensor.oxygenStep100 = 25;
    r.rec.o2PassPauseMs = 0;
    // After the third row the depth stands still for a while: readings then add no row.
    int passesAtPause = -1;
    r.ui.onStored = [&](int stored) {
        if (stored == 3) {
            r.hub.cDepth().Emulate_Pause();
            passesAtPause = r.rec.o2PassCount();
            QTimer::singleShot(300, [&] { r.hub.cDepth().Emulate_Play(); });
        }
    };
    r.ui.stopAt = 8;
    ASSERT_TRUE(r.sensorReady);
    ASSERT_TRUE(r.rec.RecordLogO2_Start());
    EXPECT_TRUE(r.buttons.recording);
    EXPECT_FALSE(r.buttons.recordEnabled);
    r.sensor.start(20);
    r.rec.waitForEnd();
    r.sensor.stop();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_FALSE(r.buttons.recording);
    EXPECT_TRUE(r.buttons.recordEnabled);
    EXPECT_EQ(r.hub.arrays.gDataIndex, 8);

    // One real-time line per pass, numbered from 0, also for the passes that stored no row.
    const auto lines = r.rtLines();
    ASSERT_EQ(static_cast<int>(lines.size()), r.rec.o2PassCount());
    EXPECT_GT(r.rec.o2PassCount(), passesAtPause + 6);
    EXPECT_EQ(lines.front().substr(0, 4), "\"0\",");
    EXPECT_EQ(lines.back().substr(0, lines.back().find(',')),
              "\"" + std::to_string(r.rec.o2PassCount() - 1) + "\"");

    O2Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    ASSERT_EQ(back.data.DataPoints(), 7);
    EXPECT_EQ(back.arrays.gWaveMatrix.itemCount(), 101);
    cRYN_O2 colours;
    float previous = -1.0f;
    for (int p = 0; p < 8; ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(back.arrays.gDataTable(0, p), 0.1 * p, 1e-3);
        const float o2 = back.arrays.gDataTable(1, p);
        EXPECT_GT(o2, previous);  // each row a newer reading
        EXPECT_GE(o2, 20.95f);
        previous = o2;
        EXPECT_EQ(static_cast<std::int32_t>(back.arrays.gDataTable(2, p)), colours.O2toColor(o2));
        // The decay trace of amplitude 1000 and phase 10.
        EXPECT_NEAR(back.arrays.gWaveMatrix(0, p), 1000.0f, 1e-2);
        EXPECT_NEAR(back.arrays.gWaveMatrix(10, p), 367.879f, 1e-2);
    }
}

TEST(RecordO2, AStopBeforeAnyRowWritesNoLog) {
    O2Rig r;
    ASSERT_TRUE(r.rec.RecordLogO2_Start());
    io::pauseMs(100);  // no reading arrives: the loop waits without a pass
    EXPECT_EQ(r.rec.o2PassCount(), 0);
    EXPECT_TRUE(r.hub.modes.gLoopRunning);
    r.rec.RequestStop();
    r.rec.waitForEnd();
    EXPECT_FALSE(r.hub.modes.gLoopRunning);
    EXPECT_FALSE(std::filesystem::exists(r.recFiles.path));
    EXPECT_FALSE(std::filesystem::exists(r.recFiles.path + ".rt.txt"));
    EXPECT_TRUE(r.buttons.recordEnabled);
    EXPECT_TRUE(r.rec.gFirstPushDone);
    EXPECT_EQ(r.ui.date, "");
}

TEST(RecordO2, TheStartsChecksAndQuestions) {
    {  // The first-push question is asked even in continuous-log mode; Cancel abandons.
        O2Rig r;
        r.rec.gFirstPushDone = false;
        r.rec.gContinuousLog = true;
        r.prompter.answerBool(false);
        EXPECT_FALSE(r.rec.RecordLogO2_Start());
        EXPECT_EQ(r.prompter.records().back().title, "First Push");
        EXPECT_TRUE(r.buttons.recordEnabled);
        EXPECT_EQ(r.buttons.disabledTimes, 1);
    }
    {  // The zero-depth question comes in emulation too; No passes false, Cancel takes the display down.
        O2Rig r;
        bool asked = false;
        r.ui.zero = [&](std::function<void(acq::ZeroAnswer)> a) {
            asked = true;
            a(acq::ZeroAnswer::Cancel);
        };
        EXPECT_FALSE(r.rec.RecordLogO2_Start());
        EXPECT_TRUE(asked);
        EXPECT_EQ(r.ui.recordStops, 1);
        EXPECT_FALSE(r.buttons.recording);
        EXPECT_TRUE(r.buttons.recordEnabled);
        EXPECT_FALSE(r.rec.busy());
    }
    {  // A cancelled file choice abandons.
        O2Rig r;
        r.recFiles.path.clear();
        EXPECT_FALSE(r.rec.RecordLogO2_Start());
        EXPECT_TRUE(r.buttons.recordEnabled);
        EXPECT_EQ(r.ui.recordStops, 0);
    }
}

TEST(RecordO2, TheRowAfterTheLastOneAFullLogHoldsEndsTheLogAndItIsWritten) {
    O2Rig r;
    r.rec.o2PassPauseMs = 0;
    recordtest::FullNotice notice;
    notice.watch(r.prompter, r.rec, r.recFiles.path);
    ASSERT_TRUE(r.rec.RecordLogO2_Start());
    int fed = 0;
    while (r.rec.busy() && fed < core::kMaxLogPoints + 50) {
        r.hub.cO2().feed("A500;P800;O" + QByteArray::number(1000 + fed % 1000) + "\r\n");
        ++fed;
        QCoreApplication::processEvents();
    }
    r.rec.waitForEnd();
    EXPECT_EQ(r.prompter.lastMessage(), acq::kLogFullMessage);
    EXPECT_EQ(notice.told, 1);
    EXPECT_TRUE(notice.written);
    EXPECT_TRUE(notice.over);
    EXPECT_EQ(r.hub.arrays.gDataIndex, core::kMaxLogPoints);
    ASSERT_TRUE(r.rec.lastWriteOk());
    O2Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints(), core::kMaxLogPoints - 1);
}

TEST(RecordO2, TheGpsPortClosedForThePushIsOpenedAgainAlsoWithTheGpsSideFile) {
    for (bool sideFile : {false, true}) {
        SCOPED_TRACE(sideFile);
        O2Rig r;
        sim::GpsSim gps;
        const QString device = gps.slaveName();
        r.hub.setDeviceResolver([device](int) { return device; });
        r.hub.cGPS().Init(7);
        r.hub.cGPS().setPortOpen(true);
        ASSERT_TRUE(r.hub.cGPS().PortOpen()) << r.hub.Comm(2).lastError().toStdString();
        r.rec.gGPSLog = sideFile;
        r.rec.o2PassPauseMs = 0;
        r.ui.stopAt = 2;
        ASSERT_TRUE(r.rec.RecordLogO2_Start());
        EXPECT_FALSE(r.hub.cGPS().PortOpen());
        for (int i = 0; i < 20 && r.rec.busy(); ++i) {
            r.hub.cO2().feed("O2000\r\n");
            io::pauseMs(20);
        }
        ASSERT_FALSE(r.rec.busy()) << r.hub.arrays.gDataIndex << " " << r.rec.o2PassCount() << " "
                                   << r.ui.stored;
        EXPECT_TRUE(r.hub.cGPS().PortOpen());
        // No GPS side file is written by an oxygen log.
        EXPECT_FALSE(std::filesystem::exists(r.dir.file("gps.txt")));
    }
}

}  // namespace

namespace {

TEST(RecordO2, TwoReadingsAfterAZeroDepthStartStoreOneRow) {
    // Emulated depth zeroed at the start stands one step above the surface: the first reading is
    // taken at -0.1 ft and stores no row, the second stores row 0 at 0.0 ft. A stop after the second
    // stored row therefore needs a third reading; waiting for the end is bounded, so a log that does
    // not end is a failure here, not a test run that never returns.
    for (int pause : {0, 100}) {
        SCOPED_TRACE(pause);
        O2Rig r;
        r.rec.o2PassPauseMs = pause;
        r.ui.stopAt = 2;
        ASSERT_TRUE(r.rec.RecordLogO2_Start());
        r.hub.cO2().feed("O2000\r\n");
        io::pauseMs(20);
        r.hub.cO2().feed("O2000\r\n");
        EXPECT_FALSE(r.rec.waitForEnd(500));
        EXPECT_EQ(r.rec.o2PassCount(), 2);
        EXPECT_EQ(r.hub.arrays.gDataIndex, 1);
        EXPECT_FLOAT_EQ(r.hub.arrays.gDataTable(0, 0), 0.0f);
        r.hub.cO2().feed("O2000\r\n");
        EXPECT_TRUE(r.rec.waitForEnd(5000));
        EXPECT_EQ(r.hub.arrays.gDataIndex, 2);
        EXPECT_TRUE(r.rec.lastWriteOk());
    }
}

}  // namespace
