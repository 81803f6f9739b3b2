#pragma once
// The reference waveforms of a push: the reference emitter (RE, index 0) and the
// background (index 1), acquired from the oscilloscope or the HD board, checked,
// processed into the log arrays, and read back after a restart from the
// oscilloscope's reference memories ("REF3" RE, "REF4" background) or, in HD
// mode, from the reference file.
//
// Every acquisition ends in FinishReference, which restores the buttons, the
// pointer and the instrument. Only a processed or read-back RE enables the
// Record button. A rejected, failed or unreadable reference leaves the previous
// one (waveform, boundaries, fresh flag) as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/hub_ui.h"
#include "core/log_record.h"

class fCH;
namespace core {
class Prompter;
class Settings;
}  // namespace core
namespace modFileIO {
struct Context;
}

namespace acq {

class Recorder;

// Declares the settings the reference acquisition reads, where no window did.
void declareReferenceControls(core::Settings& settings);

inline constexpr const char* kRefAcquisitionFailed = "RE or Background acquisition failed.";
inline constexpr const char* kRePositionOff =
    "RE position is off, one attempt to adjust the delay in order to position the wave correctly will be made.";
inline constexpr const char* kRescuedSuspect = "Rescued RE is suspect";
inline constexpr const char* kRecoverScopeFail = "Scope status fail, recover cancelled";
// The corrected acquisition of an RE off position did not complete.
inline constexpr const char* kReCorrectionFailed =
    "The acquisition at the adjusted delay failed. The RE acquired first is kept (RE suspect) and the "
    "delay is set back.";
// The curve of a reference memory could not be read.
inline constexpr const char* kRecoverReadFailed =
    "The reference could not be read back from the oscilloscope. Recover cancelled; the current "
    "reference is unchanged.";

// What the RE area check says of an area (pVs).
struct ReAreaVerdict {
    bool reject = false;
    std::string message;  // empty: no message
};
// modeOption: the selected system-mode option (0 standard, 1 Dravlin, 2 colour); rules: RE rules on.
ReAreaVerdict checkReArea(float area, int modeOption, bool rules);

// 100 x the sample standard deviation of the background's samples 2 to 25 (as a Single);
// nullopt when the background holds fewer than 26 samples.
std::optional<float> backgroundNoise(const std::vector<float>& blank);
// The warning shown for a noise above the limit.
std::string backgroundNoiseWarning(float noise);
inline constexpr float kBackgroundNoiseLimit = 18.0f;

// A number as the control panel's boundary and delay boxes show it: "." as decimal
// sign, a leading blank for a value not below 0.
std::string boxNumber(float value);

class ReferenceAcquisition {
  public:
    // Makes gWaveYScale the floor of the oscilloscope's automatic ranging for as long as it lives.
    ReferenceAcquisition(fCH& hub, Recorder& recorder, modFileIO::Context& files, core::Settings& settings,
                         core::Prompter& prompter, HubUi& ui);
    ~ReferenceAcquisition();
    ReferenceAcquisition(const ReferenceAcquisition&) = delete;
    ReferenceAcquisition& operator=(const ReferenceAcquisition&) = delete;

    // The running program's version; every reference sets the log version back to it.
    core::ProgramVersion programVersion{3, 1, 12};
    // Floor of the oscilloscope's automatic ranging in mV/div.
    std::int32_t gWaveYScale = 5;

    // Acquires, checks and processes one reference; always ends in FinishReference.
    void AcquireReference(std::int32_t index);
    // Processes gWave as the RE or the background; rescued (a reference read back) replaces the
    // delay correction of an RE off position by a warning. Ends in FinishReference.
    void ProcessReference(std::int32_t index, bool rescued);
    // Completion of every reference acquisition; backgroundEnabled is the background button's state.
    void FinishReference(std::int32_t index, bool backgroundEnabled);
    // Reads one reference back after a restart and processes it as rescued.
    void RecoverReferences(std::int32_t index);

    // An acquisition or read-back is running.
    bool running() const { return running_; }

  private:
    float versionNumber() const;
    bool standardSelected() const;
    void processorSettings();
    void showCutoffs(float delay);
    bool correctPosition(std::int32_t front);
    void failed(std::int32_t index, bool backgroundEnabled, const std::string& what);

    // What an acquisition or read-back that ends without a new reference gives back: the
    // processor (the log's RE and background, their boundaries and sample interval) and the
    // waveform on display, so the open log goes on being processed as before.
    struct Kept;
    Kept keep() const;
    void giveBack(const std::optional<Kept>& kept);

    fCH& hub_;
    Recorder& rec_;
    modFileIO::Context& files_;
    core::Settings& settings_;
    core::Prompter& prompter_;
    HubUi& ui_;
    bool running_ = false;
    // A reference was processed since the acquisition started (the HD reference file is written only then).
    bool processed_ = false;
    // The acquisition running now replaced the RE or the background.
    bool taken_ = false;
};

}  // namespace acq
