// The program end to end through its main window offscreen: the oscilloscope
// simulator on 127.0.0.1 and emulated depth; Ctrl+O opens the example log, F1
// and F2 take the references, F3 starts a push, the emulation plays, 25 steps
// are stored, F3 ends it: the raw log is written, the display is back in its
// viewing state and the new log is on screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app/application.h"
#include "app/frm_a.h"
#include "app/main_push_rig.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"

namespace {

const std::string kExampleLog = std::string(RYN_PROGRAM_DATA_DIR) + "/example data/Example_001.lif.raw.bin";

template <typename F>
bool runUntil(F done, int rounds = 200000) {
    for (int i = 0; i < rounds && !done(); ++i) QCoreApplication::processEvents();
    return done();
}

struct EndToEnd {
    bool fresh = [] {
        std::filesystem::remove(modIni::OptionsPath());
        return true;
    }();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn{prompter, desktop, app::parseCommandLine({})};
    apptest::PushSim push;
    QTemporaryDir folder;

    EndToEnd() {
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        push.connect(ryn);
        prompter.setDefaultBool(true);
        ryn.window().activateWindow();
        QCoreApplication::processEvents();
    }
    // A key pressed in the main window; the menu's keys reach it from every window.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(&ryn.window(), k, m);
        QCoreApplication::processEvents();
    }
    QAbstractButton* button(const char* name) {
        return ryn.commandWindow().findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) {
        QAbstractButton* b = button(name);
        return b != nullptr && b->isVisibleTo(&ryn.commandWindow()) && b->isEnabled();
    }
};

TEST(MainEndToEnd, OpenTakeReferencesAndPushThroughTheWindow) {
    EndToEnd e;
    fCH& hub = e.ryn.hub();

    // Ctrl+O: the loader's dialog answers the example log.
    e.prompter.answerText(kExampleLog);
    e.key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(hub.cData().File_Title_NoExt(), "Example_001") << e.prompter.lastMessage();
    EXPECT_GT(hub.cData().DataPoints(), 100);
    EXPECT_TRUE(e.ryn.window().windowTitle().endsWith("| Example_001"));

    // F1 and F2: the RE and the background from the simulator.
    e.push.emitter();
    e.key(Qt::Key_F1);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.references().running(); }));
    EXPECT_FALSE(hub.arrays.gREWave.empty());
    EXPECT_TRUE(e.ryn.recorder().gREFresh);
    e.push.dark();
    e.key(Qt::Key_F2);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.references().running(); }));
    EXPECT_FALSE(hub.arrays.gBlankWave.empty());

    // F3: the raw-log dialog names the new log; the display goes to its recording state.
    const std::string log = (e.folder.path() + "/E2E-01.lif.raw.bin").toStdString();
    e.prompter.answerText(log);
    e.push.push(e.ryn);
    e.key(Qt::Key_F3);
    ASSERT_TRUE(e.ryn.recorder().busy()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.shown("cmdRecordLog(1)"));
    EXPECT_FALSE(e.shown("cmdRecordLog(0)"));
    EXPECT_FALSE(e.ryn.window().menu("mnuFile")->menuAction()->isEnabled());

    // Play: F4 resumes the emulated depth when it waits paused; 25 steps are stored.
    if (hub.cDepth().EmulatePause()) e.key(Qt::Key_F4);
    EXPECT_FALSE(hub.cDepth().EmulatePause());
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 25; }));

    // F3 again: the log ends, is written, and the display is back to viewing it.
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    EXPECT_TRUE(e.ryn.recorder().lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_FALSE(e.shown("cmdRecordLog(1)"));
    EXPECT_TRUE(e.button("cmdRecordLog(0)")->isVisibleTo(&e.ryn.commandWindow()));
    EXPECT_EQ(hub.cData().File_Title_NoExt(), "E2E-01");
    EXPECT_GE(hub.cData().DataPoints(), 24);
    EXPECT_TRUE(e.ryn.window().windowTitle().endsWith("| E2E-01"));
    EXPECT_TRUE(e.ryn.window().menu("mnuFile")->menuAction()->isEnabled());
    // The log on screen is the new one: its depth window follows the pushed depth.
    EXPECT_LT(e.ryn.plotState().gPlotDepthRange[1], 10.0f);
}

}  // namespace
