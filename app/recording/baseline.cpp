/*
 * Makes the current waveform the baseline, has it stored in or removed from plot-scheme files, and
 * keeps the check boxes, markers and correction flag in step. A button click works out the target
 * file and, for storing, goes through the capture, which copies the waveform, switches the
 * correction on, saves and then reloads unless quiet. The settings, arrays and modes are shared
 * through the files context. Files that fail are gathered in one list and told in a single
 * message, so a batch runs on past them.
 */
#include "app/recording/baseline.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/options/wave_math_logic.h"
#include "core/file_pick.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"

namespace app {

namespace {

// The valley width: the number in the text rounded to a 16-bit integer, halves to the even neighbour.
std::int32_t valleyWidth(const std::string& text) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4; 40000 is held at 32767.
    const double v = std::nearbyint(core::leadingNumber(text));
    // The negated comparison also catches NaN, which would pass both plain range tests and reach a
    // cast that is undefined for it.
    if (!(v > std::numeric_limits<std::int16_t>::min())) return std::numeric_limits<std::int16_t>::min();
    if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int32_t>(v);
}

}  // namespace

BaselineLogic::BaselineLogic(modFileIO::Context& files, WaveMathLogic& math, Hooks hooks)
    : files_(files), math_(math), hooks_(std::move(hooks)) {}

void BaselineLogic::beep() {
    if (hooks_.beep) hooks_.beep();
}

std::optional<std::string> BaselineLogic::PlotPathOf(const std::string& folder, const std::string& name) {
    const std::vector<std::string> full = core::PickedPaths({folder, name});
    // The length tested is the name's, not the path's, so the cut below cannot reach into the
    // folder. The ending itself is not compared: callers pass the name of a raw log.
    if (full.empty() || name.size() < 7) return std::nullopt;
    const std::string& path = full.front();
    // "run1.lif.raw.bin" becomes "run1.lif.plt".
    return path.substr(0, path.size() - 7) + "plt";
}

void BaselineLogic::valleyApply() {
    core::Settings& s = files_.settings;
    if (s.checkState(kWaveMath, "chkValley") == 1) {
        math_.wave().SumValley(valleyWidth(s.text(kWaveMath, "txtValley")));
        math_.setMarker("shpValley", true);
        // Switching valley summing on also ticks chkReRules; switching it off leaves that box as
        // it is.
        s.setCheckState(kWaveMath, "chkReRules", 1);
    } else {
        math_.wave().SumValley(0);
        math_.setMarker("shpValley", false);
    }
}

// The two arguments are independent: a log can have a baseline available while the correction
// stays off. The flag, the box and the marker all follow on, and the valley width is applied again
// from its own box.
void BaselineLogic::Baseline_Toggle(bool available, bool on) {
    core::Settings& s = files_.settings;
    available_ = available;
    if (hooks_.availableChanged) hooks_.availableChanged(available);
    s.setCheckState(kWaveMath, "chkBaseline", 0);
    if (on) s.setCheckState(kWaveMath, "chkBaseline", 1);
    files_.modes.gBaselineOn = on;
    valleyApply();
    math_.setMarker("shpBC", s.checkState(kWaveMath, "chkBaseline") == 1);
}

bool BaselineLogic::Baseline_Capture(const std::string& plotPath, bool quiet) {
    const std::vector<float>& wave = files_.arrays.gWave;
    if (wave.empty()) {
        beep();
        return false;
    }
    // Copied before the save, which is handed only the context and the path. A failed save leaves
    // this copy and the correction in place, so the result true means that a waveform was taken,
    // not that the file holds it.
    files_.arrays.gBaselineWave = wave;
    Baseline_Toggle(true, true);
    if (!modFileIO::Baseline_Save(files_, plotPath)) {
        notWritten_.push_back((plotPath.empty() ? std::string("the log being written") : plotPath) + " (" +
                              files_.lastError + ")");
        if (!quiet) tellNotWritten("written into");
    }
    // A quiet capture skips the reload, so a batch does not reload the current log once for each
    // file.
    if (!quiet) {
        files_.gBaselineAutoLoad = true;
        cmdRefresh_Click();
    }
    return true;
}

void BaselineLogic::tellNotWritten(const char* what) {
    if (notWritten_.empty()) return;
    std::string text = std::string("The baseline could not be ") + what + ":";
    for (const std::string& file : notWritten_) text += "\r\n" + file;
    // Emptied before the box opens, so these files are not told again with a later failure.
    notWritten_.clear();
    files_.prompter.info(text, "", core::MessageIcon::Exclamation);
}

void BaselineLogic::cmdRefresh_Click() {
    valleyApply();
    const bool on = files_.settings.checkState(kWaveMath, "chkBaseline") == 1;
    math_.setMarker("shpBC", on);
    files_.modes.gBaselineOn = on;
    files_.gBaselineAutoLoad = true;
    // The reload comes last because the valley width, the correction flag and the automatic
    // loading have to be set before the log is read again.
    if (hooks_.reload) hooks_.reload();
}

void BaselineLogic::cmdBaseline_Click(int index) {
    const std::string current = files_.data.File_FullPath_Plt();
    auto plot = [this] {
        if (hooks_.plotBaseline) hooks_.plotBaseline();
    };
    // The current log's plot-scheme file; a log without a file has none, except while one is
    // being written (an empty path is the log open for writing).
    const bool haveCurrent = !current.empty() || files_.modes.gAcquiring;

    switch (index) {
        case 0:
            plot();
            return;
        case 1:
            if (!haveCurrent) return beep();
            Baseline_Capture(current, false);
            return;
        case 2: {
            core::FilePickRequest request;
            request.filter = kLogFilter;
            const std::vector<std::string> picked = core::FileDialog(files_.prompter, request);
            // The first entry is the folder and the names follow, so fewer than two entries means
            // no file was chosen.
            if (picked.size() < 2 || picked[0].empty()) return beep();
            const auto path = PlotPathOf(picked[0], picked[1]);
            if (!path) return beep();
            if (!modFileIO::Baseline_Exists(files_, *path)) {
                files_.prompter.info(kNoBaseline);
                return;
            }
            if (!haveCurrent) return beep();
            modFileIO::Baseline_Load(files_, *path);
            // The capture below stores gWave, not the baseline just loaded. This order therefore
            // relies on the plot hook to make gBaselineWave the current waveform; otherwise
            // whatever gWave held before would be stored.
            plot();
            Baseline_Capture(current, false);
            return;
        }
        case 3: {
            BatchAnswer answer = BatchAnswer::Cancel;
            // The prompter's question has no Cancel: No goes on to removing baselines, and the way
            // out is then to choose no file in the dialog.
            if (hooks_.askBatch)
                answer = hooks_.askBatch(kBatchQuestion);
            else
                answer = files_.prompter.yesNo(kBatchQuestion) ? BatchAnswer::Yes : BatchAnswer::No;
            if (answer == BatchAnswer::Cancel) return;
            if (answer == BatchAnswer::Yes) {
                if (files_.arrays.gBaselineWave.empty()) return beep();
                // Plotted once before the loop, since each capture takes gWave as its source.
                plot();
            }
            core::FilePickRequest request;
            request.filter = kLogFilter;
            request.single = false;
            const std::vector<std::string> picked = core::FileDialog(files_.prompter, request);
            if (picked.size() < 2 || picked[0].empty()) return beep();
            // The closing message must name only this batch's files.
            notWritten_.clear();
            for (size_t i = 1; i < picked.size(); ++i) {
                const auto path = PlotPathOf(picked[0], picked[i]);
                // A name too short for the raw ending is passed over and not listed as a failure.
                if (!path) continue;
                if (answer == BatchAnswer::Yes) {
                    if (!Baseline_Capture(*path, true)) return;  // no waveform: beeped once, nothing written
                } else if (!modFileIO::Baseline_Delete(files_, *path)) {
                    notWritten_.push_back(*path + " (" + files_.lastError + ")");
                }
            }
            tellNotWritten(answer == BatchAnswer::Yes ? "written into" : "removed from");
            return;
        }
        case 4:
            if (!files_.prompter.okCancel(kClearQuestion)) return;
            if (!haveCurrent) return beep();
            // An empty path stands for the log being written here too. Unlike storing, this branch
            // starts no reload.
            if (!modFileIO::Baseline_Delete(files_, current)) {
                notWritten_.push_back(current + " (" + files_.lastError + ")");
                tellNotWritten("removed from");
            }
            return;
        default:
            return;
    }
}

}  // namespace app
