// What the control panel's Depth, Scaling and Hardware tabs do.
#include "app/control_panel/tab_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "acquisition/fch.h"
#include "app/control_panel/tab_controls.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/serial_port.h"
#include "instruments/presflow/cls_pellarin.h"
#include "instruments/scope/cryn_scope.h"

namespace app {

namespace {

constexpr double kFtPerM = 3.2808399;

}  // namespace

// ---------------------------------------------------------------- Depth tab

void TabLogic::DepthPanel_Refresh(bool fromCheck) {
    int index = settings_.selectedIndex(kTab, "optDepthType");
    // With no usable saved choice the panel falls back to source 0, the emulation. Source 4 falls
    // back the same way while fceVisible_ is off.
    if (index < 0) index = 0;
    if (index == 4 && !fceVisible_) index = 0;
    optDepthType_Click(index);
    // The follow-up check is started only for sources 1 and up. A call from DepthStatus_Check
    // passes true because that method counts its own attempts and restarts the timer itself.
    if (!fromCheck && index >= 1) tmrDepthCheck.start();
}

// Retries a source that does not report OK by running the whole panel refresh again, which calls
// Init once more. Counting from 0, the first and second failed checks restart the timer; the third
// still refreshes but leaves the timer off. Source 0 and a negative index are not checked.
void TabLogic::DepthStatus_Check() {
    int index = settings_.selectedIndex(kTab, "optDepthType");
    if (index == 4 && !fceVisible_) index = 0;
    if (index >= 1 && !hub_.cDepth().StatusOK()) {
        DepthPanel_Refresh(true);
        ++depthCheckAttempts_;
        if (depthCheckAttempts_ < 3) tmrDepthCheck.start();
    }
}

void TabLogic::optDepthType_Click(int index) {
    // Clicks are dropped until the GUI is ready and while a switch is under way. applyDepthSource
    // writes the option buttons itself, so a click raised by those writes cannot start a second
    // switch inside the first.
    if (!state_.gGuiReady || depthTypeBusy_) return;
    // Released on every way out, a failing device included, so the panel never stays deaf.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(depthTypeBusy_);
    // Declared after busy and so destroyed before it: whatever the end of the action sets off
    // still finds the panel marked busy.
    Action action(*this);
    try {
        applyDepthSource(index);
    } catch (const std::exception&) {
        // The steps done so far stay in effect.
    }
    // Reached after a caught failure too, since the settings made before it remain in effect.
    notifyChanged();
}

// Hands the settings common to the sources to the depth object first, then configures and opens
// the chosen one. Init comes after the setters a source needs, and an exception from it leaves
// everything before it applied.
void TabLogic::applyDepthSource(int index) {
    auto& depth = hub_.cDepth();
    const bool metric = hub_.modes.gMetric;
    for (int i = 0; i <= 4; ++i) setText("optDepthType", "False", i);
    setText("optDepthType", "True", index);
    for (int i = 0; i < 3; ++i) depth.setCond_Constant(i, number("txtConductivity_Constant", i));
    // Both offset fields are divided by 12 to give feet, and in metric mode the stored value is
    // read back and turned into metres. An entry of 6 gives 0.5 ft, then about 0.1524 m.
    depth.setCond_Offset(number("txtConductivity_Offset") / 12.0f);
    depth.setBlow_Offset(number("txtBlowCounts_Offset") / 12.0f);
    if (metric) {
        depth.setCond_Offset(static_cast<float>(depth.Cond_Offset() / kFtPerM));
        depth.setBlow_Offset(static_cast<float>(depth.Blow_Offset() / kFtPerM));
        // Unlike the two offsets, rod length and cone-to-window are taken in the unit in force,
        // with no conversion here.
        depth.setRodLength_M(number("txtRodLength"));
        depth.setOffset_M(number("txtConetoWindow"));
    } else {
        depth.setRodLength_Ft(number("txtRodLength"));
        depth.setOffset_Ft(number("txtConetoWindow"));
    }
    depth.setRate_Num2Avg(3);
    setText("lblHardware", "Depth", 1);
    setText("lblHardware", "Aux", 4);
    // Sources 2, 3 and 4 are opened on this one Aux1 port; source 1 has the depth port.
    const int aux = hub_.Comm(fCH::kCommAux1).commPort();
    switch (index) {
        case 0:
            depth.Init(0, 0, metric);
            // The offsets taken from the fields above are put back to zero, so emulated depth runs
            // without them.
            depth.setCond_Offset(0);
            depth.setBlow_Offset(0);
            depth.setOffset_Ft(0);
            depth.setOffset_M(0);
            setText("lblHardware", "Depth - Emulation", 1);
            break;
        case 1:
            depth.setCyclic(true);
            depth.setInt_A0_Enable(true);
            depth.setInt_A1_Enable(true);
            depth.setInt_Counter_Enable(true);
            depth.setInt_Din_Enable(false);
            depth.setInt_CalVal(number("txtUniMeasCal"));
            depth.setInt_UpdateTimeMS(333);
            depth.Init(1, hub_.Comm(fCH::kCommDepth).commPort(), false);
            // The lamp flag goes on only when the source reports OK straight after Init; otherwise
            // it keeps its former value.
            if (depth.StatusOK()) lampSolid_[1] = true;
            setText("lblHardware", "Depth - Pot", 1);
            break;
        case 2: {
            depth.setCyclic(checked("chkCyclic"));
            float f = number("txtCustomDepthFactor");
            // The parsed number is written back so that the field shows the factor really in use.
            setText("txtCustomDepthFactor", core::formatGeneral(f));
            // The depth object wants counts per foot, while in metric mode the field holds counts
            // per metre: 1000 per metre becomes about 304.8 per foot.
            if (metric) f = static_cast<float>(f / 3.28084);
            depth.setAD4_CountsPerFt(f);
            depth.Init(2, aux, false);
            // Replaces the list with 10001 zeros, so counts gathered before the switch are gone.
            hub_.arrays.gCounterList.assign(10001, 0.0f);
            setText("lblHardware", "Aux - AD4", 4);
            break;
        }
        case 3: {
            // Stays 0 if none of the three options is selected. Only the custom option reads its
            // field, which then gets the parsed value back.
            float factor = 0;
            if (selected("optPCUfactor", 0)) factor = 0.1f;
            if (selected("optPCUfactor", 1)) factor = 2.0f;
            if (selected("optPCUfactor", 2)) {
                factor = number("txtPCUfactorCustom");
                setText("txtPCUfactorCustom", core::formatGeneral(factor));
            }
            depth.setPCU_Factor(factor);
            depth.Init(3, aux, false);
            setText("lblHardware", "Aux - PCU", 4);
            break;
        }
        case 4:
            depth.setCyclic(checked("chkCyclicFCE"));
            depth.setFCE_Factor(number("txtFceFactor"));
            depth.Init(4, aux, false);
            setText("lblHardware", "Aux - CAN", 4);
            break;
        // An index outside 0 to 4 opens no source, although the common settings above have been
        // applied by then.
        default:
            break;
    }
}

// Index 0 pauses depth, tells the display and shows the message; when the message call returns,
// the method calls itself with 1 to lift the pause. Any other index just lifts it.
void TabLogic::cmdDepthPause_Click(int index) {
    auto& depth = hub_.cDepth();
    depth.setDepthPause(index == 0);
    if (index != 0) return;
    hub_.cDisplay().Push_Pause();
    prompter_.info(kPauseMessage, kPauseTitle, core::MessageIcon::Critical);
    hub_.cDisplay().Push_PauseEND();
    cmdDepthPause_Click(1);
}

void TabLogic::cmdZeroAD4_Click() { hub_.cDepth().AD4_Zero(); }

void TabLogic::chkBlowCounts_Click() {
    Action action(*this);
    host_.hammerReadout(checked("chkBlowCounts"));
    // This is a full refresh: the depth source is opened again and, for sources 1 and up, the
    // check timer restarts.
    DepthPanel_Refresh(false);
}

void TabLogic::txtRodLength_LostFocus() {
    if (hub_.modes.gMetric) hub_.cDepth().setRodLength_M(number("txtRodLength"));
    else hub_.cDepth().setRodLength_Ft(number("txtRodLength"));
}

void TabLogic::txtConetoWindow_LostFocus() {
    if (hub_.modes.gMetric) hub_.cDepth().setOffset_M(number("txtConetoWindow"));
    else hub_.cDepth().setOffset_Ft(number("txtConetoWindow"));
}

void TabLogic::cmdEmulate_Click(int index) { host_.emulateButtonToggle(index); }

// ---------------------------------------------------------------- Scaling tab

void TabLogic::chkManualScaleLog_Click(int /*index*/) {
    Action action(*this);
    if (checked("chkManualScaleLog", 0)) setChecked("chkManualScaleLog", false, 2);
    if (checked("chkManualScaleLog", 2)) setChecked("chkManualScaleLog", false, 0);
    redraw(true);
    reloadButterfly();
}

// Enter applies the depth window. With box 0 already ticked there is no state to change, so it
// redraws directly; otherwise it ticks the box. signalKey does the same with box 1.
void TabLogic::depthWindowKey(int keyCode) {
    if (keyCode != kKeyEnter) return;
    Action action(*this);
    if (checked("chkManualScaleLog", 0)) redraw(true);
    else setChecked("chkManualScaleLog", true, 0);
}

void TabLogic::signalKey(int keyCode) {
    if (keyCode != kKeyEnter) return;
    Action action(*this);
    if (checked("chkManualScaleLog", 1)) redraw(true);
    else setChecked("chkManualScaleLog", true, 1);
}

void TabLogic::calloutKey(int keyCode) {
    if (keyCode != kKeyEnter) return;
    Action action(*this);
    // Typed callout limits take effect only under option 3, so Enter selects it for the callout
    // and the waveform alike before redrawing.
    select("optCalloutScale", 3);
    select("optWaveformScale", 3);
    redraw(false);
}

void TabLogic::optCalloutScale_Click(int index) {
    Action action(*this);
    // The waveform scale follows the callout scale for options 0 to 3. The reverse does not hold:
    // a click on the waveform scale leaves the callout alone.
    if (index >= 0 && index <= 3) select("optWaveformScale", index);
    redraw(false);
}

void TabLogic::optWaveformScale_Click(int /*index*/) { redraw(true); }

void TabLogic::cmdCallout_AutoFix_Click(int index) {
    if (index == 0) host_.calloutAutoScale(50);
}

void TabLogic::cmdRefresh_Click() {
    Action action(*this);
    redraw(false);
    reloadButterfly();
}

// One pair of fields serves two scales, percent and CPS. Each switch first saves the limits on
// show, then loads those of the other unit. With 0 and 80000 in CPS, a first tick saves them and
// shows 0 and 50; unticking saves 0 and 50 and brings 80000 back.
void TabLogic::chkColor_PlotReflect_Click() {
    Action action(*this);
    if (checked("chkColor_PlotReflect")) {
        scaleCPS_ = {text("txtWaveScale_Clr", 0), text("txtWaveScale_Clr", 1)};
        setText("lblColor_PlotYlabel", "%");
        // The first saved limit decides for the pair: if it is empty, both fields get their
        // defaults.
        const bool none = scaleReflect_[0].empty();
        setText("txtWaveScale_Clr", none ? "0" : scaleReflect_[0], 0);
        setText("txtWaveScale_Clr", none ? "50" : scaleReflect_[1], 1);
    } else {
        scaleReflect_ = {text("txtWaveScale_Clr", 0), text("txtWaveScale_Clr", 1)};
        setText("lblColor_PlotYlabel", "CPS");
        const bool none = scaleCPS_[0].empty();
        setText("txtWaveScale_Clr", none ? "0" : scaleCPS_[0], 0);
        setText("txtWaveScale_Clr", none ? "100000" : scaleCPS_[1], 1);
    }
    cmdRefresh_Click();
}


// ---------------------------------------------------------------- Hardware tab

void TabLogic::chkConductivity_Click() { host_.conductivityReadoutEnabled(checked("chkConductivity")); }

// Applies the three constants and the offset with the same inch-to-foot-to-metre steps as
// applyDepthSource, but without reopening the depth source.
void TabLogic::cmdECApply_Click() {
    auto& depth = hub_.cDepth();
    for (int i = 0; i < 3; ++i) depth.setCond_Constant(i, number("txtConductivity_Constant", i));
    float offset = number("txtConductivity_Offset") / 12.0f;
    if (hub_.modes.gMetric) offset = static_cast<float>(offset / kFtPerM);
    depth.setCond_Offset(offset);
}

void TabLogic::cmdECDefault_Click() {
    if (!prompter_.okCancel(kEcDefaultQuestion, "", core::MessageIcon::None)) return;
    setText("txtConductivity_Constant", "305", 0);
    setText("txtConductivity_Constant", "685", 1);
    setText("txtConductivity_Constant", "-30", 2);
    // The apply step reads the fields, so they must be filled first. It also applies whatever
    // offset is in its field, which the defaults do not touch.
    cmdECApply_Click();
}

void TabLogic::chkContinuous_Click() {
    const bool on = checked("chkContinuous");
    if (on) prompter_.info(kContinuousMessage, "", core::MessageIcon::None);
    hub_.modes.gContinuousDepth = on;
    host_.setContinuousLog(on);
}

void TabLogic::chkPellarin_Click() {
    const bool on = checked("chkPellarin");
    hub_.modes.gPresFlowOn = on;
    // The instrument is set up on the Aux2 port at each switch-on; switching off changes only the
    // mode flag and the frames.
    if (on) hub_.cPellarin().Init8Chan(hub_.Comm(fCH::kCommAux2).commPort());
    host_.presFlowFrames(on);
}

void TabLogic::lblPFmax_DblClick() {
    setText("txtPFscale", "60", 0);
    setText("txtPFscale", "75", 1);
    setText("txtPFscale", "100", 2);
}

void TabLogic::cmdScope_ScaleBlank_Click() { hub_.cScope().Tek_VertScale("CH2", 0.002f); }

void TabLogic::cmdScope_ScaleRE_Click() {
    // The host's value is divided by 1000 for the scope, so 20 is sent as 0.02.
    hub_.cScope().Tek_VertScale("CH2", static_cast<float>(host_.reVScale() / 1000.0));
}

void TabLogic::cmdScope_TrigView_Click() { hub_.cScope().Tek_TriggerView(); }

void TabLogic::cmdSpecSettings_Refresh_Click() {
    // In the default rounding mode nearbyint takes halves to the even number: 12.5 gives 12 and
    // 13.5 gives 14.
    host_.specSettingsRefresh(static_cast<int>(std::nearbyint(core::leadingNumber(text("txtColor_IntTime", 0)))));
}

void TabLogic::cmdCommSetup_Click() {
    // The hook may be unset, in which case the click does nothing.
    if (windows.showCommSetup) windows.showCommSetup();
}

void TabLogic::cmdCommHD_Click() {
    if (windows.showHdControl) windows.showHdControl();
}

void TabLogic::cmdDisplayInit_Click() { hub_.cDisplay().Init(hub_.Comm(fCH::kCommDisplay).commPort()); }

void TabLogic::cmdDisplayContrast_Click() {
    auto& display = hub_.cDisplay();
    const int c = display.contrast();
    if (!display.StatusOK()) return;
    // A contrast of 0 opens the prompt with an empty field; any other value is offered as the
    // starting text. Cancel and an empty answer both leave the display as it is.
    const auto answer = prompter_.input("Contrast setting (0-10)", "Contrast", c == 0 ? "" : std::to_string(c));
    if (!answer || answer->empty()) return;
    // Only a whole number reaches the display; anything else changes nothing.
    const auto value = core::parseDouble(*answer);
    // The range test keeps the cast to int16_t within bounds. 7.5 fails the floor test, 40000
    // fails the range, and NaN fails because it is unequal even to itself.
    if (!value || *value != std::floor(*value) || *value < -32768 || *value > 32767) return;
    display.setContrast(static_cast<int16_t>(*value));
}

void TabLogic::showPorts(const std::array<int, 4>& ports) {
    // The order of the names must match the order of ports: depth, display, GPS, Aux1.
    const char* fields[] = {"txtComm_Depth", "txtComm_Display", "txtComm_GPS", "txtComm_Aux1"};
    for (int i = 0; i < 4; ++i) setText(fields[i], std::to_string(ports[static_cast<size_t>(i)]));
}

}  // namespace app
