/*
 * Turns a plot position, a depth or a point index into the log's current point and puts the cursor
 * marks on it. Positions become depths through the shared depth window, and depths become indices
 * through a coarse and a fine search. Cursor_ShowIndex then records the pick, fills the current
 * row, channels and waveform, re-processes the waveform and has the marks written and placed. A
 * separate conductivity pass takes the same path but changes just its own label among the marks.
 */
#include "display/cursor/depth_cursor.h"

#include "core/array_helpers.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/cursor/wave_view.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

constexpr double kFvdPointLabelWidth = 1530;
constexpr double kFvdRangeLabelWidth = 2250;
constexpr double kFvdTopLabelWidth = 690;

// The cursor labels are screen texts in the regional decimal sign; nothing reads them back.
std::string fmt(float v, const char* pattern) { return core::regional::formatNumber(v, pattern); }

}  // namespace

// Read back as a number by the callouts: keeps the fixed form.
std::string pickDepthText(float depth) {
    const std::string t = core::formatGeneral(depth);
    return depth < 0 ? t : " " + t;
}

DepthCursor::DepthCursor(core::LogArrays& log, core::Modes& modes, core::cRYN_Data& record, core::cRYN_Waveform& wave,
                         core::Settings& settings, PickState& pick, DisplayHost& host, WaveView& waveView,
                         std::array<float, 2>& plotDepthRange)
    : log_(log), modes_(modes), record_(record), wave_(wave), settings_(settings), pick_(pick), host_(host),
      waveView_(waveView), range_(plotDepthRange) {
    // The other windows keep the default label width of 1000. The point label's width is set again
    // at each main pick, because a range shows a mean and a deviation as well.
    marks[kMarkFVD].mark[0].labelWidth = kFvdTopLabelWidth;
    marks[kMarkFVD].mark[1].labelWidth = kFvdPointLabelWidth;
}

bool DepthCursor::hasTable() const { return log_.gDataTable.pointCount() > 0 && log_.gDataTable.itemCount() > 1; }

const core::PointTable<float>& DepthCursor::table() const { return log_.gDataTable; }

// DataPoints serves as an index here, so the clamp keeps it inside a table that holds fewer rows.
// The -1 for a missing table is what Cursor_GoToDepth and Cursor_ShowIndex turn away.
int32_t DepthCursor::lastPoint() const {
    if (!hasTable()) return -1;
    return std::clamp(record_.DataPoints(), 0, log_.gDataTable.pointCount() - 1);
}

float DepthCursor::depth(int32_t i) const { return log_.gDataTable(core::kColDepth, i); }

// With a window of 10 to 30 and a height of 4000, depth 15 gives 5 / 20 * 4000 = 1000. Depths
// outside the window give positions outside the plot, as nothing is clamped.
double DepthCursor::yOfDepth(float d, double scaleHeight) const {
    const double span = static_cast<double>(range_[1]) - range_[0];
    if (span == 0) return 0;
    return (static_cast<double>(d) - range_[0]) / span * scaleHeight;
}

// All windows get a new revision before the callback runs, so a listener that compares revisions
// already sees the change.
void DepthCursor::changed() {
    for (auto& m : marks) ++m.revision;
    if (onMarksChanged) onMarksChanged();
}

// With conductivity on, the pick runs twice. The main pass has to come second: both passes write
// the remembered index, the pick texts and gDataRow, and the values of the main pick must be the
// ones that stay.
void DepthCursor::PlotMouse_Pick(float y1, float y2, int& averageMode, bool tracking, bool noFit) {
    if (modes_.gLoading || !hasTable()) return;
    const double height = marks[kMarkFVD].plotHeight;
    if (height <= 0) return;
    // A drag shorter than 5 units counts as a click at its start: 100 to 104 picks at 100, while
    // 100 to 105 stays a range.
    if (std::fabs(y2 - y1) < 5) y2 = y1;
    auto d = [&](float y) {
        return static_cast<float>(range_[0] + (static_cast<double>(range_[1]) - range_[0]) * y / height);
    };
    float off = 0;
    if (modes_.gCondOn) {
        // The conductivity log is drawn shifted by the stored offset, in the log's own unit.
        off = record_.CondOffset();
        // The curve is drawn lower by the offset, so the row is looked up higher: with an offset
        // of 0.5, a pointer at depth 10 reads the row at 9.5.
        float top = d(y1) - off, bottom = d(y2) - off;
        // A copy, because Cursor_ShowIndex may reset the mode to 0 and the main pass still needs
        // the one the caller asked for.
        int mode = averageMode;
        Cursor_GoToDepth(top, bottom, mode, tracking, true, off, false);
    }
    float top = d(y1), bottom = d(y2);
    Cursor_GoToDepth(top, bottom, averageMode, tracking, false, off, noFit);
}

// Depths must increase with the index. With points 0.1 apart from 0, a depth of 2.34 stops the
// coarse search at point 30 (3.0), and the fine search over 21 to 30 finds point 24 (2.4). The
// reference arguments are changed too: top and bottom are raised to the first depth if they lie
// above it.
bool DepthCursor::Cursor_GoToDepth(float& top, float& bottom, int& averageMode, bool tracking, bool conductivityOnly,
                                   float& depthOffset, bool noFit) {
    const int32_t n = lastPoint();
    if (n < 9) return false;
    const float d0 = depth(0);
    if (top < d0) top = d0;
    if (bottom < d0) bottom = d0;
    auto coarse = [&](float v) {
        for (int32_t i = 0; i <= n; i += 10)
            if (depth(i) > v) return i;
        // Nothing deeper was found, so this is the next multiple of ten past the end: 60 for a
        // last point of 57. The caller cuts it back to 57, and the fine search from 48 still
        // covers the tail.
        return n + 10 - n % 10;
    };
    auto fine = [&](float v, int32_t k) {
        // The search reaches point 0 when the coarse hit is point 10: a pick at the first depth
        // is the first point.
        const int32_t from = k - 10 == 0 ? 0 : std::max(0, k - 9);
        for (int32_t j = from; j <= k; ++j)
            if (depth(j) >= v) return j;
        // No point reaches the depth, which happens past the end of the log; the last one searched
        // is taken.
        return k;
    };
    int32_t s = coarse(top);
    int32_t e = bottom == top ? s : coarse(bottom);
    s = std::min(s, n);
    e = std::min(e, n);
    s = fine(top, s);
    e = top != bottom ? fine(bottom, e) : s;
    // The main pass gets unshifted depths even though PlotMouse_Pick hands it the conductivity
    // offset, so the offset must not count in the end checks below.
    if (!conductivityOnly) depthOffset = 0;
    // Adding the offset back gives the depth as plotted. Past the last point the main pass holds
    // on to that point, while the conductivity pass stops and leaves its label as it was.
    if (top + depthOffset > depth(n)) {
        s = n;
        if (conductivityOnly) return false;
    }
    if (bottom + depthOffset > depth(n)) {
        e = n;
        if (conductivityOnly) return false;
    }
    Cursor_ShowIndex(s, e, averageMode, tracking, conductivityOnly, noFit, false);
    return true;
}

// In the first case columns 4 and 5 feed the scatter and fluorescence readouts, so conductivity is
// read from column 7.
int DepthCursor::condColumn() const { return modes_.dravlin() && !modes_.gColorMode ? 7 : 4; }

// Works on gWave, which the caller must have filled with the picked row or the mean. The resulting
// colour goes into gDataRow and not into the table.
void DepthCursor::reprocess() {
    if (log_.gDataRow.size() < 3) log_.gDataRow.resize(3, 0.0f);
    if (modes_.gColorMode) {
        host_.colourProcess(log_.gWave, waveView_.lastColour);
        log_.gDataRow[core::kColColor] = static_cast<float>(waveView_.lastColour.rgb);
        return;
    }
    try {
        wave_.Process_Wave(log_.gWave);
    } catch (const std::exception&) {
        // A waveform the processor refuses (boundaries beyond it) keeps the last figures.
    }
    log_.gDataRow[core::kColColor] = wave_.Wave_Color();
}

void DepthCursor::Cursor_ShowIndex(int32_t& first, int32_t& last, int& averageMode, bool tracking,
                                   bool conductivityOnly, bool noFit, bool relative) {
    const int32_t n = lastPoint();
    if (n < 0) return;
    trackingNow_ = tracking;
    if (relative) {
        // A step of -1 from remembered index 40 gives 39, and from 0 it stays at 0. The incoming
        // last is ignored and returns the new index.
        first = std::clamp(pick_.rememberedIndex + first, 0, n);
        last = first;
    }
    // Stored indices (a plot scheme) may lie beyond a shorter log.
    first = std::clamp(first, 0, n);
    last = std::clamp(last, 0, n);
    pick_.rememberedIndex = last;
    pick_.gCursorIndex = last;
    pick_.gCalloutRangeText[0] = pickDepthText(depth(first));
    pick_.gCalloutRangeText[1] = pickDepthText(depth(last));
    // A mean needs at least three rows: 10 to 11 shows point 11 alone, 10 to 12 is averaged. The 0
    // also tells the caller that no averaging took place.
    if (last - first < 2) averageMode = 0;

    const auto& table = log_.gDataTable;
    const size_t cols = static_cast<size_t>(table.itemCount());
    auto& cond = marks[kMarkCond].mark[1];
    const int c = condColumn();
    if (averageMode != 1) {
        // A point pick is last alone, so first and the range's top text are made to agree with it
        // for the caller and the callouts.
        first = last;
        pick_.gCalloutRangeText[0] = pick_.gCalloutRangeText[1];
        log_.gDataRow.resize(cols);
        core::modTools::GetRowAs1D(table, log_.gDataRow, last);
        if (conductivityOnly) {
            if (modes_.gCondOn && c < static_cast<int>(cols)) {
                cond.text = fmt(log_.gDataRow[static_cast<size_t>(c)], "00000.0");
                changed();
            }
        } else {
            log_.gChannelRow.resize(static_cast<size_t>(std::max(4, log_.gChannelTable.itemCount())));
            // Channel and waveform tables may be shorter than the data table. A row they don't
            // reach leaves the earlier values in gChannelRow or gWave.
            if (log_.gChannelTable.pointCount() > last)
                core::modTools::GetRowAs1D(log_.gChannelTable, log_.gChannelRow, last);
            if (log_.gWaveMatrix.pointCount() > last) {
                log_.gWave.resize(static_cast<size_t>(log_.gWaveMatrix.itemCount()));
                core::modTools::GetRowAs1D(log_.gWaveMatrix, log_.gWave, last);
            }
            reprocess();
            // A single point has no spread, so the deviation of an earlier range is replaced by 0.
            wave_.Wave_StdDev(0);
            rangeStdDev = 0;
            marks[kMarkFVD].mark[1].labelWidth = kFvdPointLabelWidth;
            writeReadouts(first, last, false, 0, {});
        }
    } else {
        if (last < first) std::swap(first, last);
        core::modTools::AverageRows(table, first, last, log_.gDataRow);
        if (conductivityOnly) {
            if (modes_.gCondOn && c < static_cast<int>(cols)) {
                cond.text = "a" + fmt(log_.gDataRow[static_cast<size_t>(c)], "00000.0");
                changed();
            }
        } else {
            if (log_.gChannelTable.pointCount() > last)
                core::modTools::AverageRows(log_.gChannelTable, first, last, log_.gChannelRow);
            if (log_.gWaveMatrix.pointCount() > last) core::modTools::AverageRows(log_.gWaveMatrix, first, last, log_.gWave);
            std::vector<float> sd;
            core::modTools::StdevRows(table, first, last, sd);
            // Must run after the waveform is averaged and before the readout: outside colour mode,
            // Wave_Signal then belongs to the averaged waveform, and it is shown in place of the
            // mean of column 1. The deviation comes from the stored rows.
            reprocess();
            rangeStdDev = sd.size() > 1 ? sd[1] : 0;
            wave_.Wave_StdDev(rangeStdDev);
            marks[kMarkFVD].mark[1].labelWidth = kFvdRangeLabelWidth;
            writeReadouts(first, last, true, wave_.Wave_Signal(), sd);
        }
    }

    // Either branch leads to a redraw of the waveform window, since the host redraws it after a
    // fit. Callers that follow the mouse pass noFit, so a move costs no decay fit.
    if (!conductivityOnly) {
        if (!noFit && !modes_.gColorMode && modes_.gLifetimeOn)
            host_.Fit_ProcessWave();
        else
            waveView_.Wave_Plot(true);
    }
    if (host_.classificationVisible()) host_.TargetBox(last);
    pick_.gCursorRange = {static_cast<int16_t>(first), static_cast<int16_t>(last)};
}

void DepthCursor::showIndex(int32_t first, int32_t last, bool average) {
    int mode = average ? 1 : 0;
    Cursor_ShowIndex(first, last, mode, false, false, false, false);
}

// Options 1 to 3 read columns 2 to 4 of the pressure and flow table, matched to the pick by the
// depth in column 0; other values use the rate in gDataRow, which must be loaded already. Fewer
// than five columns give 0, as column 4 could not be read.
float DepthCursor::rateValue(int32_t first, int32_t last, bool range) const {
    int option = settings_.selectedIndex("Rate", "optSecondaryPlot");
    if (option <= 0 || option > 3) return log_.gDataRow.size() > 3 ? log_.gDataRow[core::kColRate] : 0.0f;
    const auto& pf = log_.gPresFlowTable;
    if (pf.empty() || pf.itemCount() < 5) return 0;
    const int32_t row = option + 1;
    const int32_t count = pf.pointCount();
    auto findFrom = [&](int32_t from, int32_t to, float d) -> int32_t {
        for (int32_t k = from; k <= to && k < count; ++k)
            if (pf(0, k) >= d) return k;
        return -1;
    };
    int32_t k1 = findFrom(0, first, depth(first));
    if (k1 < 0) k1 = 0;
    if (!range) return pf(row, k1);
    // No pressure row at or below the range bottom: the range's first row alone.
    int32_t k2 = findFrom(k1, last, depth(last));
    if (k2 < 0) k2 = k1;
    std::vector<float> mean;
    core::modTools::AverageRows(pf, k1, k2, mean);
    return mean[static_cast<size_t>(row)];
}

void DepthCursor::writeReadouts(int32_t first, int32_t last, bool range, float averagedSignal,
                                const std::vector<float>& sd) {
    const auto& row = log_.gDataRow;
    auto at = [&](size_t i) { return i < row.size() ? row[i] : 0.0f; };
    auto& fvd = marks[kMarkFVD].mark;
    if (!range) {
        // The top label's text may stay old here, because drawMarks hides that label for a point.
        fvd[1].text = fmt(depth(last), "000.0") + "  " + fmt(at(1), "00000.0") + " ";
    } else {
        fvd[0].text = fmt(depth(first), "000.0");
        fvd[1].text = fmt(depth(last), "000.0") + " a" + fmt(averagedSignal, "00000.0") + " s" +
                      fmt(sd.size() > 1 ? sd[1] : 0.0f, "000.0");
    }
    const std::string a = range ? "a" : "";
    marks[kMarkRate].mark[1].text = (range ? "a" : " ") + fmt(rateValue(first, last, range), "000.00");
    if (modes_.dravlin() && !modes_.gColorMode) {
        marks[kMarkScatter].mark[1].text = a + fmt(at(4), "00000.0");
        marks[kMarkFluor].mark[1].text = a + fmt(at(5), "00000.0");
        marks[kMarkScatterFluor].mark[1].text = a + fmt(at(4), "00000.0");
        marks[kMarkScatterFluor].mark[3].text = a + fmt(at(5), "00000.0");
    }
    // showTop, noTopLabel, twoTraces, parkLabel
    drawMarks(kMarkFVD, range, first, last, false, false, trackingNow_);
    // These windows park their label while a point is tracked but not for a range. The
    // conductivity label stays beside its line in both cases.
    drawMarks(kMarkRate, range, first, last, true, false, range ? false : trackingNow_);
    drawMarks(kMarkScatter, range, first, last, true, false, range ? false : trackingNow_);
    drawMarks(kMarkFluor, range, first, last, true, false, range ? false : trackingNow_);
    drawMarks(kMarkScatterFluor, range, first, last, true, true, range ? false : trackingNow_);
    drawMarks(kMarkCond, range, first, last, true, false, false);
    changed();
}

// A window without height, or an empty depth window, keeps its marks as they were, which also
// avoids a division by zero.
void DepthCursor::drawMarks(int window, bool showTop, int32_t first, int32_t last, bool noTopLabel, bool twoTraces,
                            bool parkLabel) {
    CursorMarks& w = marks[static_cast<size_t>(window)];
    const double h = w.plotHeight;
    if (h <= 0 || range_[1] == range_[0]) return;
    const double labelLeft = window == kMarkFVD ? 1000 : 200;
    auto y = [&](int32_t i) {
        return std::nearbyint(h * (static_cast<double>(depth(i)) - range_[0]) / (static_cast<double>(range_[1]) - range_[0]));
    };
    // The frame stands one pixel outside the label. For a line at 1000, a label 210 high starts at
    // 895; at 15 twips per pixel its frame starts at 880 and is 240 high.
    auto frame = [&](CursorMark& m) {
        m.frameLeft = m.labelLeft - w.twipsPerPixel;
        m.frameTop = m.labelTop - w.twipsPerPixel;
        m.frameWidth = m.labelWidth + 2 * w.twipsPerPixel;
        m.frameHeight = m.labelHeight + 2 * w.twipsPerPixel;
    };
    // Trace 0 uses marks 0 and 1, trace 1 uses marks 2 and 3, both at the same heights.
    for (int t = 0; t < (twoTraces ? 2 : 1); ++t) {
        CursorMark& top = w.mark[static_cast<size_t>(2 * t)];
        CursorMark& point = w.mark[static_cast<size_t>(2 * t + 1)];
        if (showTop) {
            if (!noTopLabel) {
                top.labelVisible = top.frameVisible = true;
                top.labelLeft = labelLeft;
                top.labelTop = y(first) - top.labelHeight / 2;
                frame(top);
            }
            top.lineVisible = true;
            top.lineX1 = 0;
            top.lineX2 = w.lineLength;
            top.lineY = y(first);
        } else {
            top.lineVisible = false;
            if (!noTopLabel) top.labelVisible = top.frameVisible = false;
        }
        point.labelVisible = point.lineVisible = point.frameVisible = true;
        point.lineX1 = 0;
        point.lineX2 = w.lineLength;
        point.lineY = y(last);
        point.labelLeft = labelLeft;
        // A parked label stays near the top edge while its line still follows the pick.
        point.labelTop = parkLabel ? 10 : y(last) - point.labelHeight / 2;
        frame(point);
    }
}

// Clears visibility alone; the texts, positions and recorded pick remain.
void DepthCursor::Crosshair_HideAll() {
    for (auto& w : marks)
        for (auto& m : w.mark) m.labelVisible = m.frameVisible = m.lineVisible = false;
    changed();
}

}  // namespace display
