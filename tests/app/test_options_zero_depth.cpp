// The zero-depth question through the real application: the flags, GO by Enter,
// button and remote display, Cancel by button, Escape or the window system's
// close, the beep when it loses the front; and the progress window on the
// loaders' hooks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <optional>

#include "acquisition/fch.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_progress.h"
#include "app/control_panel/frm_zero_depth.h"
#include "app/recording/hub_ui_qt.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"

namespace {

// The rig runs the real application with a scripted prompter and a recording desktop. ask() puts
// the zero-depth question through the hub's user interface, and each answer that comes back is
// appended to `answers`, so a question answered twice would show as two entries. Beeps are counted
// in place of being sounded.
struct ZeroRig {
    static bool noOptions() {
        std::filesystem::remove(modIni::OptionsPath());
        return true;
    }
    // The value is of no interest; the initialiser is there to delete the options file. It has to
    // stand above `ryn`, because members are initialised in order and the application must start
    // without saved options.
    bool fresh = noOptions();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn{prompter, desktop, app::parseCommandLine({"/F"})};
    std::vector<acq::ZeroAnswer> answers;
    int beeps = 0;

    app::frmZeroDepth& ask(bool presFlow = false) {
        // The callback keeps `this`, so the rig has to be alive when the answer arrives.
        ryn.qtHubUi().askZeroDepth(presFlow, [this](acq::ZeroAnswer a) { answers.push_back(a); });
        auto* q = ryn.qtHubUi().zeroDepth();
        // The beep is replaced once the question is already open, so the count covers what happens
        // after ask() returns.
        q->beep = [this] { ++beeps; };
        return *q;
    }
    bool open() { return ryn.qtHubUi().zeroDepthOpen(); }
};

TEST(ZeroDepthLogic, FlagsAnswerOnceAndOnlyWhileOpen) {
    // The logic on its own, without a window: Form_Load opens the question, and the first answer
    // closes it.
    app::ZeroDepthLogic l;
    EXPECT_FALSE(l.cmdYes_Click());  // no question open: the remote display's key does nothing
    EXPECT_FALSE(l.chkYes);
    l.Form_Load();
    EXPECT_TRUE(l.chkVisible);
    // A true result means that the question is still open and the loss of the front matters; after
    // an answer the same call gives false.
    EXPECT_TRUE(l.Form_Deactivate());
    EXPECT_TRUE(l.cmdYes_Click());
    // GO came first, so Cancel is refused and leaves its flag alone. The two flags are never both
    // set here.
    EXPECT_FALSE(l.cmdCancel_Click());
    EXPECT_TRUE(l.chkYes);
    EXPECT_FALSE(l.chkCancel);
    EXPECT_FALSE(l.chkVisible);
    EXPECT_FALSE(l.Form_Deactivate());
    l.Form_Load();  // the next start asks afresh
    EXPECT_FALSE(l.chkYes);
    // A request to close counts as Cancel and sets the same flag.
    EXPECT_TRUE(l.closeRequest());
    EXPECT_TRUE(l.chkCancel);
    EXPECT_FALSE(l.chkYes);
}

TEST(ZeroDepthWindow, ControlsAndPresFlowLabel) {
    ZeroRig r;
    auto& q = r.ask(true);
    EXPECT_EQ(q.objectName(), "frmZeroDepth");
    EXPECT_EQ(q.windowTitle(), "Depth Zero");
    EXPECT_TRUE(q.isVisible());
    EXPECT_FALSE(q.windowFlags() & Qt::WindowCloseButtonHint);
    // This hint combines the minimise and maximise bits, so the check fails if either button is
    // present.
    EXPECT_FALSE(q.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(q.cmdYes()->text(), "GO");
    EXPECT_TRUE(q.cmdYes()->isDefault());
    EXPECT_EQ(q.cmdCancel()->text(), "Cancel");
    EXPECT_TRUE(q.lblPresFlow()->isVisible());
    EXPECT_EQ(q.lblPresFlow()->text(), "Start Dye!");
    EXPECT_NE(q.findChild<QLabel*>(), nullptr);
    // The first question is answered before the next is asked, which leaves a set Cancel flag
    // behind for the second opening to clear.
    q.cmdCancel()->click();

    auto& q2 = r.ask(false);
    EXPECT_FALSE(q2.lblPresFlow()->isVisible());
    EXPECT_TRUE(q2.logic().chkVisible);  // loaded afresh
    EXPECT_FALSE(q2.logic().chkCancel);
}

// Every way out of the question, and the one answer each gives.
TEST(ZeroDepthWindow, EachWayOutGivesOneAnswer) {
    struct Case {
        const char* name;
        // The action gets the rig as well as the window, because the remote display answers
        // through the hub's services and never touches the window.
        std::function<void(ZeroRig&, app::frmZeroDepth&)> act;
        acq::ZeroAnswer want;
    };
    const std::vector<Case> cases = {
        {"Enter", [](ZeroRig&, app::frmZeroDepth& q) { QTest::keyClick(&q, Qt::Key_Return); }, acq::ZeroAnswer::Yes},
        {"GO", [](ZeroRig&, app::frmZeroDepth& q) { q.cmdYes()->click(); }, acq::ZeroAnswer::Yes},
        {"remote display", [](ZeroRig& r, app::frmZeroDepth&) { r.ryn.hub().services.zeroDepthYes(); },
         acq::ZeroAnswer::Yes},
        {"Cancel", [](ZeroRig&, app::frmZeroDepth& q) { q.cmdCancel()->click(); }, acq::ZeroAnswer::Cancel},
        {"Escape", [](ZeroRig&, app::frmZeroDepth& q) { QTest::keyClick(&q, Qt::Key_Escape); },
         acq::ZeroAnswer::Cancel},
        {"close", [](ZeroRig&, app::frmZeroDepth& q) { q.close(); }, acq::ZeroAnswer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZeroRig r;
        auto& q = r.ask();
        EXPECT_TRUE(r.ryn.hub().services.zeroDepthQuestionOpen());
        c.act(r, q);
        // ASSERT leaves the test here if no answer came, before `answers[0]` would read an empty
        // vector.
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_EQ(r.answers[0], c.want);
        EXPECT_FALSE(q.isVisible());
        EXPECT_FALSE(r.open());
        EXPECT_EQ(q.logic().chkYes, c.want == acq::ZeroAnswer::Yes);
        EXPECT_EQ(q.logic().chkCancel, c.want == acq::ZeroAnswer::Cancel);
        // Answered: further presses, including the remote display's, change nothing.
        q.cmdCancel()->click();
        r.ryn.hub().services.zeroDepthYes();
        // Both a late Cancel and a late remote GO were tried above; the count stays at one
        // whichever answer came first.
        EXPECT_EQ(r.answers.size(), 1u);
    }
}

TEST(ZeroDepthWindow, LosingTheFrontBeepsWhileOpenOnly) {
    ZeroRig r;
    auto& q = r.ask();
    // This event says that the activation changed but not in which direction, so the window has to
    // check whether it is active. The test counts on it not being active here.
    QEvent deactivate(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&q, &deactivate);  // not the active window: it has lost the front
    EXPECT_EQ(r.beeps, 1);
    EXPECT_TRUE(q.isVisible());
    q.cmdYes()->click();
    QCoreApplication::sendEvent(&q, &deactivate);
    EXPECT_EQ(r.beeps, 1);
}

TEST(ProgressWindow, LoadersHooksShowCountAndHide) {
    ZeroRig r;
    auto& d = r.ryn.openServices().display;
    // The progress window does not exist until the first progressShow() creates it.
    EXPECT_EQ(r.ryn.window().findChild<app::frmProgress*>(), nullptr);
    d.progressHide();  // nothing shown yet: nothing to do
    d.progressShow();
    auto* p = r.ryn.window().findChild<app::frmProgress*>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Progress");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->lblInfo()->text(), "Loading Data");
    d.progressInfo("Computing Individual Channel Decay");
    d.progressText("12 of 340");
    EXPECT_EQ(p->lblInfo()->text(), "Computing Individual Channel Decay");
    EXPECT_EQ(p->lblProgress()->text(), "12 of 340");
    p->close();  // no close box: only the loop ends it
    EXPECT_TRUE(p->isVisible());
    d.progressHide();
    EXPECT_FALSE(p->isVisible());
    d.progressShow();
    // Showing it again after hiding uses the same window; a second one would make the count 2.
    EXPECT_EQ(r.ryn.window().findChildren<app::frmProgress*>().size(), 1);
}

TEST(ExtraPlotOpener, MenuOpensOneWindowAndCancelClosesIt) {
    ZeroRig r;
    ASSERT_TRUE(r.ryn.openers.has("frmExtraPlot"));
    r.ryn.openers.open("frmExtraPlot");
    r.ryn.openers.open("frmExtraPlot");
    auto all = r.ryn.window().findChildren<app::frmExtraPlot*>();
    // The menu entry was opened twice, but the second call must not add a window.
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0]->isVisible());
    EXPECT_FALSE(all[0]->fraColor()->isVisibleTo(all[0]));  // not colour mode
    all[0]->cmdCancel_Click();
    // A deferred delete is carried out when posted events are processed, and no event loop runs in
    // this test. Without this call the closed window could still be found among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(r.ryn.window().findChildren<app::frmExtraPlot*>().isEmpty());
    r.ryn.openers.open("frmExtraPlot");  // each opening starts afresh
    auto again = r.ryn.window().findChildren<app::frmExtraPlot*>();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0]->logic().txtFileCols, "1,2");
}

}  // namespace
