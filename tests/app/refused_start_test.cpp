// A start into a full folder, through the program's windows: the room check refuses the folder and
// the operator cancels the question for another. Nothing of the log shown changes: the caption, the
// name and folder its page is proposed under (JPG), the options file on disk, and the next start's
// proposal. Given another folder that takes the log, the start records the name chosen there.
// An ordinary push, a wavelength series ("/W") and an oxygen log ("/O2").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "app/app_rig.h"
#include "app/control_panel/frm_zero_depth.h"
#include "app/field_checks/frm_o2.h"
#include "app/field_checks/frm_wtm.h"
#include "app/main_push_rig.h"
#include "app/recording/hub_ui_qt.h"
#include "app/rig_keys.h"
#include "core/options_file.h"
#include "core/settings.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "sim/acton_sim.h"
#include "sim/o2_sim.h"
#include "support/absent_port.h"
#include "support/small_disk.h"

namespace {

using apptest::runUntil;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<none>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the operator sees of the log shown and what the next start builds on.
struct Shown {
    QString caption;
    std::string jpg;      // where the JPG dialog proposes the page (cancelled)
    std::string options;  // the options file on disk
};

std::optional<std::string> lastSavePath(const core::ScriptedPrompter& p) {
    const auto& rec = p.records();
    for (auto it = rec.rbegin(); it != rec.rend(); ++it)
        if (it->kind == core::ScriptedPrompter::Kind::SavePath) return it->initial;
    return std::nullopt;
}

Shown shown(apptest::MainRig& r) {
    Shown s;
    s.caption = r.ryn.window().windowTitle();
    r.prompter.clear();
    r.prompter.answerText(std::nullopt);
    QTest::keyClick(r.ryn.window().windowHandle(), Qt::Key_I, Qt::ControlModifier);  // Output > JPG
    r.settle();
    s.jpg = lastSavePath(r.prompter).value_or("<no JPG dialog>");
    s.options = fileText(modIni::OptionsPath());
    r.prompter.clear();
    return s;
}

// Whether a message held this text.
bool told(const core::ScriptedPrompter& p, const std::string& text) {
    for (const auto& m : p.messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

void expectSame(const Shown& before, const Shown& after) {
    EXPECT_EQ(after.caption.toStdString(), before.caption.toStdString());
    EXPECT_EQ(after.jpg, before.jpg);
    EXPECT_EQ(after.options, before.options);
}

// A full disk in the test's folder. The file-size limit that stands in where no disk can be mounted
// is the whole process's: it is lifted once the start has been refused.
// Made before the program: the disk is seen by every thread the program starts after it (the room
// check runs on the sync worker), not only by the test's own. Full from fill() on.
struct FullFolder {
    disktest::SmallDisk disk;
    explicit FullFolder(const QTemporaryDir& in)
        : disk((in.path() + "/stick").toStdString(), std::size_t{8} << 20) {}
    void fill() { disk.fill(); }
    std::string file(const std::string& name) const { return disk.file(name); }
    void refused() {
        if (!disk.real()) disk.free();
    }
};

// The example log, copied under the name of the log shown.
std::string copyExample(const QTemporaryDir& folder, const std::string& name) {
    const std::string path = (folder.path() + "/" + QString::fromStdString(name)).toStdString();
    std::filesystem::copy_file(apptest::kExampleLog, path);
    return path;
}

struct Push : apptest::PushReadyRig {
    void key(Qt::Key k) {
        QTest::keyClick(ryn.window().windowHandle(), k);
        QCoreApplication::processEvents();
    }
    // The references, then F3 with the answers the naming dialogs get.
    void start(std::vector<std::optional<std::string>> answers) {
        push.layers.stop();  // the pushed ground's response no longer
        push.emitter();
        key(Qt::Key_F1);
        ASSERT_TRUE(runUntil([&] { return !ryn.references().running(); }));
        push.dark();
        key(Qt::Key_F2);
        ASSERT_TRUE(runUntil([&] { return !ryn.references().running(); }));
        for (auto& a : answers) prompter.answerText(std::move(a));
        push.push(ryn);
        key(Qt::Key_F3);
    }
    void end() {
        if (ryn.hub().cDepth().EmulatePause()) key(Qt::Key_F4);
        ASSERT_TRUE(runUntil([&] { return ryn.hub().arrays.gDataIndex >= 3; }));
        key(Qt::Key_F3);
        ASSERT_TRUE(runUntil([&] { return !ryn.recorder().busy(); }));
        ASSERT_TRUE(ryn.recorder().lastWriteOk()) << prompter.lastMessage();
    }
};

TEST(RefusedStart, AnOrdinaryPushRefusedThenCancelledChangesNothingAndAcceptedElsewhereNamesTheLog) {
    QTemporaryDir work;
    FullFolder full(work);
    Push p;
    const std::string folder = p.folder.path().toStdString();
    std::filesystem::create_directories(folder + "/site");
    std::filesystem::create_directories(folder + "/other");
    p.start({folder + "/site/LX1.lif.raw.bin"});
    ASSERT_TRUE(p.ryn.recorder().busy()) << p.prompter.lastMessage();
    p.end();
    const Shown before = shown(p);
    ASSERT_TRUE(before.caption.endsWith("| LX1")) << before.caption.toStdString();
    ASSERT_EQ(before.jpg, folder + "/site/LX1");

    full.fill();
    SCOPED_TRACE(full.disk.real() ? "tmpfs" : "file-size limit");
    p.start({full.file("LX2.lif.raw.bin"), std::nullopt});  // refused; the question for another cancelled
    EXPECT_FALSE(p.ryn.recorder().busy());
    EXPECT_TRUE(told(p.prompter, "Choose another folder for the log.")) << p.prompter.lastMessage();
    full.refused();
    expectSame(before, shown(p));
    EXPECT_EQ(p.ryn.hub().cData().File_FullPath(), folder + "/site/LX1.lif.raw.bin");

    // The next start proposes the next name in the folder of the last log, not in the full one.
    p.start({std::nullopt});
    EXPECT_EQ(lastSavePath(p.prompter), folder + "/site/LX2");
    expectSame(before, shown(p));

    // Refused, then another folder: the log is named there, and the next proposal follows it.
    if (!full.disk.real()) full.disk.fill();
    p.start({full.file("LX2.lif.raw.bin"), folder + "/other/LX2.lif.raw.bin"});
    full.refused();
    ASSERT_TRUE(p.ryn.recorder().busy()) << p.prompter.lastMessage();
    EXPECT_TRUE(p.ryn.window().windowTitle().endsWith("| LX2")) << p.ryn.window().windowTitle().toStdString();
    EXPECT_EQ(p.ryn.hub().cData().File_FullPath(), folder + "/other/LX2.lif.raw.bin");
    core::cInifile options;
    EXPECT_EQ(modIni::GetInitFile(options), "LX2");
    EXPECT_EQ(modIni::GetInitDir(options), folder + "/other");
    p.end();
    EXPECT_TRUE(std::filesystem::exists(folder + "/other/LX2.lif.raw.bin"));
}

// The program under "/W" with the monochromator on its simulator (the series window's port, 8) and
// the oscilloscope on its own; the log shown is WS2.
TEST(RefusedStart, AWavelengthSeriesRefusedThenCancelledChangesNothing) {
    sim::ActonSim mono;
    std::int64_t seconds = 0;
    QTemporaryDir folder;
    FullFolder full(folder);
    apptest::MainRig r{std::vector<std::string>{"/W"}};
    apptest::PushSim scope;
    const QString device = mono.slaveName();
    r.ryn.hub().setDeviceResolver([device](int port) { return port == 8 ? device : testsupport::absentPort(); });
    r.ryn.hub().cActon().setCommandPauseMs(0);
    r.ryn.hub().cActon().setSecondsClock([&seconds] { return ++seconds; });
    r.ryn.MyLoad(copyExample(folder, "WS2.lif.raw.bin"), false);
    scope.connect(r.ryn);
    r.prompter.setDefaultBool(true);
    r.ryn.window().activateWindow();
    r.settle();
    app::frmWTM* series = r.ryn.window().findChild<app::frmWTM*>("frmWTM");
    ASSERT_NE(series, nullptr);
    ASSERT_TRUE(series->cmdRecordLog(0)->isEnabled()) << "the monochromator did not answer";
    r.ryn.settings.setText("WTM", "txtWTM_Start", "320");
    r.ryn.settings.setText("WTM", "txtWTM_Stop", "330");
    const Shown before = shown(r);
    ASSERT_TRUE(before.caption.endsWith("| WS2")) << before.caption.toStdString();

    full.fill();
    SCOPED_TRACE(full.disk.real() ? "tmpfs" : "file-size limit");
    r.prompter.answerText(full.file("WS3.lif.raw.bin"));
    r.prompter.answerText(std::nullopt);
    apptest::pressKey(r, Qt::Key_F3);  // the series window's Record
    EXPECT_FALSE(r.ryn.recorder().busy());
    EXPECT_TRUE(told(r.prompter, "Choose another folder for the log.")) << r.prompter.lastMessage();
    full.refused();
    expectSame(before, shown(r));
    EXPECT_TRUE(series->cmdRecordLog(0)->isEnabled());
    r.ryn.tab().tmrUpdate.stop();
    r.ryn.tab().tmrDisplayTime.stop();
    r.ryn.tab().tmrDepthCheck.stop();
}

// The program under "/O2" with the sensor on its simulator and the depth emulated: WS2 recorded, then
// a start into the full folder.
TEST(RefusedStart, AnOxygenLogRefusedThenCancelledChangesNothing) {
    sim::O2Sim sensor;
    QTemporaryDir folder;
    FullFolder full(folder);
    apptest::MainRig r{std::vector<std::string>{"/F", "/O2"}};
    fCH& hub = r.ryn.hub();
    hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
    const QString device = sensor.slaveName();
    hub.cO2().port().setDeviceResolver([device](int) { return device; });
    r.ryn.recorder().o2PassPauseMs = 0;
    r.ryn.MyLoad("", false);
    hub.cDepth().Init_Emulate(false);
    r.prompter.setDefaultBool(true);
    r.ryn.window().activateWindow();
    r.settle();
    app::frmO2* w = r.ryn.window().findChild<app::frmO2*>("frmO2");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdRecordLog(0)->isEnabled()) << r.prompter.lastMessage();

    const std::string ws2 = (folder.path() + "/WS2.o2.raw.bin").toStdString();
    r.prompter.answerText(ws2);
    apptest::pressKey(r, Qt::Key_F3);
    app::frmZeroDepth* question = r.ryn.qtHubUi().zeroDepth();
    ASSERT_NE(question, nullptr) << r.prompter.lastMessage();
    QTest::keyClick(question, Qt::Key_Return);
    r.settle();
    ASSERT_TRUE(r.ryn.recorder().busy()) << r.prompter.lastMessage();
    hub.cDepth().Emulate_Play();
    sensor.start(20);
    ASSERT_TRUE(runUntil([&] { return hub.arrays.gDataIndex >= 3; })) << r.prompter.lastMessage();
    apptest::pressKey(r, Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !r.ryn.recorder().busy(); }));
    sensor.stop();
    ASSERT_TRUE(r.ryn.recorder().lastWriteOk()) << r.prompter.lastMessage();
    const Shown before = shown(r);
    ASSERT_TRUE(before.caption.endsWith("| WS2")) << before.caption.toStdString();

    full.fill();
    SCOPED_TRACE(full.disk.real() ? "tmpfs" : "file-size limit");
    r.prompter.answerText(full.file("WS3.o2.raw.bin"));
    r.prompter.answerText(std::nullopt);
    apptest::pressKey(r, Qt::Key_F3);
    EXPECT_FALSE(r.ryn.recorder().busy());
    EXPECT_FALSE(r.ryn.qtHubUi().zeroDepthOpen());
    EXPECT_TRUE(told(r.prompter, "Choose another folder for the log.")) << r.prompter.lastMessage();
    full.refused();
    expectSame(before, shown(r));
    EXPECT_EQ(hub.cData().File_FullPath(), ws2);
    EXPECT_TRUE(w->cmdRecordLog(0)->isEnabled());
}

}  // namespace
