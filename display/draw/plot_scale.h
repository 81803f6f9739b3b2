#pragma once
// The program-wide plot-scale record: depth window, value range, waveform
// range, callout ranges, page flags and channel fill colours, and the page's
// column table and texts. Plotters and page routines receive it by reference as
// a whole.
#include <array>
#include <cstdint>
#include <string>

namespace display {

struct PlotScale {
    bool gHideInfo = false;
    float gDepthTop = 0;
    float gDepthBottom = 0;
    float gValueMin = 0;
    float gValueMax = 0;
    float gWaveMin = 0;   // mV
    float gWaveMax = 0;   // mV
    std::array<float, 10> gCalloutScale{};  // minimum at 2k, maximum at 2k + 1 for callout slot k
    std::array<bool, 5> gCalloutOnPage{};
    std::array<int32_t, 4> gChannelColors{0xFF0000, 0x00FF00, 0x0066FF, 0x0000FF};
    bool gPageFlag = false;
    float gPageValue = 0;

    // The page's secondary columns, used from entry 0 upwards; ColData 0 marks an entry without a
    // column. Data codes: 1..100 a column of the data table, 101.. row (code - 100) of the pressure
    // and flow table, with ColExtra the column of the extra-plot data.
    static constexpr int kPageColumns = 10;
    std::array<float, kPageColumns> ColMin{};
    std::array<float, kPageColumns> ColMax{};
    std::array<int32_t, kPageColumns> ColData{};
    std::array<bool, kPageColumns> ColMulti{};    // per-point colours in the column plotter
    std::array<bool, kPageColumns> ColMunsell{};  // a Munsell hue, value or chroma plot
    std::array<bool, kPageColumns> ColKey{};      // four-colour channel key above the column
    std::array<std::string, kPageColumns> ColTitle{};
    std::array<float, kPageColumns> ColDepthOffset{};
    std::array<float, kPageColumns> ColWidth{};
    std::array<bool, kPageColumns> ColBlows{};  // hammer blow counts drawn in the column as well
    std::array<bool, kPageColumns> ColFill{};   // curve from the graduated scatter colour scale
    std::array<bool, kPageColumns> ColRefOn{};
    std::array<float, kPageColumns> ColRefValue{};
    std::array<bool, kPageColumns> ColLog{};
    std::array<bool, kPageColumns> ColExtra{};
    bool gLandscape = false;
    std::string SignalUnit;        // printed after the maximum signal and callout signals
    std::string gSignalAxisTitle;  // value-axis title of the main column

    // The page names the callout flags and channel colours CalloutOn and ChannelColor.
    std::array<bool, 5>& CalloutOn() { return gCalloutOnPage; }
    const std::array<bool, 5>& CalloutOn() const { return gCalloutOnPage; }
    std::array<int32_t, 4>& ChannelColor() { return gChannelColors; }
    const std::array<int32_t, 4>& ChannelColor() const { return gChannelColors; }
};

}  // namespace display
