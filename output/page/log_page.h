#pragma once
// The log page: one complete page of the loaded log (plot columns, callouts,
// title block, logo and legend) drawn through the drawing layer on its current
// target, so the printer, the preview and the JPG page picture share it.
#include "display/draw/plot_scale.h"
#include "display/plots/waveform_plot.h"
#include "output/page/page_layout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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

// Decay-fit drawing of a callout inset: (slot, record, top, left, height, width) -> 1 when it drew.
using FitShowTau = std::function<int16_t(int32_t, display::PlotScale&, float, float, float, float)>;

// The fit hook until decay fits are drawn in insets: keeps the slot's tau text, draws nothing.
int16_t Fit_ShowTau(int32_t slot, display::PlotScale& scale, float top, float left, float height, float width);

// State of other parts of the program that the page reads.
struct LogPageExtras {
    std::array<std::string, 5> gCalloutTau{};  // the slots' decay-fit texts
    bool gFitNoDisplay = false;
    bool gNNLSPage = false;  // the RMS line of gNNLSTable is drawn in kNNLSErrorGrey
    const core::PointTable<float>* gNNLSTable = nullptr;
    std::string programFolder;  // holds lib/
    std::string dataRoot;       // holds images/
    display::ChannelBoundaries boundaries{25, 50, 75};
    FitShowTau fitShowTau;  // empty: Fit_ShowTau above
};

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
