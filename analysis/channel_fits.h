#pragma once
// Channel decay fits: one waveform is cut into its four channel pulses at the
// channel boundaries found on the RE, and each pulse gets a single-exponential
// decay fit. Channel by channel the fitted curve is subtracted from the
// waveform before the next channel is fitted.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/fitting.h"

namespace modFitting {

// What the fits need of the waveform processor: the channel boundaries (sample
// indices), the sample interval and the processing mode.
struct WaveInfo {
    int32_t cutoffFrontIndex = 0;              // start of channel 0
    std::array<int32_t, 3> cutoffIndex{};      // boundary i ends channel i, starts channel i + 1
    float waveDeltaX = 0.0f;                   // sample interval, s
    int32_t processMode = 0;                   // 0 standard, 1 Dravlin
};

// Fitted curves: rows 0..n by columns 0..4; column c < 4 is the fitted curve of
// channel c, column 4 the fitted waveform (0 above its top index).
class FitCurves {
public:
    void recreate(int32_t top);
    int32_t top() const { return rows_ - 1; }
    bool empty() const { return rows_ == 0; }
    float at(int32_t row, int column) const { return values_[index(row, column)]; }
    float& at(int32_t row, int column) { return values_[index(row, column)]; }
    std::span<const float> column(int column) const;
    std::span<float> column(int column);

private:
    size_t index(int32_t row, int column) const {
        return static_cast<size_t>(column) * static_cast<size_t>(rows_) + static_cast<size_t>(row);
    }
    int32_t rows_ = 0;
    std::vector<float> values_;
};

// Per-waveform results.
struct ChannelFitResult {
    std::array<float, 4> A{};     // fitted amplitude, mV
    std::array<float, 4> Tau{};   // fitted lifetime, ns
    std::array<float, 4> Area{};  // sum of the fitted curve (scaled while normalisation is on)
    float TauAvg = 0.0f;          // amplitude-weighted mean lifetime, ns
};

// Nominal RE channel fractions.
inline constexpr std::array<float, 4> kNominalStandard{0.24f, 0.38f, 0.26f, 0.12f};
inline constexpr std::array<float, 4> kNominalDravlin{1.0f, 0.40f, 0.45f, 0.15f};  // channel 0 unused

class ChannelFits {
public:
    ChannelFits() = default;
    ChannelFits(const ChannelFits&) = delete;
    ChannelFits& operator=(const ChannelFits&) = delete;

    Fitter& fitter() { return fitter_; }
    const Fitter& fitter() const { return fitter_; }

    // Fits the four channels of wave. Curves and result are re-created and
    // filled. With setScale, normalisation is switched to scaleValue first;
    // with computeFactors the RE factors are derived from this waveform's
    // fitted areas. Returns false, leaving everything untouched, when a fit is
    // already running or the waveform is empty.
    bool Fit_AllChannels(std::span<const float> wave, FitCurves& curves, ChannelFitResult& result, bool scaleValue,
                         bool computeFactors, bool setScale, const WaveInfo& info);
    // Fits channel c of data (the residual waveform, 0..n) and fills curve (0..n).
    void Fit_Channel(int c, std::span<const float> data, std::span<float> curve, const WaveInfo& info);
    // Channel bounds [start, end] as sample indices of the waveform with top index waveTop.
    static std::array<int32_t, 2> channelBounds(int c, int32_t waveTop, const WaveInfo& info);

    // Program-wide fitted curves of the last fit given them.
    FitCurves gFitCurves;
    // RE channel factors and normalisation switch.
    std::array<float, 4> gFitFactor{};
    int16_t gFitScaleOn = 0;

    bool busy() const { return busy_; }

    // RE factors from the fitted channel areas of the RE: nominal fraction /
    // fitted fraction per channel (Dravlin: channel 0 fixed at 1, channels 1..3
    // against their own total). A channel or total area of 0 gives factor 1.
    static std::array<float, 4> reFactors(const std::array<float, 4>& area, int32_t processMode);

private:

    Fitter fitter_;
    std::vector<float> residual_, fit_;  // work arrays of Fit_AllChannels
    int32_t waveTop_ = 0;
    bool busy_ = false;
};

// Target(i) -= Source(i) for i = 0 .. top of Target.
void ArraySubtract(std::span<float> target, std::span<const float> source);

// RE figures the fit signal is measured against.
struct ReFigures {
    float fluorSum = 0.0f;  // RE fluorescence sum, no zero replacement
    float scatSum = 0.0f;   // RE scatter sum, no zero replacement
    float area = 0.0f;      // RE area (pVs), no zero replacement
};

// Figures of one fitted waveform as the waveform window shows them.
struct ProcessWaveFigures {
    std::array<float, 4> areaPVs{};         // fitted channel areas, pVs
    std::array<float, 5> tau{};             // lifetimes of channels 0..3, then TauAvg
    float fluorArea = 0.0f;                 // F, pVs
    float fitSignal = 0.0f;                 // G
    std::array<float, 4> normalisedArea{};  // areas divided by the largest (colour input)
};

// Fluorescence area F and fit signal G of fitted channel areas (mV x samples).
// Standard: F = all four areas in pVs, G = F / RE area x 100 / 91.7 x 100.
// Dravlin: F = channels 1..3 in pVs, G = (F / RE fluorescence sum) /
// (channel 0 in pVs / RE scatter sum) x 100, 0 when a divisor is 0.
void fitSignal(const std::array<float, 4>& area, float waveDeltaX, int32_t processMode, const ReFigures& re,
               float& fluorArea, float& signal);

// The computation behind the waveform window's fit read-outs.
ProcessWaveFigures Fit_ProcessWaveFigures(const ChannelFitResult& r, float waveDeltaX, int32_t processMode,
                                          const ReFigures& re);

// The texts of the waveform window's fit fields: txtpVs_fit 0..3 the channel
// areas and 4 F ("#0"), 5 G ("#0.0"); txtTau 0..3 the lifetimes and 4 TauAvg ("#0.0"),
// in the regional decimal sign (screen texts).
struct ProcessWaveTexts {
    std::array<std::string, 6> txtpVs_fit;
    std::array<std::string, 5> txtTau;
};
ProcessWaveTexts Fit_ProcessWaveTexts(const ProcessWaveFigures& figures);

}  // namespace modFitting
