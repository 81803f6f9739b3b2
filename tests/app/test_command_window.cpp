// The command window: its buttons by name and caption, the parked buttons beyond
// the shown width, and what each button reaches through CommandActions; the
// output buttons take Shift and Ctrl from the press that activated them only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/app_state.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/frm_command.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/quiet_command_actions.h"

namespace {

// Turns each overridden call into one string appended to calls, with the arguments in the text, so
// a test can compare order and arguments against a single vector.
struct RecordingActions : testsupport::QuietCommandActions {
    std::vector<std::string> calls;
    // Not owned. The rig's constructor sets it before any button is used, because output() reads
    // through it without a null check.
    core::Settings* settings = nullptr;
    void acquireReference(int i) override { calls.push_back("reference " + std::to_string(i)); }
    void recordStart() override { calls.push_back("record"); }
    void recordEnd() override { calls.push_back("end"); }
    void openLog(bool colour) override { calls.push_back(colour ? "open colour" : "open"); }
    void acquireColorReference(int i) override { calls.push_back("colour " + std::to_string(i)); }
    void output(int kind, bool shift, bool ctrl) override {
        // The page option as the page renderer sees it during the output.
        const bool hidden = settings->checked("AdvOptions", "chkDepthScale_Hide");
        // The option is sampled inside the call because it is put back afterwards: output(8,
        // false, true) with the option on records "output 8 ctrl hidden".
        calls.push_back("output " + std::to_string(kind) + (shift ? " shift" : "") + (ctrl ? " ctrl" : "") +
                        (hidden ? " hidden" : ""));
    }
    void setUpAcquire(bool on) override { calls.push_back(on ? "up" : "not up"); }
};

// Declaration order matters: logic is built from the five members above it and window from logic,
// so those must be constructed first; window is then destroyed first.
struct CommandRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    app::AppState state;
    core::Modes modes;
    RecordingActions actions;
    app::CommandLogic logic{actions, settings, prompter, state, modes};
    app::frmCommand window{logic};
    CommandRig() {
        actions.settings = &settings;
        window.resize(app::frmCommand::kShownWidth, app::frmCommand::kDesignHeight);
        // isVisible() is false for the children of a window that is not shown, so the checks on
        // Record and End need this call.
        window.show();
    }
    QPushButton* button(const QString& name) {
        auto* b = qobject_cast<QPushButton*>(window.control(name));
        // A missing button is recorded as a failure, but the method still returns null, so a
        // caller that goes on to dereference the result would crash.
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    // Empties the list while handing it over, so each comparison covers just the calls made since
    // the previous take().
    std::vector<std::string> take() { return std::exchange(actions.calls, {}); }
};

TEST(CommandWindow, ButtonsCarryTheirNamesAndCaptionsAndTheParkedOnesLieBeyondTheShownWidth) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the read-outs' design text
    CommandRig r;
    EXPECT_EQ(r.window.windowTitle(), "Primary Commands");
    struct Row {
        const char* name;
        const char* caption;
        bool parked;
    };
    const Row rows[] = {
        {"cmdAcquireWave(0)", "Acq RE (F1)", false}, {"cmdAcquireWave(1)", "Acq BckG (F2)", false},
        {"cmdRecordLog(0)", "Record (F3)", false},   {"cmdRecordLog(1)", "End (F3)", false},
        {"cmdLoadLog", "Open", false},               {"cmdPrint(0)", "JPG", false},
        {"cmdPrint(1)", "Print", true},              {"cmdPrint(8)", "PDF", false},
        {"cmdAcquireColorRef(0)", "Spectralon", false}, {"cmdAcquireColorRef(1)", "Cal White", false},
        {"cmdAcquireColorRef(2)", "Black", false},   {"cmdAcquireColorRef(3)", "White", false},
        {"cmdAcquireColorRef(4)", "Acquire One Spectrum", true}, {"cmdAcquireColorRef(5)", "Mid", true},
        {"cmdUpAcquire", "Acquire Up Data", true},
    };
    // The positions below are read after this call, so the parked column describes the layout it
    // leaves.
    r.window.placeColorOnLif();
    for (const auto& row : rows) {
        QPushButton* b = r.button(row.name);
        // Ends the test here, since the next lines dereference b.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), row.caption) << row.name;
        // x() alone would be relative to the button's own parent; mapping the origin to the window
        // gives a value comparable with kShownWidth. A left edge exactly at that width counts as
        // parked.
        const int left = b->mapTo(&r.window, QPoint(0, 0)).x();
        EXPECT_EQ(left >= app::frmCommand::kShownWidth, row.parked) << row.name << " at " << left;
    }
    EXPECT_EQ(r.button("cmdAcquireColorRef(0)")->toolTip(), "Spectralon = 40-50K");
    EXPECT_EQ(r.button("cmdUpAcquire")->toolTip(), "Only works with ResPot");
    // Exactly one of Record and End is shown, both on one place.
    EXPECT_TRUE(r.button("cmdRecordLog(0)")->isVisible());
    EXPECT_FALSE(r.button("cmdRecordLog(1)")->isVisible());
    EXPECT_EQ(r.button("cmdRecordLog(0)")->geometry(), r.button("cmdRecordLog(1)")->geometry());
    for (const char* box : {"txtCurrDepth", "txtRate", "txtFluorPercentRE", "txtCond", "txtHammer", "txtO2"})
        EXPECT_EQ(qobject_cast<QLineEdit*>(r.window.control(box))->text(), "0.00") << box;
    r.window.setUnits("m", "cm/s", "hmr/cm");
    EXPECT_EQ(qobject_cast<QLabel*>(r.window.control("lblUnit_Hammer"))->text(), "hmr/cm");
}

TEST(CommandWindow, ButtonsReachTheirActions) {
    CommandRig r;
    // The instrument buttons start disabled; the start and the references enable them.
    const std::vector<std::string> instrument{"cmdAcquireWave(0)", "cmdAcquireWave(1)", "cmdRecordLog(0)",
                                              "cmdAcquireColorRef(0)", "cmdAcquireColorRef(5)"};
    for (const auto& b : instrument) {
        EXPECT_FALSE(r.button(b.c_str())->isEnabled()) << b;
        // click() does nothing on a disabled button, so without this the clicks below would record
        // no calls.
        r.button(b.c_str())->setEnabled(true);
    }
    r.button("cmdAcquireWave(0)")->click();
    r.button("cmdAcquireWave(1)")->click();
    r.button("cmdRecordLog(0)")->click();
    // Called directly rather than through a click: the End button is not among those enabled
    // above.
    r.window.cmdRecordLog_Click(1);
    r.window.cmdRecordLog_Click(2);  // no such button: nothing
    EXPECT_EQ(r.take(), (std::vector<std::string>{"reference 0", "reference 1", "record", "end"}));

    // Starts at true so that the check after the click proves that loading clears the flag.
    r.state.gLoadedFromBrowse = true;
    r.button("cmdLoadLog")->click();
    EXPECT_FALSE(r.state.gLoadedFromBrowse);
    // The mode changes between the two loads, so the same handler must give "open" first and "open
    // colour" second.
    r.modes.gColorMode = true;
    r.window.cmdLoadLog_Click();
    EXPECT_EQ(r.take(), (std::vector<std::string>{"open", "open colour"}));
}

TEST(CommandWindow, CalibrationReferencesAskFirstTheOthersDoNot) {
    CommandRig r;
    r.prompter.answerBool(false);
    r.window.cmdAcquireColorRef_Click(0);  // Cancel: nothing
    r.prompter.answerBool(true);
    r.window.cmdAcquireColorRef_Click(1);
    // No answer is supplied for references 2 to 5, and the record count of 2 below shows that only
    // references 0 and 1 asked.
    for (int i = 2; i <= 5; ++i) r.window.cmdAcquireColorRef_Click(i);
    EXPECT_EQ(r.take(), (std::vector<std::string>{"colour 1", "colour 2", "colour 3", "colour 4", "colour 5"}));
    EXPECT_EQ(r.prompter.records().size(), 2u);
    EXPECT_EQ(r.prompter.lastMessage(), app::CommandLogic::kCalibrationQuestion);
}

TEST(CommandWindow, UpAcquireOnlyWithTheStringPotAndNoLogRunning) {
    CommandRig r;
    r.window.cmdUpAcquire_Click();  // emulation depth source: nothing, no message
    // Meets the depth source condition, so the next silent return can only come from the disabled
    // Record button.
    r.settings.select("Tab", "optDepthType", 1);
    // The handler takes a disabled Record button as the sign of a running log.
    r.button("cmdRecordLog(0)")->setEnabled(false);
    r.window.cmdUpAcquire_Click();  // log running: nothing
    EXPECT_TRUE(r.take().empty());
    EXPECT_TRUE(r.prompter.records().empty());
    r.button("cmdRecordLog(0)")->setEnabled(true);
    r.prompter.answerBool(false);
    r.window.cmdUpAcquire_Click();
    // With both conditions met the question is put, and a refusal still records nothing.
    EXPECT_TRUE(r.take().empty());
    r.prompter.answerBool(true);
    r.window.cmdUpAcquire_Click();
    // "up" has to come before "record", so that setUpAcquire(true) has been called when recording
    // begins.
    EXPECT_EQ(r.take(), (std::vector<std::string>{"up", "record"}));
    EXPECT_EQ(r.prompter.lastMessage(), app::CommandLogic::kUpAcquireQuestion);
}

TEST(CommandWindow, OutputTakesShiftAndCtrlFromTheActivatingPressOnly) {
    CommandRig r;
    // Begins unticked, so a "hidden" in the first five outputs can only come from Ctrl.
    r.settings.setChecked("AdvOptions", "chkDepthScale_Hide", false);
    QTest::mouseClick(r.button("cmdPrint(0)"), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(r.button("cmdPrint(8)"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(r.settings.checked("AdvOptions", "chkDepthScale_Hide"));  // put back after the output
    // Keyboard and menu activations after a Ctrl-click carry neither key.
    r.button("cmdPrint(0)")->setFocus();
    // Space activates the focused button without a mouse press, so the expected entry is a plain
    // "output 0".
    QTest::keyClick(r.button("cmdPrint(0)"), Qt::Key_Space);
    r.window.cmdPrint_Click(1);
    QTest::mouseClick(r.button("cmdPrint(0)"), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(r.take(), (std::vector<std::string>{"output 0 shift", "output 8 ctrl hidden", "output 0", "output 1",
                                                  "output 0 shift ctrl hidden"}));

    // A ticked option stays ticked through a Ctrl-click; a press released beside the button is forgotten.
    r.settings.setChecked("AdvOptions", "chkDepthScale_Hide", true);
    QTest::mouseClick(r.button("cmdPrint(0)"), Qt::LeftButton, Qt::ControlModifier);
    // Putting the option back means restoring its earlier value, not unticking it: it was true
    // before the click and must be true again.
    EXPECT_TRUE(r.settings.checked("AdvOptions", "chkDepthScale_Hide"));
    QTest::mousePress(r.button("cmdPrint(0)"), Qt::LeftButton, Qt::ShiftModifier);
    // The point (-50, -50) lies outside the button, so Qt emits no click, and the Shift of this
    // press must not reach the next output.
    QTest::mouseRelease(r.button("cmdPrint(0)"), Qt::LeftButton, Qt::ShiftModifier, QPoint(-50, -50));
    QCoreApplication::processEvents();
    r.window.cmdPrint_Click(0);
    // The second entry has "hidden" from the ticked option alone and no "shift" from the abandoned
    // press.
    EXPECT_EQ(r.take(), (std::vector<std::string>{"output 0 ctrl hidden", "output 0 hidden"}));
}

}  // namespace
