// F3 in oxygen mode ("/O2"): the oxygen window lies over the command window and names F3 on its own
// Record and End, so while it is open the key is theirs: it starts and ends the oxygen log, and
// never presses the command window's Record (an ordinary push) beneath it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "app/app_rig.h"
#include "app/rig_keys.h"
#include "app/control_panel/frm_zero_depth.h"
#include "app/control_panel/panels_bind.h"
#include "app/field_checks/frm_o2.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/hub_ui_qt.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "sim/o2_sim.h"
#include "support/absent_port.h"

namespace {

using apptest::runUntil;

// The program in oxygen mode with the sensor on its simulator, every other serial port leading
// nowhere and the depth emulated. Questions are answered OK unless a test says otherwise.
struct OxygenRun {
    sim::O2Sim sensor;
    QTemporaryDir folder;
    apptest::MainRig r{std::vector<std::string>{"/F", "/O2"}};
    int commandRecords = 0, o2Records = 0, o2Ends = 0;
    OxygenRun() {
        fCH& hub = r.ryn.hub();
        hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
        const QString device = sensor.slaveName();
        hub.cO2().port().setDeviceResolver([device](int) { return device; });
        r.ryn.recorder().o2PassPauseMs = 0;
        r.ryn.MyLoad("", false);
        hub.cDepth().Init_Emulate(false);
        r.settle();
        QObject::connect(commandRecord(), &QAbstractButton::clicked, [this] { ++commandRecords; });
        if (app::frmO2* w = oxygen()) {
            QObject::connect(w->cmdRecordLog(0), &QAbstractButton::clicked, [this] { ++o2Records; });
            QObject::connect(w->cmdRecordLog(1), &QAbstractButton::clicked, [this] { ++o2Ends; });
        }
        r.prompter.setDefaultBool(true);
        r.ryn.window().activateWindow();
        r.settle();
    }
    ~OxygenRun() {
        sensor.stop();
        if (r.ryn.recorder().busy()) {
            r.ryn.recorder().RequestStop();
            runUntil([this] { return !r.ryn.recorder().busy(); });
        }
    }
    app::frmO2* oxygen() { return r.ryn.window().findChild<app::frmO2*>("frmO2"); }
    QAbstractButton* commandRecord() { return r.commandButton("cmdRecordLog(0)"); }
    // F3 as the window system delivers it: to the window that has the keyboard.
    void f3() { apptest::pressKey(r, Qt::Key_F3); }
    bool ordinaryPushShown() {
        app::frmEmulate* emulate = app::emulationWindow(r.ryn);
        return emulate != nullptr && emulate->isVisible();
    }
};

TEST(OxygenKey, F3StartsTheOxygenLogAndASecondF3EndsIt) {
    OxygenRun o;
    app::frmO2* w = o.oxygen();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(o.r.ryn.hub().cO2().port().portOpen()) << o.r.prompter.lastMessage();
    ASSERT_TRUE(w->cmdRecordLog(0)->isEnabled());
    const std::string log = (o.folder.path() + "/O2-01.o2.raw.bin").toStdString();
    o.r.prompter.answerText(log);

    // F3: the oxygen start names the log and waits on the zero-depth question.
    o.f3();
    EXPECT_EQ(o.o2Records, 1);
    EXPECT_EQ(o.commandRecords, 0) << "F3 pressed the ordinary push's Record under the oxygen window";
    app::frmZeroDepth* question = o.r.ryn.qtHubUi().zeroDepth();
    ASSERT_NE(question, nullptr) << o.r.prompter.lastMessage();
    ASSERT_TRUE(o.r.ryn.qtHubUi().zeroDepthOpen());
    QTest::keyClick(question, Qt::Key_Return);
    o.r.settle();
    ASSERT_TRUE(o.r.ryn.recorder().busy()) << o.r.prompter.lastMessage();
    EXPECT_TRUE(w->cmdRecordLog(1)->isVisibleTo(w));
    EXPECT_FALSE(w->cmdRecordLog(0)->isVisibleTo(w));
    // The emulated depth runs (Play in the Emulate window) and the sensor sends its readings.
    o.r.ryn.hub().cDepth().Emulate_Play();
    o.sensor.start(20);
    ASSERT_TRUE(runUntil([&] { return o.r.ryn.hub().arrays.gDataIndex >= 3; })) << o.r.prompter.lastMessage();

    // A second F3 ends the oxygen log: written, the window back to Record.
    o.f3();
    EXPECT_EQ(o.o2Ends, 1);
    ASSERT_TRUE(runUntil([&] { return !o.r.ryn.recorder().busy(); }));
    o.sensor.stop();
    EXPECT_TRUE(o.r.ryn.recorder().lastWriteOk()) << o.r.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_GE(o.r.ryn.hub().arrays.gDataIndex, 3);
    EXPECT_TRUE(w->cmdRecordLog(0)->isVisibleTo(w));
    EXPECT_FALSE(w->cmdRecordLog(1)->isVisibleTo(w));
    EXPECT_EQ(o.o2Records, 1);
    EXPECT_EQ(o.commandRecords, 0);
}

TEST(OxygenKey, F3WithTheOxygenRecordDisabledPressesNothingBeneath) {
    OxygenRun o;
    app::frmO2* w = o.oxygen();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    // The command window's Record enabled beneath, as a reference acquisition enables it.
    o.commandRecord()->setEnabled(true);
    w->logic().setRecordEnabled(false);
    o.r.settle();

    o.f3();
    EXPECT_EQ(o.o2Records, 0);
    EXPECT_EQ(o.commandRecords, 0) << "F3 pressed the ordinary push's Record under the oxygen window";
    EXPECT_FALSE(o.r.ryn.recorder().busy());
    EXPECT_FALSE(o.r.ryn.qtHubUi().zeroDepthOpen());
    EXPECT_FALSE(o.ordinaryPushShown());

    // The oxygen window closed: F3 is the main menu's, the command window's Record (its first
    // question answered Cancel).
    o.r.prompter.setDefaultBool(false);
    w->hide();
    o.r.settle();
    o.f3();
    EXPECT_EQ(o.commandRecords, 1);
    EXPECT_EQ(o.o2Records, 0);
}

}  // namespace
