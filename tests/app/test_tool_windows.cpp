// The tool windows of the program (file utilities, analysis, option, status,
// recovery and transfer windows) belong to the main window: the window manager
// is told so (on X11 the transient-for hint, which Qt writes for dialog-type
// windows only), so it keeps them above the main window. Message boxes and file
// dialogs belong to the window they were asked from, which has the keyboard
// again when they close; a tool window's menu item brings it back in front.
// Also: the option and tool windows fit a 1024 x 768 screen, and the
// butterfly's channel choice is for Dravlin instruments only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/main_menu.h"
#include "app/control_panel/tab_logic.h"
#include "app/options/frm_plot_choice.h"
#include "app/start/program_start.h"
#include "app/platform/qt_prompter.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"

namespace {

// A scripted prompter whose dialogs belong to the window they are asked from, as the program's
// boxes do: when one closes, that window is active again.
struct OwnerPrompter : core::ScriptedPrompter {
    QWidget* owner = nullptr;
    struct HandBack {
        QPointer<QWidget> to;
        explicit HandBack(QWidget* fallback) : to(app::activeOwner(fallback)) {}
        ~HandBack() {
            if (to) to->activateWindow();
        }
    };
    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        HandBack back(owner);
        ScriptedPrompter::info(text, title, icon);
    }
    std::optional<std::string> openPath(const std::string& title, const std::string& initial,
                                        const std::string& filter) override {
        HandBack back(owner);
        return ScriptedPrompter::openPath(title, initial, filter);
    }
    std::vector<std::string> openPaths(const std::string& title, const std::string& initial,
                                       const std::string& filter) override {
        HandBack back(owner);
        return ScriptedPrompter::openPaths(title, initial, filter);
    }
    std::optional<std::string> savePath(const std::string& title, const std::string& initial,
                                        const std::string& filter) override {
        HandBack back(owner);
        return ScriptedPrompter::savePath(title, initial, filter);
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& initial) override {
        HandBack back(owner);
        return ScriptedPrompter::pickFolder(title, initial);
    }
};

// What the window manager is told: a window of a dialog type (the types for which Qt writes the
// X11 transient-for hint) whose transient parent is the owner's window.
bool ownedBy(const QWidget* w, const QWidget* owner) {
    const Qt::WindowType type = w->windowType();
    const bool hinted = type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
    return w->isWindow() && hinted && w->windowHandle() != nullptr && owner->windowHandle() != nullptr &&
           w->windowHandle()->transientParent() == owner->windowHandle();
}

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
    QWidget* topLevel(const char* name) {
        settle();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name) && top->isVisible()) return top;
        return nullptr;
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

TEST(ToolWindows, EveryToolWindowBelongsToTheMainWindow) {
    ToolRig r;
    QWidget* main = &r.ryn.window();
    for (const char* name : {"frmFileUtilities", "frmTempRecovery", "frmFTP", "frmLSF", "frmButterfly",
                             "frm3Dslab", "frmWaveSlab", "frmClassification", "frmWaveMath", "frmAdvOptions",
                             "frmFVDConvert", "frmLogStats", "frmStatus", "frmShortcuts", "frmAbout",
                             "frmGeneric", "frmExtraPlot", "frmPlotter_PlotMax", "frmColorConv"}) {
        SCOPED_TRACE(name);
        r.ryn.openers.open(name);
        QWidget* w = r.topLevel(name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(ownedBy(w, main));
    }
}

// A message box or file dialog asked from a tool window is that window's; without an active tool
// window it is the main window's.
TEST(ToolWindows, BoxesAndDialogsBelongToTheWindowTheyAreAskedFrom) {
    ToolRig r;
    app::QtPrompter prompter(&r.ryn.window());
    r.ryn.openers.open("frmLogStats");
    QWidget* tool = r.topLevel("frmLogStats");
    ASSERT_NE(tool, nullptr);
    const auto parentOfNextBox = [&](const std::function<void()>& ask) {
        QPointer<QWidget> parent;
        bool owned = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) return;
            parent = box->parentWidget();
            owned = parent != nullptr && ownedBy(box, parent);
            if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
        });
        ask();
        return std::pair<QWidget*, bool>(parent.data(), owned);
    };
    for (QWidget* active : {tool, static_cast<QWidget*>(&r.ryn.window())}) {
        SCOPED_TRACE(active->objectName().toStdString());
        active->activateWindow();
        ASSERT_EQ(r.active(), active);
        EXPECT_EQ(parentOfNextBox([&] { prompter.openPath("Load raw log data...", "", "Raw Data (*.lif.raw.bin)"); }),
                  std::make_pair(active, true));
        // Right after the dialog, before any window has the keyboard again: a message about the
        // file chosen goes to the same window.
        QApplication::setActiveWindow(nullptr);
        r.settle();
        EXPECT_EQ(parentOfNextBox([&] { prompter.info("Boxed", "", core::MessageIcon::Information); }),
                  std::make_pair(active, true));
    }
}

TEST(ToolWindows, ComeBackInFrontAfterTheirDialogsAndFromTheirMenuItem) {
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.window);
        ToolRig r;
        r.ryn.menu().trigger(t.menuItem);
        QWidget* w = r.tool(t.window);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(r.active(), w);
        // The dialog (cancelled) is the tool's: the tool has the keyboard again.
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

// Comm Setup (the Hardware tab's button) is the main window's too, so it stays in front of it.
TEST(ToolWindows, CommSetupBelongsToTheMainWindow) {
    struct NoNetwork : core::Pinger {
        bool ping(const std::string&) override { return false; }
    } pinger;
    ToolRig r;
    app::ProgramStart start(r.ryn, pinger);
    start.begin();
    ASSERT_TRUE(r.ryn.tab().windows.showCommSetup);
    r.ryn.tab().windows.showCommSetup();
    QWidget* w = r.topLevel("frmComm");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ownedBy(w, &r.ryn.window()));
    w->hide();
}

// Plot History opens to be answered: it has the keyboard, so Up and Return go to it, not to the
// main window's depth cursor and callouts.
TEST(ToolWindows, PlotHistoryTakesTheKeyboard) {
    ToolRig r;
    QTemporaryDir folder;
    const QString log = folder.path() + "/Example_001.lif.raw.bin";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(apptest::kExampleLog), log));
    {
        QFile plot(folder.path() + "/Example_001.lif.plt");
        ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
        plot.write("[PLOT_1]\r\nTime=12:00\r\nLabel=first\r\n[PLOT_2]\r\nTime=12:05\r\nLabel=second\r\n");
    }
    r.ryn.window().activateWindow();
    ASSERT_EQ(r.active(), &r.ryn.window());
    r.prompter.answerText(log.toStdString());
    QTest::keyClick(r.ryn.window().windowHandle(), Qt::Key_O, Qt::ControlModifier);
    auto* choice = qobject_cast<app::frmPlotChoice*>(r.active());
    ASSERT_NE(choice, nullptr) << r.prompter.lastMessage();
    ASSERT_EQ(choice->lstPlots()->currentRow(), 1);  // the newest
    QTest::keyClick(choice->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(choice->lstPlots()->currentRow(), 0);
    QPointer<app::frmPlotChoice> alive(choice);
    QTest::keyClick(choice->windowHandle(), Qt::Key_Return);
    r.settle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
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

TEST(ToolWindows, PathsShownUseTheSystemsSeparator) {
    ToolRig r;
    r.ryn.openers.open("frmWaveSlab");
    QWidget* slab = r.topLevel("frmWaveSlab");
    ASSERT_NE(slab, nullptr);
    auto* label = slab->findChild<QLabel*>("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              "Files saved to [first data file path]" + QString(QDir::separator()) + "Waveform Output");
    r.ryn.openers.open("frmFileUtilities", 5);
    QWidget* utilities = r.topLevel("frmFileUtilities");
    ASSERT_NE(utilities, nullptr);
    for (const char* name : {"optBatchJPGName_0", "optBatchJPGName_1"}) {
        auto* option = utilities->findChild<QWidget*>(name);
        ASSERT_NE(option, nullptr);
        EXPECT_TRUE(option->toolTip().startsWith("Data" + QString(QDir::separator()))) << name;
        if (QDir::separator() == QLatin1Char('/')) {
            EXPECT_FALSE(option->toolTip().contains('\\')) << name;
        }
    }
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
