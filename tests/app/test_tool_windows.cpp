// The tool windows of the Utilities menu (butterfly, NNLS, 3-D slab, full
// waveform output) after their own file dialogs and when their menu item is
// chosen again while they are open: each comes back in front with the
// keyboard, so keys meant for it never reach the log plot. The dialogs here
// hand the activation back to their owner, the main window, as real ones do.
// Also: the option and tool windows fit a 1024 x 768 screen, and the
// butterfly's channel choice is for Dravlin instruments only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/main_menu.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"

namespace {

// A scripted prompter whose dialogs, when they close, activate the window that owns them.
struct OwnerPrompter : core::ScriptedPrompter {
    QWidget* owner = nullptr;
    void handBack() {
        if (owner != nullptr) owner->activateWindow();
    }
    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        ScriptedPrompter::info(text, title, icon);
        handBack();
    }
    std::optional<std::string> openPath(const std::string& title, const std::string& initial,
                                        const std::string& filter) override {
        auto r = ScriptedPrompter::openPath(title, initial, filter);
        handBack();
        return r;
    }
    std::vector<std::string> openPaths(const std::string& title, const std::string& initial,
                                       const std::string& filter) override {
        auto r = ScriptedPrompter::openPaths(title, initial, filter);
        handBack();
        return r;
    }
    std::optional<std::string> savePath(const std::string& title, const std::string& initial,
                                        const std::string& filter) override {
        auto r = ScriptedPrompter::savePath(title, initial, filter);
        handBack();
        return r;
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initial) override {
        auto r = ScriptedPrompter::pickFolder(title, initial);
        handBack();
        return r;
    }
};

struct ToolRig {
    bool fresh = apptest::MainRig::noOptions();
    OwnerPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn;
    explicit ToolRig(std::vector<std::string> args = {"/F"}) : ryn(prompter, desktop, app::parseCommandLine(args)) {
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        prompter.owner = &ryn.window();
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QWidget* tool(const char* name) { return ryn.window().findChild<QWidget*>(QString::fromLatin1(name)); }
    QWidget* active() {
        settle();
        return QApplication::activeWindow();
    }
};

struct Tool {
    const char* menuItem;
    const char* window;
    const char* button;  // a button that opens one of the window's file dialogs
};
const Tool kTools[] = {{"mnuUtil_Butterfly", "frmButterfly", "cmdGetFile(0)"},
                       {"mnuUtil_NNLS", "frmLSF", "cmdOpen_0"},
                       {"mnuUtil_3D", "frm3Dslab", "cmdFileList_Load"},
                       {"mnuUtil_WaveSlab", "frmWaveSlab", "cmdOutput_Multiple_4"}};

TEST(ToolWindows, ComeBackInFrontAfterTheirDialogsAndFromTheirMenuItem) {
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.window);
        ToolRig r;
        r.ryn.menu().trigger(t.menuItem);
        QWidget* w = r.tool(t.window);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(r.active(), w);
        // The dialog (cancelled) hands the activation to the main window; the tool takes it back.
        auto* button = w->findChild<QPushButton*>(QString::fromLatin1(t.button));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(r.active(), w);
        EXPECT_GE(r.prompter.records().size(), 1u);
        // The operator clicks the main window; the menu item brings the open tool back.
        r.ryn.window().activateWindow();
        ASSERT_EQ(r.active(), &r.ryn.window());
        r.ryn.menu().trigger(t.menuItem);
        EXPECT_EQ(r.active(), w);
        // Minimised, it is restored.
        w->showMinimized();
        r.settle();
        r.ryn.menu().trigger(t.menuItem);
        r.settle();
        EXPECT_FALSE(w->isMinimized());
    }
}

TEST(ToolWindows, ButterflyAfterLoadingASideStaysInFront) {
    ToolRig r;
    r.ryn.menu().trigger("mnuUtil_Butterfly");
    QWidget* w = r.tool("frmButterfly");
    ASSERT_NE(w, nullptr);
    r.prompter.answerText(apptest::kExampleLog);
    w->findChild<QPushButton*>("cmdGetFile(0)")->click();
    EXPECT_EQ(r.active(), w);
    // JPG with one side missing only beeps; the window keeps the keyboard.
    w->findChild<QPushButton*>("cmdPrint(0)")->click();
    EXPECT_EQ(r.active(), w);
}

TEST(ToolWindows, ButterflyChannelChoiceOnlyForDravlinInstruments) {
    for (bool dravlinSwitch : {false, true}) {
        ToolRig r(dravlinSwitch ? std::vector<std::string>{"/F", "/T"} : std::vector<std::string>{"/F"});
        // A Dravlin log loaded does not make the choice appear without "/T".
        r.ryn.hub().modes.gProcessMode = 1;
        r.ryn.menu().trigger("mnuUtil_Butterfly");
        QWidget* w = r.tool("frmButterfly");
        ASSERT_NE(w, nullptr);
        QWidget* choice = w->findChild<QWidget*>("fraPlotChoice");
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->isVisibleTo(w), dravlinSwitch);
    }
}

TEST(ToolWindows, OptionAndToolWindowsFitTheScreen) {
    ToolRig r;
    // The screen's free area less a window frame; the offscreen screen is smaller than 1024 x 768,
    // so the windows are held to it, and never beyond 1024 x 768.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize room(std::min(free.width(), 1024) - 16, std::min(free.height(), 768) - 40);
    for (const char* name : {"frmAdvOptions", "frmWaveMath", "frm3Dslab", "frmClassification"}) {
        SCOPED_TRACE(name);
        r.ryn.openers.open(name);
        r.settle();
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name) && top->isVisible()) w = top;
        ASSERT_NE(w, nullptr);
        EXPECT_LE(w->width(), room.width());
        EXPECT_LE(w->height(), room.height());
        EXPECT_GE(w->width(), 300);
    }
}

}  // namespace
