#pragma once
// The log page: one complete page of the loaded log (plot columns, callouts,
// title block, logo and legend) drawn through the drawing layer on its current
// target, so the printer, the preview and the JPG page picture share it.
#include "display/cursor/pick_state.h"
#include "display/draw/plot_scale.h"
#include "display/plots/waveform_plot.h"
#include "output/page/page_layout.h"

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
template <typename T>
class PointTable;
}  // namespace core

namespace display {
class DrawLayer;
}

namespace output::page {

// Grey of the basis-fit RMS error line, on the result page and in the fit window's key.
inline constexpr std::int32_t kNNLSErrorGrey = 0x949494;

// The stored controls the page reads, with their design defaults.
void declareLogPageControls(core::Settings& settings);

// What the page reads of the loaded log and the options.
struct LogPageSources {
    const core::cRYN_Data& data;
    const core::LogArrays& log;
    const core::Modes& modes;
    const core::Settings& settings;
    std::array<float, 5> calloutSignal{};  // mean signal of each callout slot
    std::array<float, 5> calloutStdDev{};  // its standard deviation over the range
};

// The callout slots' signal figures as the waveform processor holds them.
void takeCalloutFigures(LogPageSources& sources, const core::cRYN_Waveform& wave);

// The decay fit of one waveform: its four lifetimes and its fitted curves (rows 0..3 the
// channels, row 4 the fitted waveform); false when it could not be fitted.
using DecayFit = std::function<bool(std::span<const float>, std::array<float, 4>&, display::FitCurves&)>;

// State of other parts of the program that the page reads.
struct LogPageExtras {
    std::array<std::string, 5> gCalloutTau{};  // the slots' decay-fit texts
    bool gFitNoDisplay = false;
    bool gNNLSPage = false;  // the RMS line of gNNLSTable is drawn in kNNLSErrorGrey
    const core::PointTable<float>* gNNLSTable = nullptr;
    std::string programFolder;  // holds lib/
    std::string dataRoot;       // holds images/
    display::ChannelBoundaries boundaries{25, 50, 75};  // the waveform processor's channel boundaries
    DecayFit fitAllChannels;  // empty: no slot is fitted (no tau text, the plain waveform is drawn)

    // The last fit of each slot, reused while the slot's waveform and the boundaries are unchanged.
    struct SlotFit {
        std::vector<float> wave;
        display::ChannelBoundaries boundaries{};
        std::array<float, 4> tau{};
        display::FitCurves curves;
        bool valid = false;
    };
    std::array<SlotFit, 5> fits{};
};

// The decay fit of callout slot `slot`: its "Tau: ..." text goes into extras.gCalloutTau(slot)
// and, unless fits are not displayed or layer is null, the fitted waveform and the channel
// curves are drawn in the rectangle on the slot's inset range. Returns 1 when it drew.
int16_t Fit_ShowTau(display::DrawLayer* layer, LogPageExtras& extras, const core::PointTable<float>& calloutWaves,
                    int32_t slot, display::PlotScale& scale, float top, float left, float height, float width);

// The face the page uses for a font the layout names: "impact" (the watermark) is a bold sans
// face here, since font matching would otherwise pick a symbol font.
struct PageFace {
    std::string name;
    bool bold = false;
};
PageFace pageFace(const std::string& layoutFont);

// Draws the page. The page origin is put back before it returns; on a printer the inverse
// colours are switched off.
void DrawLogPage(display::DrawLayer& layer, const LogPageSources& sources, LogPageExtras& extras,
                 display::PlotScale& plot, float reLevel, bool bare, bool mirror, float partOffset,
                 float depthReferenceLevel);

// The page quantities DrawLogPage uses for the current target and record.
PageQuantities pageQuantitiesFor(const display::DrawLayer& layer, const core::Settings& settings,
                                 const display::PlotScale& plot, bool bare, float partOffset);

}  // namespace output::page
