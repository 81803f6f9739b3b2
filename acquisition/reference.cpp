// Reference acquisition, processing, completion and read-back.
#include "acquisition/reference.h"

#include <cmath>
#include <exception>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/array_helpers.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "logfiles/reference_files.h"

namespace acq {

namespace {

using instruments::cRYN_Scope;

// The title of this module's message boxes is the program title that the waveform class defines,
// so it is changed there and not here.
constexpr const char* kTitle = core::cRYN_Waveform::kProgramTitle;
constexpr const char* kCrLf = "\r\n";
// The RE's rising front belongs at this sample; 39 to 41 count as in position.
constexpr std::int32_t kFrontTarget = 40;
// Averaging count of every reference acquisition (a larger logging count is used instead).
constexpr std::int32_t kReferenceAverages = 256;
// Minimum samples of a background for its noise figure (samples 2 to 25 are used).
constexpr std::size_t kNoiseSamples = 26;
// The ranging floor of the oscilloscope without references (mV/div).
constexpr std::int32_t kDefaultWaveYScale = 5;

}  // namespace

// Just one of the three mode options starts as "True", so a mode is selected before a window has
// set one. Boxes 0 to 2 of txtCutOffTime take the cutoffs and box 3 the delay, the same layout
// showCutoffs writes.
void declareReferenceControls(core::Settings& s) {
    s.declareDefault("Tab", 907, "optMode", 0, "True");
    s.declareDefault("Tab", 907, "optMode", 1, "False");
    s.declareDefault("Tab", 907, "optMode", 2, "False");
    for (int i = 0; i < 3; ++i) s.declareDefault("Tab", 910, "txtCutOffTime", i, "000.0");
    s.declareDefault("Tab", 910, "txtCutOffTime", 3, "");
    s.declareDefault("WaveMath", 910, "chkREy", -1, "0");
    s.declareDefault("WaveMath", 911, "chkYScale", -1, "0");
}

// The first matching branch wins, so the reject limit has to be tested before the higher warning
// limit. With option 0, an area of 4999 is rejected, 6000 only warns, and exactly 7000 or 20000
// passes without a message. With option 1, 899 is rejected and 1000 only warns.
ReAreaVerdict checkReArea(float area, int modeOption, bool rules) {
    ReAreaVerdict v;
    // Despite its name, a true flag here switches the check off: the verdict stays empty, neither
    // rejecting nor warning.
    if (rules) return v;
    const double a = area;
    if (modeOption == 0) {
        if (a < 5000.0) {
            v.reject = true;
            v.message = "RE area is below 5000 pVs. Acquisition will NOT be allowed to continue.";
        } else if (a < 7000.0) {
            v.message = "RE area is below 7000 pVs. Acquisition will be allowed to continue, but RE suspect.";
        } else if (a > 20000.0) {
            v.message = "RE area is above 20000 pVs. Acquisition will be allowed to continue, but RE suspect.";
        }
    } else if (modeOption == 1) {
        // Any other option, such as 2, matches neither branch and is accepted at every area.
        if (a < 900.0) {
            v.reject = true;
            v.message = "RE area is below 900 pVs. Acquisition will NOT be allowed to continue.";
        } else if (a < 1200.0) {
            v.message = "RE area is below 1,200 pVs. Acquisition will be allowed to continue, but RE suspect.";
        } else if (a > 3000.0) {
            v.message = "RE area is above 3,000 pVs. Acquisition will be allowed to continue, but RE suspect.";
        }
    }
    return v;
}

std::optional<float> backgroundNoise(const std::vector<float>& blank) {
    // The range below reads up to sample 25, so 26 samples are the least that can be used. Callers
    // must treat the empty result as "no figure" and not as zero noise.
    if (blank.size() < kNoiseSamples) return std::nullopt;
    // The factor 100 puts the figure on the scale of kBackgroundNoiseLimit: a deviation of 0.2
    // gives 20, which is above the limit of 18, while 0.15 gives 15 and raises no warning.
    return static_cast<float>(100.0 * core::modTools::StdevRange(blank, 2, 25));
}

std::string backgroundNoiseWarning(float noise) {
    return "Warning! Baseline noise (" + core::formatNumber(noise, "#0") + ") exceeds specified limit (" +
           core::formatNumber(kBackgroundNoiseLimit, "#0") +
           "). You may proceed, but you should investigate the problem." + kCrLf + kCrLf +
           "Check the following:" + kCrLf + "1) Signal grounding" + kCrLf +
           "2) Good connection of the cable to the right-angle BNC" + kCrLf +
           "3) Signal cable routing (e.g. not touching the frame)" + kCrLf +
           "4) If you are using a 20m cable, the noise is expected";
}

std::string boxNumber(float value) {
    // The blank takes the place of the minus sign, so 12.5 becomes " 12.5" and -3 becomes "-3".
    // Zero counts as not negative and gets the blank too.
    return (value >= 0.0f ? " " : "") + core::formatGeneral(value);
}

ReferenceAcquisition::ReferenceAcquisition(fCH& hub, Recorder& recorder, modFileIO::Context& files,
                                           core::Settings& settings, core::Prompter& prompter, HubUi& ui)
    : hub_(hub), rec_(recorder), files_(files), settings_(settings), prompter_(prompter), ui_(ui) {
    // The defaults come first because standardSelected and the check boxes read in
    // AcquireReference rely on these settings being declared.
    declareReferenceControls(settings_);
    // The callback captures this and reads gWaveYScale at the time of the call, so a floor set
    // later by AcquireReference takes effect without registering again. The destructor has to
    // replace it before the object is gone.
    hub_.cScope().setWaveYScaleSource([this] { return gWaveYScale; });
}

ReferenceAcquisition::~ReferenceAcquisition() {
    // The replacement captures nothing, so the oscilloscope can go on calling it after this object
    // is destroyed. It also means the hub and its oscilloscope must outlive this object.
    hub_.cScope().setWaveYScaleSource([] { return kDefaultWaveYScale; });
}

float ReferenceAcquisition::versionNumber() const {
    // The parts are added and not joined as digits: 3, 1, 12 gives 300 + 10 + 12 = 322.
    return static_cast<float>(programVersion.major * 100 + programVersion.minor * 10 + programVersion.revision);
}

bool ReferenceAcquisition::standardSelected() const {
    return settings_.selected("Tab", "optMode", 0);
}

void ReferenceAcquisition::processorSettings() {
    auto& wave = hub_.cWave();
    wave.ScatterMin(true);
    wave.HD(hub_.modes.gHDMode);
    // Reads gProcessMode and not the option buttons, so AcquireReference has to set the mode
    // before it calls this.
    const bool standard = hub_.modes.gProcessMode == core::kProcessStandard;
    wave.NormalizeByScatter(!standard);
    wave.ScatterMin(!standard);
}

void ReferenceAcquisition::showCutoffs(float delay) {
    auto& wave = hub_.cWave();
    // The values come from the processor's current boundaries, so this is called only after
    // Process_Cutoffs has run on the new RE.
    for (int i = 0; i < 3; ++i) settings_.setText("Tab", "txtCutOffTime", i, boxNumber(wave.Cutoff_Value(i)));
    settings_.setText("Tab", "txtCutOffTime", 3, boxNumber(delay));
}

// Holds full copies and not references, because the processor and gWave are overwritten in place
// during an acquisition. The RE and background arrays are not part of it; ProcessReference and
// correctPosition replace those themselves.
struct ReferenceAcquisition::Kept {
    core::cRYN_Waveform wave;
    std::vector<float> gWave;
};

ReferenceAcquisition::Kept ReferenceAcquisition::keep() const {
    return Kept{hub_.cWave(), hub_.arrays.gWave};
}

void ReferenceAcquisition::giveBack(const std::optional<Kept>& kept) {
    // Callers can call this on every failure path without checking how far they got. An exception
    // before keep() ran leaves the optional empty, and there is nothing to undo yet.
    if (taken_ || !kept) return;  // a new reference stands: what goes with it stays
    hub_.cWave() = kept->wave;
    hub_.arrays.gWave = kept->gWave;
}

// Shared end of the exception paths. Callers run giveBack first, so that FinishReference shows and
// logs the restored waveform and not the half-processed one.
void ReferenceAcquisition::failed(std::int32_t index, bool backgroundEnabled, const std::string& what) {
    prompter_.info(std::string(kRefAcquisitionFailed) + kCrLf + what, kTitle, core::MessageIcon::None);
    // FinishReference talks to the instrument again and may throw for the same reason as the
    // acquisition did. Catching that here lets the caller go on to clear running_; otherwise later
    // requests would be turned away.
    try {
        FinishReference(index, backgroundEnabled);
    } catch (const std::exception&) {
        // The completion got as far as it could; the buttons of a second failure stay as they are.
        ui_.setAcquireWaveEnabled(0, true);
        ui_.setAcquireWaveEnabled(1, backgroundEnabled);
        ui_.busy(false);
    }
}

void ReferenceAcquisition::AcquireReference(std::int32_t index) {
    // A second request during a run is dropped silently. Each exit below therefore has to clear
    // running_ again, the early returns included.
    if (running_) return;
    running_ = true;
    taken_ = false;
    // Taken once the processor is set for the chosen mode, which stays chosen.
    std::optional<Kept> kept;
    auto& m = hub_.modes;
    auto& wave = hub_.cWave();
    auto& a = hub_.arrays;
    auto& scope = hub_.cScope();
    const bool standard = standardSelected();
    m.gProcessMode = standard ? core::kProcessStandard : core::kProcessDravlin;
    ui_.channelLabelsSet(m.gProcessMode);
    ui_.showRatioFields(false);
    ui_.busy(true);
    ui_.setAcquireWaveEnabled(0, false);
    // The state has to be read before the next line disables the button, since FinishReference
    // puts this saved value back when the acquisition fails.
    const bool backgroundEnabled = ui_.acquireWaveEnabled(1);
    ui_.setAcquireWaveEnabled(1, false);
    // Cleared so that a failure before ProcessReference cannot make FinishReference store a
    // waveform in the HD reference file.
    processed_ = false;
    try {
        processorSettings();
        kept = keep();
        if (m.gHDMode) {
            auto& hd = hub_.cHD();
            // The background flag is raised only for the shot itself and dropped again on both
            // outcomes, so that a later RE or signal shot does not count as background.
            if (index == 1) hd.setHD_background(true);
            if (!hd.Stream_One(9)) {
                // The board's background stays as it was.
                hd.setHD_background(false);
                giveBack(kept);
                FinishReference(index, backgroundEnabled);
                running_ = false;
                return;
            }
            a.gWave = hd.IntG(false);
            hd.setHD_background(false);
        } else {
            float delay = 0.0f;
            scope.Tek_DelayTime(delay, true);
            if (index == 0) {
                scope.Tek_Trig50Percent(false);
                const bool customRe = settings_.checked("WaveMath", "chkREy");
                const bool customFloor = settings_.checked("WaveMath", "chkYScale");
                // The scale is in mV/div: 50 in standard mode and 20 otherwise, unless the chkREy
                // box says to keep the user's own value. It is stored in the recorder because
                // FinishReference needs it again to set CH2.
                if (!customRe) rec_.gREVScale = standard ? 50 : 20;
                if (!customFloor) gWaveYScale = standard ? 5 : 10;
                scope.Tek_ChOn("REF1", true);
                scope.Tek_ChOn("REF2", false);
                // The oscilloscope takes volts, so 50 mV/div is sent as 0.05.
                scope.Tek_VertScale("CH2", static_cast<float>(rec_.gREVScale / 1000.0));
            } else if (index == 1) {
                // A background is taken at a fixed 2 mV/div. gREVScale is left alone, so
                // FinishReference can return CH2 to the RE scale afterwards.
                scope.Tek_VertScale("CH2", 0.002f);
                scope.Tek_ChOn("REF1", false);
                scope.Tek_ChOn("REF2", true);
            }
            scope.Tek_ChControl("CH2");
            std::int32_t averages = kReferenceAverages;
            scope.Tek_Average(averages);
            // 256 is the lower bound: a logging count of 512 replaces it, while 64 leaves it at
            // 256. FinishReference sets the logging count again in either case.
            if (rec_.gScopeAverages > kReferenceAverages) scope.Tek_Average(rec_.gScopeAverages);
            // Single-acquisition mode is set before the run starts, so the averaged curve stands
            // still for the transfer. FinishReference switches back to continuous running.
            scope.Tek_StopAfter(true);
            ui_.acquisitionCounter(true);
            scope.Tek_State_Run();
            scope.Tek_Wave_Info();
            wave.Wave_DeltaX(scope.Wave_DeltaX());
            const std::int32_t status = scope.Tek_Wave_Acq(false, false);
            ui_.acquisitionCounter(false);
            // Anything but a new curve means the driver may still hold an older waveform, so
            // nothing is copied from it and the previous state is given back.
            if (status != cRYN_Scope::kNewCurve) {
                prompter_.info(kRefAcquisitionFailed, kTitle, core::MessageIcon::None);
                giveBack(kept);
                FinishReference(index, backgroundEnabled);
                running_ = false;
                return;
            }
            // The background goes into its memory at once; an RE only once it passed the area check,
            // so a rejected RE never replaces the one a later read-back would return.
            if (index == 1) scope.Tek_SaveWaveInternal("CH2", "REF4");
            // The sample interval is taken from the driver again together with the curve, because
            // the processing below derives its times from the pair.
            wave.Wave_DeltaX(scope.Wave_DeltaX());
            a.gWave = scope.Waveform();
        }
        m.gLogVersion = versionNumber();
        // Stays on through the processing and is switched off at the start of FinishReference,
        // which is one reason every path has to end there.
        wave.AcquireRE(true);
        wave.Process_Wave(a.gWave);
        // The area is known only after Process_Wave. The check applies to an RE from the
        // oscilloscope; backgrounds and HD shots go straight to ProcessReference.
        if (index == 0 && !m.gHDMode) {
            const int option = settings_.selectedIndex("Tab", "optMode");
            const ReAreaVerdict verdict = checkReArea(wave.Wave_Area(), option, m.gRERules);
            if (!verdict.message.empty()) prompter_.info(verdict.message, kTitle, core::MessageIcon::None);
            if (verdict.reject) {
                giveBack(kept);
                FinishReference(index, backgroundEnabled);
                running_ = false;
                return;
            }
            scope.Tek_SaveWaveInternal("CH2", "REF3");
        }
        ProcessReference(index, false);
    } catch (const std::exception& e) {
        // The exception may have come while the counter was showing, so it is switched off here;
        // doing so when it is already off is harmless to the sequence.
        ui_.acquisitionCounter(false);
        giveBack(kept);
        failed(index, backgroundEnabled, e.what());
    }
    running_ = false;
}

// Makes a single new attempt and does not look at the front again, so it cannot loop. It returns
// false when the first RE had to be kept; the caller continues the same way in both cases, because
// an RE is in place either way.
bool ReferenceAcquisition::correctPosition(std::int32_t front) {
    auto& scope = hub_.cScope();
    auto& wave = hub_.cWave();
    auto& a = hub_.arrays;
    ui_.busy(false);
    prompter_.info(kRePositionOff, kTitle, core::MessageIcon::None);
    ui_.busy(true);
    ui_.acquisitionCounter(true);
    const float oldDelay = scope.HorizontalDelay();
    // The delay moves by the front's distance from sample 40 times the sample interval. A front at
    // sample 45 lengthens it by 5 intervals, one at 37 shortens it by 3.
    float delay =
        static_cast<float>(static_cast<double>(oldDelay) + static_cast<double>(scope.Wave_DeltaX()) * (front - kFrontTarget));
    scope.Tek_DelayTime(delay, false);
    scope.Tek_StopAfter(true);
    scope.Tek_State_Run();
    scope.Tek_Wave_Info();
    wave.Wave_DeltaX(scope.Wave_DeltaX());
    if (scope.Tek_Wave_Acq(false, false) != cRYN_Scope::kNewCurve) {
        // The curve now in the driver is not a new RE: the first one stays, taken at the old delay,
        // so the instrument goes back to that delay.
        ui_.acquisitionCounter(false);
        float back = oldDelay;
        scope.Tek_DelayTime(back, false);
        ui_.busy(false);
        prompter_.info(kReCorrectionFailed, kTitle, core::MessageIcon::None);
        ui_.busy(true);
        return false;
    }
    // Replaces the off-position RE that AcquireReference put into this memory, so a later
    // read-back returns the corrected one.
    scope.Tek_SaveWaveInternal("CH2", "REF3");
    a.gWave = scope.Waveform();
    wave.Process_Wave(a.gWave);
    // The log array, the boundaries, the boxes and the stored area were already set from the first
    // RE, so all of them have to be renewed here to stay consistent with one another.
    a.gREWave = a.gWave;
    wave.Process_Cutoffs(a.gREWave, false);
    wave.Process_RE(a.gREWave, true, false);
    showCutoffs(scope.HorizontalDelay());
    hub_.cData().RE_Area(wave.RE_Area(false));
    ui_.acquisitionCounter(false);
    return true;
}

void ReferenceAcquisition::ProcessReference(std::int32_t index, bool rescued) {
    auto& m = hub_.modes;
    auto& wave = hub_.cWave();
    auto& a = hub_.arrays;
    if (index == 1) {
        taken_ = true;
        a.gBlankWave = a.gWave;
        wave.Process_Blank(a.gBlankWave);
        hub_.cData().Blank_Area(wave.Blank_Area());
        rec_.gBlankFresh = true;
        m.gBlankStored = true;
        processed_ = true;
        // A processed background passes true, so its button ends enabled whatever its state was
        // before the acquisition.
        FinishReference(1, true);
        return;
    }
    if (index != 0) {
        FinishReference(index, true);
        return;
    }
    // The new RE replaces the old one only once its analysis went through, so a waveform the
    // boundaries do not fit leaves the RE of the log, and its freshness, as they were.
    std::vector<float> re = a.gWave;
    wave.Process_Cutoffs(re, false);
    wave.Process_RE(re, true, false);
    a.gREWave = std::move(re);
    // From here on giveBack does nothing: an exception further down, for example during the delay
    // correction, no longer brings the old processor state back next to the new RE.
    taken_ = true;
    rec_.gREFresh = true;
    ui_.resetContinuousCounter();
    processed_ = true;
    // Position and delay belong to the oscilloscope's time base, so HD mode skips the boxes, the
    // stored area and the correction.
    if (!m.gHDMode) {
        auto& scope = hub_.cScope();
        showCutoffs(scope.HorizontalDelay());
        hub_.cData().RE_Area(wave.RE_Area(false));
        const std::int32_t front = wave.Cutoff_FrontIndex();
        const bool inPosition = front >= kFrontTarget - 1 && front <= kFrontTarget + 1;
        if (!inPosition) {
            if (rescued) {
                prompter_.info(kRescuedSuspect, kTitle, core::MessageIcon::None);
            } else {
                correctPosition(front);
            }
        }
    }
    ui_.enableRecord();
    FinishReference(0, true);
}

void ReferenceAcquisition::FinishReference(std::int32_t index, bool backgroundEnabled) {
    auto& m = hub_.modes;
    auto& wave = hub_.cWave();
    auto& a = hub_.arrays;
    // Read and cleared at once, so if this method throws and failed() calls it again, the second
    // pass does not store the reference in the HD file.
    const bool processed = processed_;
    processed_ = false;

    wave.AcquireRE(false);
    rec_.FillRowFromWave();
    // An empty array means no such reference exists yet, for example after a failed first shot.
    // The RE owns plot controls 0 and 2, the background 1 and 3.
    if ((index == 0 && !a.gREWave.empty()) || (index == 1 && !a.gBlankWave.empty())) {
        ui_.enablePlotREorBlank(index, true);
        ui_.enablePlotREorBlank(index + 2, true);
    }
    ui_.wavePlot(false);
    ui_.readoutSignal(wave.Wave_Signal());
    if (!m.gHDMode) hub_.cScope().Tek_Average(rec_.gScopeAverages);

    // Stays 0 for a background and in standard mode, and is passed to Show_RE in that form.
    float ratio = 0.0f;
    if (!standardSelected() && index == 0) {
        ratio = wave.RE_Ratio();
        ui_.setRatioText("Ratio (F/S): " + core::formatNumber(ratio, "#0.0"));
        ui_.showRatioFields(true);
    }

    ui_.setAcquireWaveEnabled(0, true);
    ui_.setAcquireWaveEnabled(1, backgroundEnabled);
    ui_.enableTestButtons(index == 0);

    if (m.gHDMode) {
        // Only a processed reference replaces the stored one; after a failed shot gWave is an old waveform.
        if (processed && (index == 0 || index == 1)) {
            std::int16_t i = static_cast<std::int16_t>(index);
            if (!modFileIO::SaveREReference(files_, i))
                prompter_.info("The reference could not be stored in " + modFileIO::REReferencePath() + ".",
                               kTitle, core::MessageIcon::Exclamation);
        }
    } else {
        auto& scope = hub_.cScope();
        if (index == 1) {
            const std::optional<float> noise = backgroundNoise(a.gBlankWave);
            if (noise && *noise > kBackgroundNoiseLimit)
                prompter_.info(backgroundNoiseWarning(*noise), kTitle, core::MessageIcon::None);
        }
        // Needed after a background, which left CH2 at 2 mV/div; a gREVScale of 20 is sent as 0.02
        // V/div.
        scope.Tek_VertScale("CH2", static_cast<float>(rec_.gREVScale / 1000.0));
        scope.Tek_StopAfter(false);
        scope.Tek_State_Run();
    }
    hub_.cDisplay().Show_RE(static_cast<std::int16_t>(index), wave.Wave_Area(), wave.Wave_Signal(), ratio);
    m.gLogVersion = versionNumber();
    ui_.busy(false);
}

void ReferenceAcquisition::RecoverReferences(std::int32_t index) {
    if (running_) return;
    taken_ = false;
    // Copied before anything is read, because the read-back below overwrites the processor's state
    // and gWave just as an acquisition does.
    const std::optional<Kept> kept = keep();
    auto& m = hub_.modes;
    const bool standard = standardSelected();
    m.gProcessMode = standard ? core::kProcessStandard : core::kProcessDravlin;
    ui_.channelLabelsSet(m.gProcessMode);
    if (m.gHDMode) {
        running_ = true;
        try {
            std::int16_t i = static_cast<std::int16_t>(index);
            // The loader calls back with the reference's index, and processing runs inside that
            // call. An exception from it therefore arrives in the catch below, with running_ still
            // set.
            modFileIO::LoadREReference(files_, hub_.cWave(), i,
                                       [this](std::int16_t k) { ProcessReference(k, true); });
        } catch (const std::exception& e) {
            giveBack(kept);
            failed(index, ui_.acquireWaveEnabled(1), e.what());
        }
        running_ = false;
        return;
    }
    auto& scope = hub_.cScope();
    // This exit comes before running_ is set and before any button or instrument setting was
    // changed, so it needs no FinishReference.
    if (!scope.StatusOK()) {
        prompter_.info(kRecoverScopeFail, kTitle, core::MessageIcon::None);
        giveBack(kept);
        return;
    }
    running_ = true;
    const bool backgroundEnabled = ui_.acquireWaveEnabled(1);
    try {
        const std::string memory = index == 1 ? "REF4" : "REF3";
        scope.Tek_ChOn(memory, true);
        scope.Tek_DataSource(memory);
        scope.Tek_Wave_Info();
        const bool read = scope.Tek_Wave_Transfer(false, false);
        // Both memories are hidden and the data source returns to CH2 before the result is looked
        // at, so a failed read does not leave later transfers pointing at a reference memory.
        scope.Tek_ChOn("REF3", false);
        scope.Tek_ChOn("REF4", false);
        scope.Tek_DataSource("CH2");
        if (!read) {
            // What the driver holds now is not the memory's curve: nothing is processed, and the
            // Record button is not enabled by this read-back.
            prompter_.info(kRecoverReadFailed, kTitle, core::MessageIcon::None);
            processed_ = false;
            giveBack(kept);
            FinishReference(index, backgroundEnabled);
            running_ = false;
            return;
        }
        auto& wave = hub_.cWave();
        // The interval belongs to the stored curve and has to be set before Process_Wave. No area
        // check follows; ProcessReference, called as rescued, only warns about an RE off position.
        wave.Wave_DeltaX(scope.Wave_DeltaX());
        hub_.arrays.gWave = scope.Waveform();
        wave.Process_Wave(hub_.arrays.gWave);
        ProcessReference(index, true);
    } catch (const std::exception& e) {
        giveBack(kept);
        failed(index, backgroundEnabled, e.what());
    }
    running_ = false;
}

}  // namespace acq
