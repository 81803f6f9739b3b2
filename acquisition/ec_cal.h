#pragma once
// The conductivity calibration without its widgets: a timed sequence averages
// the raw conductivity voltage for 10 seconds on each of four standards (bare
// dipole, 25, 266 and 560 mS/s) with a 7-second pause to place the next one,
// shows the averages in mV and copies them with the unit's identity for the
// maker, who derives the conversion's coefficients from them.
//
// The window's three timers call the handlers below (tmrAvg every 500 ms,
// tmrRun after 10 s, tmrPause after 7 s) and start or stop with the *Enabled()
// flags after each; tests call the handlers directly.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/regional.h"

namespace core {
class Desktop;
}

namespace acq {

inline constexpr const char* kEcCaption = "EC Value Average";
inline constexpr std::int32_t kEcAvgMs = 500;
inline constexpr std::int32_t kEcRunMs = 10000;
inline constexpr std::int32_t kEcPauseMs = 7000;
inline constexpr std::int32_t kEcStatusRed = 255;
inline constexpr std::int32_t kEcStatusBlue = 0xFF0000;
inline constexpr std::int32_t kEcStatusBlack = 0;
inline constexpr const char* kEcReady = "Click Run When Ready";

// txtInfo and the row labels of the results (lines joined by CR LF).
std::string ecInstructions();
std::string ecRowLabels();

class EcCal {
  public:
    struct Services {
        std::function<float()> condRaw;            // cRYN_Depth.Cond_Raw (volts)
        std::function<std::string()> scopeName;    // cRYN_Scope.ScopeName
        std::function<core::DateTime()> today;     // the local clock (core::localNow when empty)
        std::function<void()> beep;
    };
    EcCal(Services services, core::Desktop& desktop);

    // The window is closed: every timer stops and the window's state returns to its design state.
    void unload();

    void cmdRun_Click();
    void tmrAvg_Timer();
    void tmrRun_Timer();
    void tmrPause_Timer();
    void cmdCopy_Click();

    bool avgEnabled() const { return avg_; }
    bool runTimerEnabled() const { return run_; }
    bool pauseEnabled() const { return pause_; }
    bool runButtonEnabled() const { return runButton_; }
    const std::string& status() const { return status_; }        // lblStatus
    std::int32_t statusColour() const { return statusColour_; }  // its text colour
    const std::string& results() const { return results_; }      // txtResults
    const std::array<float, 4>& readings() const { return readings_; }
    std::int16_t step() const { return step_; }

  private:
    void beep() {
        if (services_.beep) services_.beep();
    }

    Services services_;
    core::Desktop& desktop_;
    std::array<float, 4> readings_{};
    float sum_ = 0;
    float count_ = 0;
    std::int16_t step_ = 0;
    bool avg_ = false, run_ = false, pause_ = false, runButton_ = true;
    std::string status_ = kEcReady;
    std::int32_t statusColour_ = kEcStatusBlack;
    std::string results_ = "0.0\r\n0.0\r\n0.0\r\n0.0";
};

}  // namespace acq
