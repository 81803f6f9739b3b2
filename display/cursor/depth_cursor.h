#pragma once
// The depth cursor: picks one data point, or the mean of a depth range, of
// the open log, loads it into the current-point copies (gDataRow, gChannelRow,
// gWave), re-processes the waveform for the waveform window, places the marks
// on the six plot windows and leaves the pick for the callouts.
#include "display/cursor/cursor_marks.h"
#include "display/cursor/display_host.h"
#include "display/cursor/pick_state.h"

#include <array>
#include <cstdint>
#include <functional>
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

class WaveView;

// The text of a pick's depth: "." decimal point, a leading space unless negative.
std::string pickDepthText(float depth);

class DepthCursor {
public:
    // plotDepthRange: the main log's depth window as last drawn (top, bottom).
    DepthCursor(core::LogArrays& log, core::Modes& modes, core::cRYN_Data& record, core::cRYN_Waveform& wave,
                core::Settings& settings, PickState& pick, DisplayHost& host, WaveView& waveView,
                std::array<float, 2>& plotDepthRange);

    std::array<CursorMarks, kMarkWindows> marks{};
    // Runs after the marks changed (the windows show them).
    std::function<void()> onMarksChanged;
    // The standard deviation of the stored signal over the last range pick.
    float rangeStdDev = 0;

    // Two positions on the main plot (its scale units) to a pick. averageMode 1 averages.
    void PlotMouse_Pick(float y1, float y2, int& averageMode, bool tracking, bool noFit);
    // The points of a depth or depth range. Returns false when nothing was shown (fewer than
    // ten points, or the conductivity pass below the log's end).
    bool Cursor_GoToDepth(float& top, float& bottom, int& averageMode, bool tracking, bool conductivityOnly,
                          float& depthOffset, bool noFit);
    // Shows point last, or the mean of first..last with averageMode 1. relative: first is a
    // step from the remembered index.
    void Cursor_ShowIndex(int32_t& first, int32_t& last, int& averageMode, bool tracking, bool conductivityOnly,
                          bool noFit, bool relative);
    // A plain call for callers that keep nothing: a point or an averaged range.
    void showIndex(int32_t first, int32_t last, bool average);
    void Crosshair_HideAll();

    bool hasTable() const;
    const core::PointTable<float>& table() const;
    // The last stored point (DataPoints, within the table).
    int32_t lastPoint() const;
    float depth(int32_t i) const;
    // Main plot y (scale units) of a depth, and back.
    double yOfDepth(float d, double scaleHeight) const;

private:
    void reprocess();
    void drawMarks(int window, bool showTop, int32_t first, int32_t last, bool noTopLabel, bool twoTraces,
                   bool parkLabel);
    void writeReadouts(int32_t first, int32_t last, bool range, float averagedSignal, const std::vector<float>& std);
    float rateValue(int32_t first, int32_t last, bool range) const;
    int condColumn() const;
    void changed();

    core::LogArrays& log_;
    core::Modes& modes_;
    core::cRYN_Data& record_;
    core::cRYN_Waveform& wave_;
    core::Settings& settings_;
    PickState& pick_;
    DisplayHost& host_;
    WaveView& waveView_;
    std::array<float, 2>& range_;
    bool trackingNow_ = false;
};

}  // namespace display
