// What the recording and reference procedures write into the windows, through
// the real program offscreen: references taken with F1 and F2 against the
// oscilloscope simulator (the ratio fields of the waveform window, the control
// panel's test buttons), pushes started with F3 (the continuous-log counter, the
// start's date and time, the phosphorescence box), starts abandoned at the
// raw-log dialog and oxygen logs on the sensor simulator (the Info position
// fields), and a colour reference taken on the simulated spectrometer (the
// raw-count label).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/field_checks/frm_o2.h"
#include "app/main_push_rig.h"
#include "app/recording/hub_ui_qt.h"
#include "app/start/command_line.h"
#include "app/start/program_start.h"
#include "core/color_waveform.h"
#include "core/desktop.h"
#include "core/regional.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_sim_backend.h"
#include "logfiles/reference_files.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/io/event_wait.h"
#include "sim/gps_sim.h"
#include "sim/o2_sim.h"
#include "support/absent_port.h"

namespace {

using apptest::runUntil;

struct Windows : apptest::PushReadyRig {
    void key(Qt::Key k) {
        QTest::keyClick(&ryn.window(), k);
        QCoreApplication::processEvents();
    }
    bool re() {
        push.layers.stop();  // the pushed ground's response no longer
        push.emitter();
        key(Qt::Key_F1);
        return runUntil([&] { return !ryn.references().running(); });
    }
    bool background() {
        push.dark();
        key(Qt::Key_F2);
        return runUntil([&] { return !ryn.references().running(); });
    }
    // F3 with the log's name, a few emulated steps, F3 again: whether the log came to its end.
    bool pushLog(const std::string& name, const std::function<void()>& whileRecording = {}) {
        prompter.answerText((folder.path() + "/" + QString::fromStdString(name)).toStdString());
        push.push(ryn);
        key(Qt::Key_F3);
        if (!ryn.recorder().busy()) return false;
        if (ryn.hub().cDepth().EmulatePause()) key(Qt::Key_F4);
        if (!runUntil([&] { return ryn.hub().arrays.gDataIndex >= 3; })) return false;
        if (whileRecording) whileRecording();
        key(Qt::Key_F3);
        return runUntil([&] { return !ryn.recorder().busy(); });
    }
    template <typename T = QWidget>
    T* wave(const char* name) {
        return ryn.waveWindow().findChild<T*>(QLatin1String(name));
    }
    template <typename T = QWidget>
    T* tab(const char* name) {
        return ryn.tabWindow().findChild<T*>(QLatin1String(name));
    }
    QLabel* continuous() { return ryn.commandWindow().findChild<QLabel*>(QStringLiteral("lblContinuous")); }
    bool shownInWave(const char* name) { return wave(name)->isVisibleTo(&ryn.waveWindow()); }
    std::string info(const char* name) { return ryn.settings.text("Tab", name); }
};

// The ratio fields follow the system mode: shown with the RE's ratio only in Dravlin processing, and
// hidden again by the next reference. The test buttons of the control panel wait for an RE.
TEST(HubUiBindings, ReferencesShowTheRatioAndEnableTheTestButtons) {
    for (const bool dravlin : {false, true}) {
        SCOPED_TRACE(dravlin ? "Dravlin" : "standard");
        Windows w;
        w.ryn.settings.select("Tab", "optMode", dravlin ? 1 : 0);
        const char* tests[] = {"cmdWave_Acq", "cmdWave_Save", "cmdHD_Acq1"};
        for (const char* b : tests) ASSERT_FALSE(w.tab(b)->isEnabled()) << b;

        ASSERT_TRUE(w.re());
        for (const char* b : tests) EXPECT_TRUE(w.tab(b)->isEnabled()) << b;
        EXPECT_EQ(w.shownInWave("txtRatio"), dravlin);
        EXPECT_EQ(w.shownInWave("txtTarget"), dravlin);
        if (dravlin) {
            const std::string ratio = w.wave<QLineEdit>("txtRatio")->text().toStdString();
            EXPECT_EQ(ratio.rfind("Ratio (F/S): ", 0), 0u) << ratio;
            EXPECT_GT(ratio.size(), std::string("Ratio (F/S): ").size()) << ratio;
            EXPECT_EQ(w.wave<QLineEdit>("txtTarget")->text(), "Target: 8.0, 40%, 45%, 15%");
        }

        ASSERT_TRUE(w.background());
        EXPECT_FALSE(w.shownInWave("txtRatio"));
        EXPECT_FALSE(w.shownInWave("txtTarget"));
    }
}

// In continuous-log mode each start counts one more log on the command window and a fresh RE puts
// the count back to 0; outside it the counter is hidden. While a log records, the Info tab holds
// its start's date and time and the phosphorescence box is locked.
TEST(HubUiBindings, PushStartsCountLogsStampTheStartAndLockPhosphorescence) {
    Windows w;
    EXPECT_FALSE(w.continuous()->isVisibleTo(&w.ryn.commandWindow()));
    w.ryn.settings.setCheckState("Tab", "chkPhosph", 1);
    w.ryn.settings.setCheckState("Tab", "chkContinuous", 1);
    ASSERT_TRUE(w.ryn.recorder().gContinuousLog);
    ASSERT_TRUE(w.re());
    ASSERT_TRUE(w.background());

    std::string date, time;
    bool phosphDuring = true;
    ASSERT_TRUE(w.pushLog("COUNT-01.lif.raw.bin", [&] {
        date = w.info("txtInfo_AcquireDate");
        time = w.info("txtInfo_AcquireTime");
        phosphDuring = w.tab("chkPhosph")->isEnabled();
    })) << w.prompter.lastMessage();
    EXPECT_TRUE(w.continuous()->isVisibleTo(&w.ryn.commandWindow()));
    EXPECT_EQ(w.continuous()->text(), "1");
    EXPECT_EQ(date, QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(w.tab<QLineEdit>("txtInfo_AcquireDate")->text().toStdString(), date);
    ASSERT_EQ(time.size(), 5u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_FALSE(phosphDuring);
    EXPECT_TRUE(w.tab("chkPhosph")->isEnabled());

    ASSERT_TRUE(w.pushLog("COUNT-02.lif.raw.bin")) << w.prompter.lastMessage();
    EXPECT_EQ(w.continuous()->text(), "2");
    ASSERT_TRUE(w.re());
    EXPECT_EQ(w.continuous()->text(), "0");

    w.ryn.settings.setCheckState("Tab", "chkContinuous", 0);
    ASSERT_FALSE(w.ryn.recorder().gContinuousLog);
    ASSERT_TRUE(w.pushLog("COUNT-03.lif.raw.bin")) << w.prompter.lastMessage();
    EXPECT_FALSE(w.continuous()->isVisibleTo(&w.ryn.commandWindow()));
}

// A start abandoned at the raw-log dialog empties the start's date and time and, unless the position
// is typed on the Info tab, the position fields: a GPS position shown there belongs to no log.
TEST(HubUiBindings, AbandonedStartClearsThePositionUnlessTypedOnTheInfoTab) {
    struct Case {
        int gpsToInfo;
        bool kept;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.gpsToInfo);
        Windows w;
        w.ryn.settings.select("Tab", "optGPStoInfo", c.gpsToInfo);
        const std::pair<const char*, const char*> position[] = {{"txtInfo_Latitude", "45.10000"},
                                                                {"txtInfo_Longitude", "-93.20000"},
                                                                {"txtInfo_Elevation", "250"},
                                                                {"txtInfo_CoordSystem", "WGS-84"}};
        for (auto [field, value] : position) w.ryn.settings.setText("Tab", field, value);
        w.ryn.settings.setText("Tab", "txtInfo_AcquireDate", "2020-01-02");
        w.ryn.settings.setText("Tab", "txtInfo_AcquireTime", "10:20");
        ASSERT_TRUE(w.re());
        ASSERT_TRUE(w.background());

        w.prompter.answerText(std::nullopt);  // the raw-log dialog cancelled
        w.key(Qt::Key_F3);
        ASSERT_FALSE(w.ryn.recorder().busy());
        ASSERT_TRUE(w.ryn.commandWindow().findChild<QWidget*>("cmdRecordLog(0)")->isEnabled());

        for (auto [field, value] : position) {
            EXPECT_EQ(w.info(field), c.kept ? value : "") << field;
            EXPECT_EQ(w.tab<QLineEdit>(field)->text().toStdString(), w.info(field)) << field;
        }
        EXPECT_EQ(w.info("txtInfo_AcquireDate"), "");
        EXPECT_EQ(w.info("txtInfo_AcquireTime"), "");
        EXPECT_TRUE(w.tab<QLineEdit>("txtInfo_AcquireDate")->text().isEmpty());
    }
}

// Without "Log GPS" the start closes the receiver's port for the push; the Info tab shows the
// position the log's header got from the receiver, not "No Fix".
TEST(HubUiBindings, InfoTabShowsThePositionTheHeaderGotWhenThePushClosesTheReceiversPort) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    Windows w;
    sim::GpsSim gps;
    const QString device = gps.slaveName();
    w.ryn.hub().setDeviceResolver([device](int port) { return port == 7 ? device : testsupport::absentPort(); });
    w.ryn.hub().cGPS().Init(7);
    ASSERT_TRUE(w.ryn.hub().cGPS().PortOpen());
    gps.sendSentence("GPGGA,183512,4530.000,S,12030.000,W,2,09,0.9,545.4,M,46.9,M,4,0112");
    ASSERT_TRUE(io::waitUntil([&] { return w.ryn.hub().cGPS().QualityIndicator() != 0; }, 3000));
    w.ryn.settings.select("Tab", "optGPStoInfo", 0);  // "Auto Transfer at Log Start"
    w.ryn.settings.select("Tab", "optGPS_Clip", 1);   // decimal degrees
    ASSERT_FALSE(w.ryn.recorder().gGPSLog);
    ASSERT_TRUE(w.re());
    ASSERT_TRUE(w.background());

    bool seen = false;
    ASSERT_TRUE(w.pushLog("GPS-01.lif.raw.bin", [&] {
        seen = true;
        EXPECT_FALSE(w.ryn.hub().cGPS().PortOpen());
        EXPECT_FLOAT_EQ(w.ryn.hub().cData().Latitude_Dec(), -45.5f);
        EXPECT_EQ(w.info("txtInfo_Latitude"), "-45.50000");
        EXPECT_EQ(w.info("txtInfo_Longitude"), "-120.50000");
        EXPECT_EQ(w.info("txtInfo_CoordSystem"), "WGS-84");
        EXPECT_EQ(w.tab<QLineEdit>("txtInfo_Latitude")->text(), "-45.50000");
    })) << w.prompter.lastMessage();
    EXPECT_TRUE(seen);

    // A header that got no fix (the receiver's last sentence too old) shows "No Fix".
    gps.sendSentence("GPGGA,183513,,,,,0,00,,,M,,M,,");
    ASSERT_TRUE(io::waitUntil([&] { return w.ryn.hub().cGPS().QualityIndicator() == 0; }, 3000));
    ASSERT_TRUE(w.re());
    ASSERT_TRUE(w.pushLog("GPS-02.lif.raw.bin", [&] {
        EXPECT_EQ(w.info("txtInfo_Latitude"), "No Fix");
        EXPECT_EQ(w.info("txtInfo_CoordSystem"), "");
    })) << w.prompter.lastMessage();
}

// After a push with the pressure-and-flow module the log is opened again from disk, which shows it
// as any loaded log; both reference buttons stay usable as after every recorded log.
TEST(HubUiBindings, ReferenceButtonsAreUsableAfterAPushWithThePressureAndFlowModule) {
    Windows w;
    w.ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    w.tab<QAbstractButton>("chkPellarin")->click();
    ASSERT_TRUE(w.ryn.hub().modes.gPresFlowOn);
    ASSERT_TRUE(w.re());
    ASSERT_TRUE(w.background());
    ASSERT_TRUE(w.pushLog("PF-01.lif.raw.bin")) << w.prompter.lastMessage();
    ASSERT_TRUE(w.ryn.recorder().lastWriteOk()) << w.prompter.lastMessage();
    EXPECT_TRUE(w.prompter.saw("Switch to Water"));
    w.settle();
    for (const char* name : {"cmdAcquireWave(0)", "cmdAcquireWave(1)"})
        EXPECT_TRUE(w.ryn.commandWindow().findChild<QWidget*>(name)->isEnabled()) << name;
}

// Two parts of one push tell the operator something (the oxygen readings, the stream beside the
// log): one notice at a time, which holds both until the operator closes it.
TEST(HubUiBindings, ASecondNoticeOfThePushKeepsTheFirstInTheOneShown) {
    Windows w;
    const auto notices = [] {
        std::vector<QMessageBox*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "msgRecordingNotice" && top->isVisible())
                shown.push_back(qobject_cast<QMessageBox*>(top));
        return shown;
    };
    w.ryn.qtHubUi().recordingNotice("The recovery file cannot be written: disk full.");
    w.ryn.qtHubUi().recordingNotice("The oxygen readings cannot be written to\r\nO2.rt.txt.");
    w.settle();
    auto shown = notices();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->text().contains("The recovery file cannot be written")) << shown[0]->text().toStdString();
    EXPECT_TRUE(shown[0]->text().contains("The oxygen readings cannot be written")) << shown[0]->text().toStdString();
    // Closed by the operator, the next notice is alone.
    shown[0]->close();
    w.settle();
    w.ryn.qtHubUi().recordingNotice("Third.");
    w.settle();
    shown = notices();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), "Third.");
    w.ryn.qtHubUi().closeRecordingNotice();
}

struct NoNetwork : core::Pinger {
    bool ping(const std::string&) override { return false; }
};

// The program started in colour mode on the simulated spectrometer chosen in its options file.
struct ColourStart {
    static bool simulatedSpectrometer() {
        const std::filesystem::path path = modIni::OptionsPath();
        std::filesystem::remove(modFileIO::ColorReferencePath());
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "[Spectrometer]\r\nSimulated=1\r\n";
        return true;
    }
    bool options = simulatedSpectrometer();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    NoNetwork pinger;
    app::Application ryn{prompter, desktop, app::parseCommandLine({"/C"})};
    app::ProgramStart start{ryn, pinger};
    ColourStart() {
        prompter.setDefaultBool(true);
        EXPECT_TRUE(ryn.hub().cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib"));
        start.begin();
        for (int i = 0; i < 20 && !start.handedOver(); ++i) start.sequence().tick();
        QCoreApplication::processEvents();
    }
    ~ColourStart() {
        std::filesystem::remove(modIni::OptionsPath());
        std::filesystem::remove(modFileIO::ColorReferencePath());
    }
};

// A colour reference shows the spectrometer's largest raw count of its read-out on the waveform window.
TEST(HubUiBindings, ColourReferenceShowsTheMaxRawCount) {
    ColourStart c;
    ASSERT_TRUE(c.start.handedOver());
    auto& ocean = c.ryn.hub().cOcean();
    ASSERT_TRUE(ocean.StatusOK()) << c.prompter.lastMessage();
    auto* sim = dynamic_cast<instruments::OceanSimBackend*>(ocean.backend());
    ASSERT_NE(sim, nullptr);
    sim->busyScale = 0.0;
    auto* label = c.ryn.waveWindow().findChild<QLabel*>(QStringLiteral("lblMaxCounts_Raw"));
    ASSERT_NE(label, nullptr);

    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        auto* b =
            c.ryn.commandWindow().findChild<QAbstractButton*>(QString("cmdAcquireColorRef(%1)").arg(index));
        ASSERT_TRUE(b != nullptr && b->isEnabled());
        b->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(label->isVisibleTo(&c.ryn.waveWindow()));
        EXPECT_EQ(label->text().toStdString(),
                  "Max Raw Counts: " + std::to_string(static_cast<long long>(std::lround(ocean.WaveMax()))));
    }
}

}  // namespace

// An oxygen log under automatic transfer with the elevation typed on the Info tab: the log takes the
// typed elevation, and its end empties the field, so that the next log (a new hole, perhaps another
// site) does not silently take this hole's elevation into its header.
TEST(HubUiBindings, OxygenLogEndEmptiesTheTypedElevationForTheNextLog) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    sim::O2Sim sensor;
    QTemporaryDir folder;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/O2"}));
    const QString device = sensor.slaveName();
    ryn.hub().cO2().port().setDeviceResolver([device](int) { return device; });
    ryn.applyStartSwitches();
    ryn.MyLoad("", false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(ryn.hub().cO2().port().portOpen()) << prompter.lastMessage();
    ryn.hub().cDepth().Init_Emulate(false);
    prompter.setDefaultBool(true);
    auto* o2 = ryn.window().findChild<app::frmO2*>("frmO2");
    ASSERT_NE(o2, nullptr);
    ryn.settings.select("Tab", "optGPStoInfo", 0);
    ryn.settings.setCheckState("Tab", "chk_GPS_AutoElevation", 0);
    ryn.settings.setText("Tab", "txtInfo_Elevation", "123");

    // Record, then End before any reading: the start has filled the header.
    auto log = [&](const char* name) {
        prompter.answerText((folder.path() + "/" + name).toStdString());
        QTest::mouseClick(o2->cmdRecordLog(0), Qt::LeftButton);
        EXPECT_TRUE(runUntil([&] { return ryn.qtHubUi().zeroDepthOpen(); })) << prompter.lastMessage();
        ryn.hub().services.zeroDepthYes();  // GO
        EXPECT_TRUE(runUntil([&] { return o2->cmdRecordLog(1)->isVisible(); })) << prompter.lastMessage();
        const float altitude = ryn.hub().cData().Altitude_Ft();
        QTest::mouseClick(o2->cmdRecordLog(1), Qt::LeftButton);
        EXPECT_TRUE(runUntil([&] { return !ryn.recorder().busy(); }));
        return altitude;
    };
    EXPECT_FLOAT_EQ(log("O2-01.o2.raw.bin"), 123.0f);
    EXPECT_EQ(ryn.settings.text("Tab", "txtInfo_Elevation"), "");
    EXPECT_FLOAT_EQ(log("O2-02.o2.raw.bin"), 0.0f);
}
