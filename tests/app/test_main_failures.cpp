// What must survive an interrupted or failed procedure in the program: quitting
// while a log replays ends the program once the loader has returned, with no
// message about the log; an RE or background acquisition that fails, or an RE
// that is rejected, leaves the open log processed exactly as before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/reference.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/main_push_rig.h"
#include "core/waveform.h"

namespace {

using apptest::kExampleLog;

using apptest::runUntil;

bool sawPart(const core::ScriptedPrompter& p, const std::string& part) {
    for (const auto& m : p.messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

TEST(MainQuit, CtrlQDuringAReplayEndsTheProgramOnceTheLoaderHasReturned) {
    apptest::MainRig r;
    r.ryn.MyLoad("", false);
    r.settle();
    r.ryn.window().activateWindow();
    int closed = 0, closedWhileLoading = 0;
    bool loading = false;
    QObject::connect(&r.ryn, &app::Application::closed, [&] {
        ++closed;
        closedWhileLoading += loading;
    });
    r.ryn.settings.setChecked("AdvOptions", "chkReplay", true);
    r.ryn.settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    r.ryn.settings.setText("AdvOptions", "txtDelayTime", "10");

    // Ctrl+Q as soon as the replay lets events through.
    QTimer::singleShot(0, &r.ryn, [&] { QTest::keyClick(&r.ryn.window(), Qt::Key_Q, Qt::ControlModifier); });
    // Should the replay go on regardless, it is stopped after a while so that the test ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        r.ryn.settings.setChecked("AdvOptions", "chkReplay_Loop", false);
        r.ryn.settings.setChecked("AdvOptions", "chkReplay_Cancel", true);
    });
    guard.start(20000);

    loading = true;
    const int result = r.ryn.loadLog(kExampleLog);
    loading = false;
    EXPECT_EQ(result, modFileIO::kLoadDone);
    EXPECT_FALSE(sawPart(r.prompter, "could not be reprocessed")) << r.prompter.lastMessage();
    EXPECT_EQ(closedWhileLoading, 0);
    // The log was taken over whole before the program closed.
    EXPECT_EQ(r.ryn.hub().cData().File_Title_NoExt(), "Example_001");
    ASSERT_TRUE(runUntil([&] { return closed > 0; }));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(r.ryn.window().isVisible());
    EXPECT_TRUE(guard.isActive()) << "the replay did not stop for the quit";
}

// The figures the processor gives a stored waveform of the open log, with the references it holds.
std::array<float, 6> figures(app::Application& ryn, int point) {
    auto& a = ryn.hub().arrays;
    const auto stored = a.gWaveMatrix.point(point);
    std::vector<float> w(stored.begin(), stored.end());
    core::cRYN_Waveform p = ryn.hub().cWave();
    p.Process_Wave(w);
    return {p.Wave_Area_Ch1(), p.Wave_Area_Ch2(), p.Wave_Area_Ch3(), p.Wave_Area_Ch4(), p.Wave_Signal(),
            p.RE_Area(false)};
}

TEST(MainReferences, AFailedOrRejectedAcquisitionLeavesTheOpenLogsProcessing) {
    struct Case {
        const char* what;
        int index;
        std::function<void(apptest::PushSim&)> fault;  // null: no oscilloscope was ever reached
        const char* message;                            // part of a message the operator is shown
    };
    const std::vector<Case> cases = {
        {"RE, no oscilloscope", 0, nullptr, acq::kRefAcquisitionFailed},
        {"background, no oscilloscope", 1, nullptr, acq::kRefAcquisitionFailed},
        {"RE, curve unreadable", 0, [](apptest::PushSim& p) { p.sim.curveMode = sim::ScopeSim::CurveMode::Garbage; },
         acq::kRefAcquisitionFailed},
        {"background, curve unreadable", 1,
         [](apptest::PushSim& p) { p.sim.curveMode = sim::ScopeSim::CurveMode::Garbage; }, acq::kRefAcquisitionFailed},
        {"RE, connection dropped", 0, [](apptest::PushSim& p) { p.sim.curveMode = sim::ScopeSim::CurveMode::Drop; },
         acq::kRefAcquisitionFailed},
        {"RE, far too weak", 0, [](apptest::PushSim& p) { p.sim.reAmplitude = 30.0; }, "NOT be allowed to continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::MainRig r(std::vector<std::string>{});
        r.ryn.MyLoad("", false);
        apptest::PushSim push;
        if (c.fault) push.connect(r.ryn);
        ASSERT_EQ(r.ryn.loadLog(kExampleLog), modFileIO::kLoadDone) << r.prompter.lastMessage();
        auto& a = r.ryn.hub().arrays;
        const int point = a.gWaveMatrix.pointCount() / 2;
        const auto before = figures(r.ryn, point);
        ASSERT_GT(before[1], 0.0f);
        const std::vector<float> re = a.gREWave, blank = a.gBlankWave, shown = a.gWave;
        const auto mode = r.ryn.hub().modes.gProcessMode;

        if (c.fault) c.fault(push);
        r.ryn.references().AcquireReference(c.index);
        ASSERT_TRUE(runUntil([&] { return !r.ryn.references().running(); }));
        EXPECT_TRUE(sawPart(r.prompter, c.message)) << r.prompter.lastMessage();

        EXPECT_EQ(figures(r.ryn, point), before);
        EXPECT_EQ(a.gREWave, re);
        EXPECT_EQ(a.gBlankWave, blank);
        EXPECT_EQ(a.gWave, shown);
        EXPECT_EQ(r.ryn.hub().modes.gProcessMode, mode);
    }
}

}  // namespace
