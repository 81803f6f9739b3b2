/*
 * Peels four decay pulses off one waveform, earliest first, and turns the fitted areas into signal
 * figures and screen texts. Fit_AllChannels copies the waveform into a residual; Fit_Channel fits
 * one pulse in it, and the fitted curve is subtracted so that the next channel sees what is left.
 * The collected areas, amplitudes and lifetimes then pass through Fit_ProcessWaveFigures to
 * Fit_ProcessWaveTexts. gFitFactor and gFitScaleOn outlive a call: factors derived from one
 * waveform scale the curves of later ones while the switch is on.
 */
#include "analysis/channel_fits.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/regional.h"
#include "core/vector_state.h"

namespace modFitting {

// A top of -1 or less gives an empty table. Values lie column after column, which is what lets
// column() hand out a contiguous span; spans taken earlier must not be used after this call.
void FitCurves::recreate(int32_t top) {
    rows_ = std::max<int32_t>(top + 1, 0);
    values_.assign(static_cast<size_t>(rows_) * 5, 0.0f);
}

std::span<const float> FitCurves::column(int column) const {
    return std::span<const float>(values_).subspan(index(0, column), static_cast<size_t>(rows_));
}

std::span<float> FitCurves::column(int column) {
    return std::span<float>(values_).subspan(index(0, column), static_cast<size_t>(rows_));
}

// Works over the shorter of the two lengths; the rest of a longer target stays as it was.
void ArraySubtract(std::span<float> target, std::span<const float> source) {
    const size_t count = std::min(target.size(), source.size());
    for (size_t i = 0; i < count; ++i) target[i] -= source[i];
}

// Neighbouring channels share their boundary sample, and the last channel stops three samples
// before the top: a waveform with top index 999 ends channel 3 at 996.
std::array<int32_t, 2> ChannelFits::channelBounds(int c, int32_t waveTop, const WaveInfo& info) {
    switch (c) {
    case 0: return {info.cutoffFrontIndex, info.cutoffIndex[0]};
    case 1: return {info.cutoffIndex[0], info.cutoffIndex[1]};
    case 2: return {info.cutoffIndex[1], info.cutoffIndex[2]};
    case 3: return {info.cutoffIndex[2], waveTop - 3};
    default: return {0, 0};
    }
}

// Reads waveTop_, which Fit_AllChannels sets from the real waveform, because data may be padded
// beyond it.
void ChannelFits::Fit_Channel(int c, std::span<const float> data, std::span<float> curve, const WaveInfo& info) {
    const auto n = static_cast<int32_t>(data.size()) - 1;
    if (n < 0) return;
    auto [start, end] = channelBounds(c, waveTop_, info);
    // Boundaries outside the arrays are taken to their edges.
    start = std::clamp<int32_t>(start, 0, n);
    // An end below start is left so: both searches are then skipped and the fit start falls back
    // to start + 5.
    end = std::min<int32_t>(end, n);

    // Peak: the last of the largest samples at or above 0.
    float peak = 0.0f;
    int32_t p = 0;
    for (int32_t i = start; i <= end; ++i) {
        if (data[static_cast<size_t>(i)] >= peak) {
            peak = data[static_cast<size_t>(i)];
            p = i;
        }
    }
    // Fit start: the last sample before the signal first drops below 90 % of the peak.
    int32_t s = p;
    // With a peak of 200 the threshold is 180: for samples 200, 190, 170 the fit starts at 190,
    // past the rounded top of the pulse.
    const auto threshold = static_cast<float>(0.9 * static_cast<double>(peak));
    for (int32_t i = p + 1; i <= end; ++i) {
        if (data[static_cast<size_t>(i)] < threshold) {
            s = i - 1;
            break;
        }
    }
    // An index of 0 mostly means that no sample reached 0 or more, so the fit starts a little
    // inside the channel instead. This can land beyond n, hence the check on the starting
    // amplitude below.
    if (s == 0) s = start + 5;

    fitter_.state().gFitArrayTop = n;
    fitter_.Fit_SetData(data, s, end, info.waveDeltaX);
    FitState& st = fitter_.state();
    // Starting guesses for the iteration: a lifetime of 5 ns and the sample at the fit start as
    // amplitude. Fit_Run replaces them with the results that Fit_AllChannels reads back.
    st.gFitTau1 = 5.0f;
    st.gFitA1 = s <= n ? data[static_cast<size_t>(s)] : 0.0f;
    fitter_.Fit_Run();

    const bool scale = gFitScaleOn != 0;
    const double factor = (c >= 0 && c < 4) ? gFitFactor[static_cast<size_t>(c)] : 1.0;
    const auto top = static_cast<int32_t>(curve.size()) - 1;
    // The curve is 0 before the channel, the measured samples up to the fit start, then the model,
    // whose element 0 belongs to sample s. The model runs on past the channel's end, so
    // subtracting the curve also removes this decay's tail from the later channels. The factor
    // scales the curve, and with it the area, but not the amplitude or lifetime.
    for (int32_t i = 0; i <= top; ++i) {
        float v;
        if (i < start)
            v = 0.0f;
        else if (i < s)
            v = data[static_cast<size_t>(i)];
        else
            v = st.gFitModel[static_cast<size_t>(i - s)];
        if (scale) v = static_cast<float>(v * factor);
        curve[static_cast<size_t>(i)] = v;
    }
}

// Standard example: areas 30, 30, 20, 20 give channel 0 a fraction of 0.3 and a factor of 0.24 /
// 0.3 = 0.8.
std::array<float, 4> ChannelFits::reFactors(const std::array<float, 4>& area, int32_t processMode) {
    // A channel or total area of 0 leaves no fraction to scale to: its factor is 1.
    auto factor = [](float nominal, float channel, float total) -> float {
        if (total == 0.0f || channel == 0.0f) return 1.0f;
        const auto fraction = static_cast<float>(static_cast<double>(channel) / total);
        // Catches a fraction that rounds to 0 as a float or comes from non-finite areas; the check
        // after the division catches an overflow.
        if (fraction == 0.0f || !std::isfinite(fraction)) return 1.0f;
        const auto f = static_cast<float>(static_cast<double>(nominal) / fraction);
        return std::isfinite(f) ? f : 1.0f;
    };
    std::array<float, 4> out{};
    auto total = static_cast<float>(static_cast<double>(area[0]) + area[1] + area[2] + area[3]);
    for (size_t c = 0; c < 4; ++c) out[c] = factor(kNominalStandard[c], area[c], total);
    if (processMode == 1) {
        total = static_cast<float>(static_cast<double>(area[1]) + area[2] + area[3]);
        out[0] = 1.0f;
        for (size_t c = 1; c < 4; ++c) out[c] = factor(kNominalDravlin[c], area[c], total);
    }
    return out;
}

bool ChannelFits::Fit_AllChannels(std::span<const float> wave, FitCurves& curves, ChannelFitResult& result,
                                  bool scaleValue, bool computeFactorsFlag, bool setScale, const WaveInfo& info) {
    // Refuses re-entry because the work arrays and the fitter's state are shared by successive
    // fits.
    if (busy_ || wave.empty()) return false;
    busy_ = true;
    // The fit is exp() and 128-bit vector arithmetic throughout: slow by many
    // times when a drawing call has left the upper register halves in use.
    core::clearUpperVectorState();
    // Clears the flag on every way out, exceptions included; otherwise one failed fit would block
    // all later ones.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    waveTop_ = static_cast<int32_t>(wave.size()) - 1;
    // The work arrays reach to twice the waveform's top index, with zeros past the recorded
    // samples: 1000 samples give n = 1998. Decays can so run out beyond the record, and their
    // areas include that tail.
    const int32_t n = 2 * waveTop_;
    fitter_.state().gFitArrayTop = n;
    curves.recreate(n);
    result = ChannelFitResult{};
    std::vector<float>& residual = residual_;
    std::vector<float>& fit = fit_;
    residual.assign(static_cast<size_t>(n) + 1, 0.0f);
    fit.assign(static_cast<size_t>(n) + 1, 0.0f);

    if (setScale) gFitScaleOn = scaleValue ? 1 : 0;
    std::copy(wave.begin(), wave.end(), residual.begin());
    fitter_.state().gFitRetry = 1;

    // The order matters: each fit needs the residual left by the channels before it.
    for (int c = 0; c < 4; ++c) {
        Fit_Channel(c, residual, fit, info);
        ArraySubtract(residual, fit);
        std::copy(fit.begin(), fit.end(), curves.column(c).begin());
        const auto u = static_cast<size_t>(c);
        result.Tau[u] = fitter_.state().gFitTau1;
        float area = 0.0f;
        for (float v : fit) area += v;
        result.Area[u] = area;
        result.A[u] = fitter_.state().gFitA1;
    }

    // In Dravlin mode channel 0 stays out of the mean lifetime.
    const int firstChannel = info.processMode == 1 ? 1 : 0;
    double sumA = 0.0;
    double sumATau = 0.0;
    for (int c = firstChannel; c < 4; ++c) {
        const auto u = static_cast<size_t>(c);
        sumA += result.A[u];
        sumATau += static_cast<double>(result.A[u]) * result.Tau[u];
    }
    auto S = static_cast<float>(sumA);
    // Keeps the division defined when the amplitudes sum to 0. Normally, amplitudes 2 and 1 with
    // lifetimes 3 and 6 ns average to 12 / 3 = 4 ns.
    if (S == 0.0f) S = 0.1f;
    result.TauAvg = static_cast<float>(sumATau / S);

    std::copy(wave.begin(), wave.end(), curves.column(4).begin());

    // Set after the four fits, so new factors act from the next waveform on. The areas used here
    // already carry the old factors if scaling was on.
    if (computeFactorsFlag) gFitFactor = reFactors(result.Area, info.processMode);
    return true;
}

// The factor 1e9 turns seconds into ns, and mV x ns is pVs: a sample sum of 5000 at 0.2 ns gives
// 1000 pVs. In standard mode, with an RE area of 2000, that yields 50, then 50 / 91.7 x 100 =
// 54.5.
void fitSignal(const std::array<float, 4>& area, float waveDeltaX, int32_t processMode, const ReFigures& re,
               float& fluorArea, float& signal) {
    const double dt = waveDeltaX;
    if (processMode == 1) {
        if (re.fluorSum == 0.0f || re.scatSum == 0.0f || area[0] == 0.0f) {
            fluorArea = 0.0f;
            signal = 0.0f;
            return;
        }
        fluorArea = static_cast<float>((static_cast<double>(area[1]) + area[2] + area[3]) * dt * 1e9);
        signal = static_cast<float>((fluorArea / static_cast<double>(re.fluorSum)) /
                                    ((dt * area[0] * 1e9) / static_cast<double>(re.scatSum)) * 100.0);
        return;
    }
    fluorArea = static_cast<float>((static_cast<double>(area[0]) + area[1] + area[2] + area[3]) * dt * 1e9);
    // An RE area of 0 is replaced by 1 here, whereas Dravlin mode returns zeros for a missing
    // reference.
    const double reArea = re.area == 0.0f ? 1.0 : static_cast<double>(re.area);
    signal = static_cast<float>(fluorArea / reArea * 100.0);
    signal = static_cast<float>(signal / 91.7 * 100.0);
}

ProcessWaveFigures Fit_ProcessWaveFigures(const ChannelFitResult& r, float waveDeltaX, int32_t processMode,
                                          const ReFigures& re) {
    ProcessWaveFigures out;
    fitSignal(r.Area, waveDeltaX, processMode, re, out.fluorArea, out.fitSignal);
    float largest = 0.0f;
    for (size_t c = 0; c < 4; ++c) {
        out.areaPVs[c] = static_cast<float>(static_cast<double>(r.Area[c]) * waveDeltaX * 1e9);
        out.tau[c] = r.Tau[c];
        largest = std::max(largest, r.Area[c]);
    }
    out.tau[4] = r.TauAvg;
    // Without a positive area the divisor is 1, so the areas pass through unscaled.
    if (largest == 0.0f) largest = 1.0f;
    for (size_t c = 0; c < 4; ++c)
        out.normalisedArea[c] = static_cast<float>(static_cast<double>(r.Area[c]) / largest);
    return out;
}

// Screen texts of the waveform window: the regional decimal sign.
ProcessWaveTexts Fit_ProcessWaveTexts(const ProcessWaveFigures& figures) {
    using core::regional::formatNumber;
    ProcessWaveTexts t;
    for (size_t c = 0; c < 4; ++c) {
        t.txtpVs_fit[c] = formatNumber(figures.areaPVs[c], "#0");
        t.txtTau[c] = formatNumber(figures.tau[c], "#0.0");
    }
    t.txtTau[4] = formatNumber(figures.tau[4], "#0.0");
    t.txtpVs_fit[4] = formatNumber(figures.fluorArea, "#0");
    t.txtpVs_fit[5] = formatNumber(figures.fitSignal, "#0.0");
    return t;
}

}  // namespace modFitting
