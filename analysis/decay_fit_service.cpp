#include "analysis/decay_fit_service.h"

#include "core/modes.h"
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

ChannelDecayFitService::ChannelDecayFitService(modFitting::ChannelFits& fits, const core::cRYN_Waveform& processor,
                                               const core::Modes& modes)
    : fits_(fits), processor_(processor), modes_(modes) {}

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

void ChartPointClassifier::MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg,
                                      float signalRE, std::int32_t index, std::int32_t pointColor,
                                      std::vector<bool>& pointCut) {
    classification_.MyClassify(A, T, tauAvg, signalRE, index, pointColor, pointCut);
}

}  // namespace analysis
