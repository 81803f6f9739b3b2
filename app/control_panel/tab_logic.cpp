#include "app/control_panel/tab_logic.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "acquisition/fch.h"
#include "app/control_panel/tab_controls.h"
#include "core/ascii_text.h"
#include "core/desktop.h"
#include "core/log_model_services.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/version_stamp.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/serial_port.h"
#include "instruments/presflow/cls_pellarin.h"
#include "instruments/scope/cryn_scope.h"

namespace app {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The four location fields of the Info tab.
constexpr const char* kLatitude = "txtInfo_Latitude";
constexpr const char* kLongitude = "txtInfo_Longitude";
constexpr const char* kElevation = "txtInfo_Elevation";
constexpr const char* kCoordSystem = "txtInfo_CoordSystem";

constexpr double kFtPerM = 3.2808399;

}  // namespace

TabLogic::Action::~Action() {
    if (--t_.actionDepth_ == 0) t_.flush();
}

TabLogic::TabLogic(core::Settings& settings, fCH& hub, core::Prompter& prompter, core::Desktop& desktop,
                   PanelHost& host, AppState& state)
    : settings_(settings), hub_(hub), prompter_(prompter), desktop_(desktop), host_(host), state_(state) {
    declareTabControls(settings_);
    for (const char* n : {kLatitude, kLongitude, kElevation, kCoordSystem}) locked_[n] = true;
    tmrUpdate.setInterval(1000);
    tmrDisplayTime.setInterval(30000);
    tmrDepthCheck.setInterval(3000);
    QObject::connect(&tmrUpdate, &QTimer::timeout, [this] { tmrUpdate_Timer(); });
    QObject::connect(&tmrDisplayTime, &QTimer::timeout, [this] { tmrDisplayTime_Timer(); });
    QObject::connect(&tmrDepthCheck, &QTimer::timeout, [this] { tmrDepthCheck_Timer(); });
    hub_.services.fceFrameVisible = [this] { return fceVisible_; };
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int index,
                                           const std::string& value) { onStoreChange(section, name, index, value); });
}

TabLogic::~TabLogic() {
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
    return static_cast<float>(core::leadingNumber(text(name, index)));
}

void TabLogic::notifyChanged() {
    if (changed) changed();
}

// A check box or option button written anywhere runs its click handler.
void TabLogic::onStoreChange(const std::string& section, const std::string& name, int index,
                             const std::string& value) {
    if (core::asciiLower(section) != "tab") return;
    const std::string n = core::asciiLower(name);
    const bool on = core::asciiLower(value) == "true";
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
    Action action(*this);
    redrawPending_ = true;
    if (!skipCallouts) redrawFull_ = true;
}

void TabLogic::reloadButterfly() {
    Action action(*this);
    reloadPending_ = true;
}

void TabLogic::flush() {
    if (redrawPending_) {
        const bool full = redrawFull_;
        redrawPending_ = redrawFull_ = false;
        host_.displayRefresh(!full);
    }
    if (reloadPending_) {
        reloadPending_ = false;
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
    if (tab < 0 || tab > 5 || tab == currentTab_) return;
    currentTab_ = tab;
    notifyChanged();
}

void TabLogic::setFceFrameVisible(bool visible) {
    fceVisible_ = visible;
    notifyChanged();
}

void TabLogic::imgLeftRight_Click(int index) {
    if (index == 0) TabPanel_Toggle(1);
    else if (index == 1) TabPanel_Toggle(0);
}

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
    redraw(false);
}

void TabLogic::DepthUnits_Apply(int& units, bool& quiet) {
    Action action(*this);
    if (units == 3) {
        quiet = true;
        units = selected("optDepthUnits", 0) ? 0 : 1;
    }
    if (units == 0) hub_.modes.gMetric = false;
    else if (units == 1) hub_.modes.gMetric = true;
    const bool feet = units == 0;
    const std::string shortUnit = feet ? "ft" : "m";
    const std::string smallUnit = feet ? "in" : "cm";
    const double factor = feet ? 3.28084 : 0.3048;
    for (int i = 0; i <= 6; ++i) setText("lblUnit", shortUnit, i);
    host_.commandUnits(shortUnit, smallUnit + "/s", "hmr/" + smallUnit);
    if (state_.gGraphsShown) host_.graphsSetUnits();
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
    setText("txtRawDepth", core::regional::formatNumber(v, v < 1000 ? "#0.000" : v < 10000 ? "#0.00" : "#0"), 1);
    setText("txtRawCond", core::regional::formatNumber(depth.Cond_Raw(), "#0.000"), 0);
    setText("txtRawCond", core::regional::formatNumber(depth.Conductivity(), "#0"), 1);
    if (checked("chkConductivity") && !looping) host_.readoutCond(depth.Conductivity());
    setText("txtRawDepth", core::regional::formatNumber(static_cast<double>(depth.Int_Counter_Value()), "#0"), 2);
    if (hub_.modes.gPresFlowOn) {
        auto& pf = hub_.cPellarin();
        const float flow = static_cast<float>(pf.Int_AValue(2) * 100.0);
        const float pres = static_cast<float>(pf.Int_AValue(4) / 5.0 * 100.0);
        const float presDown = static_cast<float>(pf.Int_AValue(5) / 5.0 * 100.0);
        host_.presFlowReadouts(core::regional::formatNumber(flow, "#0.0"), core::regional::formatNumber(pres, "#0.00"),
                               core::regional::formatNumber(presDown, "#0.00"), presDown);
    }
    lampSolid_[0] = hub_.cScope().StatusOK() || host_.spectrometerStatusOK() || hub_.cHD().StatusOK();
    if (depth.StatusOK()) {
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
    if (!looping) GPS_ShowStatus();
    notifyChanged();
}

void TabLogic::tmrDisplayTime_Timer() {
    if (hub_.cDisplay().StatusOK() && !hub_.modes.gLoopRunning) hub_.cDisplay().Time_Update();
}

void TabLogic::tmrDepthCheck_Timer() {
    tmrDepthCheck.stop();
    DepthStatus_Check();
}

// ---------------------------------------------------------------- Depth tab

void TabLogic::DepthPanel_Refresh(bool fromCheck) {
    int index = settings_.selectedIndex(kTab, "optDepthType");
    if (index < 0) index = 0;
    if (index == 4 && !fceVisible_) index = 0;
    optDepthType_Click(index);
    if (!fromCheck && index >= 1) tmrDepthCheck.start();
}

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
    if (!state_.gGuiReady || depthTypeBusy_) return;
    // Released on every way out, a failing device included, so the panel never stays deaf.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(depthTypeBusy_);
    Action action(*this);
    try {
        applyDepthSource(index);
    } catch (const std::exception&) {
        // The steps done so far stay in effect.
    }
    notifyChanged();
}

void TabLogic::applyDepthSource(int index) {
    auto& depth = hub_.cDepth();
    const bool metric = hub_.modes.gMetric;
    for (int i = 0; i <= 4; ++i) setText("optDepthType", "False", i);
    setText("optDepthType", "True", index);
    for (int i = 0; i < 3; ++i) depth.setCond_Constant(i, number("txtConductivity_Constant", i));
    depth.setCond_Offset(number("txtConductivity_Offset") / 12.0f);
    depth.setBlow_Offset(number("txtBlowCounts_Offset") / 12.0f);
    if (metric) {
        depth.setCond_Offset(static_cast<float>(depth.Cond_Offset() / kFtPerM));
        depth.setBlow_Offset(static_cast<float>(depth.Blow_Offset() / kFtPerM));
        depth.setRodLength_M(number("txtRodLength"));
        depth.setOffset_M(number("txtConetoWindow"));
    } else {
        depth.setRodLength_Ft(number("txtRodLength"));
        depth.setOffset_Ft(number("txtConetoWindow"));
    }
    depth.setRate_Num2Avg(3);
    setText("lblHardware", "Depth", 1);
    setText("lblHardware", "Aux", 4);
    const int aux = hub_.Comm(fCH::kCommAux1).commPort();
    switch (index) {
        case 0:
            depth.Init(0, 0, metric);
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
            if (depth.StatusOK()) lampSolid_[1] = true;
            setText("lblHardware", "Depth - Pot", 1);
            break;
        case 2: {
            depth.setCyclic(checked("chkCyclic"));
            float f = number("txtCustomDepthFactor");
            setText("txtCustomDepthFactor", core::formatGeneral(f));
            if (metric) f = static_cast<float>(f / 3.28084);
            depth.setAD4_CountsPerFt(f);
            depth.Init(2, aux, false);
            hub_.arrays.gCounterList.assign(10001, 0.0f);
            setText("lblHardware", "Aux - AD4", 4);
            break;
        }
        case 3: {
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
        default:
            break;
    }
}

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
    select("optCalloutScale", 3);
    select("optWaveformScale", 3);
    redraw(false);
}

void TabLogic::optCalloutScale_Click(int index) {
    Action action(*this);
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

void TabLogic::chkColor_PlotReflect_Click() {
    Action action(*this);
    if (checked("chkColor_PlotReflect")) {
        scaleCPS_ = {text("txtWaveScale_Clr", 0), text("txtWaveScale_Clr", 1)};
        setText("lblColor_PlotYlabel", "%");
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

// ---------------------------------------------------------------- Info and GPS tabs

bool TabLogic::fieldLocked(const std::string& name) const {
    auto it = locked_.find(name);
    return it != locked_.end() && it->second;
}

void TabLogic::setLocked(const std::string& name, bool locked) { locked_[name] = locked; }

void TabLogic::optGPStoInfo_Click(int index) {
    if (index == 0 || index == 1) {
        setLocked(kLatitude, true);
        setLocked(kLongitude, true);
        setLocked(kCoordSystem, true);
        setText(kCoordSystem, "");
        setLocked(kElevation, checked("chk_GPS_AutoElevation"));
    } else if (index == 2) {
        for (const char* n : {kLatitude, kLongitude, kElevation, kCoordSystem}) setLocked(n, false);
    }
    notifyChanged();
}

void TabLogic::chk_GPS_AutoElevation_Click() {
    setLocked(kElevation, checked("chk_GPS_AutoElevation"));
    notifyChanged();
}

void TabLogic::cmdTransferGPS_Click() {
    core::SystemLogClock clock;
    hub_.cData().GPS_Fill(hub_.gpsReadout(), clock);
    GPS_TransferToHeader();
}

void TabLogic::cmdGPS_Clip_Click() {
    const bool dm = selected("optGPS_Clip", 0);
    const std::string clip = dm ? text("txtGPS_Longitude") + "\t" + text("txtGPS_Latitude")
                                : text("txtGPS_LongitudeDec") + "\t" + text("txtGPS_LatitudeDec");
    desktop_.setClipboardText(clip);
}

void TabLogic::chkGPS_Filename_Click() {
    if (!checked("chkGPS_Filename")) host_.clearKeepLastTitle();
}

void TabLogic::chkGPS_Log_Click() { host_.setGpsLog(checked("chkGPS_Log")); }

void TabLogic::cmdTransferInfo_Click() {
    setText("txtInfo_SiteName", text("txtInfo_SiteNameSt"));
    setText("txtInfo_ClientName", text("txtInfo_ClientNameSt"));
    setText("txtInfo_JobNumber", text("txtInfo_JobNumberSt"));
    setText("txtInfo_Operator", text("txtInfo_OperatorSt"));
    setText("txtInfo_LogNotes", text("txtInfo_LogNotesSt"));
    // Typed by hand: the stored log's coordinate system goes with its position.
    if (selected("optGPStoInfo", 2)) setText(kCoordSystem, text("txtInfo_CoordSystemSt"));
}

void TabLogic::InfoPanel_Show() {
    auto& d = hub_.cData();
    const core::DateTime& t = d.Time_Start();
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    setText("txtInfo_SiteNameSt", d.Site());
    setText("txtInfo_AcquireDateSt", date);
    setText("txtInfo_AcquireTimeSt", time);
    setText("txtInfo_ClientNameSt", d.Client());
    setText("txtInfo_JobNumberSt", d.JobNumber());
    setText("txtInfo_RYNUnitSt", d.RYN_Unit());
    setText("txtInfo_OperatorSt", d.Operator());
    setText("txtInfo_LatitudeSt", d.Latitude());
    setText("txtInfo_LongitudeSt", d.Longitude());
    setText("txtInfo_CoordSystemSt", d.CoordSystem());
    setText("txtInfo_ElevationSt", core::regional::formatGeneral(hub_.modes.gMetric ? d.Altitude_M() : d.Altitude_Ft()));
    setText("txtInfo_LogNotesSt", d.Note());
    setText("lblInfo_VersionSt", "v" + core::MyVersion_Decode(d.Version()).value_or(""));
}

void TabLogic::GPS_ShowStatus() {
    auto& g = hub_.cGPS();
    const bool metric = hub_.modes.gMetric;
    fixLamp_ = {-1, -1, -1, -1, -1};
    // Written whether or not the receiver's port is open: without one the panel shows the zero
    // position and the None circle, which is what the receiver reports before its first fix.
    setText("txtGPS_UTC", g.UTC());
    if (g.DateOfLast().isValid()) {
        const qint64 age = std::max<qint64>(0, g.DateOfLast().secsTo(QDateTime::currentDateTime()));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(age / 3600),
                      static_cast<long long>(age / 60 % 60), static_cast<long long>(age % 60));
        setText("txtGPS_TimeElapsed", buf);
    }
    setText("txtGPS_NumSats", std::to_string(g.Satellites()));
    setText("txtGPS_HDOP", core::regional::formatGeneral(g.HDOP()));
    setText("txtGPS_DGPSAge", core::regional::formatGeneral(g.DGPS_Age()));
    setText("txtGPS_BaseStationID", g.BaseStationID());
    setText("txtGPS_Alt", core::regional::formatGeneral(metric ? g.Altitude_M() : g.Altitude_Ft()));
    setText("txtGPS_Geoidal", core::regional::formatGeneral(metric ? g.Geoidal_M() : g.Geoidal_Ft()));
    setText("txtGPS_Latitude", g.Latitude());
    setText("txtGPS_Longitude", g.Longitude());
    setText("txtGPS_LatitudeDec", core::regional::formatGeneral(g.Latitude_Dec()));
    setText("txtGPS_LongitudeDec", core::regional::formatGeneral(g.Longitude_Dec()));
    // The position in UTM on every call, with or without a fix (no fix converts the zero position).
    float east = 0, north = 0;
    int16_t zone = 0;
    bool northern = true;
    cRYN_GPS::LL_UTM(g.Latitude_Dec(), g.Longitude_Dec(), east, north, zone, northern);
    setText("txtGPS_East", core::regional::formatNumber(east, "#0.0"));
    setText("txtGPS_North", core::regional::formatNumber(north, "#0.0"));
    setText("txtGPS_Zone", std::to_string(zone));
    setText("txtGPS_NS", northern ? "N" : "S");
    setText("txtGPS_NMEA", g.Text_Raw());
    static constexpr std::array<int, 5> kFixColour{kLampRed, kLampYellow, kLampGreen, kLampYellow, kLampGreen};
    const std::array<bool, 5> filled = modGUI::GPS_FixCircles(g.QualityIndicator(), g.Satellites());
    for (size_t i = 0; i < 5; ++i) fixLamp_[i] = filled[i] ? kFixColour[i] : -1;
    notifyChanged();
}

void TabLogic::GPS_TransferToHeader() {
    auto& g = hub_.cGPS();
    const bool elevation = checked("chk_GPS_AutoElevation");
    if (g.StatusOK() && g.QualityIndicator() != 0) {
        if (selected("optGPS_Clip", 0)) {
            setText(kLatitude, g.Latitude());
            setText(kLongitude, g.Longitude());
        } else {
            setText(kLatitude, core::regional::formatNumber(g.Latitude_Dec(), "#0.00000"));
            setText(kLongitude, core::regional::formatNumber(g.Longitude_Dec(), "#0.00000"));
        }
        setText(kCoordSystem, "WGS-84");
        if (elevation)
            setText(kElevation, core::regional::formatGeneral(hub_.modes.gMetric ? g.Altitude_M() : g.Altitude_Ft()));
    } else {
        setText(kLatitude, "No Fix");
        setText(kLongitude, "No Fix");
        setText(kCoordSystem, "");
        if (elevation) setText(kElevation, "");
    }
}

// ---------------------------------------------------------------- Browse tab

std::vector<std::string> TabLogic::drives() {
    std::vector<std::string> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) out.push_back(v.rootPath().toStdString());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string TabLogic::browseFolder() const {
    const std::string dir = text("Dir1");
    return dir.empty() ? QDir::currentPath().toStdString() : dir;
}

void TabLogic::drvList_Change(const std::string& drive) {
    const QFileInfo info(QString::fromStdString(drive));
    if (info.isDir() && info.isReadable()) {
        setText("Dir1", drive);
    } else {
        // An unreadable drive: back to the root of the drive the list was on.
        const std::string root = QStorageInfo(QString::fromStdString(browseFolder())).rootPath().toStdString();
        setText("Dir1", root);
        setText("drvList", root);
    }
    notifyChanged();
}

void TabLogic::Dir1_Change() {
    const QDir dir(QString::fromStdString(browseFolder()));
    const QString pattern = "*" + QString::fromStdString(text("txtBrowse_Filter")) + "*.raw.bin";
    files_.clear();
    for (const QString& n : dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files_.push_back(n.toStdString());
    fileIndex_ = -1;
    dir1ListIndex_ = -1;
    setText("lblBrowse_Count", std::to_string(files_.size()));
    notifyChanged();
}

std::vector<std::string> TabLogic::subfolders() const {
    const QDir dir(QString::fromStdString(browseFolder()));
    std::vector<std::string> out;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        out.push_back(f.absoluteFilePath().toStdString());
    return out;
}

void TabLogic::setDir1ListIndex(int index) {
    dir1ListIndex_ = index;
    notifyChanged();
}

void TabLogic::Dir1_KeyDown(int keyCode) {
    if (keyCode != kKeyEnter) return;
    const auto folders = subfolders();
    if (dir1ListIndex_ >= 0 && dir1ListIndex_ < static_cast<int>(folders.size()))
        setText("Dir1", folders[static_cast<size_t>(dir1ListIndex_)]);
}

void TabLogic::cmdBrowseNext_Click() {
    const std::string s = upper(text("txtBrowse_FilterFolder"));
    const auto folders = subfolders();
    const int count = static_cast<int>(folders.size());
    if (folderSearchPos_ > count) folderSearchPos_ = 1;
    auto matches = [&](int k) {
        const std::string& path = folders[static_cast<size_t>(k - 1)];
        const auto slash = path.find_last_of("/\\");
        return upper(slash == std::string::npos ? path : path.substr(slash + 1)).find(s) != std::string::npos;
    };
    int found = 0;
    for (int k = folderSearchPos_; k <= count && found == 0; ++k)
        if (matches(k)) found = k;
    for (int k = 1; k <= count && found == 0; ++k)
        if (matches(k)) found = k;
    if (found == 0) {
        folderSearchPos_ = 1;
        return;
    }
    dir1ListIndex_ = found - 1;
    folderSearchPos_ = found + 1;
    notifyChanged();
}

void TabLogic::FilList_Click(int index) {
    fileIndex_ = (index >= 0 && index < static_cast<int>(files_.size())) ? index : -1;
    preview_ = QImage();
    if (fileIndex_ >= 0) {
        const QString folder = QString::fromStdString(browseFolder());
        const QString name = QString::fromStdString(files_[static_cast<size_t>(fileIndex_)]);
        QString candidate = folder + "/" + name.left(name.size() - 7) + "jpg";
        if (!QFileInfo::exists(candidate) && name.size() > 8) {
            const QStringList listed =
                QDir(folder).entryList({name.left(name.size() - 8) + "_*.lif.jpg"}, QDir::Files, QDir::Name);
            if (!listed.isEmpty()) candidate = folder + "/" + listed.first();
        }
        // A picture that cannot be read leaves the box cleared.
        if (QFileInfo::exists(candidate)) preview_.load(candidate);
    }
    notifyChanged();
}

void TabLogic::FilList_DblClick() {
    if (fileIndex_ < 0) return;
    const std::string folder = browseFolder();
    const std::string full = folder + "/" + files_[static_cast<size_t>(fileIndex_)];
    if (!QFileInfo::exists(QString::fromStdString(full))) return;
    state_.gLoadedFromBrowse = true;
    const std::string ending = upper(full.size() >= 11 ? full.substr(full.size() - 11) : full);
    const bool colour = hub_.modes.gColorMode;
    if (ending == "LIF.RAW.BIN" && !colour) host_.loadRawLog(full);
    else if (ending == "CLR.RAW.BIN" && colour) host_.loadRawLogColor(full);
    host_.setInitDir(folder);
}

void TabLogic::FilList_KeyDown(int keyCode) {
    if (keyCode == kKeyEnter) FilList_DblClick();
}

void TabLogic::txtBrowse_File_KeyUp(int keyCode) {
    if (keyCode != kKeyEnter) return;
    const std::string path = text("txtBrowse_File");
    if (path.size() >= 3 && upper(path.substr(path.size() - 3)) == "BIN") host_.loadRawLog(path);
    else FileBrowser_SetFolder(path);
}

void TabLogic::cmdOpenExplorer_Click() {
    const std::string path = text("txtBrowse_File");
    if (!path.empty() && QFileInfo::exists(QString::fromStdString(path))) desktop_.openFolder(path);
}

void TabLogic::txtBrowse_Filter_DblClick() { setText("txtBrowse_Filter", ""); }

void TabLogic::FileBrowser_SetFolder(const std::string& folder) {
    std::string f = folder;
    if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    if (f.empty()) return;
    // The drive entry of the folder's first character; a folder that does not exist then leaves the
    // folder list where it was, without a message.
    setText("drvList", modIni::DriveOf(f));
    if (!QFileInfo(QString::fromStdString(f)).isDir()) return;
    setText("Dir1", f);
    host_.setBrowseFolder(f);
}

void TabLogic::FileBrowser_ShowFile(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    setText("txtBrowse_File", folder);
    if (browseFileShown) browseFileShown();
    FileBrowser_SetFolder(folder);
}

// ---------------------------------------------------------------- Hardware tab

void TabLogic::chkConductivity_Click() { host_.conductivityReadoutEnabled(checked("chkConductivity")); }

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
    hub_.cScope().Tek_VertScale("CH2", static_cast<float>(host_.reVScale() / 1000.0));
}

void TabLogic::cmdScope_TrigView_Click() { hub_.cScope().Tek_TriggerView(); }

void TabLogic::cmdSpecSettings_Refresh_Click() {
    host_.specSettingsRefresh(static_cast<int>(std::nearbyint(core::leadingNumber(text("txtColor_IntTime", 0)))));
}

void TabLogic::cmdCommSetup_Click() {
    if (showCommSetup) showCommSetup();
}

void TabLogic::cmdCommHD_Click() {
    if (showHdControl) showHdControl();
}

void TabLogic::cmdDisplayInit_Click() { hub_.cDisplay().Init(hub_.Comm(fCH::kCommDisplay).commPort()); }

void TabLogic::cmdDisplayContrast_Click() {
    auto& display = hub_.cDisplay();
    const int c = display.contrast();
    if (!display.StatusOK()) return;
    const auto answer = prompter_.input("Contrast setting (0-10)", "Contrast", c == 0 ? "" : std::to_string(c));
    if (!answer || answer->empty()) return;
    // Only a whole number reaches the display; anything else changes nothing.
    const auto value = core::parseDouble(*answer);
    if (!value || *value != std::floor(*value) || *value < -32768 || *value > 32767) return;
    display.setContrast(static_cast<int16_t>(*value));
}

void TabLogic::showPorts(const std::array<int, 4>& ports) {
    const char* fields[] = {"txtComm_Depth", "txtComm_Display", "txtComm_GPS", "txtComm_Aux1"};
    for (int i = 0; i < 4; ++i) setText(fields[i], std::to_string(ports[static_cast<size_t>(i)]));
}

}  // namespace app

namespace modGUI {

std::array<bool, 5> GPS_FixCircles(int quality, int satellites) {
    std::array<bool, 5> filled{};
    if (quality >= 0 && quality <= 4) filled[static_cast<size_t>(quality)] = true;
    if (quality != 0) {
        if (satellites > 3)
            filled[4] = true;
        else if (satellites >= 1)
            filled[3] = true;
    }
    return filled;
}

}  // namespace modGUI
