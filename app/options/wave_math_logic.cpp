/*
 * Turns the stored "WaveMath" controls into processing state. Construction declares the controls,
 * subscribes to the store and applies the three list settings. After that, a change in the section
 * goes through onStoreChange to a handler, which reads the control's state back from the store and
 * writes to the modes, the waveform or a hook. Some handlers also set other boxes in the store, so
 * one change can lead to another. The hooks carry effects outside these objects, and an empty one
 * is skipped.
 */
#include "app/options/wave_math_logic.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/start/command_line.h"
#include "core/ascii_text.h"
#include "core/control_declarer.h"
#include "core/modes.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace app {

namespace {

struct ListDefault {
    const char* name;
    int selected;
};

}  // namespace

// The vector is built on the first call and lives until the program ends, so the returned
// reference stays valid for callers.
const std::vector<std::int32_t>& averageItems() {
    static const std::vector<std::int32_t> items(kAverageItems.begin(), kAverageItems.end());
    return items;
}

const std::vector<std::int32_t>& scaleItems() {
    static const std::vector<std::int32_t> items(kScaleItems.begin(), kScaleItems.end());
    return items;
}

// Values are stored as text, and a list's value is the zero-based position of its entry, not the
// entry itself: "2" for cboYScale selects the third scale item, 5.
void declareWaveMathControls(core::Settings& s) {
    core::ControlDeclarer d(s, kWaveMath);
    d.array("chkChannel", {"1", "1", "1", "1"});
    d.one("chkAvgInterval", "0");
    d.one("txtAvgInterval", "0.2");
    d.one("chkAvgOutput", "0");
    d.one("chkLifetime", "0");
    d.one("chkFit_NoDisplay", "0");
    d.one("chkClass", "0");
    d.one("chkREnorm", "0");
    d.one("chkDVnoCorrect", "0");
    d.one("chkDVnomin", "0");
    d.one("chkForceBackground", "0");
    d.one("chkDravlinMinScatter", "0");
    d.one("chkDVred", "0");
    d.one("chkReRules", "0");
    d.one("txtREThreshold", "0.04");
    d.one("chkColor_Old", "0");
    d.one("chkUnlockScope", "0");
    d.one("chkAverage", "0");
    d.one("cboAverage", "5");
    d.one("chkYScale", "0");
    d.one("cboYScale", "2");
    d.one("chkREy", "0");
    d.one("cboREy", "5");
    d.one("chkCustomLandU", "0");
    d.one("chkCustomUnits", "0");
    d.one("chkCustomLegend", "0");
    d.array("txtCustomLegend", {"Conc.", "ppm"});
    d.array("txtCustomUnit", {"0", "1000", "-600", "0"});
    d.one("chkBaseline", "0");
    d.one("chkValley", "0");
    d.one("txtValley", "20");
}

// ---------------------------------------------------------------------------

WaveMathLogic::WaveMathLogic(core::Settings& settings, core::Modes& modes, core::cRYN_Waveform& wave,
                             WaveMathHooks hooks)
    : settings_(settings), modes_(modes), wave_(wave), hooks_(std::move(hooks)) {
    // Declared first because the Apply calls below read these entries.
    declareWaveMathControls(settings_);
    // The callback captures this, so the subscription must not outlive the object; the destructor
    // ends it through listener_.
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int index,
                                           const std::string& value) { onStoreChange(section, name, index, value); });
    // The window's load selects the lists' design entries, which runs their handlers.
    Average_Apply();
    // Only the list settings are pushed out here; the other handlers wait for a change in the
    // store. Hooks installed later with setHooks miss these first values.
    YScale_Apply();
    REy_Apply();
}

WaveMathLogic::~WaveMathLogic() { settings_.unsubscribe(listener_); }

// Only state 1 counts as ticked; any other state reads as off.
bool WaveMathLogic::ticked(const char* name, int index) const { return settings_.checkState(kWaveMath, name, index) == 1; }

void WaveMathLogic::onStoreChange(const std::string& section, const std::string& name, int index,
                                  const std::string& /*value*/) {
    // Section and name are compared in lower case, so the literals below must be lower case too or
    // their branch never matches.
    if (core::asciiLower(section) != "wavemath") return;
    const std::string n = core::asciiLower(name);
    if (n == "chkchannel") {
        // A channel change without an index arrives as -1 and is dropped, as is anything above 3.
        if (index >= 0 && index <= 3) chkChannel_Click(index);
    } else if (n == "chkforcebackground") chkForceBackground_Click();
    else if (n == "chkdvnocorrect") chkDVnoCorrect_Click();
    else if (n == "chkdvnomin") chkDVnomin_Click();
    else if (n == "chkdravlinminscatter") chkDravlinMinScatter_Click();
    else if (n == "chkdvred") chkDVred_Click();
    else if (n == "chkrerules") chkReRules_Click();
    else if (n == "chkunlockscope") chkUnlockScope_Click();
    else if (n == "chkfit_nodisplay") chkFit_NoDisplay_Click();
    else if (n == "chklifetime") chkLifetime_Click();
    else if (n == "chkclass") chkClass_Click();
    else if (n == "chkcolor_old") chkColor_Old_Click();
    else if (n == "chkcustomlandu") chkCustomLandU_Click();
    else if (n == "chkaverage" || n == "cboaverage") Average_Apply();
    else if (n == "chkyscale" || n == "cboyscale") YScale_Apply();
    else if (n == "chkrey" || n == "cborey") REy_Apply();
}

// Every channel sets its own ignore flag, but only channel 0 goes on to the scatter settings.
// Ticking channel 0 again clears Ignore1st but does not bring back the earlier process mode or
// scatter normalisation.
void WaveMathLogic::chkChannel_Click(int index) {
    const bool on = ticked("chkChannel", index);
    wave_.ChannelIgnore(index, !on);
    if (index != 0) return;
    if (on) {
        wave_.Ignore1st(false);
        return;
    }
    // Without the first channel there is no scatter to normalise by: standard processing.
    modes_.gProcessMode = core::kProcessStandard;
    wave_.NormalizeByScatter(false);
    wave_.Ignore1st(true);
}

// The Dravlin corrections come in pairs that exclude each other.
void WaveMathLogic::chkForceBackground_Click() {
    // Each handler of a pair acts only when its own box is ticked, so clearing the partner cannot
    // bounce back and clear this one. Both boxes may be off.
    if (ticked("chkForceBackground")) settings_.setCheckState(kWaveMath, "chkDVnoCorrect", 0);
}
void WaveMathLogic::chkDVnoCorrect_Click() {
    if (ticked("chkDVnoCorrect")) settings_.setCheckState(kWaveMath, "chkForceBackground", 0);
}
void WaveMathLogic::chkDVnomin_Click() {
    if (ticked("chkDVnomin")) settings_.setCheckState(kWaveMath, "chkDravlinMinScatter", 0);
}
void WaveMathLogic::chkDravlinMinScatter_Click() {
    if (ticked("chkDravlinMinScatter")) settings_.setCheckState(kWaveMath, "chkDVnomin", 0);
}

void WaveMathLogic::chkDVred_Click() { wave_.DVredlimit(ticked("chkDVred")); }
void WaveMathLogic::chkReRules_Click() { modes_.gRERules = ticked("chkReRules"); }
void WaveMathLogic::chkUnlockScope_Click() {
    if (hooks_.scopeUnlock) hooks_.scopeUnlock(ticked("chkUnlockScope"));
}
void WaveMathLogic::chkFit_NoDisplay_Click() {
    // Passed on whether or not lifetime fitting is on, unlike in chkLifetime_Click.
    if (hooks_.fitNoDisplay) hooks_.fitNoDisplay(ticked("chkFit_NoDisplay"));
}

// Switching on reapplies the stored "no display" and classification boxes; switching off cancels
// their effects but leaves the boxes ticked, so the next switch-on restores them.
void WaveMathLogic::chkLifetime_Click() {
    if (ticked("chkLifetime")) {
        modes_.gLifetimeOn = true;
        setMarker("shpFit", true);
        if (ticked("chkFit_NoDisplay") && hooks_.fitNoDisplay) hooks_.fitNoDisplay(true);
        if (ticked("chkClass") && chkClassVisible && hooks_.showClassification) hooks_.showClassification(true);
    } else {
        modes_.gLifetimeOn = false;
        setMarker("shpFit", false);
        if (hooks_.fitNoDisplay) hooks_.fitNoDisplay(false);
        if (hooks_.classificationVisible && hooks_.classificationVisible() && hooks_.hideClassification)
            hooks_.hideClassification();
    }
    // Runs after both branches because it passes on the gLifetimeOn they have just set.
    if (hooks_.fitFrame) hooks_.fitFrame(modes_.gLifetimeOn);
}

void WaveMathLogic::chkClass_Click() {
    // A ticked box with chkClassVisible false takes the other branch, so a chart already open is
    // hidden.
    if (ticked("chkClass") && chkClassVisible) {
        if (hooks_.showClassification) hooks_.showClassification(false);
    } else if (hooks_.classificationVisible && hooks_.classificationVisible() && hooks_.hideClassification) {
        hooks_.hideClassification();
    }
}

void WaveMathLogic::chkColor_Old_Click() {
    if (ticked("chkColor_Old")) {
        if (hooks_.colorOldSchool) hooks_.colorOldSchool();
    } else if (hooks_.colorSetupIndices) {
        hooks_.colorSetupIndices();
    }
}

void WaveMathLogic::chkCustomLandU_Click() {
    // The raw state is copied to both boxes, while the marker fills only for state 1. Neither
    // dependent box has a branch in onStoreChange, so the cascade ends here.
    const int state = settings_.checkState(kWaveMath, "chkCustomLandU");
    settings_.setCheckState(kWaveMath, "chkCustomUnits", state);
    settings_.setCheckState(kWaveMath, "chkCustomLegend", state);
    setMarker("shpCustom", state == 1);
}

std::int32_t WaveMathLogic::selectedItem(const char* list) const {
    // Any name other than cboAverage falls through to the scale items.
    const std::vector<std::int32_t>& items = core::asciiLower(list) == "cboaverage" ? averageItems() : scaleItems();
    const std::string text = settings_.text(kWaveMath, list);
    char* end = nullptr;
    const long i = std::strtol(text.c_str(), &end, 10);
    // Empty text, text without a leading number, and positions outside the list all give 0, which
    // callers take as "no entry". With scale items 1, 2, 5 and so on, "2" gives 5 and "-1" gives
    // 0.
    if (text.empty() || end == text.c_str() || i < 0 || i >= static_cast<long>(items.size())) return 0;
    return items[static_cast<size_t>(i)];
}

void WaveMathLogic::Average_Apply() {
    std::int32_t v = 64;
    // The list counts only while its box is ticked; otherwise, or with no valid entry, 64 is sent,
    // so unticking restores the default.
    if (const std::int32_t item = selectedItem("cboAverage"); item != 0 && ticked("chkAverage")) v = item;
    if (hooks_.scopeAverages) hooks_.scopeAverages(v);
}

void WaveMathLogic::YScale_Apply() {
    std::int32_t v = 5;
    // The design entry "2" is also 5, so ticking the box with the list untouched changes nothing.
    if (const std::int32_t item = selectedItem("cboYScale"); item != 0 && ticked("chkYScale")) v = item;
    if (hooks_.waveYScale) hooks_.waveYScale(v);
}

void WaveMathLogic::REy_Apply() {
    std::int32_t v = 50;
    if (const std::int32_t item = selectedItem("cboREy"); item != 0 && ticked("chkREy")) v = item;
    if (hooks_.reVScale) hooks_.reVScale(v);
}

void WaveMathLogic::setMarker(const std::string& name, bool solid) {
    // Recorded before the hook runs, so markerSolid can answer even when no hook is there to show
    // the marker.
    markers_[name] = solid;
    if (hooks_.marker) hooks_.marker(name, solid);
}

bool WaveMathLogic::markerSolid(const std::string& name) const {
    // Looked up with find so that asking about a marker never set gives false without adding an
    // entry.
    const auto it = markers_.find(name);
    return it != markers_.end() && it->second;
}

}  // namespace app
