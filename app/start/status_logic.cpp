/*
 * Turns the state of the instruments into circle colours and read-out texts for the hardware
 * status window. A network check runs from beginNetworkCheck through two pings to
 * finishNetworkCheck; its verdict on the electronics unit stays in txtNet_ED, where later ADLoop
 * passes read it. Two busy flags keep the loops apart: the network check waits for a running A/D
 * pass, while ADLoop gives up its turn. The logic reaches the devices through StatusSources, which
 * HubStatusSources answers from the hub, the settings, the depth tab and the Pinger.
 */
#include "app/start/status_logic.h"

#include <QCoreApplication>
#include <filesystem>

#include "acquisition/fch.h"
#include "app/start/address_check.h"
#include "app/start/start_sequence.h"
#include "app/control_panel/tab_logic.h"
#include "core/ini_file.h"
#include "core/pinger.h"
#include "core/regional.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/serial_port.h"
#include "instruments/scope/cryn_scope.h"

namespace app {

namespace {

constexpr double kFtPerM = 3.28084;

// Holds a busy flag set for a scope and clears it on every way out, a failing device included.
class BusyFlag {
  public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

  private:
    bool& flag_;
};

}  // namespace

StatusLogic::StatusLogic(StatusSources& sources) : s_(sources) {}

// Resets the circles to hollow and colourless, then fills the three legend samples that have a
// colour; kLegendUnknown keeps the hollow look it explains. The network and A/D texts are not
// touched.
void StatusLogic::Form_Load(const std::string& programVersion, const std::string& driverVersion) {
    circles_ = {};
    circles_[kLegendWorking] = {Colour::Green, true};
    circles_[kLegendFailure] = {Colour::Red, true};
    circles_[kLegendProblem] = {Colour::Yellow, true};
    txtVer_RYN = programVersion;
    txtVer_DM = driverVersion;
}

// A circle once filled stays so until the next Form_Load; at() throws on an index outside the
// diagram.
void StatusLogic::fill(std::initializer_list<int> indices) {
    for (int i : indices) circles_.at(static_cast<size_t>(i)).filled = true;
}

// Both pings run on the calling thread, one after the other, so the call returns only when both
// results are in.
bool StatusLogic::CheckNetwork() {
    if (!beginNetworkCheck()) return false;
    const bool scope = s_.ping(s_.scopeAddress());
    const bool unit = s_.ping(s_.unitAddress());
    finishNetworkCheck(scope, unit);
    return true;
}

// The flag goes up before the wait, so no new A/D pass can start while the running one finishes.
// It stays up after a true return: a caller that gets true must call finishNetworkCheck, or both
// loops stay off.
bool StatusLogic::beginNetworkCheck() {
    if (netBusy_) return false;
    netBusy_ = true;
    while (adBusy_) s_.processEvents();

    set(kPC, Colour::Yellow);
    // The PC's yellow turns green once the oscilloscope is OK here or answers its ping in the
    // second half.
    if (s_.scopeOK()) {
        set(kScope, Colour::Green);
        set(kPC, Colour::Green);
    } else {
        set(kScope, Colour::Red);
    }
    return true;
}

// Does nothing without a begun check, so a second call for the same check is harmless to the
// results.
void StatusLogic::finishNetworkCheck(bool scopeAnswered, bool unitAnswered) {
    if (!netBusy_) return;
    BusyFlag busy(netBusy_);  // set by beginNetworkCheck

    if (scopeAnswered) {
        txtNet_Scp = kOK;
        set(kLanScope, Colour::Green);
        set(kPC, Colour::Green);
    } else {
        // Without an answer the oscilloscope goes grey, whatever colour the first half gave it:
        // behind a dead link its own state is unknown.
        txtNet_Scp = kFailed;
        set(kLanScope, Colour::Red);
        set(kScope, Colour::Grey);
    }
    const std::string unitText = unitAnswered ? kOK : kFailed;
    set(kLanUnit, unitAnswered ? Colour::Green : Colour::Red);

    // Re-opening the remote display's and the depth interface's ports under a
    // running log would cut the depth and the display out of the record.
    if (!s_.acquiring()) s_.displayInit();
    // acquiring() is asked afresh, so a log that began while the display was re-opened still keeps
    // its depth interface.
    if (!s_.acquiring()) s_.depthPanelRefresh();

    txtNet_ED = unitText;
    fill({kLanScope, kLanUnit, kScope, kPC});
    if (changed) changed();
}

// Starts with the chain all green and lets later steps overwrite earlier ones, so their order is
// the precedence: depth mode or communication error first, then a failed ping, and the display
// last.
bool StatusLogic::ADLoop() {
    if (netBusy_ || adBusy_) return false;
    BusyFlag busy(adBusy_);
    for (int i : {kADBoard, kSerialAD, kDeviceServer, kSerialDisplay, kDisplay}) set(i, Colour::Green);

    // A raw depth of 3.5 ft gives 8.0 - 3.5 = 4.5, shown as 4.500; in metric 4.5 / 3.28084 is
    // shown as 1.372.
    double pulled = 8.0 - static_cast<double>(s_.depthRawFt());
    if (s_.metric()) pulled /= kFtPerM;
    std::string stringValue = core::regional::formatNumber(pulled, "#0.000");
    std::string ec = s_.rawCond();
    std::string hammer = s_.rawHammer();

    const std::string rawDepth = s_.rawDepth();
    // Without this a raw 0 ft would read as 8.000 pulled. Both spellings are compared because the
    // regional format may write the decimal sign differently.
    if (rawDepth == "0.000" || rawDepth == core::regional::formatNumber(0.0, "#0.000")) {
        stringValue = core::regional::formatNumber(0.0, "#0.000");
        set(kADBoard, Colour::Red);
    }

    std::string status;
    if (s_.depthOK()) {
        const int mode = s_.depthMode();
        if (mode != 1) {
            status = mode == 0 ? kEmulation : kCheckDepthMode;
            for (int i : {kADBoard, kSerialAD, kDeviceServer}) set(i, Colour::Grey);
        }
    } else {
        status = kErrorComm;
        set(kADBoard, Colour::Grey);
        set(kSerialAD, Colour::Red);
        set(kDeviceServer, Colour::Red);
    }
    // Taken from the last finished network check; before the first one the text is empty, which
    // does not count as failed.
    const bool unitFailed = txtNet_ED == kFailed;
    if (unitFailed) {
        status = kErrorPing;
        for (int i : {kADBoard, kSerialAD, kDeviceServer, kSerialDisplay, kDisplay}) set(i, Colour::Grey);
    }
    if (!status.empty()) stringValue = status;
    txtAD_String = stringValue;

    // A read-out behind the electronics unit shows why it cannot be trusted, or "Off" when not logged.
    const auto readout = [&](bool logged, std::string& value) {
        if (!logged) {
            value = kOff;
            return;
        }
        // The two reasons cannot meet, since a failed ping has already replaced the communication
        // error in stringValue. A depth mode message leaves the value as it was read.
        std::string why;
        if (unitFailed) why = kErrorPing;
        if (stringValue == kErrorComm) why = kErrorComm;
        if (!why.empty()) value = why;
    };
    readout(s_.conductivityLogged(), ec);
    txtAD_EC = ec;
    readout(s_.blowCountsLogged(), hammer);
    txtAD_Hammer = hammer;

    // A display that reports OK turns the device server green again, even after a depth error or
    // failed ping greyed or reddened it, so this step has to follow the others.
    if (s_.displayOK()) {
        for (int i : {kDeviceServer, kSerialDisplay, kDisplay}) set(i, Colour::Green);
    } else {
        const Colour c = unitFailed ? Colour::Grey : Colour::Red;
        set(kSerialDisplay, c);
        set(kDisplay, c);
    }
    fill({kADBoard, kSerialAD, kDeviceServer, kSerialDisplay, kDisplay});
    if (changed) changed();
    return true;
}

// A value "01/02/2010,3.4.5" gives "3.4.5"; with a third element, as in "a,1.2,x", the commas at 1
// and 5 cut out the three characters "1.2". The error_code overload keeps an unreadable path from
// throwing.
std::string DriverVersionText(const std::string& infPath) {
    std::error_code ec;
    if (infPath.empty() || !std::filesystem::is_regular_file(infPath, ec)) return StatusLogic::kNoDriverFile;
    core::cInifile ini;
    ini.setPath(infPath);
    ini.setSection("version");
    ini.setKey("DriverVer");
    const std::string value = ini.value();
    if (value.empty()) return StatusLogic::kNoDriverFile;
    // date "," version
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return StatusLogic::kNoDriverFile;
    const size_t next = value.find(',', comma + 1);
    return value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
}

void declareStatusControls(core::Settings& settings) {
    settings.declareDefault("Network", 20, kUnitHostName, -1, kUnitDefaultHost);
    settings.declareDefault("Network", 21, kPcAddressName, -1, kExpectedAddress);
}

// ---------------------------------------------------------------------------

HubStatusSources::HubStatusSources(fCH& hub, core::Settings& settings, TabLogic& tab, core::Pinger& pinger)
    : hub_(hub), settings_(settings), tab_(tab), pinger_(pinger) {
    // Declared here so that the unit's address has its default before unitAddress() is first
    // asked.
    declareStatusControls(settings_);
}

bool HubStatusSources::scopeOK() { return hub_.cScope().StatusOK(); }

std::string HubStatusSources::scopeAddress() {
    // The host the oscilloscope is reached at, so a changed resource is pinged too.
    const std::string host =
        resourceHost(settings_.text(instruments::kScopeSettingsSection, instruments::kScopeResourceName));
    // "TCPIP::host::INSTR" gives "host"; a resource without a host falls back to the default
    // address.
    return host.empty() ? kScopeDefaultHost : host;
}

std::string HubStatusSources::unitAddress() { return settings_.text("Network", kUnitHostName); }

bool HubStatusSources::ping(const std::string& address) {
    return core::modTools::PingHost(pinger_, address);
}

bool HubStatusSources::acquiring() { return hub_.modes.gAcquiring; }

void HubStatusSources::displayInit() { hub_.cDisplay().Init(hub_.Comm(fCH::kCommDisplay).commPort()); }

void HubStatusSources::depthPanelRefresh() { tab_.DepthPanel_Refresh(true); }

void HubStatusSources::processEvents() { QCoreApplication::processEvents(); }

bool HubStatusSources::depthOK() { return hub_.cDepth().StatusOK(); }
int HubStatusSources::depthMode() { return hub_.cDepth().DepthMode(); }
float HubStatusSources::depthRawFt() { return hub_.cDepth().Depth_Raw_Ft(); }
bool HubStatusSources::metric() { return hub_.modes.gMetric; }
bool HubStatusSources::displayOK() { return hub_.cDisplay().StatusOK(); }
std::string HubStatusSources::rawCond() { return settings_.text("Tab", "txtRawCond", 0); }
std::string HubStatusSources::rawDepth() { return settings_.text("Tab", "txtRawDepth", 1); }
// The hammer count shares its control name with the raw depth text; only the index, 2 against 1,
// tells them apart.
std::string HubStatusSources::rawHammer() { return settings_.text("Tab", "txtRawDepth", 2); }
bool HubStatusSources::conductivityLogged() { return settings_.checked("Tab", "chkConductivity"); }
bool HubStatusSources::blowCountsLogged() { return settings_.checked("Tab", "chkBlowCounts"); }

}  // namespace app
