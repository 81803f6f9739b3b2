/*
 * Runs the control panel's behaviour apart from its widgets. Values live in the settings store: a
 * write from any source reaches onStoreChange, which calls the matching handler, and handlers act
 * on the instruments through the hub and on other windows through PanelHost. Timers bring
 * instrument readings the other way, into the store and the lamp fields, and notifyChanged() tells
 * the window to show them. Handlers run inside an Action, which gathers redraw and reload requests
 * until the outermost one ends.
 */
#include "app/control_panel/tab_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "acquisition/fch.h"
#include "app/control_panel/tab_controls.h"
#include "core/ascii_text.h"
#include "core/desktop.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/presflow/cls_pellarin.h"
#include "instruments/scope/cryn_scope.h"

namespace app {

namespace {

// The four location fields of the Info tab.
constexpr const char* kLatitude = "txtInfo_Latitude";
constexpr const char* kLongitude = "txtInfo_Longitude";
constexpr const char* kElevation = "txtInfo_Elevation";
constexpr const char* kCoordSystem = "txtInfo_CoordSystem";

}  // namespace

TabLogic::Action::~Action() {
    // Only the end of the outermost Action brings the depth to zero. Handlers that call each other
    // therefore cause one redraw together, not one each.
    if (--t_.actionDepth_ == 0) t_.flush();
}

// The order matters: controls are declared first, then timers and callbacks are set up, and the
// store subscription comes last, so declaring the starting values does not run handlers on a
// half-built object. All arguments are kept by reference and must outlive this one.
TabLogic::TabLogic(core::Settings& settings, fCH& hub, core::Prompter& prompter, core::Desktop& desktop,
                   PanelHost& host, AppState& state)
    : settings_(settings), hub_(hub), prompter_(prompter), desktop_(desktop), host_(host), state_(state) {
    declareTabControls(settings_);
    for (const char* n : {kLatitude, kLongitude, kElevation, kCoordSystem}) locked_[n] = true;
    // The intervals are 1, 30 and 3 seconds. Setting them does not start the timers.
    tmrUpdate.setInterval(1000);
    tmrDisplayTime.setInterval(30000);
    tmrDepthCheck.setInterval(3000);
    QObject::connect(&tmrUpdate, &QTimer::timeout, [this] { tmrUpdate_Timer(); });
    QObject::connect(&tmrDisplayTime, &QTimer::timeout, [this] { tmrDisplayTime_Timer(); });
    QObject::connect(&tmrDepthCheck, &QTimer::timeout, [this] { tmrDepthCheck_Timer(); });
    // The hub keeps a callback into this object, so the destructor has to clear it.
    hub_.services.fceFrameVisible = [this] { return fceVisible_; };
    listing_.changed = [this] { browseFolderChanged(); };
    listing_.notAnswering = [this] { notifyChanged(); };
    for (int k = 0; k < kLookKinds; ++k) {
        Look& look = looks_[static_cast<size_t>(k)];
        // Each kind of look has its own single-shot timer, so a slow answer of one kind can be
        // reported without disturbing the wait for another.
        look.wait = std::make_unique<QTimer>();
        look.wait->setSingleShot(true);
        QObject::connect(look.wait.get(), &QTimer::timeout,
                         [this, k] { lookNotAnswering(static_cast<LookKind>(k)); });
    }
    // The drive list: what the system says is mounted at once, then the volumes that answer.
    drives_ = BrowseLooker::mountTable();
    looker_.look([](BrowseLooker::Answer& a) { a.list = BrowseLooker::drivesAnswering(); },
                 [this](const BrowseLooker::Answer& a) {
                     // On an error the list from the mount table stays in use and drivesRead_ is
                     // not set.
                     if (a.err != 0) return;
                     drives_ = a.list;
                     drivesRead_ = true;
                     notifyChanged();
                 });
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int index,
                                           const std::string& value) { onStoreChange(section, name, index, value); });
}

TabLogic::~TabLogic() {
    // Both links that lead back here are cut before the members go. Otherwise a later store write
    // or a frame query from the hub would call into a destroyed object.
    settings_.unsubscribe(listener_);
    hub_.services.fceFrameVisible = nullptr;
}

// ---------------------------------------------------------------- store access

std::string TabLogic::text(const char* name, int index) const { return settings_.text(kTab, name, index); }
void TabLogic::setText(const char* name, const std::string& value, int index) {
    settings_.setText(kTab, name, index, value);
}
bool TabLogic::checked(const char* name, int index) const { return settings_.checked(kTab, name, index); }
void TabLogic::setChecked(const char* name, bool on, int index) { settings_.setChecked(kTab, name, on, index); }
bool TabLogic::selected(const char* name, int index) const { return settings_.selected(kTab, name, index); }
void TabLogic::select(const char* name, int index) { settings_.select(kTab, name, index); }
float TabLogic::number(const char* name, int index) const {
    // Takes the number at the start of the text, so the conversion to float limits values to about
    // seven significant digits.
    return static_cast<float>(core::leadingNumber(text(name, index)));
}

void TabLogic::notifyChanged() {
    if (windows.changed) windows.changed();
}

// A check box or option button written anywhere runs its click handler.
void TabLogic::onStoreChange(const std::string& section, const std::string& name, int index,
                             const std::string& value) {
    // The section and names are compared in lower case, so the literals below must be written in
    // lower case too.
    if (core::asciiLower(section) != "tab") return;
    const std::string n = core::asciiLower(name);
    const bool on = core::asciiLower(value) == "true";
    // Held across the whole dispatch, so a handler that writes further controls and sets off more
    // handlers still ends in a single flush.
    Action action(*this);
    if (n == "chkmanualscalelog") chkManualScaleLog_Click(index);
    else if (n == "chkblowcounts") chkBlowCounts_Click();
    else if (n == "chkconductivity") chkConductivity_Click();
    else if (n == "chkcontinuous") chkContinuous_Click();
    else if (n == "chkpellarin") chkPellarin_Click();
    else if (n == "chk_gps_autoelevation") chk_GPS_AutoElevation_Click();
    else if (n == "chkgps_filename") chkGPS_Filename_Click();
    else if (n == "chkgps_log") chkGPS_Log_Click();
    else if (n == "chkcolor_plotreflect") chkColor_PlotReflect_Click();
    else if (n == "optdepthtype" && on) optDepthType_Click(index);
    else if (n == "optdepthunits" && on) {
        // DepthUnits_Apply takes both arguments by reference and may change them, so it needs
        // local variables here.
        int units = index;
        bool quiet = false;
        DepthUnits_Apply(units, quiet);
    } else if (n == "optcalloutscale" && on) optCalloutScale_Click(index);
    else if (n == "optwaveformscale" && on) optWaveformScale_Click(index);
    else if (n == "optgpstoinfo" && on) optGPStoInfo_Click(index);
    else if (n == "dir1") Dir1_Change();
    else if (n == "txtbrowse_filter") Dir1_Change();
    else if (n == "txtbrowse_filterfolder") folderSearchPos_ = 1;
}

void TabLogic::redraw(bool skipCallouts) {
    // Opening an Action here lets a call from outside any handler flush as soon as it returns,
    // while a nested call waits for the outer one.
    Action action(*this);
    redrawPending_ = true;
    // A single request that wants the callouts makes the whole merged redraw a full one, whatever
    // the order. Requests of skip, full and skip end as displayRefresh(false).
    if (!skipCallouts) redrawFull_ = true;
}

void TabLogic::reloadButterfly() {
    Action action(*this);
    reloadPending_ = true;
}

void TabLogic::flush() {
    if (redrawPending_) {
        const bool full = redrawFull_;
        // The flags are copied and cleared before the host is called, so a request raised during
        // the refresh is kept and not wiped afterwards.
        redrawPending_ = redrawFull_ = false;
        host_.displayRefresh(!full);
    }
    if (reloadPending_) {
        reloadPending_ = false;
        // The reload follows the redraw when both are pending, whichever was asked for first.
        host_.butterflyReload();
    }
}

// ---------------------------------------------------------------- window

void TabLogic::Form_Load() {
    // The hidden play/pause pair and the resume button share their partner's spot (the window
    // places them); the panel opens on the Scaling tab.
    currentTab_ = 4;
    notifyChanged();
}

void TabLogic::setCurrentTab(int tab) {
    // Valid tabs are 0 to 5. Any other number, or the tab already shown, is ignored without
    // notifying the window.
    if (tab < 0 || tab > 5 || tab == currentTab_) return;
    currentTab_ = tab;
    notifyChanged();
}

void TabLogic::setFceFrameVisible(bool visible) {
    fceVisible_ = visible;
    notifyChanged();
}

void TabLogic::imgLeftRight_Click(int index) {
    // The arrow index and the mode run opposite ways: arrow 0 collapses the panel with mode 1, and
    // arrow 1 expands it with mode 0.
    if (index == 0) TabPanel_Toggle(1);
    else if (index == 1) TabPanel_Toggle(0);
}

// The present width decides the direction: below 1000 counts as collapsed and expands, anything
// else collapses. The collapsed and expanded widths must stay on either side of that limit.
void TabLogic::SSTab1_DblClick() { TabPanel_Toggle(width_ < 1000 ? 0 : 1); }

void TabLogic::TabPanel_Toggle(int mode) {
    Action action(*this);
    if (mode == 1) {
        width_ = kWidthCollapsed;
        arrows_ = {false, true};
        tabFore_ = kForeCollapsed;
    } else if (mode == 0) {
        arrows_ = {true, false};
        width_ = kWidthExpanded;
        tabFore_ = kForeExpanded;
    }
    notifyChanged();
    // The room left for the display changes with the panel, so a full redraw is asked for. A mode
    // other than 0 or 1 leaves the state as it was but still gets here.
    redraw(false);
}

void TabLogic::DepthUnits_Apply(int& units, bool& quiet) {
    Action action(*this);
    // Units 3 means apply what is already selected. It is resolved to 0 for feet or 1 for metres
    // and made quiet, and the caller sees both changes through the references.
    if (units == 3) {
        quiet = true;
        units = selected("optDepthUnits", 0) ? 0 : 1;
    }
    if (units == 0) hub_.modes.gMetric = false;
    else if (units == 1) hub_.modes.gMetric = true;
    const bool feet = units == 0;
    const std::string shortUnit = feet ? "ft" : "m";
    const std::string smallUnit = feet ? "in" : "cm";
    // This is the factor into the new unit, applied to lengths held in the old one. A rod of 4.00
    // ft gives 4.00 * 0.3048 = 1.2192, stored as "1.22"; going back gives 4.0026, stored as
    // "4.00".
    const double factor = feet ? 3.28084 : 0.3048;
    for (int i = 0; i <= 6; ++i) setText("lblUnit", shortUnit, i);
    host_.commandUnits(shortUnit, smallUnit + "/s", "hmr/" + smallUnit);
    if (state_.gGraphsShown) host_.graphsSetUnits();
    // A quiet call renews labels and units only. It must stop before the lengths, because they are
    // already in the selected unit and would be converted twice.
    if (quiet) return;
    if (!state_.gInGuiInit) prompter_.info(kUnitsChanged, "", core::MessageIcon::None);
    // Written with "." whatever the locale: the boxes are read back with "." as the decimal point.
    setText("txtRodLength", core::formatNumber(factor * number("txtRodLength"), "#0.00"));
    setText("txtConetoWindow", core::formatNumber(factor * number("txtConetoWindow"), "#0.00"));
}

// ---------------------------------------------------------------- timers

void TabLogic::tmrUpdate_Timer() {
    Action action(*this);
    auto& depth = hub_.cDepth();
    const bool looping = hub_.modes.gLoopRunning;
    setText("txtRawDepth", depth.RawString(), 0);
    const float v = depth.RawDec();
    // Decimals drop as the value grows, to keep the text short: 12.5 shows as 12.500, 1234.5 as
    // 1234.50 and 12345.6 as 12346. This text follows the user's locale, unlike the rod length,
    // which is read back as a number.
    setText("txtRawDepth", core::regional::formatNumber(v, v < 1000 ? "#0.000" : v < 10000 ? "#0.00" : "#0"), 1);
    setText("txtRawCond", core::regional::formatNumber(depth.Cond_Raw(), "#0.000"), 0);
    setText("txtRawCond", core::regional::formatNumber(depth.Conductivity(), "#0"), 1);
    // The command window's conductivity is left alone by this timer while the acquisition loop
    // runs.
    if (checked("chkConductivity") && !looping) host_.readoutCond(depth.Conductivity());
    setText("txtRawDepth", core::regional::formatNumber(static_cast<double>(depth.Int_Counter_Value()), "#0"), 2);
    if (hub_.modes.gPresFlowOn) {
        auto& pf = hub_.cPellarin();
        const float flow = static_cast<float>(pf.Int_AValue(2) * 100.0);
        // Both pressures are scaled as a share of 5, so a reading of 2.5 becomes 50. The flow
        // above is multiplied by 100 without that division.
        const float pres = static_cast<float>(pf.Int_AValue(4) / 5.0 * 100.0);
        const float presDown = static_cast<float>(pf.Int_AValue(5) / 5.0 * 100.0);
        host_.presFlowReadouts(core::regional::formatNumber(flow, "#0.0"), core::regional::formatNumber(pres, "#0.00"),
                               core::regional::formatNumber(presDown, "#0.00"), presDown);
    }
    // The acquisition device: red while the spectrometer is known to be unplugged, green again once
    // it is found.
    const bool spectrometerLost = host_.spectrometerLost();
    // A lost spectrometer also lights the lamp. Without that term it could go out, and the red
    // chosen below would never be seen.
    lampSolid_[0] =
        hub_.cScope().StatusOK() || host_.spectrometerStatusOK() || hub_.cHD().StatusOK() || spectrometerLost;
    lampColour_[0] = spectrometerLost ? kLampRed : kLampGreen;
    if (depth.StatusOK()) {
        // Lamps 1 and 4 share the depth status and at most one is lit: mode 0 lights lamp 1
        // yellow, mode 1 lights it green, and any other mode lights lamp 4. Each branch must
        // therefore also switch the other lamp off.
        if (depth.DepthMode() == 0) {
            lampColour_[1] = kLampYellow;
            lampSolid_[1] = true;
            lampSolid_[4] = false;
        } else if (depth.DepthMode() == 1) {
            lampColour_[1] = kLampGreen;
            lampSolid_[1] = true;
            lampSolid_[4] = false;
        } else {
            lampSolid_[4] = true;
            lampSolid_[1] = false;
        }
    } else {
        lampSolid_[1] = lampSolid_[4] = false;
    }
    if (hub_.cDisplay().StatusOK()) {
        lampSolid_[2] = true;
        hub_.cDisplay().Time_Update();
    } else {
        lampSolid_[2] = false;
    }
    lampSolid_[3] = hub_.cGPS().StatusOK();
    // The GPS status waits while the loop runs, like the conductivity read-out above.
    if (!looping) GPS_ShowStatus();
    notifyChanged();
}

void TabLogic::tmrDisplayTime_Timer() {
    // The external display's clock is refreshed here only when the display is up and no
    // acquisition loop is running.
    if (hub_.cDisplay().StatusOK() && !hub_.modes.gLoopRunning) hub_.cDisplay().Time_Update();
}

void TabLogic::tmrDepthCheck_Timer() {
    // Stopping first makes the repeating timer act once per start. No further tick can then arrive
    // while the check is at work, and the check stays free to start the timer again.
    tmrDepthCheck.stop();
    DepthStatus_Check();
}

}  // namespace app
