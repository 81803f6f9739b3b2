#pragma once
// The waveform window's content: the waveform range, the figures beside the
// plot, the colour swatch, the HD-mode bars and table and the colour-mode
// coordinates, worked out from the current waveform and its processor. The
// window (frmWave) draws what this leaves in `state` whenever onPlotted runs.
#include "display/cursor/display_host.h"
#include "display/cursor/pick_state.h"
#include "display/draw/plot_scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class cRYN_Data;
class cRYN_Waveform;
struct LogArrays;
struct Modes;
class Settings;
}  // namespace core

namespace display {

// Bars of the HD panel (twips): every bar stands on the base line 3225.
inline constexpr int kWaveBarBase = 3225;
inline constexpr int kWaveBarMax = 3165;
inline constexpr int kWaveBarMin = 30;

// A figure's text before anything was computed: zero in the operator's decimal sign, as the
// figures are written later ("0,0" under a comma convention).
std::string shownZero();

struct WaveViewState {
    // What the plot shows.
    bool colourMode = false;
    bool hdMode = false;
    std::vector<float> plotted;  // the drawn waveform (a reflectance copy in colour mode)
    bool fraOptChanVisible = false;
    bool drawFit = false;  // the fit curves are drawn in place of the waveform
    int fitChannel = 0;
    float axisMin = 0, axisMax = 0;

    bool txtRatioVisible = false;
    std::string txtRatio;
    static constexpr const char* kTarget = "Target: 8.0, 40%, 45%, 15%";

    // Standard figures.
    std::array<std::string, 9> txtpVs{"0", "0", "0", "0", "0", shownZero() + "%", shownZero() + "%",
                                      shownZero() + "%", shownZero() + "%"};
    bool txtpVs0Red = false;
    std::string lblSignal = shownZero();
    int32_t colour = 0xE0E0E0;
    std::string txtColor = "E0E0E0";

    // Colour mode.
    std::array<std::string, 3> txtXYZ{shownZero(), shownZero(), shownZero()};
    std::array<std::string, 3> txtRGB{"0", "0", "0"};
    std::array<std::string, 4> txtMunsell{"", "", "", shownZero()};
    std::string lblMaxCounts_Raw = "Max Raw Counts: 0";

    // HD mode.
    std::array<int, 4> barHeight{kWaveBarMin, kWaveBarMin, kWaveBarMin, kWaveBarMin};
    std::array<int, 4> barTop{kWaveBarBase - kWaveBarMin, kWaveBarBase - kWaveBarMin, kWaveBarBase - kWaveBarMin,
                              kWaveBarBase - kWaveBarMin};
    std::array<std::string, 16> txtInt{};
};

// Waveform range of the standard mode for a scale mode (0..3). For mode 3 the custom maximum
// text is raised to the floor ("10", or "5" in Dravlin processing) and written back.
struct WaveRange {
    float min = 0, max = 0;
};
WaveRange waveScale(int mode, float waveMax, float reMax, float fluorMax, std::string customMin,
                    std::string& customMax, bool dravlin);

// Height of an HD bar (twips) for a value on a scale maximum: 30 ... 3165.
int waveBarHeight(float value, float maximum);

// Reflectance (%) of a spectrum against the calibration spectrum, on a copy; a calibration
// sample that is 0 or missing gives 0.
std::vector<float> reflectance(std::span<const float> spectrum, std::span<const float> calibration);

class WaveView {
public:
    WaveView(core::LogArrays& log, core::Modes& modes, core::cRYN_Data& record, core::cRYN_Waveform& wave,
             core::Settings& settings, PickState& pick, PlotScale& scale, DisplayHost& host)
        : log_(log), modes_(modes), record_(record), wave_(wave), settings_(settings), pick_(pick), scale_(scale),
          host_(host) {}

    WaveViewState state;
    // The window draws the state (set by frmWave).
    std::function<void()> onPlotted;
    // The colour processor's last result (colour mode).
    DisplayHost::ColourResult lastColour;
    // Channel whose fit is drawn on top (frmWave.optChan).
    int optChan = 0;

    // The whole window for the current waveform. hideFit: no fit channel choice, no overlay.
    void Wave_Plot(bool hideFit);
    void Wave_PlotIntegrals();
    void Wave_ShowColor(int32_t colour);
    // 0 RE, 1 background, 2 baseline: becomes the current waveform and the pending pick.
    void Wave_PlotREorBlank(int kind);
    // 0 "Spectralon", 1 "Cal White", 2 "Black", 3 "White".
    void Wave_PlotColorRef(int index);

    // The channel boundaries of the RE in use (the waveform processor's).
    std::array<int32_t, 3> boundaries() const;

private:
    void refreshed();

    core::LogArrays& log_;
    core::Modes& modes_;
    core::cRYN_Data& record_;
    core::cRYN_Waveform& wave_;
    core::Settings& settings_;
    PickState& pick_;
    PlotScale& scale_;
    DisplayHost& host_;

};

}  // namespace display
