#pragma once
// The program's start on the real application: the steps before the stages
// (first-start notice, the hidden Comm Setup window, the first options pass,
// the serial ports, the command line's switches), then the stage machine on
// the hub's instruments, then the hand-over to the main window's start.
//
// main.cpp runs it with the splash window's timer; tests run it with a fake
// Pinger, no splash, and drive the ticks themselves.

#include <memory>
#include <string>

#include "app/start/start_sequence.h"

namespace acquisition {
class CommSetup;
}
namespace core {
class Pinger;
}

namespace app {

class Application;
class frmComm;
class frmSplash;

class ProgramStart {
  public:
    // splash may be null (no window, no status line, no timer: the caller ticks).
    ProgramStart(Application& app, core::Pinger& pinger, frmSplash* splash = nullptr);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Everything up to the first tick; with a splash, shows it and starts its timer.
    void begin();
    StartSequence& sequence() { return *sequence_; }
    const StartPlan& plan() const { return plan_; }
    bool handedOver() const { return sequence_ != nullptr && sequence_->handedOver(); }
    acquisition::CommSetup& commSetup() { return *commSetup_; }
    frmComm& commWindow() { return *commWindow_; }
    // The status line's texts, in order (kept with or without a splash).
    const std::vector<std::string>& statusTexts() const { return statusTexts_; }

  private:
    class Host;
    void applySwitches();
    void handOver(bool escaped);

    Application& app_;
    core::Pinger& pinger_;
    frmSplash* splash_;
    std::unique_ptr<acquisition::CommSetup> commSetup_;
    std::unique_ptr<frmComm> commWindow_;
    std::unique_ptr<Host> host_;
    StartPlan plan_;
    std::unique_ptr<StartSequence> sequence_;
    std::vector<std::string> statusTexts_;
};

}  // namespace app
