#pragma once
// What the reprocessing of an opened log asks of the analysis: the channel
// decay fits of a waveform and the point classification. app/ wires the
// analysis implementations (analysis/decay_fit_service.h); tests use doubles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// Decay-fit results of one waveform, per channel 0..3.
struct DecayFitResult {
    std::array<float, 4> A{};     // fitted amplitude, mV
    std::array<float, 4> Tau{};   // fitted lifetime, ns
    std::array<float, 4> Area{};  // sum of the fitted curve (times the RE factor while normalising)
    float TauAvg = 0.0f;          // amplitude-weighted mean lifetime, ns
};

// The channel decay fits. The implementation takes the channel boundaries, the
// sample interval and the processing mode from the waveform processor and the
// mode switches it was given.
class DecayFitService {
public:
    virtual ~DecayFitService() = default;
    // Fits the four channel pulses of wave. With setScale the normalisation
    // switch becomes scaleValue first; with computeFactors the RE factors are
    // derived from this waveform. Returns false (out untouched) when a fit is
    // already running or the waveform is empty.
    virtual bool Fit_AllChannels(std::span<const float> wave, bool scaleValue, bool computeFactors, bool setScale,
                                 DecayFitResult& out) = 0;
    // The fits of count = out.size() waveforms of `samples` samples each, stored
    // one after another in waves: out[i] and ok[i] as the calls
    // Fit_AllChannels(wave i, scaleValue, false, true, out[i]) one after another
    // give them, and the same state left behind (the last waveform's fit, the
    // evaluation count). No fit starts from anything an earlier one left, so a
    // service may run them side by side; this one runs them in order.
    virtual void Fit_Waves(std::span<const float> waves, std::int32_t samples, bool scaleValue,
                           std::span<DecayFitResult> out, std::span<char> ok) {
        for (std::size_t i = 0; i < out.size(); ++i)
            ok[i] = Fit_AllChannels(waves.subspan(i * static_cast<std::size_t>(samples),
                                                  static_cast<std::size_t>(samples)),
                                    scaleValue, false, true, out[i])
                        ? 1
                        : 0;
    }
    // True when Fit_Waves is worth calling (it runs the fits side by side).
    virtual bool fitsSideBySide() const { return false; }
    // What the RE's fit (scaleValue false, setScale true) leaves for later fits
    // that keep the normalisation switch (a callout's, the waveform window's),
    // without running it: the switch off. For a pass that fits no point; the
    // RE factors matter only once a pass turns the switch on, and such a pass
    // fits the RE first.
    virtual void normalisationOff() {}
    // Model evaluations since the last reset (at most 32767), for timing reports.
    virtual void resetEvalCount() = 0;
    virtual std::int32_t evalCount() const = 0;
};

// The point classification and its chart, as the reprocessing drives it.
class PointClassifier {
public:
    virtual ~PointClassifier() = default;
    // The chart window is shown: points are classified only then.
    virtual bool visible() const = 0;
    // Before the first point: empty chart and point table, the log's title shown.
    virtual void MyClear(const std::string& title) = 0;
    // Coefficient mode from the log's processing mode (0 standard, 1 Dravlin).
    virtual void MyMode(std::int32_t processMode) = 0;
    // Classifies point index; sets pointCut[index] when a cutoff cuts it.
    virtual void MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg,
                            float signalRE, std::int32_t index, std::int32_t pointColor,
                            std::vector<bool>& pointCut) = 0;
};

}  // namespace core
