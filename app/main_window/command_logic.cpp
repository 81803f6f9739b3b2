/*
 * Turns presses in the command window into calls on CommandActions, checking indexes and asking
 * the operator before a step that needs consent. Output takes two steps: the mouse press stores
 * the Shift and Ctrl bits, and the click that follows uses and clears them. The object keeps
 * references to what it is given, so all of that must outlive it.
 */
#include "app/main_window/command_logic.h"

#include "app/app_state.h"
#include "core/modes.h"
#include "core/prompter.h"
#include "core/settings.h"

namespace app {

namespace {
constexpr const char* kAdvSection = "AdvOptions";
constexpr const char* kDepthScaleHide = "chkDepthScale_Hide";
}  // namespace

CommandLogic::CommandLogic(CommandActions& actions, core::Settings& settings, core::Prompter& prompter,
                           AppState& state, const core::Modes& modes)
    : actions_(actions), settings_(settings), prompter_(prompter), state_(state), modes_(modes) {
    settings_.declareDefault(kAdvSection, 953, kDepthScaleHide, -1, "0");
}

void CommandLogic::cmdAcquireWave_Click(int index) {
    if (index == 0 || index == 1) actions_.acquireReference(index);
}

void CommandLogic::cmdRecordLog_Click(int index) {
    if (index == 0) actions_.recordStart();
    else if (index == 1) actions_.recordEnd();
}

void CommandLogic::cmdLoadLog_Click() {
    state_.gLoadedFromBrowse = false;
    actions_.openLog(modes_.gColorMode);
}

void CommandLogic::cmdPrint_MouseDown(int /*index*/, int shift) {
    // The two bits are independent: a shift of 3 sets both flags, 2 sets only Ctrl.
    printShiftDown_ = (shift & 1) != 0;
    printCtrlDown_ = (shift & 2) != 0;
}

void CommandLogic::clearPrintModifiers() {
    printShiftDown_ = false;
    printCtrlDown_ = false;
}

void CommandLogic::cmdPrint_Click(int index) {
    const bool shift = printShiftDown_;
    const bool ctrl = printCtrlDown_;
    // Both are spent by this output, so a later keyboard or menu output uses neither.
    clearPrintModifiers();
    // The state is put back after the output, so a Ctrl output does not leave the depth scale
    // hidden for the next one.
    const int hideBefore = settings_.checkState(kAdvSection, kDepthScaleHide);
    if (ctrl) settings_.setChecked(kAdvSection, kDepthScaleHide, true);
    actions_.output(index, shift, ctrl);
    settings_.setCheckState(kAdvSection, kDepthScaleHide, hideBefore);
}

void CommandLogic::cmdAcquireColorRef_Click(int index) {
    if (index < 0 || index > 5) return;
    // Only 0 and 1 ask first; 2 to 5 go straight on.
    if ((index == 0 || index == 1) && !prompter_.okCancel(kCalibrationQuestion)) return;
    actions_.acquireColorReference(index);
}

void CommandLogic::cmdUpAcquire_Click(bool recordEnabled) {
    if (!recordEnabled || !settings_.selected("Tab", "optDepthType", 1)) return;
    if (!prompter_.okCancel(kUpAcquireQuestion)) return;
    // Set before recording starts, so the start already finds the switch on.
    actions_.setUpAcquire(true);
    cmdRecordLog_Click(0);
}

}  // namespace app
