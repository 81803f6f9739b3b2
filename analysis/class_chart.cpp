/*
 * Converts between classification values and chart units, remembers the plotted dots for mouse
 * look-ups, and works out what a cutoff drag previews and writes. ToChartUnits gives the positions
 * a dot is stored at; ChartX and ChartY take a mouse position back to values for ReleaseCutoffs.
 * DrawCutoffs and ReleaseCutoffs choose sides by the same button rules and must be changed
 * together.
 */
#include "analysis/class_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/number_text.h"

namespace analysis {

// Y is flipped because chart units grow downwards: Y = 2 becomes 3000, and ChartY(3000) gives 2
// again. X = 7 is clamped to 5 and lands on the right edge, 10000.
void ToChartUnits(float& X, float& Y) {
    // A value that is no number takes the centre rather than an undefined place.
    const float cx = std::isnan(X) ? 0.0f : std::clamp(X, -5.0f, 5.0f);
    const float cy = std::isnan(Y) ? 0.0f : std::clamp(Y, -5.0f, 5.0f);
    X = (cx + 5.0f) * 1000.0f;
    Y = (10.0f - (cy + 5.0f)) * 1000.0f;
}

double ChartX(double x) { return x / 1000.0 - 5.0; }
double ChartY(double y) { return -((y / 1000.0 - 10.0) + 5.0); }

// The placeholder in slot 0 lets the look-ups return 0 for "none".
void ChartPointTable::clear() {
    slots_.assign(1, ChartPoint{});
    slots_.reserve(10001);
}

std::int32_t ChartPointTable::add(double x, double y, std::int32_t index) {
    ChartPoint p;
    p.x = static_cast<std::int32_t>(std::nearbyint(x));
    p.y = static_cast<std::int32_t>(std::nearbyint(y));
    p.index = index;
    slots_.push_back(p);
    return count();
}

// Where dots overlap, the one plotted first wins.
std::int32_t ChartPointTable::nearSlot(double mx, double my) const {
    for (std::size_t s = 1; s < slots_.size(); ++s)
        if (std::abs(slots_[s].x - mx) < kNearUnits && std::abs(slots_[s].y - my) < kNearUnits)
            return static_cast<std::int32_t>(s);
    return 0;
}

std::int32_t ChartPointTable::slotOfIndex(std::int32_t index) const {
    for (std::size_t s = 1; s < slots_.size(); ++s)
        if (slots_[s].index == index) return static_cast<std::int32_t>(s);
    return 0;
}

CutoffLines LinesOfCutoffButton(int index) {
    switch (index) {
    case 0: return {true, true};
    case 1: return {true, false};
    case 2: return {false, true};
    default: return {};
    }
}

// Left button at (4000, 3000) with both lines: "And" gives the rectangle (0, 3000, 4000, 10000);
// "Or" gives (0, 0, 4000, 3000) plus the full width below 3000, which cover the union without
// overlapping.
CutoffPreview DrawCutoffs(bool leftButton, double x, double y, CutoffLines lines, bool orLogic, double width,
                          double height) {
    double x0 = 0, x1 = width;
    if (lines.vertical) {
        if (leftButton)
            x1 = x;
        else
            x0 = x;
    }
    double y0 = 0, y1 = height;
    if (lines.horizontal) {
        // With both lines shown the button picks the X side alone, and Y is taken below the line.
        if (leftButton || lines.vertical)
            y0 = y;
        else
            y1 = y;
    }
    CutoffPreview out;
    if (orLogic && lines.vertical && lines.horizontal) {
        out.first = {x0, 0, x1, y};
        out.second = ChartRect{0, y, width, height};
    } else {
        out.first = {x0, y0, x1, y1};
    }
    return out;
}

CutoffRelease ReleaseCutoffs(bool leftButton, double x, double y, CutoffLines lines) {
    CutoffRelease out;
    if (lines.vertical) {
        out.cutX = core::formatNumber(ChartX(x), "#0.00");
        out.sideX = leftButton ? 0 : 1;
    }
    if (lines.horizontal) {
        out.cutY = core::formatNumber(ChartY(y), "#0.00");
        out.sideY = (leftButton || lines.vertical) ? 0 : 1;
    }
    return out;
}

// Seven characters are cut without checking that they read "raw.bin".
std::string ChartJpgName(const std::string& logPath, int index) {
    if (logPath.size() < 7) return {};
    return logPath.substr(0, logPath.size() - 7) + (index == 9 ? "clstemp.jpg" : "cls.jpg");
}

std::string CoefficientText(float value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return std::string(buf, r.ptr);
}

}  // namespace analysis
