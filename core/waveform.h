#pragma once
// cRYN_Waveform: the processor of one averaged fluorescence waveform.
//
// It splits a waveform into four time channels at three boundaries found on the
// reference emitter (RE) waveform: channel 1 holds the laser scatter, channels 2
// to 4 the fluorescence. From the channel sums it derives the scatter and
// fluorescence sums, the channel areas (pVs), the signal in % of the RE, the
// maxima and a display colour. The same analysis applied to the RE and to the
// background gives the RE and background result sets; the current results can be
// copied into one of five callout slots.
//
// One instance is owned by the hub. Waveforms are passed as spans of floats
// 0..n (n the upper sample index); the analysis writes into the caller's
// waveform (baseline subtraction and the two cleared end samples).
//
// Arithmetic is done in double and stored as float at each assignment.
//
// Errors:
//  - a channel boundary beyond the waveform, or a channel-4 end 2 c2 - c1
//    beyond it, is refused with std::out_of_range before anything is changed
//    (neither the waveform nor any result);
//  - CalloutTransfer and the callout members throw std::out_of_range outside
//    slots 0..4, ChannelIgnore outside channels 0..3, the colour index setters
//    outside 0..3.
//
// Properties follow one pattern: X() reads, X(value) sets.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/wave_color.h"

namespace core {

struct LogArrays;
struct Modes;
class Prompter;
class Settings;

// Declares the processing-window controls the processor reads (section
// "WaveMath") with their design defaults, unless the window already declared them.
void declareWaveformControls(Settings& settings);

class cRYN_Waveform {
  public:
    // The message shown when the RE has no front edge.
    static constexpr const char* kCutoffFailedMessage =
        "RE cutoff process failed. Generic cutoff values used.";
    static constexpr const char* kProgramTitle = "RYN";

    // The processor reads the mode switches, the reference and baseline
    // waveforms and the processing-window settings, and tells the operator
    // through the prompter. All are owned by the caller and must outlive it.
    cRYN_Waveform(const Modes& modes, LogArrays& arrays, const Settings& settings, Prompter& prompter);
    // Points the processor at another log's mode switches and tables: a log
    // being read is processed against its own RE, background and modes before
    // it replaces the open one.
    void Bind(const Modes& modes, LogArrays& arrays) {
        modes_ = &modes;
        arrays_ = &arrays;
    }
    // Points the processor at other settings and another prompter: a copy that works on a thread
    // of its own reads that thread's copy of the settings and tells through its prompter.
    void BindHost(const Settings& settings, Prompter& prompter) {
        settings_ = &settings;
        prompter_ = &prompter;
    }
    const Settings& HostSettings() const { return *settings_; }
    Prompter& HostPrompter() const { return *prompter_; }

    // --- settings that steer the analysis ---
    float ScatCorrect() const { return scatCorrect_; }
    void AcquireRE(bool on) { acquireRE_ = on; }
    bool AcquireRE() const { return acquireRE_; }
    void ChannelIgnore(std::int32_t channel, bool ignore);
    bool ChannelIgnore(std::int32_t channel) const { return channelIgnore_[inRange(channel, 4)]; }
    void Ignore1st(bool on) { ignore1st_ = on; }
    bool Ignore1st() const { return ignore1st_; }
    void DVredlimit(bool on) { dvRedLimit_ = on; }
    bool DVredlimit() const { return dvRedLimit_; }
    void HD(bool on) { hd_ = on; }
    // 1..100: only the last SumValley + 1 samples of each channel count and
    // channel 4 ends at 2 c2 - c1; other values are replaced by n at the next analysis.
    void SumValley(std::int32_t v) {
        sumValley_ = v;
        valleyIsWholeWave_ = false;
    }
    std::int32_t SumValley() const { return sumValley_; }
    void ScatterMin(bool on) { scatterMin_ = on; }
    bool ScatterMin() const { return scatterMin_; }
    void NormalizeByScatter(bool on) { normalizeByScatter_ = on; }
    bool NormalizeByScatter() const { return normalizeByScatter_; }
    void Wave_DeltaX(float seconds) { deltaX_ = seconds; }
    float Wave_DeltaX() const { return deltaX_; }

    // --- boundaries (an index outside 0..2 reads element 0) ---
    float Cutoff_Value(std::int32_t i) const { return cutoffValue_[inRange(i, 3)]; }
    std::int32_t Cutoff_lIndex(std::int32_t i) const { return cutoff_[inRange(i, 3)]; }
    std::int32_t Cutoff_FrontIndex() const { return frontIndex_; }

    // --- RE set (nz: a stored 0 reads as 1) ---
    float RE_Ratio() const { return reRatio_; }
    float RE_ScatSum(bool nz = false) const { return nonZero(re_.scatSum, nz); }
    float RE_FluorSum(bool nz = false) const { return nonZero(re_.fluorSum, nz); }
    float RE_WaveSum() const { return re_.waveSum; }
    float RE_Area(bool nz = false) const { return nonZero(re_.area, nz); }
    float RE_Signal() const { return re_.signal; }
    float RE_Color() const { return static_cast<float>(re_.color); }
    float RE_WaveMax() const { return re_.waveMax; }
    float RE_FluorMax() const { return re_.fluorMax; }
    float RE_Area_Ch1() const { return re_.areaCh[0]; }
    float RE_Area_Ch2() const { return re_.areaCh[1]; }
    float RE_Area_Ch3() const { return re_.areaCh[2]; }
    float RE_Area_Ch4() const { return re_.areaCh[3]; }

    // --- background set ---
    float Blank_ScatSum() const { return blank_.scatSum; }
    float Blank_FluorSum() const { return blank_.fluorSum; }
    float Blank_WaveSum() const { return blank_.waveSum; }
    float Blank_Area() const { return blank_.area; }
    float Blank_Signal() const { return blank_.signal; }
    float Blank_Color() const { return static_cast<float>(blank_.color); }
    float Blank_WaveMax() const { return blank_.waveMax; }
    float Blank_FluorMax() const { return blank_.fluorMax; }
    float Blank_Area_Ch1() const { return blank_.areaCh[0]; }
    float Blank_Area_Ch2() const { return blank_.areaCh[1]; }
    float Blank_Area_Ch3() const { return blank_.areaCh[2]; }
    float Blank_Area_Ch4() const { return blank_.areaCh[3]; }

    // --- current waveform ---
    float Wave_ScatSum(bool nz = false) const { return nonZero(wave_.scatSum, nz); }
    float Wave_FluorSum() const { return wave_.fluorSum; }
    float Wave_WaveSum() const { return wave_.waveSum; }
    float Wave_Area() const { return wave_.area; }
    float Wave_Signal() const { return wave_.signal; }
    float Wave_Color() const { return static_cast<float>(wave_.color); }
    float Wave_WaveMax() const { return wave_.waveMax; }
    float Wave_FluorMax() const { return wave_.fluorMax; }
    float Wave_Area_Ch1() const { return wave_.areaCh[0]; }
    float Wave_Area_Ch2() const { return wave_.areaCh[1]; }
    float Wave_Area_Ch3() const { return wave_.areaCh[2]; }
    float Wave_Area_Ch4() const { return wave_.areaCh[3]; }
    // Set by the display for the waveform it shows; the analysis does not compute it.
    float Wave_StdDev() const { return stdDev_; }
    void Wave_StdDev(float v) { stdDev_ = v; }
    std::int32_t Wave_ColorInvert() const { return colorInvert_; }

    // --- callout slots 0..4 ---
    float Callout_ScatSum(std::int32_t i) const { return slot(i).scatSum; }
    float Callout_FluorSum(std::int32_t i) const { return slot(i).fluorSum; }
    float Callout_WaveSum(std::int32_t i) const { return slot(i).waveSum; }
    float Callout_Area(std::int32_t i) const { return slot(i).area; }
    float Callout_Signal(std::int32_t i) const { return slot(i).signal; }
    std::int32_t Callout_Color(std::int32_t i) const { return slot(i).color; }
    std::int32_t Callout_ColorFluor(std::int32_t i) const { return slot(i).colorFluor; }
    float Callout_WaveMax(std::int32_t i) const { return slot(i).waveMax; }
    float Callout_FluorMax(std::int32_t i) const { return slot(i).fluorMax; }
    float Callout_StdDev(std::int32_t i) const { return slot(i).stdDev; }

    // --- working channel values (an index outside 0..3 reads element 0) ---
    void ChanRatio_Include(std::int32_t i, bool on) { chanRatioInclude_[inRange(i, 4)] = on; }
    bool ChanRatio_Include(std::int32_t i) const { return chanRatioInclude_[inRange(i, 4)]; }
    float ChanRatio(std::int32_t i) const { return chanRatio_[inRange(i, 4)]; }

    // --- colour mapping ---
    void Color_IndexRed(std::int32_t channel);
    std::int32_t Color_IndexRed() const { return colorMap_.red; }
    void Color_IndexGreen(std::int32_t channel);
    std::int32_t Color_IndexGreen() const { return colorMap_.green; }
    void Color_IndexBlue(std::int32_t channel);
    std::int32_t Color_IndexBlue() const { return colorMap_.blue; }
    void Color_IndexOffColor(std::int32_t channel);
    std::int32_t Color_IndexOffColor() const { return colorMap_.offColor; }
    std::int32_t Color_OffColor() const { return 0; }  // only the parts and shares are kept
    std::int32_t Color_OffColor_R() const { return colorMap_.offR; }
    std::int32_t Color_OffColor_G() const { return colorMap_.offG; }
    std::int32_t Color_OffColor_B() const { return colorMap_.offB; }
    const ColorMapping& colorMapping() const { return colorMap_; }

    // --- procedures ---
    // An RE waveform into the RE set. ResetBlank clears the background's
    // influence (Blank_ScatSum 0, no correction); KeepRatio keeps RE_Ratio.
    void Process_RE(std::span<float> wave, bool ResetBlank = false, bool KeepRatio = false);
    // A background waveform into the background set; in Dravlin mode with the
    // correction in force the stored RE is re-analysed against it.
    void Process_Blank(std::span<float> wave);
    // One stored step: baseline subtraction (Modes::gBaselineOn), then the analysis.
    void Process_Wave(std::span<float> wave);
    // A run of stored steps: the waveforms lying one after another in block,
    // each `samples` long, analysed in order exactly as Process_Wave analyses a
    // copy of each, while the stored samples are only read. After waveform j's
    // analysis done(j) runs with its results current. The settings are read
    // once, at the start: no events may run in between. Several waveforms go
    // through the channel sums side by side, each with the same float
    // operations in the same order as alone, so every figure has the same bits.
    // Refused like Process_Wave (std::out_of_range) before the first analysis;
    // std::invalid_argument when block is not a whole number of waveforms.
    void Process_Waves(std::span<const float> block, std::int32_t samples,
                       const std::function<void(std::int32_t)>& done);
    // Process_Waves uses the processor's wider vector instructions where it has
    // them (AVX); false keeps it to the x86-64 baseline (SSE2). Same bits either way.
    void WideVectors(bool on) { wideVectors_ = on; }
    // A long run's channel sums are spread over up to this many threads
    // (at least a megabyte of waveforms each; 0 lets the machine's cores
    // decide); the analyses are finished and done called in order on the
    // caller's. Same bits with any number. By default the caller's thread does
    // it all: the sums are bound by memory speed, and threads reading the same
    // memory side by side cost more processor time than they save in waiting
    // (for a full-length log read once from the file cache, about twice the
    // processor time for a third less waiting).
    void Workers(int threads) { workers_ = threads; }
    // Finds the channel boundaries on an RE waveform.
    void Process_Cutoffs(std::span<const float> wave, bool NoBackOff = false);
    // Copies the current results into callout slot i.
    void CalloutTransfer(std::int32_t i);
    // Sets the off-colour (a negative colour turns it off).
    void SetupColor(std::int32_t colour);
    // The colour of four channel values; inv receives the inverted colour.
    std::int32_t Wave_CalcColor(std::span<const float, 4> sums, std::int32_t& inv, bool NoRedDamp = false,
                                bool KeepFitColor = false);
    // A synthetic four-pulse waveform 0..last (test aid). A boundary given as 0
    // takes the current boundary and is written back; the amplitudes are divided
    // in place by Wave_DeltaX x 1e9 (std::domain_error when Wave_DeltaX is 0).
    void Wave_Create(std::vector<float>& wave, std::span<float, 4> amplitudes, std::int16_t& c0,
                     std::int16_t& c1, std::int16_t& c2, std::int32_t last, std::int32_t first);
    // True: every boundary moves to the last searched waveform's upper index
    // (the whole waveform is channel 1), the old ones are saved; False restores them.
    void PhosphMode(bool on);

  private:
    struct Results {
        float scatSum = 0.0f;
        float fluorSum = 0.0f;
        float waveSum = 0.0f;
        float area = 0.0f;
        float signal = 0.0f;
        std::int32_t color = 0;
        float waveMax = 0.0f;
        float fluorMax = 0.0f;
        std::array<float, 4> areaCh{};
    };
    struct CalloutSlot {
        float scatSum = 0.0f;
        float fluorSum = 0.0f;
        float waveSum = 0.0f;
        float area = 0.0f;
        float signal = 0.0f;
        std::int32_t color = 0;
        std::int32_t colorFluor = 0;
        float waveMax = 0.0f;
        float fluorMax = 0.0f;
        float stdDev = 0.0f;
    };

    static std::size_t inRange(std::int32_t i, std::int32_t count) {
        return (i < 0 || i >= count) ? 0u : static_cast<std::size_t>(i);
    }
    static float nonZero(float v, bool nz) { return (nz && v == 0.0f) ? 1.0f : v; }
    // The sample ranges the four channel sums run over, inclusive.
    struct ChannelPlan {
        std::int32_t n = 0;  // upper sample index
        std::array<std::int32_t, 4> from{};
        std::array<std::int32_t, 4> last{};
    };
    // The scatter corrections in force.
    struct Corrections {
        bool background = false;         // Dravlin background correction
        double backgroundScatter = 0.0;  // what it takes off the scatter sum
        bool floor = false;              // scatter floor
        float scatterFloor = 10.0f;
    };

    const CalloutSlot& slot(std::int32_t i) const;
    void Wave_Analyze(std::span<float> wave, bool NoCorrect);
    // Checks the boundaries against upper index n (std::out_of_range, nothing
    // changed) and fixes the counting window for an analysis.
    ChannelPlan planChannels(std::int32_t n);
    Corrections corrections(bool NoCorrect) const;
    // Everything after the channel sums; first is the processed sample 0.
    void finishAnalysis(std::array<float, 4> sums, const std::array<float, 4>& channelMax, float first,
                        const Corrections& corr);
    std::int32_t FindSlopeIndex(std::span<const float> wave, float range, float threshold, std::int32_t start,
                                std::int32_t end) const;
    std::int32_t searchEdge(std::span<const float> wave, float range, float threshold,
                            std::int32_t start) const;
    static void setColorIndex(std::int32_t& target, std::int32_t channel);

    // Held by address so that the processor can be copied: a copy shares the
    // modes, tables, settings and prompter of the one it was made from, and
    // assigning it back puts that processor's state back as it was.
    const Modes* modes_;
    LogArrays* arrays_;
    const Settings* settings_;
    Prompter* prompter_;

    float scatCorrect_ = 0.0f;
    bool acquireRE_ = false;
    std::array<bool, 4> channelIgnore_{};
    bool ignore1st_ = false;
    bool dvRedLimit_ = false;
    bool hd_ = false;
    std::int32_t sumValley_ = 0;
    bool valleyIsWholeWave_ = false;  // sumValley_ holds the analysis' n, not a width
    bool scatterMin_ = false;
    bool normalizeByScatter_ = false;
    float deltaX_ = 0.0f;

    std::array<std::int32_t, 3> cutoff_{};
    std::array<float, 3> cutoffValue_{};
    std::int32_t frontIndex_ = 0;
    std::int32_t lastSearchedN_ = 0;
    std::array<std::int32_t, 3> savedCutoff_{};

    float reRatio_ = 0.0f;
    Results re_;
    Results blank_;
    Results wave_;
    float stdDev_ = 0.0f;
    std::int32_t colorInvert_ = 0;
    std::array<CalloutSlot, 5> callouts_{};

    std::array<float, 4> chanRatio_{};
    std::array<bool, 4> chanRatioInclude_{};
    ColorMapping colorMap_;
    std::int32_t fitColor_ = 0;
    bool wideVectors_ = true;
    int workers_ = 1;  // 1: the caller's thread alone; 0: as many as core::parallel::workers() gives
};

}  // namespace core
