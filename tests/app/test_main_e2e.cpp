// The program end to end through its main window offscreen: the oscilloscope
// simulator on 127.0.0.1 and emulated depth; Ctrl+O opens the example log, F1
// and F2 take the references, F3 starts a push, the emulation plays, 25 steps
// are stored, F3 ends it: the raw log is written, the display is back in its
// viewing state (the emulation window put away) and the new log is on screen.
// Then the same push with the depth from the depth board simulator (a string pot
// on a pseudo-terminal): the log waits on the zero-depth question until GO, and
// after it "Recover R&E" makes Record available again. Last, the program as it
// starts, reaching the simulator at the address its options file names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_push_rig.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/hub_ui_qt.h"
#include "app/start/program_start.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/serial_port.h"
#include "sim/depth_board_sim.h"
#include "support/absent_port.h"
#include "support/log_session.h"

namespace {

using apptest::kExampleLog;

using apptest::runUntil;

struct EndToEnd : apptest::PushReadyRig {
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
    // F1 on the emitter, then F2 in the dark, each waited for: whether both came to their end.
    bool takeReferences() {
        push.emitter();
        key(Qt::Key_F1);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.dark();
        key(Qt::Key_F2);
        return runUntil([&] { return !ryn.references().running(); });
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

    // The emulation window stands over the JPG button, which the log disables.
    app::frmEmulate* emulate = app::emulationWindow(e.ryn);
    ASSERT_NE(emulate, nullptr);
    EXPECT_TRUE(emulate->isVisible());
    EXPECT_EQ(emulate->pos(), e.button("cmdPrint(0)")->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(e.button("cmdPrint(0)")->isEnabled());

    // Play: F4 resumes the emulated depth when it waits paused; 25 steps are stored.
    if (hub.cDepth().EmulatePause()) e.key(Qt::Key_F4);
    EXPECT_FALSE(hub.cDepth().EmulatePause());
    EXPECT_TRUE(emulate->cmdEmulate(1)->isVisibleTo(emulate));
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 25; }));

    // F3 again: the log ends, is written, and the display is back to viewing it.
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    EXPECT_TRUE(e.ryn.recorder().lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_FALSE(e.shown("cmdRecordLog(1)"));
    EXPECT_TRUE(e.button("cmdRecordLog(0)")->isVisibleTo(&e.ryn.commandWindow()));
    // A standard log without continuous logging: Record waits for the next reference.
    EXPECT_FALSE(e.button("cmdRecordLog(0)")->isEnabled());
    EXPECT_EQ(hub.cData().File_Title_NoExt(), "E2E-01");
    EXPECT_GE(hub.cData().DataPoints(), 24);
    EXPECT_TRUE(e.ryn.window().windowTitle().endsWith("| E2E-01"));
    EXPECT_TRUE(e.ryn.window().menu("mnuFile")->menuAction()->isEnabled());
    // The emulation window is put away with Play shown and both buttons disabled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(emulate->isVisible());
    EXPECT_TRUE(emulate->cmdEmulate(0)->isVisibleTo(emulate));
    EXPECT_FALSE(emulate->cmdEmulate(1)->isVisibleTo(emulate));
    EXPECT_FALSE(emulate->cmdEmulate(0)->isEnabled());
    EXPECT_FALSE(emulate->cmdEmulate(1)->isEnabled());
    // The log on screen is the new one: its depth window follows the pushed depth.
    EXPECT_LT(e.ryn.plotState().gPlotDepthRange[1], 10.0f);
    // F1: a fresh RE makes Record available again.
    e.push.emitter();
    e.key(Qt::Key_F1);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.references().running(); }));
    EXPECT_TRUE(e.shown("cmdRecordLog(0)"));
}

// In an emulated push Space acquires and pauses, as the emulation window says, wherever the focus
// is: the keys come through the main window as the window system delivers them, to the End button
// that took the focus when the panel holding it was hidden. Only F3 ends the push.
TEST(MainEndToEnd, SpaceDuringAnEmulatedPushPausesAndAcquiresAndNeverEndsIt) {
    EndToEnd e;
    fCH& hub = e.ryn.hub();
    ASSERT_TRUE(e.takeReferences());
    const std::string log = (e.folder.path() + "/SPACE-01.lif.raw.bin").toStdString();
    e.prompter.answerText(log);
    e.push.push(e.ryn);
    e.key(Qt::Key_F3);
    ASSERT_TRUE(e.ryn.recorder().busy()) << e.prompter.lastMessage();
    app::frmEmulate* emulate = app::emulationWindow(e.ryn);
    ASSERT_NE(emulate, nullptr);
    ASSERT_TRUE(emulate->isVisible());

    QWindow* top = e.ryn.window().windowHandle();
    ASSERT_NE(top, nullptr);
    e.ryn.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.ryn.window()));
    QAbstractButton* end = e.button("cmdRecordLog(1)");
    end->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), end);
    auto space = [&] {
        QTest::keyClick(top, Qt::Key_Space);
        QCoreApplication::processEvents();
    };

    // Paused at the start: Space acquires, Space again pauses; the push goes on.
    const bool pausedAtStart = hub.cDepth().EmulatePause();
    space();
    EXPECT_NE(hub.cDepth().EmulatePause(), pausedAtStart);
    if (hub.cDepth().EmulatePause()) space();
    ASSERT_FALSE(hub.cDepth().EmulatePause());
    EXPECT_TRUE(emulate->cmdEmulate(1)->isVisibleTo(emulate));
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 5; }));
    space();
    EXPECT_TRUE(hub.cDepth().EmulatePause());
    EXPECT_TRUE(emulate->cmdEmulate(0)->isVisibleTo(emulate));
    EXPECT_TRUE(e.ryn.recorder().busy());
    EXPECT_TRUE(e.shown("cmdRecordLog(1)"));
    EXPECT_EQ(QApplication::focusWidget(), end);
    space();
    EXPECT_FALSE(hub.cDepth().EmulatePause());
    EXPECT_TRUE(e.ryn.recorder().busy());

    // F3 ends it and the log is written.
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    EXPECT_TRUE(e.ryn.recorder().lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(log));
}

// The string pot on the depth board: the depth grows as the pot's voltage falls (8 ft at 0 V with
// a calibration of 10).
struct BoardPush {
    sim::BoardSim board;
    QTimer pot;
    int count = 0xF00;

    void connect(app::Application& ryn) {
        fCH& hub = ryn.hub();
        const int port = hub.Comm(fCH::kCommDepth).commPort();
        hub.setDeviceResolver(
            [this, port](int n) { return n == port ? board.slaveName() : testsupport::absentPort(); });
        hub.cDepth().setCommandPauseMs(1);
        ryn.settings.setText("Tab", "txtUniMeasCal", "10");
        ryn.settings.select("Tab", "optDepthType", 1);
    }
    void send() { board.sendLine(QByteArray("U2") + QByteArray::number(count, 16).toUpper().rightJustified(3, '0')); }
    // The probe goes down: a reading every few milliseconds, each a little deeper.
    void start() {
        pot.setInterval(4);
        QObject::connect(&pot, &QTimer::timeout, &pot, [this] {
            if (count > 0x20) count -= 6;
            send();
        });
        pot.start();
    }
};

TEST(MainEndToEnd, PushWithTheDepthBoardWaitsForTheZeroDepthQuestion) {
    EndToEnd e;
    fCH& hub = e.ryn.hub();
    BoardPush depth;
    depth.connect(e.ryn);
    ASSERT_EQ(hub.cDepth().DepthMode(), 1);
    ASSERT_TRUE(runUntil([&] { return depth.board.commands().contains("M"); }));
    depth.send();
    ASSERT_TRUE(runUntil([&] { return hub.cDepth().StatusOK(); })) << e.prompter.lastMessage();

    ASSERT_TRUE(e.takeReferences());
    ASSERT_TRUE(e.shown("cmdRecordLog(0)"));

    // F3: the log is named and the display switched, then the start waits on the question.
    const std::string log = (e.folder.path() + "/BOARD-01.lif.raw.bin").toStdString();
    e.prompter.answerText(log);
    e.push.push(e.ryn);
    e.key(Qt::Key_F3);
    app::frmZeroDepth* question = e.ryn.qtHubUi().zeroDepth();
    ASSERT_NE(question, nullptr) << e.prompter.lastMessage();
    EXPECT_TRUE(e.ryn.qtHubUi().zeroDepthOpen());
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->windowTitle(), "Depth Zero");
    EXPECT_TRUE(e.shown("cmdRecordLog(1)"));
    EXPECT_FALSE(e.shown("cmdRecordLog(0)"));
    EXPECT_EQ(hub.arrays.gDataIndex, 0);
    // Nothing is stored while the question waits.
    depth.start();
    for (int i = 0; i < 2000; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(hub.arrays.gDataIndex, 0);

    // GO (Enter on the question): the depth is zeroed here and the push records.
    QTest::keyClick(question, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.ryn.qtHubUi().zeroDepthOpen());
    ASSERT_TRUE(e.ryn.recorder().busy()) << e.prompter.lastMessage();
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 25; }));
    EXPECT_GE(hub.cDepth().Depth_Current_Ft(), 0.0f);

    // F3 ends it: written, viewing state, the new log on screen.
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    depth.pot.stop();
    EXPECT_TRUE(e.ryn.recorder().lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_FALSE(e.shown("cmdRecordLog(1)"));
    EXPECT_TRUE(e.button("cmdRecordLog(0)")->isVisibleTo(&e.ryn.commandWindow()));
    EXPECT_EQ(hub.cData().File_Title_NoExt(), "BOARD-01");
    EXPECT_GE(hub.cData().DataPoints(), 24);
    EXPECT_TRUE(e.ryn.window().windowTitle().endsWith("| BOARD-01"));
    EXPECT_TRUE(e.ryn.window().menu("mnuFile")->menuAction()->isEnabled());

    // Record waits for a reference: "Recover R&E" reads the last one back from the oscilloscope.
    EXPECT_FALSE(e.button("cmdRecordLog(0)")->isEnabled());
    e.ryn.window().action("mnuAcq_Recover(0)")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.shown("cmdRecordLog(0)")) << e.prompter.lastMessage();
}

// Pings answered for the hosts listed, every host asked noted.
struct ListedPinger : core::Pinger {
    std::set<std::string> up;
    std::vector<std::string> asked;
    bool ping(const std::string& address) override {
        asked.push_back(address);
        return up.count(address) != 0;
    }
};

// The program as it starts, pointed by its options file at the simulators on this machine: the start
// reaches the oscilloscope at the stored address, F1, F2 and F3 record a short log from the window,
// F3 ends it, and the log file reads back with the steps and the RE that were recorded.
TEST(MainEndToEnd, StartsOnTheStoredAddressesRecordsFromTheWindowAndReadsBack) {
    apptest::MainRig r(std::vector<std::string>{});
    apptest::PushSim push;
    push.sim.xIncrement = "5.0E-10";
    push.sim.horizontalDelay = "2.0E-8";
    push.sim.yMult = "1.0E-4";
    push.sim.placeReFront(41.5);
    push.emitter();
    r.ryn.hub().cScope().setClock(&push.clock);
    {
        std::filesystem::create_directories(std::filesystem::path(modIni::OptionsPath()).parent_path());
        std::ofstream out(modIni::OptionsPath(), std::ios::binary);
        out << "[Network]\r\n0,ScopeResource=" << push.sim.resource()
            << "\r\n10,HDHost=127.0.0.1\r\n20,UnitHost=127.0.0.1\r\n21,PCAddress=127.0.0.1\r\n";
    }
    ListedPinger pinger;
    pinger.up = {"127.0.0.1"};
    app::ProgramStart start(r.ryn, pinger);
    start.begin();
    ASSERT_TRUE(r.ryn.gAcquisitionMode);
    EXPECT_EQ(start.plan().scopeResource, push.sim.resource());
    // The oscilloscope stage, then the PC's address (this machine holds 127.0.0.1); Esc hands over
    // before the serial devices' stages.
    start.sequence().tick();
    start.sequence().tick();
    ASSERT_TRUE(r.ryn.hub().cScope().StatusOK()) << r.prompter.lastMessage();
    start.sequence().escape();
    ASSERT_TRUE(start.handedOver());
    r.ryn.tab().tmrUpdate.stop();
    r.ryn.tab().tmrDisplayTime.stop();
    r.ryn.tab().tmrDepthCheck.stop();
    EXPECT_EQ(pinger.asked, std::vector<std::string>{"127.0.0.1"});
    for (const auto& m : r.prompter.messages()) {
        EXPECT_EQ(m.find("Scope not found"), std::string::npos) << m;
        EXPECT_EQ(m.find("Check IP address"), std::string::npos) << m;
    }
    push.sim.settle();
    push.sim.horizontalDelay = "2.0E-8";
    push.sim.placeReFront(41.5);
    r.ryn.hub().cDepth().Init_Emulate(false);
    r.prompter.setDefaultBool(true);
    r.ryn.window().activateWindow();
    auto key = [&](Qt::Key k) {
        QTest::keyClick(&r.ryn.window(), k);
        QCoreApplication::processEvents();
    };
    fCH& hub = r.ryn.hub();

    push.emitter();
    key(Qt::Key_F1);
    ASSERT_TRUE(runUntil([&] { return !r.ryn.references().running(); }));
    ASSERT_FALSE(hub.arrays.gREWave.empty()) << r.prompter.lastMessage();
    push.dark();
    key(Qt::Key_F2);
    ASSERT_TRUE(runUntil([&] { return !r.ryn.references().running(); }));
    ASSERT_FALSE(hub.arrays.gBlankWave.empty()) << r.prompter.lastMessage();

    QTemporaryDir folder;
    const std::string log = (folder.path() + "/NET-01.lif.raw.bin").toStdString();
    r.prompter.answerText(log);
    push.push(r.ryn);
    key(Qt::Key_F3);
    ASSERT_TRUE(r.ryn.recorder().busy()) << r.prompter.lastMessage();
    if (hub.cDepth().EmulatePause()) key(Qt::Key_F4);
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 12; }));
    key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !r.ryn.recorder().busy(); }));
    push.layers.stop();
    ASSERT_TRUE(r.ryn.recorder().lastWriteOk()) << r.prompter.lastMessage();
    const std::vector<float> re = hub.arrays.gREWave;
    const int points = hub.cData().DataPoints();
    ASSERT_GE(points, 11);
    std::vector<float> depths;
    for (int i = 0; i < points; ++i) depths.push_back(hub.arrays.gDataTable(core::kColDepth, i));

    // Read back by a session of its own.
    testsupport::LogSession<> back;
    std::string path = log, exportPath;
    bool quiet = false, plan = false;
    ASSERT_EQ(modFileIO::LoadRawLog(back.ctx, back.svc, path, quiet, exportPath, plan), modFileIO::kLoadDone)
        << back.prompter.lastMessage();
    EXPECT_EQ(back.data.File_Title_NoExt(), "NET-01");
    ASSERT_EQ(back.data.DataPoints(), points);
    // The RE as the file keeps it: to the hundredth of a millivolt.
    ASSERT_EQ(back.arrays.gREWave.size(), re.size());
    for (size_t i = 0; i < re.size(); ++i) EXPECT_NEAR(back.arrays.gREWave[i], re[i], 0.0051) << i;
    for (int i = 0; i < points; ++i) EXPECT_FLOAT_EQ(back.arrays.gDataTable(core::kColDepth, i), depths[i]) << i;
    EXPECT_GT(back.arrays.gWaveMatrix.pointCount(), 0);
}

}  // namespace
