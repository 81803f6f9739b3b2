// The main window through the real application offscreen: the layout applied
// to the hosted windows, the elevation window, a minimised or too-low frame,
// the set-up's delay and RE scale reaching the oscilloscope simulator, and the
// close while a log is recorded.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/control_panel/frm_tab.h"
#include "app/main_push_rig.h"
#include "app/control_panel/tab_logic.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "display/plots/secondary_plot_window.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "sim/scope_sim.h"

namespace {

using apptest::MainRig;
using apptest::NoPauseClock;

// The commands from the from-th on that start with prefix.
std::vector<std::string> commandsStarting(const sim::ScopeSim& sim, const std::string& prefix, size_t from = 0) {
    std::vector<std::string> out;
    const auto all = sim.commands();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].rfind(prefix, 0) == 0) out.push_back(all[i]);
    return out;
}

TEST(MainWindow, MyLoadSizesTheWindowAndLaysOutTheChildren) {
    MainRig r;
    r.ryn.window().showMaximized();
    r.ryn.MyLoad("", false);
    r.settle();
    EXPECT_FALSE(r.ryn.window().isMaximized());
    EXPECT_EQ(r.ryn.window().size(), QSize(1024, 715));
    EXPECT_EQ(r.ryn.window().windowTitle().toStdString(), "Rynprobe | Morvek Technologies");
    const app::DisplayLayout& l = r.ryn.lastLayout();
    ASSERT_TRUE(l.laidOut);
    EXPECT_EQ(r.ryn.commandWindow().geometry(), QRect(227, 0, 300, r.ryn.commandWindow().height()));
    EXPECT_EQ(r.ryn.waveWindow().geometry().left(), 227);
    EXPECT_EQ(r.ryn.waveWindow().width(), 300);
    EXPECT_EQ(r.ryn.waveWindow().y(), r.ryn.commandWindow().height() + 0);
    EXPECT_EQ(r.ryn.calloutWindow().geometry(), QRect(527, 0, 180, r.ryn.window().client()->height()));
    EXPECT_EQ(r.ryn.fvdWindow().x(), 707);
    EXPECT_EQ(r.ryn.fvdWindow().x() + r.ryn.fvdWindow().width(), r.ryn.window().client()->width());
    // File mode: the panel's timers stay off, the trouble-shooting menu hidden.
    EXPECT_FALSE(r.ryn.tab().tmrUpdate.isActive());
    EXPECT_FALSE(r.ryn.tab().tmrDepthCheck.isActive());
    EXPECT_FALSE(r.ryn.window().menu("mnuTrouble")->menuAction()->isVisible());
    // Without a bound window the items that open one are disabled; the plot tools are bound.
    r.ryn.openers.bind("frmButterfly", {});
    EXPECT_FALSE(r.ryn.window().action("mnuUtil_Butterfly")->isEnabled());
    EXPECT_TRUE(r.ryn.window().action("mnuUtil_PlotMax")->isEnabled());
    EXPECT_TRUE(r.ryn.window().action("mnuUtil_Summary")->isEnabled());
    r.ryn.openers.bind("frmButterfly", [](int) {});
    EXPECT_TRUE(r.ryn.window().action("mnuUtil_Butterfly")->isEnabled());

    // F12 collapses the panel: the secondary window takes the right edge.
    r.ryn.menu().trigger("mnuWin_Toggle");
    r.settle();
    EXPECT_EQ(r.ryn.tab().width(), app::TabLogic::kWidthCollapsed);
    EXPECT_EQ(r.ryn.secondaryWindow(0).x() + r.ryn.secondaryWindow(0).width(), r.ryn.window().client()->width());
    EXPECT_TRUE(r.ryn.secondaryWindow(0).isVisible());
}

TEST(MainWindow, MinimisedOrTooLowFrameLeavesTheChildrenAlone) {
    MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    const QRect fvd = r.ryn.fvdWindow().geometry();
    r.ryn.window().resize(1024, 200);  // the client area is lower than the command window
    r.settle();
    r.ryn.Display_Refresh(false);
    EXPECT_EQ(r.ryn.fvdWindow().geometry(), fvd);
    r.ryn.window().resize(1024, 715);
    r.ryn.window().showMinimized();
    r.ryn.window().resize(900, 600);
    r.ryn.Display_Refresh(false);
    EXPECT_EQ(r.ryn.fvdWindow().geometry(), fvd);
    r.ryn.window().showNormal();
    r.ryn.Display_Refresh(false);
    EXPECT_NE(r.ryn.fvdWindow().geometry(), fvd);

    // A resize while the busy flag is set is ignored; the next one redraws.
    r.ryn.gLoading = true;
    r.ryn.window().resize(1000, 700);
    r.settle();
    EXPECT_NE(r.ryn.fvdWindow().x() + r.ryn.fvdWindow().width(), r.ryn.window().client()->width());
    r.ryn.gLoading = false;
    r.ryn.window().resize(1010, 700);
    r.settle();
    EXPECT_EQ(r.ryn.fvdWindow().x() + r.ryn.fvdWindow().width(), r.ryn.window().client()->width());
}

TEST(MainWindow, FixedElevationWindow) {
    MainRig r;
    r.ryn.MyLoad("", false);
    r.ryn.hub().cData().Altitude_Ft(900);
    auto& s = r.ryn.settings;
    s.setText("Tab", "txtDepthMin", "0");
    s.setText("Tab", "txtDepthMax", "20");
    s.setCheckState("Tab", "chkManualScaleLog", 1, 2);
    r.ryn.Display_Refresh(false);
    EXPECT_EQ(s.text("Tab", "txtDepthMin"), "50");
    EXPECT_EQ(s.text("Tab", "txtDepthMax"), "100");

    // Equal elevations: the message once per refresh, the depth texts unchanged.
    s.setText("Tab", "txtElevScale", 0, "800");
    s.setText("Tab", "txtElevScale", 1, "800");
    r.prompter.clear();
    r.ryn.Display_Refresh(false);
    EXPECT_EQ(r.messages(app::kElevationOrderMessage), 1);
    EXPECT_EQ(s.text("Tab", "txtDepthMin"), "50");
    EXPECT_EQ(s.text("Tab", "txtDepthMax"), "100");
    r.ryn.Display_Refresh(false);
    EXPECT_EQ(r.messages(app::kElevationOrderMessage), 2);
}

TEST(MainWindow, SetUpSendsTheDelayAndTheReScaleToTheOscilloscope) {
    struct Case {
        const char* delay;
        const char* sent;  // nullptr: no delay command
    };
    for (const Case& c : {Case{"12,5", ":HOR:DEL:TIM 12.5"}, Case{"12.5", ":HOR:DEL:TIM 12.5"}, Case{"0", nullptr},
                          Case{"000.0", nullptr}}) {
        MainRig r(std::vector<std::string>{});
        sim::ScopeSim sim;
        NoPauseClock clock;
        r.ryn.hub().cScope().setClock(&clock);
        std::string resource = sim.resource();
        r.ryn.hub().cScope().Init(resource);
        ASSERT_TRUE(r.ryn.hub().cScope().StatusOK());
        r.ryn.settings.setText("Tab", "txtCutOffTime", 3, c.delay);
        const size_t before = sim.commands().size();
        r.ryn.GUI_Init(false);
        r.settle();
        const auto sent = commandsStarting(sim, ":HOR:DEL:TIM", before);
        if (c.sent)
            EXPECT_EQ(sent, std::vector<std::string>{c.sent}) << c.delay;
        else
            EXPECT_TRUE(sent.empty()) << c.delay;
        // ZANTO, RE scale box unticked: CH2 at 0.05 V; the Hardware tab comes first.
        EXPECT_EQ(commandsStarting(sim, ":CH2:SCA").back(), ":CH2:SCA 0.05");
        EXPECT_EQ(r.ryn.tab().currentTab(), 5);
        EXPECT_TRUE(r.ryn.state.gGuiReady);
        EXPECT_FALSE(r.ryn.state.gInGuiInit);
    }
    // No instruments: the Scaling tab first; nothing is sent.
    MainRig r;
    r.ryn.GUI_Init(false);
    EXPECT_EQ(r.ryn.tab().currentTab(), 4);
}

TEST(MainWindow, DravlinSwitchSelectsDravlinAfterTheSetUp) {
    MainRig r({"/F", "/T"});
    r.ryn.MyLoad("", true);
    EXPECT_TRUE(r.ryn.settings.selected("Tab", "optMode", 1));
    MainRig z;
    z.ryn.settings.select("Tab", "optMode", 1);  // as a restored option
    z.ryn.MyLoad("", false);
    EXPECT_TRUE(z.ryn.settings.selected("Tab", "optMode", 0));  // the mode frame is hidden: ZANTO
}

// A log recorded against the oscilloscope simulator with emulated depth.
struct RecordingRig : MainRig {
    apptest::QuickPush push;
    QTemporaryDir folder;
    std::string log;
    RecordingRig() : MainRig(std::vector<std::string>{}) {
        push.ready(ryn);
        log = (folder.path() + "/CLOSE.lif.raw.bin").toStdString();
    }
    bool start(int points) {
        prompter.answerText(log);
        if (!ryn.recorder().RecordLog_Start()) return false;
        for (int i = 0; i < 20000 && ryn.hub().arrays.gDataIndex < points; ++i) QCoreApplication::processEvents();
        return ryn.recorder().busy();
    }
};

TEST(MainWindow, ClosingWhileRecordingAsksAndClosesAfterTheLogIsSaved) {
    RecordingRig r;
    ASSERT_TRUE(r.start(5)) << r.prompter.lastMessage();
    bool closed = false;
    QObject::connect(&r.ryn, &app::Application::closed, [&] { closed = true; });

    // No: the log goes on and the window stays.
    r.prompter.answerBool(false);
    EXPECT_FALSE(r.ryn.window().close());
    EXPECT_TRUE(r.prompter.saw(app::Application::kCloseWhileRecording));
    EXPECT_TRUE(r.ryn.recorder().busy());
    EXPECT_TRUE(r.ryn.window().isVisible());

    // Yes: the log is ended and saved, then the window closes.
    r.prompter.answerBool(true);
    EXPECT_FALSE(r.ryn.window().close());  // not yet: the log is still being ended
    for (int i = 0; i < 20000 && !closed; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(r.ryn.recorder().busy());
    EXPECT_TRUE(std::filesystem::exists(r.log));
    EXPECT_FALSE(r.ryn.window().isVisible());
    EXPECT_TRUE(std::filesystem::exists(modIni::OptionsPath()));
}

TEST(MainWindow, ClosingWithoutALogSavesTheOptionsAndAsksNothing) {
    MainRig r;
    r.ryn.MyLoad("", false);
    std::filesystem::remove(modIni::OptionsPath());
    r.prompter.clear();
    EXPECT_TRUE(r.ryn.window().close());
    EXPECT_TRUE(r.prompter.messages().empty());
    EXPECT_TRUE(std::filesystem::exists(modIni::OptionsPath()));
}

}  // namespace
