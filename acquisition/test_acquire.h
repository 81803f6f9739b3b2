#pragma once
// Test acquisitions outside a log: one oscilloscope waveform or one HD-board
// single shot, processed against the current references and shown (the current
// row, the waveform window and the signal read-out); nothing is stored in the
// log. And WaitSeconds, a wait of whole clock seconds that keeps the event loop
// running.

#include <QDateTime>
#include <cstdint>
#include <functional>

#include "acquisition/hub_ui.h"

class fCH;
namespace core {
class Prompter;
}

namespace acq {

class Recorder;

class TestAcquisition {
  public:
    TestAcquisition(fCH& hub, Recorder& recorder, core::Prompter& prompter, HubUi& ui);

    // One oscilloscope waveform; a failed acquisition changes nothing. True when one was shown.
    bool AcquireTestWave();
    // One HD-board single shot; no record changes nothing. True when one was shown.
    bool AcquireTestWaveHD();

  private:
    bool show();

    fCH& hub_;
    Recorder& rec_;
    core::Prompter& prompter_;
    HubUi& ui_;
};

// Returns once n changes of the clock's whole second have passed since the call (0 or a
// negative n: at once), running pending events meanwhile. now: the clock (local time when empty).
void WaitSeconds(const std::int16_t& n, const std::function<QDateTime()>& now = {});

}  // namespace acq
