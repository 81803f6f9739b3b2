#pragma once
// What the cursor, callout and waveform windows ask of the program above the
// display layer: the central redraw, decay fits, the colour processor, the
// scope's acquisition count, the pore-pressure test, the processing options
// window, opening a log and the classification chart. The main window binds
// the real services; tests use a recording double. Every member does nothing
// by default.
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
    virtual void Display_Refresh(bool /*skipCallouts*/) {}
    virtual void beep() {}

    // Fits the channel decays of the current waveform, derives its figures, fills the pick
    // state's fit curves and redraws the waveform window (the host calls Wave_Plot(false)).
    virtual void Fit_ProcessWave() {}
    // Fits one waveform (a callout slot's). Returns false when no fit ran; otherwise the four
    // lifetimes (ns) and the fitted curves.
    virtual bool Fit_AllChannels(std::span<const float> /*wave*/, std::array<float, 4>& /*tau*/,
                                 FitCurves& /*curves*/) {
        return false;
    }

    // The colour processor (spectrometer mode): processes a spectrum and returns its colour and
    // tristimulus values; false when there is none.
    struct ColourResult {
        int32_t rgb = 0;
        std::array<float, 3> xyz{};
        std::array<int32_t, 3> rgbParts{};
        std::array<std::string, 3> munsell;
        float munsellError = 0;
        float waveMax = 0;
    };
    virtual bool colourProcess(std::span<float> /*spectrum*/, ColourResult& /*out*/) { return false; }
    // Record length of the spectrometer (samples).
    virtual int32_t colourRecordLength() { return 0; }
    // Sizes the log arrays for a colour log of the given record length and 3 data columns.
    virtual void allocateColourLog(int32_t /*samples*/) {}

    // The oscilloscope's acquisition count while a reference is averaged.
    virtual int32_t scopeAcquisitionCount() { return 0; }
    // The HD board's integration time (ms) and newest integrator record (empty on failure).
    virtual int32_t hdIntegrationMs() { return 0; }
    virtual std::vector<float> hdIntegratorRecord() { return {}; }

    // Starts a pore-pressure dissipation test with its first pressure sample.
    virtual void startPPDT(float /*pressure*/) {}
    // Shows the waveform processing options window.
    virtual void showWaveMath() {}
    // Opens a log dropped on the main log window (color: the colour loader).
    virtual void openLog(const std::string& /*path*/, bool /*color*/) {}
    // Shows the Plot Max and Plot Range tools (the main menu's items).
    virtual void showPlotMax() {}
    virtual void showPlotRange() {}
    // Gives the keyboard focus to the main log plot.
    virtual void focusLogPlot() {}

    // The classification chart.
    virtual bool classificationVisible() { return false; }
    virtual void TargetBox(int32_t /*index*/) {}
};

}  // namespace display
