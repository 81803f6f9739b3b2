/*
 * Puts the windows' controls into the state that fits recording or viewing, driven by one table of
 * rows. DisplayStates::run walks the table in order, skips rows whose condition does not hold, and
 * either calls a named action or hands a control, a property and a value to the lookup. The stop
 * state runs the whole load state in its middle. QtControlLookup resolves the names to stored
 * settings, menu actions or widgets; a name it cannot resolve is noted in missing_ and the run
 * goes on.
 */
#include "app/main_window/display_states.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <cstdio>

#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"

namespace app {

namespace {

using S = DisplayState;
using P = StateProp;
using W = StateWhen;

// Metres in a foot: 10 ft becomes 3.048 m.
constexpr float kFtToM = 0.3048f;

// Rows run in the order they are pushed here; run() does not sort by the step number. A new row
// therefore has to be placed where it should take effect, whatever step it carries.
std::vector<StateRow> buildTable() {
    std::vector<StateRow> t;
    auto row = [&t](S s, int step, const char* window, const char* control, int index, P prop, const char* value,
                    W when = W::Always) { t.push_back({s, step, window, control, index, prop, value, when}); };
    // An action row keeps its name in the value column and has no window or control. The name must
    // match one of the texts in DisplayStates::call, since an unmatched name does nothing there.
    auto call = [&row](S s, int step, const char* name, W when = W::Always) {
        row(s, step, "", "", -1, P::Call, name, when);
    };
    // Gives one row per control, all with the same step, value and condition, and with index -1,
    // which stands for a control that is not part of an array.
    auto rows = [&row](S s, int step, const char* window, std::initializer_list<const char*> controls, P prop,
                       const char* value, W when = W::Always) {
        for (const char* c : controls) row(s, step, window, c, -1, prop, value, when);
    };

    // Recording starts: everything that would change the acquisition, open or write another
    // log or take references is locked; the plots and their scaling stay usable.
    const S st = S::RecordStart;
    call(st, 1, "crosshairHideAll");
    call(st, 2, "calloutsClear0");
    row(st, 3, "frmWaveMath", "chkCustomLegend", -1, P::Checked, "0");
    row(st, 4, "frmWaveMath", "chkCustomUnits", -1, P::Checked, "0");
    call(st, 5, "emulateLoadAndPlace", W::EmulatedDepth);
    row(st, 6, "frmEmulate", "cmdEmulate", 0, P::Enabled, "1", W::EmulatedDepth);
    row(st, 6, "frmEmulate", "cmdEmulate", 1, P::Enabled, "1", W::EmulatedDepth);
    row(st, 7, "frmEmulate", "cmdEmulate", 0, P::Visible, "1", W::EmulatedDepth);
    row(st, 8, "frmEmulate", "cmdEmulate", 1, P::Visible, "0", W::EmulatedDepth);
    // Each frame gets two rows with opposite conditions. Exactly one applies, so the frame ends up
    // shown or hidden whatever it was before.
    for (auto [w, c] : {std::pair{"frmWave", "fraPresFlow"}, {"frmRate", "fraPresFlow"}, {"frmRate", "fraTotalFlow"}}) {
        row(st, 9, w, c, -1, P::Visible, "1", W::PresFlow);
        row(st, 9, w, c, -1, P::Visible, "0", W::NotPresFlow);
    }
    // Element 0 starts a recording and element 1 ends it (see cmdRecordLog_Click), so the two swap
    // places here and swap back in the stop state.
    row(st, 10, "frmCommand", "cmdRecordLog", 0, P::Visible, "0");
    row(st, 11, "frmCommand", "cmdRecordLog", 1, P::Visible, "1");
    row(st, 12, "frmWave", "lblDataRate", -1, P::Visible, "1");
    rows(st, 13, "frmWave", {"txtRatio", "txtTarget"}, P::Visible, "0");
    row(st, 14, "frmCallout", "", -1, P::Enabled, "0");
    // No row here disables mnuAcq itself, only the items named, so the menu can still be opened
    // during a recording.
    rows(st, 15, "frmA", {"mnuFile", "mnuAcq_Re", "mnuAcq_Blank"}, P::Enabled, "0");
    row(st, 15, "frmA", "mnuAcq_Recover", 0, P::Enabled, "0");
    row(st, 15, "frmA", "mnuAcq_Recover", 1, P::Enabled, "0");
    rows(st, 15, "frmA", {"mnuOutput", "mnuCallouts", "mnuUtil"}, P::Enabled, "0");
    rows(st, 16, "frmTab",
         {"fraComm", "fraScope", "fraHD", "fraCutoffs", "fraMode", "fraInfo_Stored", "fraDepthSystem", "fraProbe",
          "fraDepthEncoder", "fraDepthInput", "fraDepth_AD4", "fraDepth_PCU", "fraDepth_ResPot"},
         P::Enabled, "0");
    row(st, 17, "frmTab", "cmdDepth_Refresh", -1, P::Enabled, "0");
    rows(st, 18, "frmTab", {"fraGPS", "fraGPS_String"}, P::Enabled, "0");
    // One row covers the whole button array through kEveryIndex. The colour rows and the
    // cmdAcquireWave rows have opposite conditions, so a run locks one set or the other.
    row(st, 19, "frmCommand", "cmdAcquireColorRef", kEveryIndex, P::Enabled, "0", W::Color);
    rows(st, 20, "frmTab", {"cmdSpecSettings_Refresh", "cmdSpecSettings_Auto", "cmdAcquireColorRef"}, P::Enabled, "0",
         W::Color);
    row(st, 21, "frmCommand", "cmdAcquireWave", 0, P::Enabled, "0", W::NotColor);
    row(st, 21, "frmCommand", "cmdAcquireWave", 1, P::Enabled, "0", W::NotColor);
    row(st, 22, "frmCommand", "cmdLoadLog", -1, P::Enabled, "0");
    // These indexes are CommandLogic's output kinds (0 JPG, 1 print, 8 PDF), which is why they are
    // not consecutive.
    for (int i : {0, 1, 8}) row(st, 23, "frmCommand", "cmdPrint", i, P::Enabled, "0");
    // The table is built once, so a value that changes from run to run is written as a $ name and
    // filled in by stateValue.
    row(st, 24, "frmTab", "txtInfo_AcquireDate", -1, P::Text, "$acquireDate");
    row(st, 25, "frmTab", "txtInfo_AcquireTime", -1, P::Text, "$acquireTime");
    row(st, 26, "frmGraphs", "fraEnd", -1, P::Visible, "0", W::Graphs);
    call(st, 27, "dvColorScaleOff");

    // Recording stops: back to viewing, the after-load state in the middle.
    const S sp = S::RecordStop;
    row(sp, 1, "frmEmulate", "", -1, P::Visible, "0");
    row(sp, 2, "frmEmulate", "cmdEmulate", 0, P::Enabled, "0");
    row(sp, 2, "frmEmulate", "cmdEmulate", 1, P::Enabled, "0");
    row(sp, 3, "frmEmulate", "cmdEmulate", 0, P::Visible, "1");
    row(sp, 3, "frmEmulate", "cmdEmulate", 1, P::Visible, "0");
    row(sp, 4, "frmCommand", "cmdRecordLog", 0, P::Visible, "1");
    row(sp, 4, "frmCommand", "cmdRecordLog", 1, P::Visible, "0");
    row(sp, 5, "frmWave", "lblDataRate", -1, P::Visible, "0");
    // The place of this row matters, because later rows override what the load state set. With
    // neither colour nor HD on, the load state disables cmdAcquireWave(1) and step 13 below
    // enables it again; run after step 13, the load state would leave it disabled.
    call(sp, 6, "afterLoad");
    rows(sp, 7, "frmA", {"mnuAcq", "mnuAcq_Re", "mnuAcq_Blank"}, P::Enabled, "1");
    row(sp, 7, "frmA", "mnuAcq_Recover", 0, P::Enabled, "1");
    row(sp, 7, "frmA", "mnuAcq_Recover", 1, P::Enabled, "1");
    rows(sp, 8, "frmTab",
         {"fraAvg", "fraComm", "fraCutoffs", "fraDepthEncoder", "fraDepthInput", "fraDepthSystem", "fraDepth_AD4",
          "fraDepth_PCU", "fraDepth_ResPot"},
         P::Enabled, "1");
    row(sp, 9, "frmTab", "cmdDepth_Refresh", -1, P::Enabled, "1");
    rows(sp, 10, "frmTab", {"fraGPS", "fraGPS_String", "fraGPS_Transfer", "fraMode", "fraProbe", "fraScope", "fraHD"},
         P::Enabled, "1");
    row(sp, 11, "frmCommand", "cmdAcquireColorRef", kEveryIndex, P::Enabled, "1", W::Color);
    rows(sp, 12, "frmTab", {"cmdAcquireColorRef", "cmdSpecSettings_Refresh", "cmdSpecSettings_Auto"}, P::Enabled, "1",
         W::Color);
    row(sp, 13, "frmCommand", "cmdAcquireWave", 0, P::Enabled, "1", W::NotColor);
    row(sp, 13, "frmCommand", "cmdAcquireWave", 1, P::Enabled, "1", W::NotColor);
    row(sp, 14, "frmCommand", "cmdLoadLog", -1, P::Enabled, "1");
    for (int i : {0, 1, 8}) row(sp, 15, "frmCommand", "cmdPrint", i, P::Enabled, "1");
    // The value is a tab index counted from 0, so 4 selects the fifth tab.
    row(sp, 16, "frmTab", "SSTab1", -1, P::Tab, "4");
    // Comes last, so the controls are already back in their viewing state when the message
    // appears.
    call(sp, 17, "switchToWater", W::PresFlow);

    // A log has been loaded (or recorded): the viewing state for it, everything redrawn.
    const S ld = S::AfterLoad;
    // An empty control name addresses the window itself. For frmCallout this undoes the lock set
    // when recording started.
    for (const char* w : {"frmCallout", "frmCond", "frmFluor", "frmFVD", "frmRate", "frmScatter", "frmScatter_Fluor",
                          "frmWave"})
        row(ld, 1, w, "", -1, P::Enabled, "1");
    rows(ld, 2, "frmA", {"mnuFile", "mnuOutput", "mnuCallouts", "mnuUtil"}, P::Enabled, "1");
    rows(ld, 3, "frmTab", {"fraScale_Wave", "fraScale_Callout", "fraScale_Main", "fraInfo_Edit", "fraInfo_Stored"},
         P::Enabled, "1");
    row(ld, 4, "frmTab", "cmdWave_Save", -1, P::Enabled, "1");
    row(ld, 5, "frmTab", "cmdDepthPause", 0, P::Visible, "1");
    row(ld, 5, "frmTab", "cmdDepthPause", 1, P::Visible, "0");
    call(ld, 6, "depthPauseOff");
    for (int i : {0, 1, 8}) row(ld, 7, "frmCommand", "cmdPrint", i, P::Enabled, "1");
    // This row and the next can only disable. When the condition does not hold the row is skipped
    // and the button stays as it was; it is not enabled.
    row(ld, 8, "frmCommand", "cmdRecordLog", 0, P::Enabled, "0", W::NoColorNoContinuous);
    row(ld, 9, "frmCommand", "cmdAcquireWave", 1, P::Enabled, "0", W::NotHD);
    call(ld, 10, "dvColorScale");
    call(ld, 11, "crosshairHideAll");
    call(ld, 12, "infoPanelShow");
    call(ld, 13, "captionSet");
    call(ld, 14, "wavePlot");
    // The two label rows test for different log modes, so at most one runs; a log in another mode
    // leaves the labels untouched.
    call(ld, 15, "channelLabels0", W::ZantoLog);
    call(ld, 16, "channelLabels1", W::DravlinLog);
    call(ld, 17, "fileListRefresh");
    call(ld, 18, "focusFileList", W::BrowseFocus);
    row(ld, 19, "frmGraphs", "fraEnd", -1, P::Visible, "1", W::Graphs);
    row(ld, 19, "frmGraphs", "txtCurrDepth", -1, P::Text, "$graphDepth", W::Graphs);
    row(ld, 19, "frmGraphs", "txtLogName", -1, P::Text, "$logName", W::Graphs);
    row(ld, 19, "frmGraphs", "txtSignalMax", -1, P::Text, "$signalMax", W::Graphs);
    row(ld, 19, "frmGraphs", "txtSignalDepth", -1, P::Text, "$signalDepth", W::Graphs);
    row(ld, 19, "frmGraphs", "txtDepthTotal", -1, P::Text, "$depthTotal", W::Graphs);
    // The HD and non-HD conditions are opposites, so with the graph screen shown exactly one of
    // picHD and picWav is visible.
    row(ld, 19, "frmGraphs", "picHD", -1, P::Visible, "1", W::GraphsHD);
    row(ld, 19, "frmGraphs", "picHD", -1, P::Visible, "0", W::GraphsNotHD);
    row(ld, 19, "frmGraphs", "picWav", -1, P::Visible, "0", W::GraphsHD);
    row(ld, 19, "frmGraphs", "picWav", -1, P::Visible, "1", W::GraphsNotHD);
    call(ld, 19, "graphsSetUnits", W::Graphs);
    // Kept at the end, so the redraw sees what the rows above have set.
    call(ld, 20, "displayRefresh");
    return t;
}

// Pads with a zero: 7 gives "07". A longer number is kept in full.
std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Builds the name noted for a control that was not found, such as "frmCommand.cmdPrint(8)",
// "frmCommand.cmdAcquireColorRef(*)" for a whole array, or "frmWave.lblDataRate" without an index.
// A row for a window alone ends in the dot.
std::string refName(const ControlRef& r) {
    std::string s = r.window + "." + r.control;
    if (r.index == kEveryIndex) s += "(*)";
    else if (r.index >= 0) s += "(" + std::to_string(r.index) + ")";
    return s;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<StateRow>& displayStateTable() {
    static const std::vector<StateRow> table = buildTable();
    return table;
}

// Decides from the inputs alone, so the same inputs give the same set of rows. A new StateWhen
// needs a case here, or its rows never apply.
bool rowApplies(StateWhen when, const DisplayStateInputs& in) {
    switch (when) {
    case W::Always: return true;
    case W::Color: return in.colorMode;
    case W::NotColor: return !in.colorMode;
    case W::PresFlow: return in.presFlowOn;
    case W::NotPresFlow: return !in.presFlowOn;
    case W::Graphs: return in.graphsShown;
    case W::EmulatedDepth: return in.depthMode == 0;
    case W::NoColorNoContinuous: return !in.colorMode && !in.continuousLog;
    case W::NotHD: return !in.hdMode;
    case W::GraphsNotHD: return in.graphsShown && !in.hdMode;
    case W::GraphsHD: return in.graphsShown && in.hdMode;
    // The comparison is exact, including upper and lower case.
    case W::ZantoLog: return in.logMode == "KILD 2" || in.logMode == "ZANTO";
    case W::DravlinLog: return in.logMode == "Dravlin";
    case W::BrowseFocus: return in.loadedFromBrowse && !in.plotChoiceVisible;
    }
    return false;
}

// The graph screen's figures are screen texts in the regional decimal sign.
std::string stateValue(const std::string& value, const DisplayStateInputs& in) {
    // Anything without a leading $ is a literal and goes through unchanged.
    if (value.empty() || value[0] != '$') return value;
    // The lengths arrive in feet and are scaled only for a metric display: a depth of 50 ft is
    // written as 15.24 with the "0.00" format. The signal's own value is no length and is not
    // scaled.
    const float unit = in.metric ? kFtToM : 1.0f;
    const auto& t = in.timeStart;
    if (value == "$acquireDate") {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
        return buf;
    }
    if (value == "$acquireTime") return twoDigits(t.hour) + ":" + twoDigits(t.minute);
    if (value == "$graphDepth") return core::regional::formatNumber(in.depthMaxFt * unit, "0.00");
    if (value == "$logName") return in.fileTitleNoExt;
    if (value == "$signalMax") return core::regional::formatNumber(in.signalMaxValue, "#0.00");
    if (value == "$signalDepth") return core::regional::formatNumber(in.signalMaxDepthFt * unit, "#0.00");
    if (value == "$depthTotal") return core::regional::formatNumber(in.sessionFootage * unit, "#0");
    // An unknown $ name comes back as it is and would appear as text in the control.
    return value;
}

void DisplayStates::run(DisplayState state, const DisplayStateInputs& in) {
    // Only the outermost run starts a new list. When the stop state runs the load state, depth_ is
    // already 1, so the names missed so far are kept and the nested run adds its own.
    if (depth_ == 0) missing_.clear();
    ++depth_;
    for (const StateRow& r : displayStateTable()) {
        if (r.state != state || !rowApplies(r.when, in)) continue;
        if (r.prop == P::Call) {
            // For afterLoad this comes back into run() and finishes all the load rows before the
            // next stop row is taken.
            call(r.value, in);
            continue;
        }
        const ControlRef ref{r.window, r.control, r.index};
        // A control that is not found does not end the run; its name is noted and the remaining
        // rows still apply.
        if (!lookup_.set(ref, r.prop, stateValue(r.value, in))) missing_.push_back(refName(ref));
    }
    --depth_;
}

void DisplayStates::call(const std::string& name, const DisplayStateInputs& in) {
    if (name == "crosshairHideAll") host_.crosshairHideAll();
    else if (name == "calloutsClear0") host_.calloutsClear(0);
    else if (name == "emulateLoadAndPlace") host_.emulateLoadAndPlace();
    else if (name == "dvColorScaleOff") host_.dvColorScaleOff();
    else if (name == "afterLoad") run(DisplayState::AfterLoad, in);
    else if (name == "switchToWater") prompter_.info(kSwitchToWater, "", core::MessageIcon::Critical);
    else if (name == "depthPauseOff") host_.depthPauseOff();
    else if (name == "dvColorScale") host_.dvColorScale();
    else if (name == "infoPanelShow") host_.infoPanelShow();
    else if (name == "captionSet") host_.captionSet();
    else if (name == "wavePlot") host_.wavePlot(false);
    else if (name == "channelLabels0") host_.channelLabelsSet(0);
    else if (name == "channelLabels1") host_.channelLabelsSet(1);
    else if (name == "fileListRefresh") host_.fileListRefresh();
    else if (name == "focusFileList") host_.focusFileList();
    else if (name == "graphsSetUnits") host_.graphsSetUnits();
    else if (name == "displayRefresh") host_.displayRefresh(false);
}

// --- real windows ---

void QtControlLookup::addWindow(const std::string& name, QWidget* window, const std::string& storeSection) {
    // Adding a name again replaces its entry. The window may be null: with a section given, its
    // text and checked values can still go to the store.
    windows_[name] = Window{window, storeSection};
}

// The key holds no index, so one alias serves every element of a control array.
void QtControlLookup::addAlias(const std::string& window, const std::string& control, const std::string& objectName) {
    aliases_[window + "." + control] = objectName;
}

void addControlPanelAliases(QtControlLookup& lookup) {
    // Left is the name the state table uses, right the object name looked up in its place.
    const std::pair<const char*, const char*> names[] = {
        {"fraGPS", "fraGPS_Status"},          {"fraInfo_Stored", "fraInfo_Locked"},
        {"fraDepthSystem", "fraDepthUnits"},  {"fraDepthEncoder", "fraDepth_Encoder"},
        {"fraDepthInput", "fraDepth_Input"},  {"fraDepth_ResPot", "fraDepth_Pot"},
    };
    for (auto [name, built] : names) lookup.addAlias("frmTab", name, built);
}

namespace {

// Sets one property on an action or a widget. For the on/off properties "1" means on and any other
// text off; a property the object's kind does not have is passed over.
void apply(QObject* o, StateProp prop, const std::string& value) {
    const bool on = value == "1";
    // Tried first because a QAction is not a QWidget, and the cast further down would drop it.
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (prop == P::Enabled) a->setEnabled(on);
        else if (prop == P::Visible) a->setVisible(on);
        else if (prop == P::Checked) a->setChecked(on);
        else if (prop == P::Text) a->setText(QString::fromStdString(value));
        return;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr) return;
    switch (prop) {
    case P::Enabled: w->setEnabled(on); break;
    case P::Visible: w->setVisible(on); break;
    case P::Checked:
        // setChecked emits toggled when the state changes, but not clicked, so only slots on the
        // former react.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(on);
        break;
    case P::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(value));
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(QString::fromStdString(value));
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(QString::fromStdString(value));
        break;
    case P::Tab:
        // std::stoi throws on text that is no number, so a Tab row must hold plain digits.
        if (auto* t = qobject_cast<QTabWidget*>(w)) t->setCurrentIndex(std::stoi(value));
        break;
    // Action rows are handled in DisplayStates::run and do not get this far.
    case P::Call: break;
    }
}

}  // namespace

// Tries the targets in a fixed order: the window itself, a whole array, the settings store, then a
// menu, an action or a widget by object name. The result tells whether a target was found, and
// run() notes the name when it is false.
bool QtControlLookup::set(const ControlRef& ref, StateProp prop, const std::string& value) {
    auto it = windows_.find(ref.window);
    if (it == windows_.end()) return false;
    QWidget* window = it->second.widget;
    if (ref.control.empty()) {
        if (window == nullptr) return false;
        apply(window, prop, value);
        return true;
    }
    std::string base = ref.control;
    if (auto a = aliases_.find(ref.window + "." + ref.control); a != aliases_.end()) base = a->second;

    // Every element of an array.
    if (ref.index == kEveryIndex) {
        if (window == nullptr) return false;
        // The name is escaped and anchored at both ends, so for cmdPrint the pattern takes
        // "cmdPrint(0)" and "cmdPrint(8)" but neither "cmdPrint" nor "cmdPrint2(0)".
        const QRegularExpression pattern(
            QStringLiteral("^%1\\(\\d+\\)$").arg(QRegularExpression::escape(QString::fromStdString(base))));
        const auto found = window->findChildren<QWidget*>(pattern);
        for (QWidget* w : found) apply(w, prop, value);
        // An array without any elements counts as not found.
        return !found.isEmpty();
    }

    // A stored control: through the store, which updates the widget.
    const std::string& section = it->second.section;
    // Only text and checked values go through the store. With a window present the control must
    // also be declared in the section, otherwise the search by object name below takes over;
    // without a window the store is used with no such check.
    if (settings_ != nullptr && !section.empty() && (prop == P::Text || prop == P::Checked) &&
        (window == nullptr || settings_->declaration(section, base, ref.index))) {
        if (prop == P::Text) settings_->setText(section, base, ref.index, value);
        else settings_->setChecked(section, base, value == "1", ref.index);
        return true;
    }
    if (window == nullptr) return false;

    // Elements of an array carry their index in the object name, so index 8 of cmdPrint is looked
    // up as "cmdPrint(8)"; a negative index leaves the bare name.
    const QString name = QString::fromStdString(ref.index >= 0 ? base + "(" + std::to_string(ref.index) + ")" : base);
    // A QMenu is a widget too, so it has to be caught before the widget search. The change goes to
    // its action, the entry in the menu bar or parent menu; setVisible on the menu itself would
    // pop it up.
    if (auto* menu = window->findChild<QMenu*>(name)) {
        apply(menu->menuAction(), prop, value);
        return true;
    }
    if (auto* action = window->findChild<QAction*>(name)) {
        apply(action, prop, value);
        return true;
    }
    if (auto* w = window->findChild<QWidget*>(name)) {
        apply(w, prop, value);
        return true;
    }
    return false;
}

}  // namespace app
