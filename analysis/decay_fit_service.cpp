/*
 * Adapts the channel fitter and the chart classification to the service interfaces used when a log
 * is reprocessed. Each fit takes its channel boundaries, sample interval and processing mode from
 * the waveform processor and the modes, packed into one info record. Single fits run through the
 * shared fitter and leave their curves in its state; a batch spreads all but its last waveform
 * over worker pieces with private fitters, then merges their evaluation counts into the shared
 * counter. Classification calls are forwarded to the chart and the classifier.
 */
#include "analysis/decay_fit_service.h"

#include <algorithm>
#include <vector>

#include "core/modes.h"
#include "core/parallel.h"
#include "core/waveform.h"

namespace analysis {

modFitting::WaveInfo waveInfoOf(const core::cRYN_Waveform& processor, std::int32_t processMode) {
    modFitting::WaveInfo info;
    info.cutoffFrontIndex = processor.Cutoff_FrontIndex();
    for (std::int32_t i = 0; i < 3; ++i) info.cutoffIndex[static_cast<size_t>(i)] = processor.Cutoff_lIndex(i);
    info.waveDeltaX = processor.Wave_DeltaX();
    info.processMode = processMode;
    return info;
}

// The three false flags are scaleValue, computeFactors and setScale. On a refused fit the early
// return leaves figures, texts and colour at their defaults, so callers must test ok first.
ProcessWaveOutcome Fit_ProcessWave(modFitting::ChannelFits& fits, core::cRYN_Waveform& processor,
                                   const core::Modes& modes, std::span<const float> gWave) {
    ProcessWaveOutcome out;
    const std::int32_t mode = modes.gProcessMode;
    const float dt = processor.Wave_DeltaX();
    if (!fits.Fit_AllChannels(gWave, fits.gFitCurves, out.fit, false, false, false, waveInfoOf(processor, mode)))
        return out;
    const modFitting::ReFigures re{processor.RE_FluorSum(false), processor.RE_ScatSum(false),
                                   processor.RE_Area(false)};
    out.figures = modFitting::Fit_ProcessWaveFigures(out.fit, dt, mode, re);
    out.texts = modFitting::Fit_ProcessWaveTexts(out.figures);
    std::int32_t inverted = 0;
    out.color = processor.Wave_CalcColor(std::span<const float, 4>(out.figures.normalisedArea), inverted, true, true);
    out.ok = true;
    return out;
}

// Only references are kept, so all three objects must outlive the service. Processor and modes are
// read again at each call, so a changed mode applies from the next fit.
ChannelDecayFitService::ChannelDecayFitService(modFitting::ChannelFits& fits, const core::cRYN_Waveform& processor,
                                               const core::Modes& modes)
    : fits_(fits), processor_(processor), modes_(modes) {}

// out is written only after a successful fit; on false it keeps its previous content.
bool ChannelDecayFitService::Fit_AllChannels(std::span<const float> wave, bool scaleValue, bool computeFactors,
                                             bool setScale, core::DecayFitResult& out) {
    modFitting::ChannelFitResult r;
    if (!fits_.Fit_AllChannels(wave, fits_.gFitCurves, r, scaleValue, computeFactors, setScale,
                               waveInfoOf(processor_, modes_.gProcessMode)))
        return false;
    out.A = r.A;
    out.Tau = r.Tau;
    out.Area = r.Area;
    out.TauAvg = r.TauAvg;
    return true;
}

// waves holds the waveforms back to back, samples values each, so it needs out.size() * samples
// values, and ok needs a slot for each result.
void ChannelDecayFitService::Fit_Waves(std::span<const float> waves, std::int32_t samples, bool scaleValue,
                                       std::span<core::DecayFitResult> out, std::span<char> ok) {
    const std::size_t count = out.size();
    if (count == 0) return;
    const auto wave = [&](std::size_t i) {
        return waves.subspan(i * static_cast<std::size_t>(samples), static_cast<std::size_t>(samples));
    };
    // A fit already running refuses every one of them, as it would each call.
    if (fits_.busy() || samples <= 0) {
        for (std::size_t i = 0; i < count; ++i) ok[i] = Fit_AllChannels(wave(i), scaleValue, false, true, out[i]);
        return;
    }
    fits_.gFitScaleOn = scaleValue ? 1 : 0;
    const modFitting::WaveInfo info = waveInfoOf(processor_, modes_.gProcessMode);
    // Copied, like info, so that the workers read these locals and not the shared fitter.
    const std::array<float, 4> factors = fits_.gFitFactor;

    // All but the last, in runs of a few dozen waveforms taken by whichever
    // thread is free.
    constexpr std::size_t kRun = 32;
    const std::size_t before = count - 1;
    // Rounds up: 100 waveforms leave 99 for the workers, (99 + 31) / 32 = 4 pieces, the last
    // covering 96 to 98. A single waveform gives 0 pieces and only the final fit runs.
    const int pieces = static_cast<int>((before + kRun - 1) / kRun);
    std::vector<std::int32_t> evaluations(static_cast<std::size_t>(pieces), 0);
    core::parallel::runPieces(pieces, [&](int k) {
        modFitting::ChannelFits local;
        local.gFitFactor = factors;
        modFitting::FitCurves curves;
        std::int32_t evals = 0;
        const std::size_t from = static_cast<std::size_t>(k) * kRun;
        const std::size_t to = std::min(before, from + kRun);
        for (std::size_t i = from; i < to; ++i) {
            modFitting::ChannelFitResult r;
            // The state's counter is 16 bits wide and sticks at 32767; restarting it for each
            // waveform and adding up in 32 bits keeps a run of 32 from saturating it.
            local.fitter().state().gFitEvalCount = 0;
            const bool fitted = local.Fit_AllChannels(wave(i), curves, r, scaleValue, false, true, info);
            evals += local.fitter().state().gFitEvalCount;
            // Pieces cover disjoint index ranges and ok has one char per waveform, so the threads
            // write separate elements without a lock.
            ok[i] = fitted ? 1 : 0;
            if (fitted) out[i] = core::DecayFitResult{r.A, r.Tau, r.Area, r.TauAvg};
        }
        evaluations[static_cast<std::size_t>(k)] = evals;
    });
    // The counter stops at its limit, wherever the evaluations were counted.
    std::int64_t total = fits_.fitter().state().gFitEvalCount;
    for (std::int32_t e : evaluations) total += e;
    // Stored before the last fit, which goes on counting from here. For example, 30000 from
    // earlier plus 4000 from the workers is stored as 32767.
    fits_.fitter().state().gFitEvalCount = static_cast<std::int16_t>(std::min<std::int64_t>(total, 32767));
    ok[before] = Fit_AllChannels(wave(before), scaleValue, false, true, out[before]);
}

void ChannelDecayFitService::normalisationOff() {
    fits_.gFitScaleOn = 0;
}

void ChannelDecayFitService::resetEvalCount() { fits_.fitter().state().gFitEvalCount = 0; }

std::int32_t ChannelDecayFitService::evalCount() const { return fits_.fitter().state().gFitEvalCount; }

ChartPointClassifier::ChartPointClassifier(Classification& classification, ClassChart& chart)
    : classification_(classification), chart_(chart) {}

bool ChartPointClassifier::visible() const { return chart_.isShown(); }

void ChartPointClassifier::MyClear(const std::string& title) {
    chart_.MyClear();
    chart_.showLogTitle(title);
}

void ChartPointClassifier::MyMode(std::int32_t processMode) { classification_.MyMode(processMode); }

// The outcome with the chart coordinates is dropped; callers learn of a cut only through pointCut.
// Flags are set but not cleared, so reset them before classifying a log again.
void ChartPointClassifier::MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg,
                                      float signalRE, std::int32_t index, std::int32_t pointColor,
                                      std::vector<bool>& pointCut) {
    classification_.MyClassify(A, T, tauAvg, signalRE, index, pointColor, pointCut);
}

}  // namespace analysis
