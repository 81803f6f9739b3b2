// The Emulate window during an emulated push, through the real main window: keys typed into the
// program's boxes while the push runs, as the window system delivers them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include "acquisition/emulate_logic.h"
#include "app/app_rig.h"
#include "app/app_state.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/frm_command.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_push_rig.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"
#include "instruments/depth/cryn_depth.h"
#include "support/small_disk.h"
#include "support/quiet_command_actions.h"

namespace {

using apptest::runUntil;

struct EmulatedPush : apptest::PushReadyRig {
    QWindow* top() { return ryn.window().windowHandle(); }
    void key(Qt::Key k) {
        QTest::keyClick(top(), k);
        QCoreApplication::processEvents();
    }
    void type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(top(), *c);
        QCoreApplication::processEvents();
    }
    // A click on a control of the main window, through its window.
    void click(QWidget* w) {
        QTest::mouseClick(top(), Qt::LeftButton, Qt::NoModifier, w->mapTo(&ryn.window(), w->rect().center()));
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* tabControl(const char* name) {
        return ryn.tabWindow().findChild<T*>(QString::fromLatin1(name));
    }
    // The references taken, then F3 with the log's name: whether the push runs.
    bool startPush(const std::string& log) {
        push.emitter();
        key(Qt::Key_F1);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.dark();
        key(Qt::Key_F2);
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        prompter.answerText(log);
        push.push(ryn);
        key(Qt::Key_F3);
        return ryn.recorder().busy();
    }
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Notes and site typed on the Info tab while the push runs keep their spaces, and the log's header
// holds them; Space on a box that takes no text still acquires and pauses.
TEST(EmulatePush, BoxesThatTakeTextKeepTheirSpacesWhilePlayAndPauseStayOnSpaceElsewhere) {
    EmulatedPush e;
    const std::string log = (e.folder.path() + "/NOTES-01.lif.raw.bin").toStdString();
    ASSERT_TRUE(e.startPush(log)) << e.prompter.lastMessage();
    app::frmEmulate* emulate = app::emulationWindow(e.ryn);
    ASSERT_NE(emulate, nullptr);
    ASSERT_TRUE(emulate->isVisible());
    // The operator clicks into the main window: it is the active window again.
    e.ryn.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.ryn.window()));
    cRYN_Depth& depth = e.ryn.hub().cDepth();

    auto* notes = e.tabControl<QPlainTextEdit>("txtInfo_LogNotes");
    auto* site = e.tabControl<QLineEdit>("txtInfo_SiteName");
    auto* shownSite = e.tabControl<QLineEdit>("txtInfo_SiteNameSt");
    ASSERT_TRUE(notes && site && shownSite);
    auto* tabs = e.ryn.tabWindow().findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Info") tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    ASSERT_TRUE(notes->isVisible());

    const bool paused = depth.EmulatePause();
    e.click(notes);
    ASSERT_EQ(QApplication::focusWidget(), notes);
    notes->selectAll();
    e.type("clay at 3 ft");
    EXPECT_EQ(notes->toPlainText(), "clay at 3 ft");
    e.click(site);
    ASSERT_EQ(QApplication::focusWidget(), site);
    site->selectAll();
    e.type("Site A");
    EXPECT_EQ(site->text(), "Site A");
    EXPECT_EQ(depth.EmulatePause(), paused) << "a space typed into a box is no play or pause";

    // Clicked away from the boxes (onto the read-only site of the log on screen), Space plays and
    // pauses again, as the Emulate window says.
    e.click(shownSite);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_NE(QApplication::focusWidget(), site);
    e.key(Qt::Key_Space);
    EXPECT_NE(depth.EmulatePause(), paused);
    e.key(Qt::Key_Space);
    EXPECT_EQ(depth.EmulatePause(), paused);
    EXPECT_TRUE(e.ryn.recorder().busy());

    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    ASSERT_TRUE(e.ryn.recorder().lastWriteOk());
    const std::string header = fileText(log);
    EXPECT_NE(header.find("Notes=clay at 3 ft"), std::string::npos);
    EXPECT_NE(header.find("Site=Site A"), std::string::npos);
}

// Every kind of box while a push runs: one that takes text keeps its Space (the text grows by it,
// the depth goes on as it was), any other leaves Space to play and pause.
TEST(EmulatePush, SpaceIsTextInEditableBoxesOnlyOfEveryKind) {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    app::AppState state;
    testsupport::QuietCommandActions actions;
    app::CommandLogic logic{actions, settings, prompter, state, hub.modes};
    app::frmCommand command{logic};
    acq::EmulateLogic emulate{hub.cDepth()};
    app::frmEmulate window{emulate, hub.cDepth(), &command};
    hub.cDepth().Emulate_Pause();
    command.control("cmdRecordLog(0)")->hide();
    command.control("cmdRecordLog(1)")->show();  // a push runs
    window.show();

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* line = new QLineEdit(&form);
    auto* lockedLine = new QLineEdit("locked", &form);
    lockedLine->setReadOnly(true);
    auto* text = new QTextEdit(&form);
    auto* lockedText = new QTextEdit("locked", &form);
    lockedText->setReadOnly(true);
    auto* spin = new QDoubleSpinBox(&form);
    spin->setSpecialValueText("none");
    auto* lockedSpin = new QSpinBox(&form);
    lockedSpin->setReadOnly(true);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    auto* list = new QComboBox(&form);
    list->addItems({"one", "two"});
    for (QWidget* w : std::initializer_list<QWidget*>{line, lockedLine, text, lockedText, spin, lockedSpin, combo, list})
        layout->addWidget(w);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    struct Case {
        const char* what;
        QWidget* box;
        bool takesText;
    };
    const std::vector<Case> cases = {
        {"line", line, true},          {"read-only line", lockedLine, false}, {"text", text, true},
        {"read-only text", lockedText, false}, {"spin box", spin, true},      {"read-only spin box", lockedSpin, false},
        {"editable combo", combo, true}, {"list combo", list, false},
    };
    const auto content = [](QWidget* w) {
        if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
        if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        return QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.box->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.box->focusProxy() ? c.box->focusProxy() : c.box);
        const bool paused = hub.cDepth().EmulatePause();
        const QString before = content(c.box);
        QTest::keyClick(form.windowHandle(), Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(hub.cDepth().EmulatePause() == paused, c.takesText);
        if (!c.takesText) {
            EXPECT_EQ(content(c.box), before);
        } else if (qobject_cast<QAbstractSpinBox*>(c.box) == nullptr) {
            EXPECT_EQ(content(c.box), before + " ");
        }
    }
}

// The disk of the push fills in its middle: the notice that the recovery file cannot be written
// comes beside the windows of the push and takes neither the keyboard nor the sight of them. Space
// (delivered to the window that has the keyboard) still pauses and acquires; once the log is saved
// in another folder, the notice goes by itself.
TEST(EmulatePush, TheFullDiskNoticeLeavesTheKeysAndTheEmulateWindowToThePushAndGoesWhenTheLogIsSaved) {
    EmulatedPush e;
    disktest::SmallDisk disk((e.folder.path() + "/stick").toStdString(), std::size_t{64} << 20);
    SCOPED_TRACE(disk.real() ? "tmpfs" : "file-size limit");
    const std::string log = disk.file("FULL-01.lif.raw.bin");
    ASSERT_TRUE(e.startPush(log)) << e.prompter.lastMessage();
    app::frmEmulate* emulate = app::emulationWindow(e.ryn);
    ASSERT_NE(emulate, nullptr);
    ASSERT_TRUE(emulate->isVisible());
    e.ryn.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.ryn.window()));
    cRYN_Depth& depth = e.ryn.hub().cDepth();
    const auto space = [&] {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space);
        QCoreApplication::processEvents();
    };
    if (depth.EmulatePause()) space();
    ASSERT_FALSE(depth.EmulatePause());
    ASSERT_TRUE(runUntil([&] { return e.ryn.hub().arrays.gDataIndex >= 2; }));

    disk.fill();
    QPointer<QMessageBox> notice;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "msgRecordingNotice" && w->isVisible())
                notice = qobject_cast<QMessageBox*>(w);
        return notice != nullptr;
    })) << "no notice of the recovery file";
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    // The keyboard stays where it was, and the notice covers neither the Emulate window nor the
    // buttons that end the push.
    EXPECT_EQ(QApplication::activeWindow(), &e.ryn.window());
    EXPECT_FALSE(notice->frameGeometry().intersects(emulate->frameGeometry()))
        << "notice " << notice->frameGeometry().x() << "," << notice->frameGeometry().y() << " emulate "
        << emulate->frameGeometry().x() << "," << emulate->frameGeometry().y();
    for (const char* name : {"cmdRecordLog(0)", "cmdRecordLog(1)"}) {
        QWidget* b = e.ryn.commandWindow().findChild<QWidget*>(name);
        ASSERT_NE(b, nullptr);
        if (b->isVisible()) {
            EXPECT_FALSE(notice->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                << name;
        }
    }
    // Space pauses the push and leaves the notice open; Space again acquires.
    space();
    EXPECT_TRUE(depth.EmulatePause());
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    space();
    EXPECT_FALSE(depth.EmulatePause());
    EXPECT_TRUE(e.ryn.recorder().busy());

    // F3 ends the push; the full disk cannot take the log, the operator names another folder.
    const std::string elsewhere = (e.folder.path() + "/FULL-01 saved").toStdString();
    e.prompter.answerText(elsewhere);
    if (!disk.real()) disk.free();  // the limit is the whole process's: the other folder needs it gone
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    ASSERT_TRUE(e.ryn.recorder().lastWriteOk()) << e.prompter.lastMessage();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(notice.isNull() || !notice->isVisible()) << "the notice stays over the ended push";
}

}  // namespace
