#pragma once
// What the cursor, callout and waveform windows ask of the program above the
// display layer: the central redraw, decay fits, the colour processor, the
// scope's acquisition count, the pore-pressure test, the processing options
// window, opening a log and the classification chart. The main window binds
// the real services; tests use a recording double. Every member is abstract:
// the program's binding cannot leave one out (tests start from a do-nothing
// double of their own).
#include "display/cursor/pick_state.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace display {

class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // The central redraw (every window; skipCallouts leaves the callout plots alone).
    virtual void Display_Refresh(bool skipCallouts) = 0;
    virtual void beep() = 0;

    // Fits the channel decays of the current waveform, derives its figures, fills the pick
    // state's fit curves and redraws the waveform window (the host calls Wave_Plot(false)).
    virtual void Fit_ProcessWave() = 0;
    // Fits one waveform (a callout slot's). Returns false when no fit ran; otherwise the four
    // lifetimes (ns) and the fitted curves.
    virtual bool Fit_AllChannels(std::span<const float> wave, std::array<float, 4>& tau, FitCurves& curves) = 0;

    // The colour processor (spectrometer mode).
    struct ColourResult {
        int32_t rgb = 0;
        std::array<float, 3> xyz{};
        std::array<int32_t, 3> rgbParts{};
        std::array<std::string, 3> munsell;
        float munsellError = 0;
        float waveMax = 0;  // the largest count of the spectrum
    };
    // Processes a spectrum and returns its colour and tristimulus values; false (and an empty
    // result) when there is no colour processor.
    virtual bool colourProcess(std::span<float> spectrum, ColourResult& out) = 0;
    // What the colour processor holds from the last spectrum it processed, whoever gave it (the
    // recording, a reference, the cursor); false when there is none.
    virtual bool colourFigures(ColourResult& out) = 0;
    // Record length of the spectrometer (samples).
    virtual int32_t colourRecordLength() = 0;
    // Sizes the log arrays for a colour log of the given record length and 3 data columns.
    virtual void allocateColourLog(int32_t samples) = 0;

    // The oscilloscope's acquisition count while a reference is averaged.
    virtual int32_t scopeAcquisitionCount() = 0;
    // The HD board's integration time (ms) and newest integrator record (empty on failure).
    virtual int32_t hdIntegrationMs() = 0;
    virtual std::vector<float> hdIntegratorRecord() = 0;

    // Starts a pore-pressure dissipation test with its first pressure sample.
    virtual void startPPDT(float pressure) = 0;
    // Shows the waveform processing options window.
    virtual void showWaveMath() = 0;
    // Opens a log dropped on the main log window (color: the colour loader).
    virtual void openLog(const std::string& path, bool color) = 0;
    // Shows the Plot Max and Plot Range tools (the callout window's buttons).
    virtual void showPlotMax() = 0;
    virtual void showPlotRange() = 0;
    // Gives the keyboard focus to the main log plot.
    virtual void focusLogPlot() = 0;

    // The classification chart.
    virtual bool classificationVisible() = 0;
    virtual void TargetBox(int32_t index) = 0;
};

}  // namespace display
