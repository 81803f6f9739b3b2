// What the operator's clicks and keys do while the window thread waits on a disk that does not
// answer, through the real main window: the end of a push saving its log, and a start checking the
// folder it names. Each command that would reach into the log or start, open, output or open a tool
// is refused with one short message and runs nothing; the view still changes; the log saved after
// is the one recorded. A quit during the save closes the program once the log is kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/reference.h"
#include "acquisition/replay_logic.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "app/main_window/command_gate.h"
#include "app/main_window/command_gate_filter.h"
#include "app/recording/frm_replay.h"
#include "app/recording/hub_ui_qt.h"
#include "core/sync_worker.h"
#include "instruments/depth/cryn_depth.h"
#include "logfiles/file_io.h"
#include "support/held_io.h"
#include "support/log_session.h"

namespace {

using apptest::runUntil;
using testsupport::HeldIo;
using testsupport::IoCall;

struct Rig : apptest::PushReadyRig {
    std::string field = (folder.path() + "/field").toStdString();
    bool made = std::filesystem::create_directories(field);
    HeldIo disk{field};
    int ended = 0;
    Rig() {
        acq::Recorder& rec = ryn.recorder();
        rec.notAnsweringMs = 60000;  // the waits below end when the disk answers, not at the limit
        rec.syncWorker().setProgressFunction(disk.progressFunction());
        QObject::connect(&rec, &acq::Recorder::logEnded, [this] { ++ended; });
    }
    ~Rig() { disk.answer(); }
    QWindow* top() { return ryn.window().windowHandle(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(top(), k, mods);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void click(QWidget* w, bool twice = false) {
        const QPoint at = w->mapTo(&ryn.window(), w->rect().center());
        if (twice)
            QTest::mouseDClick(top(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(top(), Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QWidget* widget(const char* name) {
        for (QWidget* w : ryn.window().findChildren<QWidget*>(QLatin1String(name)))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // The references taken (F1, F2) and the push's log named: F3 then starts it.
    bool references() {
        push.emitter();
        key(Qt::Key_F1);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.dark();
        key(Qt::Key_F2);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.push(ryn);
        return true;
    }
    // Running with a few points stored, the depth played.
    bool pushing() {
        if (!ryn.recorder().busy()) return false;
        if (ryn.hub().cDepth().EmulatePause()) key(Qt::Key_F4);
        return runUntil([&] { return ryn.hub().arrays.gDataIndex >= 3; });
    }
    // The next tab (F11) until the control of that name is shown.
    bool turnTabsTo(const char* name) {
        for (int i = 0; i < 6 && widget(name) == nullptr; ++i) key(Qt::Key_F11);
        return widget(name) != nullptr;
    }
    std::set<QWidget*> shownWindows() const {
        std::set<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() != QLatin1String("msgCommandRefused")) shown.insert(w);
        return shown;
    }
};

// One thing the operator does: a key, or a click on a control of the main window.
struct Try {
    const char* what;
    std::function<void(Rig&)> act;
};

std::vector<Try> commands() {
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [k, mods](Rig& r) { r.key(k, mods); };
    };
    const auto click = [](const char* name, bool twice = false) {
        return [name, twice](Rig& r) {
            QWidget* w = r.widget(name);
            ASSERT_NE(w, nullptr) << name << " is not shown";
            r.click(w, twice);
        };
    };
    return {
        {"Open Log (Ctrl+O)", key(Qt::Key_O, Qt::ControlModifier)},
        {"Reload Current (F5)", key(Qt::Key_F5)},
        {"Log (F3)", key(Qt::Key_F3)},
        {"Reference Emitter (F1)", key(Qt::Key_F1)},
        {"Background (F2)", key(Qt::Key_F2)},
        {"JPG (Ctrl+I)", key(Qt::Key_I, Qt::ControlModifier)},
        {"PDF (Ctrl+D)", key(Qt::Key_D, Qt::ControlModifier)},
        {"Print (Ctrl+P)", key(Qt::Key_P, Qt::ControlModifier)},
        {"Dual JPG & PDF (F8)", key(Qt::Key_F8)},
        {"Clear All Waveforms & Text (Ctrl+X)", key(Qt::Key_X, Qt::ControlModifier)},
        {"Plot Max (Ctrl+M)", key(Qt::Key_M, Qt::ControlModifier)},
        {"Advanced Options (Ctrl+A)", key(Qt::Key_A, Qt::ControlModifier)},
        {"the command window's Open", click("cmdLoadLog")},
        {"the command window's JPG", click("cmdPrint(0)")},
        {"the command window's Print", click("cmdPrint(1)")},
        {"the Info tab's Transfer",
         [click](Rig& r) {
             ASSERT_TRUE(
                 r.turnTabsTo("cmdTransferInfo"));  // the tabs are the view: they turn during the wait
             click("cmdTransferInfo")(r);
         }},
        {"a log of the Browse tab opened",
         [](Rig& r) {
             ASSERT_TRUE(r.turnTabsTo("FilList"));
             auto* list = qobject_cast<QListWidget*>(r.widget("FilList"));
             ASSERT_NE(list, nullptr);
             ASSERT_TRUE(runUntil([&] { return list->count() > 0; }));
             QWidget* port = list->viewport();
             const QPoint at = port->mapTo(&r.ryn.window(), list->visualItemRect(list->item(0)).center());
             QTest::mouseDClick(r.top(), Qt::LeftButton, Qt::NoModifier, at);
             // Browse looks whether the file is there on a thread of its own: its answer comes later.
             for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
         }},
    };
}

// Tries every command while `waiting` holds; each must be refused with `told` and run nothing.
// Then a view command (the next tab) must still work.
void tryAll(Rig& r, const std::function<bool()>& waiting, const std::string& told) {
    const std::string path = r.ryn.hub().cData().File_FullPath();
    for (const Try& t : commands()) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(waiting());
        const std::size_t asked = r.prompter.records().size();
        const auto windows = r.shownWindows();
        const std::int64_t points = r.ryn.hub().arrays.gDataIndex;
        const int toldBefore = r.ryn.commandGateFilter().toldCount();
        t.act(r);
        EXPECT_TRUE(waiting()) << "the wait ended under the command";
        EXPECT_GT(r.ryn.commandGateFilter().toldCount(), toldBefore);
        EXPECT_EQ(r.ryn.commandGateFilter().lastTold(), told);
        const QLabel* note = r.ryn.commandGateFilter().note();
        EXPECT_EQ(note != nullptr ? note->text().toStdString() : "(nothing shown)", told);
        EXPECT_EQ(r.prompter.records().size(), asked) << r.prompter.lastMessage();
        EXPECT_EQ(r.shownWindows(), windows) << "a window was opened";
        EXPECT_FALSE(r.ryn.references().running());
        EXPECT_EQ(r.ryn.hub().arrays.gDataIndex, points);
        EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), path);
        EXPECT_EQ(r.ended, 0);
    }
    // The view: the next tab (F11) turns the control panel.
    const int tab = r.ryn.tab().currentTab();
    const int toldBefore = r.ryn.commandGateFilter().toldCount();
    r.key(Qt::Key_F11);
    EXPECT_NE(r.ryn.tab().currentTab(), tab);
    EXPECT_EQ(r.ryn.commandGateFilter().toldCount(), toldBefore);
}

// The points stored, as the log read back must hold them.
std::vector<float> column(const core::LogArrays& a, int item, std::int32_t points) {
    std::vector<float> v;
    for (std::int32_t i = 0; i < points; ++i) v.push_back(a.gDataTable(item, i));
    return v;
}

void expectSavedAsRecorded(Rig& r, const std::string& log, std::int32_t points,
                           const std::vector<float>& depths, const std::vector<float>& heights) {
    testsupport::LogSession<> back;
    std::string path = log, exportPath;
    bool quiet = false, plan = false;
    ASSERT_EQ(modFileIO::LoadRawLog(back.ctx, back.svc, path, quiet, exportPath, plan), modFileIO::kLoadDone)
        << back.prompter.lastMessage();
    ASSERT_EQ(back.data.DataPoints(), points);
    // The signal is worked out again from the waveforms read: the same to the fourth digit.
    const auto same = [](const std::vector<float>& read, const std::vector<float>& recorded) {
        ASSERT_EQ(read.size(), recorded.size());
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], recorded[i], 1e-4 * std::max(1.0f, std::abs(recorded[i]))) << "point " << i;
    };
    same(column(back.arrays, 0, points), depths);
    same(column(back.arrays, 1, points), heights);
    EXPECT_EQ(r.ended, 1);
}

TEST(CommandsDuringWaits, RefusedWhileTheEndSavesTheLogAndTheLogIsTheOneRecorded) {
    Rig r;
    const std::string log = r.field + "/SAVING.lif.raw.bin";
    ASSERT_TRUE(r.references());
    r.prompter.answerText(log);
    r.key(Qt::Key_F3);
    ASSERT_TRUE(r.pushing()) << r.prompter.lastMessage();
    // A file for Browse to offer: the earlier log of the hole.
    std::filesystem::copy_file(apptest::kExampleLog, r.field + "/EARLIER.lif.raw.bin");
    r.ryn.tab().FileBrowser_ShowFile(r.field + "/EARLIER.lif.raw.bin");
    r.disk.hold(IoCall::Sync);
    ASSERT_TRUE(runUntil([&] { return r.disk.heldNow() > 0; }));

    acq::Recorder& rec = r.ryn.recorder();
    std::int32_t points = 0;
    std::vector<float> depths, heights;
    bool tried = false;
    QTimer operatorDuringTheSave;
    operatorDuringTheSave.setSingleShot(true);
    QObject::connect(&operatorDuringTheSave, &QTimer::timeout, [&] {
        if (!rec.savingLog() || r.disk.heldNow() == 0) return operatorDuringTheSave.start(5);
        points = r.ryn.hub().cData().DataPoints();
        depths = column(r.ryn.hub().arrays, 0, points);
        heights = column(r.ryn.hub().arrays, 1, points);
        tryAll(
            r, [&] { return rec.savingLog(); }, app::CommandGate::kSaving);
        tried = true;
        r.disk.answer();
    });
    operatorDuringTheSave.start(5);
    r.key(Qt::Key_F3);  // the end waits for the disk inside the key
    ASSERT_TRUE(runUntil([&] { return !rec.busy(); }));
    ASSERT_TRUE(tried) << "the save did not wait";
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    ASSERT_GE(points, 3);
    expectSavedAsRecorded(r, log, points, depths, heights);
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), log);
}

TEST(CommandsDuringWaits, RefusedWhileTheStartChecksItsFolder) {
    Rig r;
    const std::string log = r.field + "/STARTING.lif.raw.bin";
    std::filesystem::copy_file(apptest::kExampleLog, r.field + "/EARLIER.lif.raw.bin");
    r.ryn.tab().FileBrowser_ShowFile(r.field + "/EARLIER.lif.raw.bin");
    ASSERT_TRUE(r.references());
    acq::Recorder& rec = r.ryn.recorder();
    r.disk.hold(IoCall::Open | IoCall::Unlink);  // the folder's trial file
    r.prompter.answerText(log);
    bool tried = false;
    QTimer operatorDuringTheCheck;
    operatorDuringTheCheck.setSingleShot(true);
    QObject::connect(&operatorDuringTheCheck, &QTimer::timeout, [&] {
        if (!rec.starting() || r.disk.heldNow() == 0) return operatorDuringTheCheck.start(5);
        tryAll(
            r, [&] { return rec.starting() && !r.ryn.hub().modes.gAcquiring; }, app::CommandGate::kStarting);
        tried = true;
        r.disk.answer();
    });
    operatorDuringTheCheck.start(5);
    r.key(Qt::Key_F3);  // the start waits for the disk inside the key
    ASSERT_TRUE(tried) << "the start did not wait";
    ASSERT_TRUE(r.pushing()) << r.prompter.lastMessage();
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), log);
    r.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !rec.busy(); }));
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    const std::int32_t points = r.ryn.hub().cData().DataPoints();
    ASSERT_GE(points, 3);
    expectSavedAsRecorded(r, log, points, column(r.ryn.hub().arrays, 0, points),
                          column(r.ryn.hub().arrays, 1, points));
}

// A log replayed point by point runs the events while its tables are being filled: the commands are
// refused as above, and the replay's own Stop still ends it.
TEST(CommandsDuringWaits, RefusedWhileALogIsReplayedWhoseStopStillWorks) {
    Rig r;
    r.ryn.settings.setChecked("AdvOptions", "chkReplay", true);
    r.ryn.settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    r.ryn.settings.setText("AdvOptions", "txtDelayTime", "10");
    const std::string field = r.field;
    std::filesystem::copy_file(apptest::kExampleLog, field + "/EARLIER.lif.raw.bin");
    r.ryn.tab().FileBrowser_ShowFile(field + "/EARLIER.lif.raw.bin");
    bool tried = false, stopped = false;
    QTimer operatorDuringTheReplay;
    operatorDuringTheReplay.setSingleShot(true);
    QObject::connect(&operatorDuringTheReplay, &QTimer::timeout, [&] {
        if (!r.ryn.hub().modes.gLoading) return operatorDuringTheReplay.start(5);
        tryAll(
            r, [&] { return r.ryn.hub().modes.gLoading; }, app::CommandGate::kLoading);
        tried = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* replay = qobject_cast<app::frmReplay*>(w); replay != nullptr && replay->isVisible()) {
                QTest::mouseClick(replay->cmdReplay(acq::kReplayStop), Qt::LeftButton);
                stopped = !r.ryn.settings.checked("AdvOptions", "chkReplay_Loop") ||
                          r.ryn.settings.checked("AdvOptions", "chkReplay_Cancel");
            }
    });
    operatorDuringTheReplay.start(0);
    // Should the replay go on regardless, it is stopped after a while so that the test ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        r.ryn.settings.setChecked("AdvOptions", "chkReplay_Loop", false);
        r.ryn.settings.setChecked("AdvOptions", "chkReplay_Cancel", true);
    });
    guard.start(30000);
    EXPECT_EQ(r.ryn.loadLog(apptest::kExampleLog), modFileIO::kLoadDone);
    EXPECT_TRUE(tried) << "the replay ran no events";
    EXPECT_TRUE(stopped) << "the replay's Stop was not taken";
    EXPECT_TRUE(guard.isActive()) << "the replay did not stop";
    EXPECT_EQ(r.ryn.hub().cData().File_Title_NoExt(), "Example_001");
}

// Temp File Recovery rebuilds and saves its log away from the window thread under the same box, which
// is not modal: the commands are refused while the box stands, and run again once it has gone.
TEST(CommandsDuringWaits, RefusedWhileTheSavingBoxStandsForARecovery) {
    apptest::MainRig r(std::vector<std::string>{});
    r.ryn.window().show();
    auto ctrlO = [&] {
        QTest::keyClick(r.ryn.window().windowHandle(), Qt::Key_O, Qt::ControlModifier);
        r.settle();
    };
    r.ryn.qtHubUi().savingLog(true);
    ctrlO();
    EXPECT_FALSE(r.prompter.saw("Load raw log data...")) << r.prompter.lastMessage();
    EXPECT_EQ(r.ryn.commandGateFilter().lastTold(), app::CommandGate::kSaving);
    r.ryn.qtHubUi().savingLog(false);
    r.prompter.answerText(std::nullopt);
    ctrlO();
    EXPECT_TRUE(r.prompter.saw("Load raw log data...")) << r.prompter.lastMessage();
}

// Ctrl+Q while the disk holds the save: nothing more is asked of the push; the end goes on, asks
// once for another folder when the disk stays dead, and the program closes with the log there.
TEST(CommandsDuringWaits, QuitDuringTheSaveClosesOnceTheLogIsKept) {
    Rig r;
    const std::string stick = (r.folder.path() + "/stick").toStdString();
    std::filesystem::create_directories(stick);
    const std::string log = r.field + "/QUIT.lif.raw.bin";
    ASSERT_TRUE(r.references());
    r.prompter.answerText(log);
    r.key(Qt::Key_F3);
    ASSERT_TRUE(r.pushing()) << r.prompter.lastMessage();
    acq::Recorder& rec = r.ryn.recorder();
    // Long enough that the other folder's disk, which answers, is never taken for a dead one while
    // the dead disk's hold stops the progress every disk shows here.
    rec.notAnsweringMs = 3000;
    r.disk.hold(IoCall::Sync);
    ASSERT_TRUE(runUntil([&] { return r.disk.heldNow() > 0; }));
    bool closed = false;
    QObject::connect(&r.ryn, &app::Application::closed, [&] { closed = true; });
    r.prompter.answerText(stick + "/QUIT.lif.raw.bin");
    bool quitSent = false;
    QTimer operatorQuits;
    operatorQuits.setSingleShot(true);
    QObject::connect(&operatorQuits, &QTimer::timeout, [&] {
        if (!rec.savingLog()) return operatorQuits.start(5);
        r.key(Qt::Key_Q, Qt::ControlModifier);
        quitSent = true;
    });
    operatorQuits.start(5);
    r.key(Qt::Key_F3);
    ASSERT_TRUE(apptest::runWithin([&] { return closed; })) << r.prompter.lastMessage();
    EXPECT_TRUE(quitSent);
    EXPECT_FALSE(r.prompter.saw(app::Application::kCloseWhileRecording));
    EXPECT_TRUE(std::filesystem::exists(stick + "/QUIT.lif.raw.bin"));
    EXPECT_EQ(r.ended, 1);
}

}  // namespace
