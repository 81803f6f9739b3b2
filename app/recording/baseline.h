#pragma once
// Baseline correction and valley-only summing of the waveform-processing
// options window: Baseline_Toggle (what the loader calls once a log's data
// section is read), Baseline_Capture, the five baseline buttons and "Reload
// Data". The baseline of a log lives in its plot-scheme file (key BASELINE of
// section DATA_INFO); the processor subtracts gBaselineWave while gBaselineOn.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace modFileIO {
struct Context;
}

namespace app {

class WaveMathLogic;

class BaselineLogic {
  public:
    enum class BatchAnswer { Yes, No, Cancel };

    static constexpr const char* kNoBaseline = "File selected does not have a Baseline, load cancelled";
    static constexpr const char* kBatchQuestion =
        "Store current Baseline to multiple files = Yes\r\nClear Baseline from multiple files = No";
    static constexpr const char* kClearQuestion = "Clear Baseline from current file?";
    static constexpr const char* kLogFilter = "LIF Log (*.lif.raw.bin)|*.lif.raw.bin";

    struct Hooks {
        std::function<void()> plotBaseline;  // the waveform window shows gBaselineWave (Wave_PlotREorBlank 2)
        std::function<void()> reload;        // the main window's reload of the current log
        std::function<void()> beep;
        // The Yes / No / Cancel question of "Batch Util."; without it the prompter's Yes/No is asked.
        std::function<BatchAnswer(const std::string&)> askBatch;
        // "Plot BC" and the correction box became available or not.
        std::function<void(bool)> availableChanged;
    };

    BaselineLogic(modFileIO::Context& files, WaveMathLogic& math, Hooks hooks = {});

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    Hooks& hooks() { return hooks_; }

    // available: the loaded log has a baseline ("Plot BC" and the box enabled); on: correction on.
    void Baseline_Toggle(bool available, bool on);
    // Makes the current waveform the baseline, stores it into plotPath (empty: the log being
    // written) and, unless quiet, reloads the current log taking the baseline without asking.
    // False (after a beep, nothing written) when there is no current waveform. A file that does not
    // take it is told (quiet: listed with the batch's others, told at the batch's end).
    bool Baseline_Capture(const std::string& plotPath, bool quiet);
    // 0 "Plot BC", 1 "Store BC", 2 "Load BC", 3 "Batch Util.", 4 "Clear BC".
    void cmdBaseline_Click(int index);
    // "Reload Data": both corrections as the boxes say, then the log again.
    void cmdRefresh_Click();

    bool available() const { return available_; }

    // The plot-scheme path of a chosen raw log: the name less its last 7 characters ("raw.bin")
    // plus "plt", in the folder. nullopt for a name too short to hold the ending.
    static std::optional<std::string> PlotPathOf(const std::string& folder, const std::string& name);

  private:
    void valleyApply();
    void beep();
    // Tells the files a baseline could not be written into (or removed from), with each reason.
    void tellNotWritten(const char* what);

    modFileIO::Context& files_;
    WaveMathLogic& math_;
    Hooks hooks_;
    bool available_ = false;
    std::vector<std::string> notWritten_;  // "<file> (<why>)" of the files that did not take it
};

}  // namespace app
