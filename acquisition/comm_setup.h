#pragma once
// Logic of the "Comm Setup" window: the port number, line settings and
// handshaking of the hub's first four serial ports (depth board, rear display,
// GPS, auxiliary depth source). The window's controls live in the settings
// store (section "Comm"): cmbCommPort(i) the selected list position (-1 none),
// cmbHandshaking(i) the selected position (= handshaking code), txtSetting(i)
// the settings text. The window binds its widgets to those values.

#include <array>
#include <functional>
#include <string>

namespace core {
class Prompter;
class Settings;
}  // namespace core

class fCH;

namespace acquisition {

inline constexpr const char* kCommSection = "Comm";

// Declares the window's stored controls with their design defaults.
void declareCommControls(core::Settings& settings);

// Applies the four rows of the store to the hub's ports 0..3: closes the four,
// sets what differs, reopens those that were open. A refused value asks
// Retry or Cancel: Cancel skips that change, Retry sets cancel and stops at
// once, after opening again every port that was open on entry. showPorts, when given, receives the four
// port numbers at the end (the control panel's hardware read-out).
void CommPorts_Apply(fCH& hub, const core::Settings& settings, core::Prompter& prompter, bool& cancel,
                     const std::function<void(const std::array<int, 4>&)>& showPorts = {});

class CommSetup {
  public:
    static constexpr const char* kCaption = "Comm Setup";
    static constexpr std::array<const char*, 4> kFrameCaptions{"Depth - A/D", "Rear Display", "GPS (GGA)",
                                                               "Aux 1 (Aux Depth)"};
    static constexpr std::array<const char*, 4> kPortNames{"Depth", "Display", "GPS", "Aux1"};
    static constexpr std::array<const char*, 4> kHandshakingItems{"0 - None", "1 - Xon-Xoff", "2 - RTS",
                                                                  "3 - RTS/Xon-Xoff"};
    static constexpr std::array<const char*, 4> kDesignSettings{"115200,n,8,1", "9600,n,8,1", "9600,n,8,1",
                                                                "9600,n,8,1"};
    static constexpr const char* kNote1 =
        "If using internal depth and conductivity,connect conductivity to Aux 1 (Aux 2 unused).";
    static constexpr const char* kNote2 =
        "May need to restart software after making changes to comm port settings.";
    static constexpr int kPortListSize = 16;  // items "1".."16", item data = the number

    CommSetup(fCH& hub, core::Settings& settings, core::Prompter& prompter);

    bool loaded() const { return loaded_; }
    // Window load: the rows show the hub's current port values.
    void Load();
    // Shown by the control panel's button: loads unless still loaded.
    void Show();
    // Close box: applies, hides, and unloads unless the operator chose Retry.
    void CloseBox();
    // Receives the four port numbers after each apply.
    void setShowPorts(std::function<void(const std::array<int, 4>&)> show) { showPorts_ = std::move(show); }
    // Closed by the program: nothing is applied.
    void Unload() { loaded_ = false; }

  private:
    fCH& hub_;
    core::Settings& settings_;
    core::Prompter& prompter_;
    bool loaded_ = false;
    std::function<void(const std::array<int, 4>&)> showPorts_;
};

}  // namespace acquisition
