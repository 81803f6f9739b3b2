#pragma once
// The arithmetic of the classification chart, without its window: the mapping
// of a classification point to chart units, the table of plotted points with
// the hover/click/target look-ups, the cutoff previews and the values a mouse
// release writes, and the name of the chart's JPG.
//
// The chart is 10000 x 10000 units: x from 0 (X = -5) at the left to 10000
// (X = 5) at the right, y from 0 (Y = 5) at the top to 10000 (Y = -5) at the
// bottom.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

inline constexpr double kChartUnits = 10000.0;
// A stored point is near the mouse within this many units on both axes (strict).
inline constexpr double kNearUnits = 100.0;
// Radius of a plotted dot and half size of the target marker, in units.
inline constexpr double kDotRadius = 50.0;
inline constexpr double kTargetHalf = 150.0;

// Clamps X and Y to [-5, 5] and replaces them by their chart units.
void ToChartUnits(float& X, float& Y);
// The inverse the mouse uses.
double ChartX(double x);
double ChartY(double y);

struct ChartPoint {
    std::int32_t x = 0;      // chart units, rounded halves to even
    std::int32_t y = 0;
    std::int32_t index = 0;  // data point index
};

// ChartPoints: slot 0 is never used; points take slots 1, 2, ... in plotting
// order. The table grows with the log, so every point of a log of any length
// is kept.
class ChartPointTable {
public:
    ChartPointTable() { clear(); }
    void clear();
    // Stores a point (chart units) in the next slot; returns the slot.
    std::int32_t add(double x, double y, std::int32_t index);
    std::int32_t count() const { return static_cast<std::int32_t>(slots_.size()) - 1; }
    const ChartPoint& slot(std::int32_t s) const { return slots_.at(static_cast<std::size_t>(s)); }
    // First stored point near (mx, my); 0 when none.
    std::int32_t nearSlot(double mx, double my) const;
    // First stored point of the data point index; 0 when none.
    std::int32_t slotOfIndex(std::int32_t index) const;

private:
    std::vector<ChartPoint> slots_;
};

// A rectangle in chart units.
struct ChartRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ChartRect&) const = default;
};

// Which guide lines the armed cutoff drawing shows: lineY (vertical, the X
// cutoff) and lineX (horizontal, the Y cutoff).
struct CutoffLines {
    bool vertical = false;
    bool horizontal = false;
};
// The lines of cutoff button 0 "XY", 1 "X", 2 "Y".
CutoffLines LinesOfCutoffButton(int index);

// The preview rectangles for the mouse at (x, y): first is shpCutoff; second,
// shpCutoff2, is set with "Or" and both lines shown.
struct CutoffPreview {
    ChartRect first;
    std::optional<ChartRect> second;
};
CutoffPreview DrawCutoffs(bool leftButton, double x, double y, CutoffLines lines, bool orLogic,
                          double width = kChartUnits, double height = kChartUnits);

// What a release of the armed drawing writes: the cutoff texts ("#0.00") and
// sides (optCutX 0 Left / 1 Right, optCutY 0 Below / 1 Above) of the shown lines.
struct CutoffRelease {
    std::optional<std::string> cutX;
    int sideX = 0;
    std::optional<std::string> cutY;
    int sideY = 0;
};
CutoffRelease ReleaseCutoffs(bool leftButton, double x, double y, CutoffLines lines);

// The chart's JPG beside the raw log: the path less "raw.bin" + "cls.jpg", or
// "clstemp.jpg" for index 9 (the batch output's temporary file). Empty when
// there is no log (or a path too short to hold the ending).
std::string ChartJpgName(const std::string& logPath, int index);

// The shortest decimal text of a coefficient ("-7", "-0.25", "0.9").
std::string CoefficientText(float value);

}  // namespace analysis
