#pragma once
// What the hardware status window shows of the instrument chain, headless: the
// 15 circles of its wiring diagram, the version fields and the read-outs of the
// two loops (the 10-s network check and the 1-s A/D loop), with the busy flags
// that keep the loops apart. StatusSources is everything the loops read and
// re-initialise; the program binds it to the hub, the control panel and a
// Pinger (HubStatusSources), tests to a fake.

#include <array>
#include <functional>
#include <string>

namespace core {
class Pinger;
class Settings;
}  // namespace core
namespace app {
class TabLogic;
}
class fCH;

namespace app {

class StatusSources {
  public:
    virtual ~StatusSources() = default;
    // The network check.
    virtual bool scopeOK() = 0;
    // The oscilloscope's and the electronics unit's addresses.
    virtual std::string scopeAddress() = 0;
    virtual std::string unitAddress() = 0;
    virtual bool ping(const std::string& address) = 0;
    // A log is being recorded.
    virtual bool acquiring() = 0;
    // Re-opens the remote display on its port.
    virtual void displayInit() = 0;
    // Re-runs the selected depth source, which re-opens the depth interface.
    virtual void depthPanelRefresh() = 0;
    // Lets pending events run (while the other loop finishes).
    virtual void processEvents() = 0;

    // The A/D loop.
    virtual bool depthOK() = 0;
    virtual int depthMode() = 0;
    virtual float depthRawFt() = 0;
    virtual bool metric() = 0;
    virtual bool displayOK() = 0;
    // The control panel's read-outs and switches.
    virtual std::string rawCond() = 0;    // raw conductivity text
    virtual std::string rawDepth() = 0;   // raw depth text, "0.000" when the A/D board gives nothing
    virtual std::string rawHammer() = 0;  // hammer count text
    virtual bool conductivityLogged() = 0;
    virtual bool blowCountsLogged() = 0;
};

class StatusLogic {
  public:
    enum class Colour { None, Green, Red, Grey, Yellow };
    struct Circle {
        Colour colour = Colour::None;
        bool filled = false;  // hollow: not yet tested, or not testable
    };
    static constexpr int kCircles = 15;
    // Circles of the diagram.
    enum : int {
        kLanScope = 0,
        kScope = 1,
        kLanUnit = 2,
        kDeviceServer = 3,
        kSerialAD = 4,
        kADBoard = 5,
        kBreakout = 6,
        kSerialDisplay = 7,
        kDisplay = 8,
        kStringPot = 9,
        kPC = 10,
        kLegendUnknown = 11,
        kLegendWorking = 12,
        kLegendFailure = 13,
        kLegendProblem = 14,
    };

    static constexpr const char* kOK = "OK";
    static constexpr const char* kFailed = "Failed";
    static constexpr const char* kNoDriverFile = "Error: *.INF";
    static constexpr const char* kCheckDepthMode = "Check depth mode";
    static constexpr const char* kEmulation = "Emulation";
    static constexpr const char* kErrorComm = "Error: Comm";
    static constexpr const char* kErrorPing = "Error: Ping";
    static constexpr const char* kOff = "Off";

    explicit StatusLogic(StatusSources& sources);

    // Opening: the version fields; the device circles hollow, the legend shown.
    void Form_Load(const std::string& programVersion, const std::string& driverVersion);
    // The network check; false when one is already running (nothing done).
    bool CheckNetwork();
    // The same check in two halves, for a caller that pings beside the event
    // loop: begin (false when one runs already), then finish with the answers.
    // The A/D loop stays off in between.
    bool beginNetworkCheck();
    void finishNetworkCheck(bool scopeAnswered, bool unitAnswered);
    // The A/D loop; false when skipped because a loop is running.
    bool ADLoop();

    const Circle& circle(int index) const { return circles_.at(static_cast<size_t>(index)); }
    bool networkBusy() const { return netBusy_; }
    bool adBusy() const { return adBusy_; }

    std::string txtVer_RYN, txtVer_DM, txtNet_Scp, txtNet_ED, txtAD_String, txtAD_EC, txtAD_Hammer;

    // Told after each loop, so the window can repaint.
    std::function<void()> changed;

  private:
    void set(int index, Colour c) { circles_.at(static_cast<size_t>(index)).colour = c; }
    void fill(std::initializer_list<int> indices);

    StatusSources& s_;
    std::array<Circle, kCircles> circles_{};
    bool netBusy_ = false;
    bool adBusy_ = false;
};

// The serial device server's driver version: the second comma-separated
// element of "DriverVer" in section "version" of its driver file, or
// "Error: *.INF" when the file is missing or holds no such value.
std::string DriverVersionText(const std::string& infPath);

// Stored addresses of the instrument network (section "Network") that the start and this window
// use: the electronics unit's and the PC's own.
void declareStatusControls(core::Settings& settings);
inline constexpr const char* kUnitHostName = "UnitHost";
inline constexpr const char* kUnitDefaultHost = "192.168.250.250";
inline constexpr const char* kScopeDefaultHost = "192.168.250.252";

// The program's sources: the hub's devices, the control panel's store values and
// its depth refresh, and a Pinger. ping() touches nothing but the Pinger, so it
// may run on a worker thread.
class HubStatusSources : public StatusSources {
  public:
    HubStatusSources(fCH& hub, core::Settings& settings, TabLogic& tab, core::Pinger& pinger);

    bool scopeOK() override;
    std::string scopeAddress() override;
    std::string unitAddress() override;
    bool ping(const std::string& address) override;
    bool acquiring() override;
    void displayInit() override;
    void depthPanelRefresh() override;
    void processEvents() override;
    bool depthOK() override;
    int depthMode() override;
    float depthRawFt() override;
    bool metric() override;
    bool displayOK() override;
    std::string rawCond() override;
    std::string rawDepth() override;
    std::string rawHammer() override;
    bool conductivityLogged() override;
    bool blowCountsLogged() override;

  private:
    fCH& hub_;
    core::Settings& settings_;
    TabLogic& tab_;
    core::Pinger& pinger_;
};

}  // namespace app
