#pragma once
// The program-wide plot-scale record: depth window, value range, waveform
// range, callout ranges, page flags and channel fill colours. Plotters and page
// routines receive it by reference as a whole.
#include <array>
#include <cstdint>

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
};

}  // namespace display
