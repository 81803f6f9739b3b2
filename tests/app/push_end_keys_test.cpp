// The end of a push through the real main window, as the operator meets it: keys that reach the
// "Saving the log..." box while the disk holds the save, keys pressed just after it went, the busy
// pointer over it, and the notice of a full disk where the desktop places the windows itself
// (natively on Wayland: a panel inside the main window).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_push_rig.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/hub_ui_qt.h"
#include "app/recording/recording_notice_panel.h"
#include "app/recording/saving_log_box.h"
#include "core/sync_worker.h"
#include "display/windows/busy_pointer.h"
#include "instruments/depth/cryn_depth.h"
#include "logfiles/file_io.h"
#include "support/held_disk.h"
#include "support/log_session.h"
#include "support/small_disk.h"

namespace {

using apptest::runUntil;

using testsupport::HeldDisk;

struct Push : apptest::PushReadyRig {
    HeldDisk disk;
    int ended = 0;
    Push() {
        ryn.recorder().syncWorker().setSyncFunction([this](int fd, core::SyncKind kind) { return disk.sync(fd, kind); });
        QObject::connect(&ryn.recorder(), &acq::Recorder::logEnded, [this] { ++ended; });
    }
    ~Push() { disk.setOpen(true); }
    QWindow* top() { return ryn.window().windowHandle(); }
    void key(Qt::Key k) {
        QTest::keyClick(QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow() : top(), k);
        QCoreApplication::processEvents();
    }
    void click(QWidget* w) {
        QTest::mouseClick(top(), Qt::LeftButton, Qt::NoModifier, w->mapTo(&ryn.window(), w->rect().center()));
        QCoreApplication::processEvents();
    }
    QWidget* command(const char* name) { return ryn.commandWindow().findChild<QWidget*>(QLatin1String(name)); }
    bool startPush(const std::string& log) {
        push.emitter();
        QTest::keyClick(top(), Qt::Key_F1);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.dark();
        QTest::keyClick(top(), Qt::Key_F2);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        prompter.answerText(log);
        push.push(ryn);
        QTest::keyClick(top(), Qt::Key_F3);
        QCoreApplication::processEvents();
        if (!ryn.recorder().busy()) return false;
        if (ryn.hub().cDepth().EmulatePause()) QTest::keyClick(top(), Qt::Key_F4);
        return runUntil([&] { return ryn.hub().arrays.gDataIndex >= 3; });
    }
    app::SavingLogBox* savingBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dlgSavingLog" && w->isVisible()) return dynamic_cast<app::SavingLogBox*>(w);
        return nullptr;
    }
};

// The disk holds the save; the operator hammers Escape, Return, Space and F1 at the box. The box
// stays, sets no pointer of its own (the program's busy pointer stands over it), and the keys
// change nothing: the log is saved whole once the disk answers,
// the push ends once, and nothing else is started. Space and Return pressed just after the box went
// press no button of the main window, not even End's neighbour Open that the keys fell to when the
// push was ended with the mouse: no "Load raw log data..." dialog.
TEST(PushEnd, KeysAtTheSavingBoxAndJustAfterItChangeNothingAndTheLogIsWhole) {
    for (const bool wayland : {false, true}) {
        SCOPED_TRACE(wayland ? "natively on Wayland" : "X11");
        Push p;
        p.ryn.qtHubUi().setNativeWayland(wayland);
        const std::string log = (p.folder.path() + (wayland ? "/KEYS-W.lif.raw.bin" : "/KEYS-X.lif.raw.bin")).toStdString();
        ASSERT_TRUE(p.startPush(log)) << p.prompter.lastMessage();
        p.disk.setOpen(false);
        QWidget* end = p.command("cmdRecordLog(1)");
        ASSERT_TRUE(end != nullptr && end->isVisible());
        // The end waits for the disk inside the click: what the operator does meanwhile comes from
        // the events it still serves.
        std::vector<Qt::Key> keys{Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_F1, Qt::Key_Escape};
        size_t sent = 0;
        bool ownCursor = false, boxWent = false, endedEarly = false;
        QPointer<app::SavingLogBox> held;
        QTimer operatorAtTheBox;
        QObject::connect(&operatorAtTheBox, &QTimer::timeout, [&] {
            if (held.isNull()) {
                held = p.savingBox();
                if (held.isNull() || p.disk.waiting == 0) return;
                ownCursor = held->testAttribute(Qt::WA_SetCursor);
            }
            if (sent < keys.size()) {
                if (!held->isVisible()) boxWent = true;
                QTest::keyClick(held->windowHandle(), keys[sent++]);
                if (p.ended != 0) endedEarly = true;
                return;
            }
            if (!held->isVisible()) boxWent = true;
            p.disk.setOpen(true);
            operatorAtTheBox.stop();
        });
        operatorAtTheBox.start(5);
        p.click(end);  // End with the mouse: the keys are on End, which the end of the push hides
        ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
        ASSERT_EQ(sent, keys.size()) << "the box was not seen while the disk held the save";
        EXPECT_FALSE(ownCursor) << "the box sets a pointer of its own";
        EXPECT_FALSE(boxWent) << "a key took the box away";
        EXPECT_FALSE(endedEarly);
        ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();
        EXPECT_EQ(p.savingBox(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // Just after: the keys meant for the box.
        for (const Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) p.key(k);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(p.prompter.saw("Load raw log data...")) << "a key after the box pressed Open";
        EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr)
            << "the keys are on " << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(p.ended, 1);
        EXPECT_FALSE(p.ryn.recorder().busy());

        // The log is whole: it reads back with its points.
        testsupport::LogSession<> back;
        std::string path = log, exportPath;
        bool quiet = false, plan = false;
        ASSERT_EQ(modFileIO::LoadRawLog(back.ctx, back.svc, path, quiet, exportPath, plan), modFileIO::kLoadDone)
            << back.prompter.lastMessage();
        EXPECT_EQ(back.data.DataPoints(), p.ryn.hub().cData().DataPoints());
        EXPECT_GE(back.data.DataPoints(), 2);
    }
}

// Natively on Wayland the desktop gives the keyboard to any window shown: the notice that the disk
// of the push is full lies inside the main window, a panel and not a window, clear of the Emulate
// panel and of Record and End. Space (delivered to the main window) still pauses the push and
// acquires again; the notice's OK takes no key; the notice goes when the log is saved elsewhere.
TEST(PushEnd, NativelyOnWaylandTheFullDiskNoticeLiesInsideTheMainWindowAndSpaceStillPauses) {
    Push p;
    p.ryn.qtHubUi().setNativeWayland(true);
    disktest::SmallDisk disk((p.folder.path() + "/stick").toStdString(), std::size_t{64} << 20);
    SCOPED_TRACE(disk.real() ? "tmpfs" : "file-size limit");
    const std::string log = disk.file("FULLW-01.lif.raw.bin");
    ASSERT_TRUE(p.startPush(log)) << p.prompter.lastMessage();
    app::frmEmulate* emulate = app::emulationWindow(p.ryn);
    ASSERT_NE(emulate, nullptr);
    emulate->loadAndPlace(p.ryn.commandWindow(), true);  // as it lies natively
    emulate->showEmulation();
    p.ryn.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.ryn.window()));
    cRYN_Depth& depth = p.ryn.hub().cDepth();
    if (depth.EmulatePause()) p.key(Qt::Key_Space);
    ASSERT_FALSE(depth.EmulatePause());

    disk.fill();
    QPointer<QWidget> notice;
    ASSERT_TRUE(runUntil([&] { return (notice = p.ryn.qtHubUi().recordingNoticeShown()) != nullptr; }))
        << "no notice of the recovery file";
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(notice->isWindow());
    EXPECT_EQ(notice->window(), &p.ryn.window());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->objectName(), "msgRecordingNotice");
    for (const QWidget* w : notice->findChildren<QWidget*>()) EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    EXPECT_FALSE(notice->isAncestorOf(QApplication::focusWidget()));
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        EXPECT_TRUE(!w->isVisible() || w == p.top()) << "a window of its own: " << w->objectName().toStdString();
    const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect shown = onScreen(notice);
    EXPECT_TRUE(onScreen(p.ryn.window().client()).contains(shown));
    EXPECT_FALSE(shown.intersects(onScreen(emulate)));
    for (const char* name : {"cmdRecordLog(0)", "cmdRecordLog(1)"}) {
        if (QWidget* b = p.command(name); b != nullptr && b->isVisible()) {
            EXPECT_FALSE(shown.intersects(onScreen(b))) << name;
        }
    }
    auto* panel = dynamic_cast<app::RecordingNoticePanel*>(notice.data());
    ASSERT_NE(panel, nullptr);
    const QString said = panel->text();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(acq::kRecoveryWriteMessage))) << said.toStdString();

    p.key(Qt::Key_Space);
    EXPECT_TRUE(depth.EmulatePause());
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    p.key(Qt::Key_Space);
    EXPECT_FALSE(depth.EmulatePause());
    EXPECT_TRUE(p.ryn.recorder().busy());

    // F3 ends the push; the full disk cannot take the log, the operator names another folder.
    p.prompter.answerText((p.folder.path() + "/FULLW-01 saved").toStdString());
    if (!disk.real()) disk.free();
    p.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !p.ryn.recorder().busy(); }));
    ASSERT_TRUE(p.ryn.recorder().lastWriteOk()) << p.prompter.lastMessage();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(notice.isNull() || !notice->isVisible()) << "the notice stays over the ended push";
}

// The busy pointer: the theme's hourglass where the window system animates it, a still picture of
// our own where Qt's Wayland client would; the push's pointer (references, the end) is that one.
TEST(PushEnd, BusyPointerIsStillWhereQtAnimatesItNatively) {
    for (const bool wayland : {false, true}) {
        apptest::MainRig r(std::vector<std::string>{});
        r.ryn.qtHubUi().setNativeWayland(wayland);
        r.ryn.qtHubUi().busy(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), wayland ? Qt::BitmapCursor : Qt::WaitCursor) << wayland;
        r.ryn.qtHubUi().busy(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    for (const char* platform : {"wayland", "wayland-egl"}) {
        const QCursor c = display::busyPointerFor(QString::fromLatin1(platform));
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << platform;
        EXPECT_FALSE(c.pixmap().isNull()) << platform;
        EXPECT_EQ(c.hotSpot(), QPoint(12, 12)) << platform;
    }
    for (const char* platform : {"xcb", "offscreen", ""})
        EXPECT_EQ(display::busyPointerFor(QString::fromLatin1(platform)).shape(), Qt::WaitCursor) << platform;
}

}  // namespace
