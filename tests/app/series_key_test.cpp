// F3 under the wavelength series ("/W"): the series window lies over the command window and names
// F3 on its own Record and End, so while it is open the key is theirs; the command window's Record
// (an ordinary push) is never pressed by it. Without the series window, F3 is the menu's as ever.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/rig_keys.h"
#include "app/control_panel/panels_bind.h"
#include "app/field_checks/frm_wtm.h"
#include "app/recording/frm_emulate.h"
#include "core/settings.h"
#include "instruments/acton/cryn_acton.h"
#include "sim/acton_sim.h"
#include "support/absent_port.h"

namespace {

// The program under "/W" with the monochromator on its simulator (the series window's port, 8),
// every other serial port leading nowhere, the command window's Record enabled as an RE enables it.
struct SeriesRun {
    sim::ActonSim mono;
    std::int64_t seconds = 0;
    apptest::MainRig r{std::vector<std::string>{"/W"}};
    int commandRecords = 0, seriesRecords = 0, seriesEnds = 0;
    SeriesRun() {
        const QString device = mono.slaveName();
        r.ryn.hub().setDeviceResolver(
            [device](int port) { return port == 8 ? device : testsupport::absentPort(); });
        r.ryn.hub().cActon().setCommandPauseMs(0);
        r.ryn.hub().cActon().setSecondsClock([this] { return ++seconds; });
        r.ryn.MyLoad("", false);
        r.settle();
        QObject::connect(commandRecord(), &QAbstractButton::clicked, [this] { ++commandRecords; });
        if (app::frmWTM* w = series()) {
            QObject::connect(w->cmdRecordLog(0), &QAbstractButton::clicked, [this] { ++seriesRecords; });
            QObject::connect(w->cmdRecordLog(1), &QAbstractButton::clicked, [this] { ++seriesEnds; });
        }
        commandRecord()->setEnabled(true);
        r.ryn.window().activateWindow();
        r.settle();
    }
    ~SeriesRun() {
        r.ryn.tab().tmrUpdate.stop();
        r.ryn.tab().tmrDisplayTime.stop();
        r.ryn.tab().tmrDepthCheck.stop();
    }
    app::frmWTM* series() { return r.ryn.window().findChild<app::frmWTM*>("frmWTM"); }
    QAbstractButton* commandRecord() { return r.commandButton("cmdRecordLog(0)"); }
    // F3 as the window system delivers it: to the window that has the keyboard.
    void f3() { apptest::pressKey(r, Qt::Key_F3); }
};

TEST(SeriesKey, F3IsTheSeriesWindowsRecordAndEndWhileItIsOpenAndTheMenusElsewhere) {
    SeriesRun s;
    app::frmWTM* w = s.series();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(w->cmdRecordLog(0)->isEnabled()) << "the monochromator did not answer";
    ASSERT_TRUE(s.commandRecord()->isEnabled());
    core::Settings& settings = s.r.ryn.settings;
    settings.setText("WTM", "txtWTM_Start", "320");
    settings.setText("WTM", "txtWTM_Stop", "680");
    // The first push's question is answered Cancel: the series does not start here.
    s.r.prompter.setDefaultBool(false);

    s.f3();
    EXPECT_EQ(s.seriesRecords, 1);
    EXPECT_EQ(s.commandRecords, 0) << "F3 pressed the ordinary push's Record under the series window";
    // The series' own Record ran: the log plot's depth axis holds the series.
    EXPECT_EQ(settings.text("Tab", "txtDepthMin"), "320");
    EXPECT_EQ(settings.text("Tab", "txtDepthMax"), "680");
    app::frmEmulate* emulate = app::emulationWindow(s.r.ryn);
    EXPECT_TRUE(emulate == nullptr || !emulate->isVisible()) << "an ordinary push's Emulate window came up";
    EXPECT_FALSE(s.r.ryn.recorder().busy());

    // While a series runs, the window shows End: F3 ends the series.
    w->logic().showRecording(true);
    s.r.settle();
    ASSERT_TRUE(w->cmdRecordLog(1)->isVisible());
    s.f3();
    EXPECT_EQ(s.seriesEnds, 1);
    EXPECT_EQ(s.commandRecords, 0);
    EXPECT_TRUE(s.r.ryn.recorder().gStopRequested);
    w->logic().showRecording(false);
    s.r.ryn.recorder().gStopRequested = false;

    // Record not yet available (the monochromator lost): F3 presses nothing, not the ordinary Record.
    w->logic().setRecordEnabled(false);
    s.r.settle();
    s.f3();
    EXPECT_EQ(s.seriesRecords, 1);
    EXPECT_EQ(s.commandRecords, 0);

    // The series window closed: F3 is the main menu's, the command window's Record.
    w->hide();
    s.r.settle();
    s.f3();
    EXPECT_EQ(s.commandRecords, 1);
    EXPECT_EQ(s.seriesRecords, 1);
}

}  // namespace
