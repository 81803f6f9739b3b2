// Recording in the other modes and with the field devices: a colour log from a
// simulated spectrometer, an HD log from the board simulator, the position in
// the header at the start, the pressure and flow log reopened at the end, and
// the emulation window's automatic pause.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "acquisition/color_devices.h"
#include "acquisition/emulate_logic.h"
#include "acquisition/record_files.h"
#include "core/regional.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/serial_port.h"
#include "instruments/presflow/cls_pellarin.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/reference_files.h"
#include "record_rig.h"
#include "sim/depth_board_sim.h"
#include "sim/gps_sim.h"
#include "sim/hd_sim.h"
#include "support/absent_port.h"
#include "support/quiet_open_display.h"
#include "support/state_wait.h"

namespace {

using recordtest::Rig;

// A spectrometer whose n-th spectrum is 100 n + band, and a colour computation that
// reads its figures straight off the spectrum.
struct SimSpectrometer : acq::ColorDevices {
    int shots = 0, nudges = 0;
    std::vector<float> spectrum = std::vector<float>(131, 0.0f);
    std::vector<float> last = std::vector<float>(131, 0.0f);
    std::vector<float> tweak;
    void Ocean_GetInfo() override {}
    float Wave_DeltaX() const override { return 5.0f; }
    std::int32_t RecordLength() const override { return 130; }
    std::int32_t Ocean_Wave_Acq() override {
        ++shots;
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = 100.0f * static_cast<float>(shots) + static_cast<float>(k);
        return 1;
    }
    const std::vector<float>& Waveform() const override { return spectrum; }
    void Process_Tweak(const std::vector<float>& mid) override { tweak = mid; }
    void Nudge_Zero() override { ++nudges; }
    void Process_Wave(const std::vector<float>& s, bool) override { last = s; }
    float XYZ_x() const override { return last[10]; }
    float XYZ_y() const override { return last[50]; }
    float XYZ_z() const override { return last[90]; }
    std::int32_t RGB_Color() const override { return static_cast<std::int32_t>(last[0]) * 3; }
    std::string Munsell_Hue() const override { return "5YR"; }
    std::string Munsell_Value() const override { return std::to_string(static_cast<int>(last[0])); }
    std::string Munsell_Chroma() const override { return "2"; }
};

TEST(RecordModes, ColourLogOfFiveStepsIsWrittenAndReadsBack) {
    Rig r;  // the oscilloscope is there but is left alone
    r.sim.settle();
    const std::size_t scopeCommands = r.sim.commands().size();
    r.hub.modes.gColorMode = true;
    // Dravlin and conductivity chosen: a colour log still has four columns, conductivity last.
    r.settings.select("Tab", "optMode", 1);
    r.settings.setChecked("Tab", "chkConductivity", true);
    std::vector<float> mid(131, 0.5f);
    std::int16_t midIndex = 5;
    ASSERT_TRUE(modFileIO::SaveColorReference(r.files, midIndex, mid));

    SimSpectrometer spec;
    std::string path = r.dir.file("PUSH1.clr.raw.bin");
    acq::StreamRecordFiles files(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.gFirstPushDone = true;
    r.ui.rec = &rec;
    r.ui.stopAt = 5;

    // Without a spectrometer the log does not start.
    EXPECT_FALSE(rec.RecordLog_Start());
    EXPECT_EQ(r.prompter.lastMessage(), acq::kNoSpectrometerMessage);
    EXPECT_TRUE(r.ui.recordEnabled);

    rec.setColorDevices(&spec);
    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(spec.tweak, mid);
    r.sim.settle();
    EXPECT_EQ(r.sim.commands().size(), scopeCommands);
    EXPECT_EQ(spec.nudges, 0);
    EXPECT_TRUE(std::filesystem::exists(r.dir.file("PUSH1.clr.dat.txt")));
    EXPECT_FALSE(std::filesystem::exists(path + ".temp"));

    const auto& a = r.hub.arrays;
    for (int p = 0; p < 5; ++p) {
        const float first = a.gWaveMatrix(0, p);
        EXPECT_EQ(a.gChannelTable(0, p), first + 10.0f) << p;  // XYZ from the colour computation
        EXPECT_EQ(a.gChannelTable(3, p), 0.0f) << p;           // not written in colour mode
        EXPECT_EQ(a.gMunsellTable(1, p), std::to_string(static_cast<int>(first))) << p;
    }

    std::filesystem::remove(modFileIO::ColorReferencePath());

    Rig::Readback back;
    back.modes.gColorMode = true;
    ASSERT_TRUE(back.load(path)) << back.ctx.lastError;
    ASSERT_EQ(back.data.DataPoints(), 4);
    EXPECT_EQ(back.data.WavePoints(), 130);
    ASSERT_EQ(back.arrays.gDataTable.itemCount(), 5);
    EXPECT_EQ(back.arrays.gWaveMatrix.values(), a.gWaveMatrix.values());
    for (int p = 0; p < 5; ++p) {
        EXPECT_NEAR(back.arrays.gDataTable(0, p), 0.1 * p, 1e-3) << p;
        EXPECT_EQ(a.gDataTable(1, p), 1.0f) << p;
        EXPECT_EQ(a.gDataTable(2, p), a.gWaveMatrix(0, p) * 3.0f) << p;
        EXPECT_EQ(back.arrays.gDataTable(3, p), 1.0f) << p;
    }
}

TEST(RecordModes, HdLogKeepsTheBoardsRecordsAndReadsBack) {
    Rig r(false);
    sim::HdSim board;
    useBoard(r, board);

    const std::string hd = modFileIO::HDStreamPath(r.recFiles.path);
    std::vector<std::int64_t> before;  // records in the stream before each stored step
    std::int64_t total = 0;
    logfiles::HdRecords during;
    r.ui.onStored = [&](int n) {
        before.push_back(total);
        total += r.hub.arrays.gHDRecords.pointCount();
        // The push's writer puts the records in the stream shortly after they are stored: by the
        // fifth step those of the first three are there.
        if (n == 5) during = logfiles::readHdRecords(hd, 0);
    };
    r.ui.stopAt = 6;
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_TRUE(io::waitUntil([&] { return !board.streaming(); }, testsupport::kStateWaitMs));

    // While recording: the stream's header word is the data-stream word with the stat flag.
    ASSERT_EQ(during.status, logfiles::HdRecords::Status::Ok);
    EXPECT_EQ(during.header, 1439 + 16384);
    EXPECT_EQ(during.fields, 12);
    EXPECT_GE(during.records, 3);
    // The written log took the records kept in memory in, put together off the window thread; the
    // stream is gone.
    EXPECT_NE(r.files.savingBuiltOn, std::this_thread::get_id());
    EXPECT_FALSE(std::filesystem::exists(hd));

    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    EXPECT_TRUE(back.modes.gHDMode);
    ASSERT_EQ(back.data.DataPoints() + 1, total);
    ASSERT_EQ(back.arrays.gWaveMatrix.itemCount(), 4);
    const auto& a = r.hub.arrays;
    ASSERT_EQ(before.size(), 6u);
    for (int p = 0; p < 6; ++p) {
        const auto k = static_cast<std::int32_t>(before[static_cast<std::size_t>(p)]);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(back.arrays.gWaveMatrix(s, k), a.gWaveMatrix(s, p)) << p << " " << s;
        EXPECT_FLOAT_EQ(back.arrays.gDataTable(0, k), a.gDataTable(0, p)) << p;
        EXPECT_FLOAT_EQ(a.gWaveMatrix(1, p), 2.0f * a.gWaveMatrix(0, p)) << p;
    }
}

// A log that reaches its last point, in each mode with a point limit: it ends there, is written, and
// only then is the operator told (oxygen and wavelength series: in their own tests).
TEST(RecordModes, AFullLogIsOnDiskBeforeTheOperatorIsTold) {
    for (const char* mode : {"scope", "colour", "HD"}) {
        SCOPED_TRACE(mode);
        const std::string which = mode;
        Rig r(which == "scope");
        sim::HdSim board;
        SimSpectrometer spec;
        std::string path = r.recFiles.path;
        acq::StreamRecordFiles colourFiles(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
            c.path = path;
            return 1;
        });
        acq::RecordFiles* files = &r.recFiles;
        if (which == "colour") {
            r.hub.modes.gColorMode = true;
            std::vector<float> mid(131, 0.5f);
            std::int16_t midIndex = 5;
            ASSERT_TRUE(modFileIO::SaveColorReference(r.files, midIndex, mid));
            path = r.dir.file("PUSH1.clr.raw.bin");
            files = &colourFiles;
        } else if (which == "HD") {
            useBoard(r, board);
        }
        acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, r.ui, *files};
        rec.gFirstPushDone = true;
        rec.setColorDevices(&spec);
        r.ui.rec = &rec;
        // Skip most of the push: after the second step the log is one point short of full.
        r.ui.onStored = [&](int n) {
            if (n == 2) r.hub.arrays.gDataIndex = core::kMaxLogPoints - 1;
        };
        recordtest::FullNotice notice;
        notice.watch(r.prompter, rec, path);
        ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
        ASSERT_TRUE(rec.waitForEnd());
        std::filesystem::remove(modFileIO::ColorReferencePath());
        EXPECT_EQ(r.hub.arrays.gDataIndex, core::kMaxLogPoints);
        ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
        EXPECT_EQ(r.prompter.lastMessage(), acq::kLogFullMessage);
        EXPECT_EQ(notice.told, 1);
        EXPECT_TRUE(notice.written);
        EXPECT_TRUE(notice.over);
    }
}

TEST(RecordModes, StopWhileTheStartWaitsForTheBoardEndsTheLog) {
    Rig r(false);
    sim::HdSim board;
    useBoard(r, board);
    QTimer::singleShot(300, &r.rec,
                       [&] { r.rec.RequestStop(); });  // the End button, during the board's second
    ASSERT_TRUE(r.rec.RecordLog_Start());
    ASSERT_TRUE(io::waitUntil([&] { return !r.rec.busy(); }, 10000));
    EXPECT_EQ(r.hub.arrays.gDataIndex, 0);
    EXPECT_FALSE(r.hub.modes.gAcquiring);
    // No point, no log; the push still ended and counted.
    EXPECT_FALSE(r.rec.lastWriteOk());
    EXPECT_FALSE(std::filesystem::exists(r.recFiles.path));
    EXPECT_TRUE(r.rec.gFirstPushDone);
    EXPECT_EQ(r.rec.gSessionFootage, r.hub.cDepth().Depth_Current_Ft());
    EXPECT_TRUE(io::waitUntil([&] { return !board.streaming(); }, testsupport::kStateWaitMs));
}

// Mid-push the board sends records of another layout than the log's (set from elsewhere): no record
// of them can be read in step. The stream is stopped, the log ends with the points it had, is saved,
// and the operator is told why once it is written; nothing of the other layout is in it.
TEST(RecordModes, AnHdStreamThatCannotBeReadInStepEndsTheLogWithItsPoints) {
    Rig r(false);
    sim::HdSim board;
    useBoard(r, board);
    const auto log = board.recordAt;
    board.recordAt = [log](int n) {
        if (n < 60) return log(n);
        sim::HdSim::Record rec;
        rec.time = n * 1000;
        rec.quad = {n * 7919 % 10007, n * 104729 % 7001};
        // The other stream begins with the rest of a record the board was making.
        return (n == 60 ? QByteArray("\x01\x02\x03") : QByteArray()) + sim::HdSim::encodeRecord(4095, false, rec);
    };
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_TRUE(io::waitUntil([&] { return !board.streaming(); }, testsupport::kStateWaitMs));
    ASSERT_EQ(r.prompter.messages().size(), 1u);
    const std::string told = r.prompter.messages()[0];
    EXPECT_EQ(told.rfind(instruments::clsHD::kStreamLost, 0), 0u) << told;
    EXPECT_NE(told.find("after its record 60,"), std::string::npos) << told;
    EXPECT_TRUE(told.ends_with(acq::kSpectrometerLostMessage)) << told;

    recordtest::Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    ASSERT_GE(back.data.DataPoints(), 1);
    // Every point holds the integrators of a record the board sent in the log's layout.
    for (std::int32_t i = 0; i <= back.data.DataPoints(); ++i) {
        const float first = back.arrays.gWaveMatrix(0, i);
        EXPECT_GE(first, 1.0f) << i;
        EXPECT_LE(first, 60.0f) << i;
        for (int k = 1; k < 4; ++k) EXPECT_EQ(back.arrays.gWaveMatrix(k, i), (k + 1) * first) << i;
    }
}

TEST(RecordModes, CounterDepthSourceKeepsTheRawCountOfEveryPoint) {
    Rig r;
    sim::Ad4Sim ad4;
    r.hub.setDeviceResolver([&](int n) { return n == 8 ? ad4.slaveName() : testsupport::absentPort(); });
    auto& depth = r.hub.cDepth();
    depth.setAD4_CountsPerFt(1000.0f);
    depth.Init(2, 8, false);
    ASSERT_TRUE(r.hub.Comm(3).portOpen()) << r.hub.Comm(3).lastError().toStdString();
    ASSERT_TRUE(io::waitUntil([&] { return depth.StatusOK(); }, testsupport::kStateWaitMs));
    ad4.count = 5000;
    // The counter moves 0.1 ft (100 counts) a little slower than it is polled; the fourth point ends the log.
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        ad4.count += 100;
        if (r.hub.arrays.gDataIndex >= 4) r.rec.RequestStop();
    });
    mover.start(700);
    ASSERT_TRUE(r.rec.RecordLog_Start());  // the zero-depth question answers yes: the count restarts at 0
    r.rec.waitForEnd();
    mover.stop();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(ad4.zeroes, 1);
    const auto& a = r.hub.arrays;
    const std::int32_t n = a.gDataIndex;
    ASSERT_GE(n, 4);
    for (std::int32_t p = 0; p < n; ++p) {
        // Each point keeps the count its depth came from.
        EXPECT_NEAR(a.gCounterList[static_cast<std::size_t>(p)], a.gDataTable(0, p) * 1000.0f, 0.5f) << p;
        if (p > 0) {
            EXPECT_GT(a.gCounterList[static_cast<std::size_t>(p)],
                      a.gCounterList[static_cast<std::size_t>(p - 1)]);
        }
    }
    std::ifstream in(r.recFiles.path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("COUNTER=" + std::to_string(static_cast<int>(a.gCounterList[0])) + ","),
              std::string::npos);
}

// The string pot well down its travel when the log starts, the board streaming all the
// while (also through the wait after the counter-clear command of the push's start): the
// log starts at the zero and its deepest depth is its deepest point, not the depth the pot
// gave before the zero.
TEST(RecordModes, PushStartingAwayFromThePotsTopKeepsItsOwnDeepestDepth) {
    Rig r;
    sim::BoardSim board;
    r.hub.setDeviceResolver([&](int n) { return n == 5 ? board.slaveName() : testsupport::absentPort(); });
    auto& depth = r.hub.cDepth();
    depth.setInt_CalVal(10.0f);  // 0.05 V per inch: 0.6 V per foot of pot travel from its top
    depth.setRodLength_Ft(4.0f);
    depth.setInt_A0_Enable(true);
    depth.setInt_UpdateTimeMS(333);
    depth.setCommandPauseMs(20);  // shorter than the rig's 100 ms; still many readings long
    depth.Init(1, 5, false);
    ASSERT_TRUE(r.hub.Comm(0).portOpen()) << r.hub.Comm(0).lastError().toStdString();

    double travelFt = 3.0;
    QTimer stream;  // far more often than the board's 333 ms, so readings fall into every wait
    QObject::connect(&stream, &QTimer::timeout, [&] {
        const int counts = static_cast<int>(std::lround((8.0 - travelFt) * 0.6 / (5.0 / 4096)));
        board.sendLine("U2" + QByteArray::number(counts, 16).toUpper().rightJustified(3, '0'));
    });
    stream.start(2);
    // Before the push the depth is the pot's travel.
    ASSERT_TRUE(io::waitUntil([&] { return depth.StatusOK() && depth.Depth_Current_Ft() > 2.9f; }, testsupport::kStateWaitMs));

    // Once the push has its first point, the head goes down 1 ft, 0.05 ft at a time; the sixth
    // point ends the log, or the bottom once a point deeper than the first is stored (however
    // slowly the push comes to it).
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        const std::int32_t points = r.hub.arrays.gDataIndex;
        if (points < 1) return;
        if (travelFt < 4.0) travelFt += 0.05;
        if (points >= 6 || (travelFt >= 4.0 && points >= 2)) r.rec.RequestStop();
    });
    mover.start(60);
    ASSERT_TRUE(r.rec.RecordLog_Start());  // the zero-depth question answers yes
    r.rec.waitForEnd();
    mover.stop();
    stream.stop();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();

    Rig::Readback back;
    ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
    const std::int32_t n = back.data.DataPoints() + 1;
    ASSERT_GE(n, 2);
    float deepest = back.arrays.gDataTable(0, 0);
    for (std::int32_t p = 0; p < n; ++p) deepest = std::max(deepest, back.arrays.gDataTable(0, p));
    // The log starts at the zero, well above the 3 ft the pot read before it.
    EXPECT_GE(back.arrays.gDataTable(0, 0), -0.01f);
    EXPECT_LT(back.arrays.gDataTable(0, 0), 1.0f);
    EXPECT_LT(deepest, 1.1f);
    EXPECT_NEAR(back.data.Depth_Max_Ft(), deepest, 1e-3f);
}

struct GpsCase {
    const char* name;
    int option;          // optGPStoInfo
    bool autoElevation;  // chk_GPS_AutoElevation
    bool metric;
    bool sideFile;  // gGPSLog: one line per point in "<title>.lif.gps.txt"
    const char* latitude;
    const char* coordSystem;
    float altitudeFt, altitudeM;  // expected (0: not checked)
};

TEST(RecordModes, PositionReachesTheHeaderAsTheTransferOptionSays) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    const GpsCase cases[] = {
        {"automatic, receiver's elevation", 0, true, false, false, "48 07.038 N", "WGS-84", 0.0f, 545.4f},
        {"automatic, typed elevation in ft", 0, false, false, false, "48 07.038 N", "WGS-84", 123.0f, 0.0f},
        {"automatic, typed elevation in m", 0, false, true, false, "48 07.038 N", "WGS-84", 0.0f, 123.0f},
        {"typed on the Info tab", 2, true, false, false, "47 00.000 N", "UTM 32", 123.0f, 0.0f},
        {"manual transfer", 1, true, false, false, "", "", 0.0f, 0.0f},
        {"automatic, with the side file", 0, true, false, true, "48 07.038 N", "WGS-84", 0.0f, 545.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        sim::GpsSim rx;
        r.hub.setDeviceResolver([&](int n) { return n == 7 ? rx.slaveName() : testsupport::absentPort(); });
        r.hub.cGPS().Init(7);
        ASSERT_TRUE(r.hub.cGPS().PortOpen());
        rx.sendSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        ASSERT_TRUE(io::waitUntil([&] { return r.hub.cGPS().StatusOK(); }, testsupport::kStateWaitMs));

        r.hub.modes.gMetric = c.metric;
        r.settings.select("Tab", "optGPStoInfo", c.option);
        r.settings.setChecked("Tab", "chk_GPS_AutoElevation", c.autoElevation);
        r.settings.setText("Tab", "txtInfo_Elevation", "123");
        r.settings.setText("Tab", "txtInfo_Latitude", "47 00.000 N");
        r.settings.setText("Tab", "txtInfo_Longitude", "008 00.000 E");
        r.settings.setText("Tab", "txtInfo_CoordSystem", "UTM 32");
        int transfers = 0, statuses = 0;
        bool portOpenDuringPush = false;
        struct : recordtest::TestUi {
            int *count = nullptr, *status = nullptr;
            void gpsTransferToHeader() override { ++*count; }
            void gpsShowStatus() override { ++*status; }
        } ui;
        ui.count = &transfers;
        ui.status = &statuses;
        ui.onStored = [&](int) { portOpenDuringPush = r.hub.cGPS().PortOpen(); };
        acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, ui, r.recFiles};
        rec.gFirstPushDone = rec.gREFresh = true;
        rec.gGPSLog = c.sideFile;
        ui.rec = &rec;
        ui.stopAt = 2;
        ASSERT_TRUE(rec.RecordLog_Start());
        rec.waitForEnd();
        ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
        EXPECT_EQ(transfers, c.option == 0 ? 1 : 0);
        // Without the side file the port is closed for the push and open again after it.
        EXPECT_EQ(portOpenDuringPush, c.sideFile);
        EXPECT_TRUE(r.hub.cGPS().PortOpen());
        const std::string side = r.dir.file("PUSH1.lif.gps.txt");
        EXPECT_EQ(std::filesystem::exists(side), c.sideFile);
        if (c.sideFile) {
            EXPECT_EQ(statuses, 2);
            std::ifstream in(side);
            std::vector<std::string> lines;
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0].rfind("Depth\tSignal\tLat\tLong", 0), 0u);
            EXPECT_EQ(lines[2].rfind("0.100\t", 0), 0u);
            EXPECT_NE(lines[2].find("\t48.117"), std::string::npos);
        }

        Rig::Readback back;
        ASSERT_TRUE(back.load(r.recFiles.path)) << back.ctx.lastError;
        EXPECT_EQ(back.data.Latitude(), c.latitude);
        EXPECT_EQ(back.data.CoordSystem(), c.coordSystem);
        if (c.altitudeFt != 0.0f) {
            EXPECT_NEAR(back.data.Altitude_Ft(), c.altitudeFt, 1e-3);
        }
        if (c.altitudeM != 0.0f) {
            EXPECT_NEAR(back.data.Altitude_M(), c.altitudeM, 1e-3);
        }
    }
}

// The loader's windows: count the loads that reached the display.
struct LoadCounter : testsupport::QuietOpenDisplay {
    int afterLoad = 0;
    void Display_AfterLoad() override { ++afterLoad; }
};

TEST(RecordModes, PressureAndFlowLogIsStoredAndReopenedFromDisk) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig r;
    r.hub.modes.gPresFlowOn = true;
    // Channel 2 at 2.5 V (flow), 4 at 1.25 V (pressure up), 5 at 0 V (pressure down).
    r.hub.cPellarin().OnComm_Int("U9800\rUA400\rUE000\r");
    std::string path = r.dir.file("PF.lif.raw.bin");
    acq::StreamRecordFiles files(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    LoadCounter display;
    modFileIO::declareOpenLogControls(r.settings);
    modFileIO::OpenServices svc{r.hub.cWave(), display};
    files.setOpenServices(&svc);
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.gFirstPushDone = rec.gREFresh = true;
    r.ui.rec = &rec;
    r.ui.stopAt = 3;
    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(display.afterLoad, 1);
    // The total-flow read-out followed each step, in litres (its value depends on the clock).
    ASSERT_EQ(r.ui.flowCaptions.size(), 3u);
    for (const auto& c : r.ui.flowCaptions)
        EXPECT_TRUE(std::regex_match(c, std::regex("[0-9]+\\.[0-9]{3} L"))) << c;

    // What is shown now came from the file.
    const auto& a = r.hub.arrays;
    ASSERT_EQ(r.hub.cData().DataPoints(), 2);
    ASSERT_EQ(a.gPresFlowTable.pointCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(a.gPresFlowTable(0, p), 0.1 * p + 0.708, 1e-3) << p;
        EXPECT_NEAR(a.gPresFlowTable(2, p), 25.0, 1e-3) << p;
        EXPECT_NEAR(a.gPresFlowTable(3, p), 0.0, 1e-3) << p;
        EXPECT_NEAR(a.gPresFlowTable(4, p), 250.0, 1e-3) << p;
    }
    EXPECT_LE(a.gPresFlowTable(1, 0), a.gPresFlowTable(1, 2));  // the time column never runs backwards

    // The table beside the log, as the pressure and flow import reads it: a header and one line per point.
    std::ifstream table(r.dir.file("PF.PresFlow.txt"), std::ios::binary);
    ASSERT_TRUE(table.good()) << "no pressure and flow table beside the log";
    std::vector<std::string> lines;
    for (std::string line; std::getline(table, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Depth\tTime (sec)\tPres. Up (PSI)\tPres. Down (PSI)\tFlow (mL/min)\r");
    EXPECT_TRUE(std::regex_match(
        lines[3], std::regex("[0-9]+\\.[0-9]{3}\t[0-9]+\\.[0-9]{3}\t25\\.000\t0\\.000\t250\\.000\r")))
        << lines[3];
}

TEST(RecordModes, AutomaticPausePressesTheEmulationWindowsButton) {
    Rig r;
    acq::EmulateLogic win{r.hub.cDepth()};
    struct : recordtest::TestUi {
        acq::EmulateLogic* win = nullptr;
        int presses = 0;
        void pressEmulatePause(const std::function<void()>&) override {
            ++presses;
            win->click(1);
        }
    } ui;
    ui.win = &win;
    r.hub.cDepth().Emulate_Pause();
    win.click(0);  // the operator starts the emulated push
    r.settings.setChecked("Tab", "chkEmulate_Fixed", true);
    r.settings.setText("Tab", "txtEmulate_Fixed", "3");
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, ui, r.recFiles};
    rec.gFirstPushDone = rec.gREFresh = true;
    ui.rec = &rec;
    // The third step pauses the push: nothing more is stored until the operator presses play.
    int calls = 0;
    ui.onStored = [&](int) {
        if (++calls == 3) {
            QTimer::singleShot(200, [&] {
                EXPECT_EQ(ui.presses, 1);
                EXPECT_TRUE(win.playVisible());
                EXPECT_TRUE(r.hub.cDepth().EmulatePause());
                EXPECT_EQ(r.hub.arrays.gDataIndex, 3);
                win.click(0);
            });
        }
        if (calls == 5) rec.RequestStop();
    };
    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    EXPECT_EQ(ui.presses, 1);
    EXPECT_EQ(r.hub.arrays.gDataIndex, 5);
    EXPECT_TRUE(win.pauseVisible());
}

}  // namespace
