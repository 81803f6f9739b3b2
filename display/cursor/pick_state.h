#pragma once
// The depth cursor's last pick and the callout fit state: what the cursor
// leaves for the callouts, the tools and the waveform window. One instance is
// owned by the application and handed by reference to everything that reads or
// writes it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace display {

// Fitted curves of the last decay fit: rows 0..3 the channel curves, row 4 the
// waveform that was fitted. Empty before any fit has run.
struct FitCurves {
    std::vector<std::vector<float>> rows;
    bool empty() const { return rows.size() < 5; }
};

struct PickState {
    int32_t gCursorIndex = 0;                      // point under the cursor (last point of a range)
    std::array<int16_t, 2> gCursorRange{};         // first and last point of the last pick
    std::array<std::string, 2> gCalloutRangeText;  // depths of the pick as text ("-666"/"-999" for RE/background)
    int32_t rememberedIndex = 0;                   // base of the relative steps
    std::array<std::string, 5> gCalloutTau;        // "Tau: ..." line of each callout slot
    bool gFitNoDisplay = false;                    // fits are computed but not drawn
    bool gGraphsShown = false;                     // the graph screen is loaded
    FitCurves gFitCurves;                          // curves of the last decay fit
};

}  // namespace display
