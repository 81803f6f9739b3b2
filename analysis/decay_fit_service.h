#pragma once
// The analysis behind the reprocessing of an opened log: the channel decay fits
// and the point classification, offered through the interfaces of
// core/decay_fit_services.h.

#include "analysis/channel_fits.h"
#include "analysis/classification.h"
#include "core/decay_fit_services.h"

namespace core {
class cRYN_Waveform;
struct Modes;
}  // namespace core

namespace analysis {

// Channel boundaries and sample interval of the processor, with the processing mode.
modFitting::WaveInfo waveInfoOf(const core::cRYN_Waveform& processor, std::int32_t processMode);

// Fit of the current waveform for the waveform window: the fit (curves into
// fits.gFitCurves, normalisation switch untouched), the figures and texts of
// the window's fit fields and the colour of the normalised channel areas. The
// window writes the texts and colour and redraws; ok is false when nothing was
// fitted (empty waveform or a fit already running).
struct ProcessWaveOutcome {
    bool ok = false;
    modFitting::ChannelFitResult fit;
    modFitting::ProcessWaveFigures figures;
    modFitting::ProcessWaveTexts texts;
    std::int32_t color = 0;  // GDI colour of shpWaveColor_fit
};
ProcessWaveOutcome Fit_ProcessWave(modFitting::ChannelFits& fits, core::cRYN_Waveform& processor,
                                   const core::Modes& modes, std::span<const float> gWave);

// Fits through the program's one fitter state; the fitted curves go to
// fits.gFitCurves for the waveform display.
class ChannelDecayFitService : public core::DecayFitService {
public:
    ChannelDecayFitService(modFitting::ChannelFits& fits, const core::cRYN_Waveform& processor,
                           const core::Modes& modes);

    bool Fit_AllChannels(std::span<const float> wave, bool scaleValue, bool computeFactors, bool setScale,
                         core::DecayFitResult& out) override;
    // Side by side on the worker pool, each piece with a fitter of its own
    // (same RE factors and normalisation); the last waveform is fitted by the
    // program's fitter, so its curves and state end as a run in order leaves them.
    void Fit_Waves(std::span<const float> waves, std::int32_t samples, bool scaleValue,
                   std::span<core::DecayFitResult> out, std::span<char> ok) override;
    bool fitsSideBySide() const override { return true; }
    void normalisationOff() override;
    void resetEvalCount() override;
    std::int32_t evalCount() const override;

private:
    modFitting::ChannelFits& fits_;
    const core::cRYN_Waveform& processor_;
    const core::Modes& modes_;
};

// The classification of the chart window.
class ChartPointClassifier : public core::PointClassifier {
public:
    ChartPointClassifier(Classification& classification, ClassChart& chart);

    bool visible() const override;
    void MyClear(const std::string& title) override;
    void MyMode(std::int32_t processMode) override;
    void MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg, float signalRE,
                    std::int32_t index, std::int32_t pointColor, std::vector<bool>& pointCut) override;

private:
    Classification& classification_;
    ClassChart& chart_;
};

}  // namespace analysis
