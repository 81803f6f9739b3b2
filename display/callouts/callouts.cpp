/*
 * Captures the cursor's current pick into a slot and keeps what the window needs to show it. A
 * capture copies the waveform into the shared table and the depths and indexes into the record;
 * plotting then derives the slot's scale pair, bars and blank state from these and reports the
 * slot as changed. Moving a callout does not copy its stored waveform: the pick is placed on the
 * log again and captured anew. Fits are computed from the table's waveforms and cached per slot.
 */
#include "display/callouts/callouts.h"

#include "core/array_helpers.h"
#include "core/desktop.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/point_table.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/wave_view.h"
#include "display/plots/waveform_plot.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

constexpr float kRE = -666.0f;
constexpr float kBackground = -999.0f;

// A pending depth text rounded to 3 decimals (halves to even), as text.
std::string roundedText(const std::string& text) {
    const double v = std::nearbyint(core::leadingNumber(text) * 1000.0) / 1000.0;
    const std::string t = core::formatGeneral(v);
    // Non-negative numbers get a leading space in the place of the sign: 12.3456 becomes "
    // 12.346".
    return v < 0 ? t : " " + t;
}

}  // namespace

// With five slots the number is a single digit, so the bare captions have equal length; freeSlot
// relies on that.
std::string calloutFrameCaption(int slot) { return "Callout " + std::to_string(slot + 1); }

// Mode 1 scales to the RE maximum, mode 2 to the peak from the first boundary on, mode 3 to the
// typed limits, and other modes to the peak of the whole waveform. A peak of 100 gives 110 in mode
// 0 and 121 in mode 2.
CalloutRange calloutRange(int mode, std::span<const float> wave, float reWaveMax, int32_t firstBoundary, bool hdMode,
                          bool dravlin, const std::string& customMin, std::string& customMax) {
    // Starting from 0 means an empty or wholly negative waveform yields 0, which the floor then
    // lifts. A start index beyond the end does the same.
    auto largestFrom = [&](size_t from) {
        float m = 0;
        for (size_t i = from; i < wave.size(); ++i) m = std::max(m, wave[i]);
        return m;
    };
    const float floor = hdMode ? 1.0f : dravlin ? 5.0f : 10.0f;
    CalloutRange r;
    switch (mode) {
        case 1: r.max = 1.1f * reWaveMax; break;
        case 2:
            r.max = static_cast<float>(1.1 * 1.1 * largestFrom(static_cast<size_t>(std::max(0, firstBoundary))));
            break;
        case 3:
            r.min = core::modTools::TextBoxToSingle(customMin);
            r.max = core::modTools::TextBoxToSingle(customMax);
            // Only the text is corrected here; the number itself is raised after the switch. A
            // typed 3 outside HD mode and Dravlin processing leaves as the text "10" and the
            // maximum 10.
            if (r.max < floor) customMax = hdMode ? "1" : dravlin ? "5" : "10";
            break;
        default: r.max = 1.1f * largestFrom(0); break;
    }
    if (r.max < floor) r.max = floor;
    // Compared after the floor is applied, so typed limits of 50 and 20 give 0 to 20.
    if (r.min > r.max) r.min = 0;
    return r;
}

int calloutBarHeight(float value, float maximum) {
    // Keeps the division below away from zero. A value of 50 on a maximum of 100 gives 517.5,
    // rounded to the even 518.
    if (maximum < 1) maximum = 1;
    const double h = std::nearbyint(std::fabs(static_cast<double>(value)) / maximum * kCalloutBarMax);
    // True only for NaN, which clamp would pass through and which has no defined conversion to
    // int.
    if (!(h == h)) return kCalloutBarMin;
    return static_cast<int>(std::clamp(h, static_cast<double>(kCalloutBarMin), static_cast<double>(kCalloutBarMax)));
}

// The limit is tested before rounding, so 99.96 still takes one decimal and prints as 100.0.
std::string tauText(const std::array<float, 4>& tau) {
    std::string out = "Tau: ";
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) out += "  ";
        out += tau[i] < 100 ? core::regional::formatNumber(tau[i], "0.0") : core::regional::formatNumber(tau[i], "#0");
    }
    return out;
}

int32_t strongestPoint(const core::PointTable<float>& table, int32_t lastPoint, float top, float bottom) {
    int32_t best = -1;
    float bestSignal = 0;
    // Guards against a last point beyond the table; with an empty table or a last point of -1 the
    // loop does not run and the result is -1.
    const int32_t n = std::min(lastPoint, table.pointCount() - 1);
    for (int32_t i = 0; i <= n; ++i) {
        const float d = table(core::kColDepth, i);
        // Ending here relies on depths that ascend with the index.
        if (d > bottom) break;
        const float s = table(core::kColSignal, i);
        // Strict comparisons: for 10 to 12 a point at 10 is left out and one at 12 counts, and of
        // equal signals the shallower wins.
        if (d > top && s > bestSignal) {
            bestSignal = s;
            best = i;
        }
    }
    return best;
}

int Fit_DrawCurve(DrawLayer& layer, const FitCurves& curves, int onTop, float top, float left, float height,
                  float width, const PlotScale& scale, const std::array<int32_t, 3>& boundaries) {
    if (curves.empty()) return 0;
    // Row 4 goes first so that the channel curves lie over it.
    DrawWaveform(layer, curves.rows[4], top, left, height, width, scale, 0xFFFFFF, false, -1, boundaries);
    for (int i = 0; i < 4; ++i)
        if (i != onTop)
            DrawWaveform(layer, curves.rows[static_cast<size_t>(i)], top, left, height, width, scale, -(i + 1), false,
                         -1, boundaries);
    // An onTop outside 0 to 3 skips no channel in the loop, and the nearest valid one is then
    // drawn a second time on top.
    const int c = std::clamp(onTop, 0, 3);
    DrawWaveform(layer, curves.rows[static_cast<size_t>(c)], top, left, height, width, scale, -(c + 1), false, -1,
                 boundaries);
    return 1;
}

Callouts::Callouts(core::LogArrays& log, core::Modes& modes, core::cRYN_Data& record, core::cRYN_Waveform& wave,
                   core::Settings& settings, core::Desktop& desktop, PickState& pick, PlotScale& scale,
                   DisplayHost& host, DepthCursor& cursor, WaveView& waveView)
    : log_(log), modes_(modes), record_(record), wave_(wave), settings_(settings), desktop_(desktop), pick_(pick),
      scale_(scale), host_(host), cursor_(cursor), waveView_(waveView) {
    // Bare captions mark the slots as free for freeSlot.
    for (int k = 0; k < kCalloutSlots; ++k) slotViews[static_cast<size_t>(k)].caption = calloutFrameCaption(k);
}

std::array<int32_t, 3> Callouts::boundaries() const {
    // The processor's boundaries: those of the RE in use, also while a log
    // records (the log's record takes them only when the log ends).
    return {wave_.Cutoff_lIndex(0), wave_.Cutoff_lIndex(1), wave_.Cutoff_lIndex(2)};
}

bool Callouts::isEmpty(int slot) const {
    // A stored range of 0 to 0 stands for "no callout". Callout_ClearOne writes that pair, and
    // Callout_Capture turns away a pick whose depths are both zero.
    return record_.Callout_Range(slot, 0) == 0.0f && record_.Callout_Range(slot, 1) == 0.0f;
}

void Callouts::slotChanged(int slot) {
    if (onSlotChanged) onSlotChanged(slot);
}

std::string Callouts::label(int slot) const { return settings_.text("Callout", "txtWave", slot); }

// Settings and record are written together because label() reads only the settings.
void Callouts::setLabel(int slot, const std::string& text) {
    settings_.setText("Callout", "txtWave", slot, text);
    record_.Callout_Caption(slot, text);
}

// Takes the pick's depth texts and current waveform into the slot. A refused pick returns before
// anything is stored, so the slot keeps its former callout. After the copy come the stored range,
// the caption, the plot and lastly the clipboard line.
void Callouts::Callout_Capture(int slot, int& shift) {
    auto& texts = pick_.gCalloutRangeText;
    if (texts[0].empty()) return;
    if (core::leadingNumber(texts[0]) == 0 && core::leadingNumber(texts[1]) == 0) return;
    // A single depth has no range to search. As shift is a reference, this also clears
    // PendingShift when the capture came from cmdLoadCurrWave_Click.
    if (texts[0] == texts[1]) shift = 0;
    if ((shift & 2) != 0) {
        // The strongest point of the range; a range without a positive signal keeps the slot.
        const int32_t best = strongestPoint(log_.gDataTable, cursor_.lastPoint(),
                                            static_cast<float>(core::leadingNumber(texts[0])),
                                            static_cast<float>(core::leadingNumber(texts[1])));
        if (best < 0) {
            host_.beep();
            return;
        }
        // texts refers to the pick itself, so whatever it holds after this move is what gets
        // stored below.
        cursor_.showIndex(best, best, false);
    }
    if (log_.gWave.empty()) return;
    auto& cw = log_.gCalloutWaves;
    // The slots share one table with one waveform length, so a waveform of another length, or a
    // table with too few slots, has it sized anew.
    if (cw.empty() || cw.itemCount() != static_cast<int32_t>(log_.gWave.size()) || cw.pointCount() < kCalloutSlots)
        cw.assign(static_cast<int32_t>(log_.gWave.size()), kCalloutSlots);
    core::modTools::SetRowFrom1D(log_.gWave, cw, slot);
    wave_.CalloutTransfer(slot);
    fits_[static_cast<size_t>(slot)].valid = false;

    // The rounded texts go back into the pick, so the stored depths and the point-or-range choice
    // below agree. 12.3456 and 12.3458 both become 12.346 and are shown as one depth.
    texts[0] = roundedText(texts[0]);
    texts[1] = roundedText(texts[1]);
    const float top = static_cast<float>(core::leadingNumber(texts[0]));
    const float bottom = static_cast<float>(core::leadingNumber(texts[1]));
    record_.Callout_Range(slot, 0, top);
    record_.Callout_Range(slot, 1, bottom);
    // The indexes let recreatePick place this pick again when the callout is moved.
    record_.Callout_Index(slot, 0, pick_.gCursorRange[0]);
    record_.Callout_Index(slot, 1, pick_.gCursorRange[1]);

    // The frame caption is only shown (and printed): the operator's decimal sign. The clipboard
    // line goes to other programs and keeps the point.
    auto depthText = [&](auto format) {
        if (top == kRE) return std::string("RE");
        if (top == kBackground) return std::string("Background");
        if (texts[0] == texts[1]) return format(top, "#0.00");
        return format(top, "#0.00") + "-" + format(bottom, "#0.00");
    };
    const auto fixed = [](float v, const char* pattern) { return core::formatNumber(v, pattern); };
    const auto regional = [](float v, const char* pattern) { return core::regional::formatNumber(v, pattern); };
    slotViews[static_cast<size_t>(slot)].caption = calloutFrameCaption(slot) + ": " + depthText(regional);
    // Comes after the record and the caption are set: it derives the blank state from the stored
    // range and ends by notifying the window.
    Callout_PlotWave(slot);

    // Captures made while gLoading is set leave the clipboard alone.
    if (!modes_.gLoading && settings_.checked("AdvOptions", "chkCalloutToClip")) {
        std::string line = depthText(fixed) + "\t" + fixed(wave_.Callout_Signal(slot), "#0.00") + "\t" +
                           fixed(wave_.Callout_StdDev(slot), "#0.00");
        if (modes_.dravlin()) {
            // A column missing from the row is written as 0.00, which keeps the number of fields
            // constant.
            auto at = [&](size_t i) { return i < log_.gDataRow.size() ? log_.gDataRow[i] : 0.0f; };
            line += "\t" + fixed(at(4), "#0.00") + "\t" + fixed(at(5), "#0.00");
        }
        desktop_.setClipboardText(line);
    }
}

// The colour-mode counterpart of a capture: it stores only the depths, without a waveform or
// indexes. Equal depths would give a strip of no height, so they are refused with a beep.
void Callouts::Callout_SetCaption(int slot) {
    const auto& texts = pick_.gCalloutRangeText;
    if (texts[0] == texts[1]) {
        host_.beep();
        return;
    }
    const float top = static_cast<float>(core::leadingNumber(texts[0]));
    const float bottom = static_cast<float>(core::leadingNumber(texts[1]));
    record_.Callout_Range(slot, 0, top);
    record_.Callout_Range(slot, 1, bottom);
    slotViews[static_cast<size_t>(slot)].caption = calloutFrameCaption(slot) + ": " +
                                                   core::regional::formatNumber(top, "#0.0") + "-" +
                                                   core::regional::formatNumber(bottom, "#0.0");
    Callout_PlotStrip(slot);
}

// Gives the slots a common scale by selecting custom mode 3 with 0 as minimum and the rounded
// largest peak as maximum. The settings are written before the refresh so that the redraw can read
// them.
void Callouts::Callout_AutoScale(float step) {
    float m = 0;
    for (int k = 0; k < kCalloutSlots; ++k) m = std::max(m, wave_.Callout_WaveMax(k));
    m = static_cast<float>(core::modTools::RoundToStep(m, step, true));
    settings_.select("Tab", "optCalloutScale", 3);
    settings_.setText("Tab", "txtCalloutMin", "0");
    settings_.setText("Tab", "txtCalloutMax", core::formatGeneral(m));
    host_.Display_Refresh(false);
}

// Mode 0 clears the range and the view, mode 1 the label and note, mode 2 both; other modes do
// nothing. The waveform stays in the table.
void Callouts::Callout_ClearOne(int mode, int slot) {
    SlotView& v = slotViews[static_cast<size_t>(slot)];
    if (mode == 0 || mode == 2) {
        record_.Callout_Range(slot, 0, 0.0f);
        record_.Callout_Range(slot, 1, 0.0f);
        // Back to the bare caption, which makes the slot free again for freeSlot.
        v.caption = calloutFrameCaption(slot);
        v.blank = true;
        v.strip = false;
        v.barTop.fill(kCalloutBarClearedTop);
        v.barHeight.fill(kCalloutBarClearedHeight);
    }
    if (mode == 1 || mode == 2) {
        setLabel(slot, "");
        settings_.setText("Callout", "txtNote", slot, "");
        record_.Callout_Note(slot, "");
    }
    if (mode >= 0 && mode <= 2) slotChanged(slot);
}

void Callouts::Callouts_Clear(int mode) {
    for (int k = 0; k < kCalloutSlots; ++k) {
        Callout_ClearOne(mode, k);
        // Unless the slot's box is ticked its note goes too, even in mode 0, which by itself keeps
        // the texts.
        if (settings_.checkState("Callout", "chkTxt", k) != 1) {
            settings_.setText("Callout", "txtNote", k, "");
            record_.Callout_Note(k, "");
        }
    }
}

void Callouts::Callout_PlotWave(int slot) {
    const auto& cw = log_.gCalloutWaves;
    // Without a table row for the slot the view stays as it was and the window is not notified.
    if (cw.empty() || cw.pointCount() <= slot) return;
    SlotView& v = slotViews[static_cast<size_t>(slot)];
    std::span<const float> wave = cw.point(slot);
    int mode = settings_.selectedIndex("Tab", "optCalloutScale");
    // No selection, or an unknown one, counts as mode 0.
    if (mode < 0 || mode > 3) mode = 0;
    std::string customMax = settings_.text("Tab", "txtCalloutMax");
    const std::string before = customMax;
    const CalloutRange r = calloutRange(mode, wave, wave_.RE_WaveMax(), record_.Cutoff_Index(0), modes_.gHDMode,
                                        modes_.dravlin(), settings_.text("Tab", "txtCalloutMin"), customMax);
    // Written back only when calloutRange replaced a maximum that was too low.
    if (customMax != before) settings_.setText("Tab", "txtCalloutMax", customMax);
    // Each slot owns two neighbouring entries, minimum then maximum: slot 2 uses 4 and 5.
    scale_.gCalloutScale[static_cast<size_t>(2 * slot)] = r.min;
    scale_.gCalloutScale[static_cast<size_t>(2 * slot + 1)] = r.max;
    v.strip = false;
    // A cleared slot keeps its former waveform in the table; it stays blank until captured again.
    v.blank = isEmpty(slot);
    if (modes_.gHDMode && !v.blank) {
        for (size_t c = 0; c < 4; ++c) {
            // The first four values of the waveform are the channels; a missing one counts as 0
            // and gets the lowest bar.
            const float value = c < wave.size() ? wave[c] : 0.0f;
            v.barHeight[c] = calloutBarHeight(value, r.max);
            // Bars stand on the base line, so the top follows from the height: 518 high puts it at
            // 547.
            v.barTop[c] = kCalloutBarBase - v.barHeight[c];
        }
    }
    slotChanged(slot);
}

void Callouts::Callout_PlotStrip(int slot) {
    SlotView& v = slotViews[static_cast<size_t>(slot)];
    // For a strip the scale pair holds the top and bottom depths instead of signal values.
    scale_.gCalloutScale[static_cast<size_t>(2 * slot)] = record_.Callout_Range(slot, 0);
    scale_.gCalloutScale[static_cast<size_t>(2 * slot + 1)] = record_.Callout_Range(slot, 1);
    v.strip = true;
    v.blank = isEmpty(slot);
    slotChanged(slot);
}

void Callouts::plotAll() {
    for (int k = 0; k < kCalloutSlots; ++k) {
        // An empty slot takes the waveform path even in colour mode, where it is marked blank if
        // the table has a row for it.
        if (modes_.gColorMode && !isEmpty(k))
            Callout_PlotStrip(k);
        else
            Callout_PlotWave(k);
    }
}

void Callouts::cmdLoadCurrWave_Click(int index) {
    if (modes_.gColorMode)
        Callout_SetCaption(index);
    else
        Callout_Capture(index, PendingShift);
}

void Callouts::chkTxt_Click(int index, bool ticked) { settings_.setCheckState("Callout", "chkTxt", ticked ? 1 : 0, index); }

int Callouts::freeSlot() const {
    // A captured slot's caption is longer than the bare one, "Callout 1: 10.00" against "Callout
    // 1", so equal length means free.
    const size_t free = calloutFrameCaption(0).size();
    for (int k = 0; k < kCalloutSlots; ++k)
        if (slotViews[static_cast<size_t>(k)].caption.size() == free) return k;
    return -1;
}

bool Callouts::captureKey(int keyCode, int shift, bool fromLogWindow) {
    int slot = -1;
    if (keyCode == 13) {
        slot = freeSlot();
        if (slot < 0) {
            // With the slots all taken, Enter is still reported as handled.
            host_.beep();
            return true;
        }
    } else if (keyCode >= 49 && keyCode <= 53) {
        // Codes 49 to 53 are the digit row and 97 to 101 the numeric keypad, so 51 and 99 both
        // mean slot 2, the third.
        slot = keyCode - 49;
    } else if (keyCode >= 97 && keyCode <= 101) {
        slot = keyCode - 97;
    } else {
        return false;
    }
    // Must precede the click, which passes PendingShift on. From the waveform window the value
    // already set there is used.
    if (fromLogWindow) MyShift(shift);
    cmdLoadCurrWave_Click(slot);
    return true;
}

// A callout's top depth tells which kind of pick it was; for depths the stored indexes are used,
// as a range when top and bottom differ.
void Callouts::recreatePick(float top, float bottom, int16_t first, int16_t last) {
    if (top == kRE)
        waveView_.Wave_PlotREorBlank(0);
    else if (top == kBackground)
        waveView_.Wave_PlotREorBlank(1);
    else
        cursor_.showIndex(first, last, top != bottom);
}

void Callouts::picWave_DragDrop(int index, DropSource source, int sourceIndex) {
    if (source == DropSource::CursorLabel || source == DropSource::WaveformPlot) {
        // Of the cursor labels only the one with index 1 can be dropped.
        if (source == DropSource::CursorLabel && sourceIndex != 1) return;
        if (modes_.gColorMode) {
            Callout_SetCaption(index);
        } else {
            // A drop captures with no shift state, whatever PendingShift holds.
            int shift = 0;
            Callout_Capture(index, shift);
        }
        return;
    }
    if (source != DropSource::SlotPlot) return;
    const int s = sourceIndex, t = index;
    if (s == t || s < 0 || s >= kCalloutSlots) return;
    // The target's callout is noted first, because the capture below overwrites it in the record.
    const float formerTop = record_.Callout_Range(t, 0), formerBottom = record_.Callout_Range(t, 1);
    const int16_t formerFirst = record_.Callout_Index(t, 0), formerLast = record_.Callout_Index(t, 1);
    const std::string formerLabel = label(t);
    const bool targetHeld = !isEmpty(t);
    if (isEmpty(s)) return;

    setLabel(t, label(s));
    recreatePick(record_.Callout_Range(s, 0), record_.Callout_Range(s, 1), record_.Callout_Index(s, 0),
                 record_.Callout_Index(s, 1));
    int shift = 0;
    Callout_Capture(t, shift);
    // Mode 0 leaves the label in place, so it is emptied separately.
    Callout_ClearOne(0, s);
    setLabel(s, "");
    // The target's former callout goes into the source slot, whichever point it held.
    if (targetHeld) {
        // This completes a swap: slot 0 with 10-12 dropped on slot 1 with 20-22 leaves 20-22 in
        // slot 0 and 10-12 in slot 1.
        setLabel(s, formerLabel);
        recreatePick(formerTop, formerBottom, formerFirst, formerLast);
        shift = 0;
        Callout_Capture(s, shift);
    }
}

int Callouts::Fit_ShowTau(DrawLayer* layer, int slot, PlotScale& scale, float top, float left, float height,
                          float width) {
    const auto& cw = log_.gCalloutWaves;
    if (cw.empty() || cw.pointCount() <= slot) return 0;
    std::span<const float> wave = cw.point(slot);
    FitCache& cache = fits_[static_cast<size_t>(slot)];
    // A cached fit counts only if it succeeded and the waveform is equal value for value, so a
    // changed table row is noticed even without a capture.
    const bool same = reuseFits && cache.valid && cache.wave.size() == wave.size() &&
                      std::equal(wave.begin(), wave.end(), cache.wave.begin());
    if (!same) {
        // Cleared before fitting, so a failed fit is tried again on the next call rather than
        // reused.
        cache.valid = false;
        cache.wave.assign(wave.begin(), wave.end());
        ++fitsRun;
        if (!host_.Fit_AllChannels(cache.wave, cache.tau, cache.curves)) return 0;
        cache.valid = true;
    }
    // Curves and lifetimes are published for cached fits as well, and before the display check, so
    // the lifetime line is current even when nothing is drawn. gFitCurves holds the curves of the
    // slot handled last.
    pick_.gFitCurves = cache.curves;
    pick_.gCalloutTau[static_cast<size_t>(slot)] = tauText(cache.tau);
    if (pick_.gFitNoDisplay || layer == nullptr) return 0;
    const float min = scale.gWaveMin, max = scale.gWaveMax;
    // The curves are drawn on the general waveform range, so the slot's own range stands in for it
    // during the call and the former values are put back afterwards.
    scale.gWaveMin = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
    scale.gWaveMax = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
    const int drawn = Fit_DrawCurve(*layer, cache.curves, 3, top, left, height, width, scale, boundaries());
    scale.gWaveMin = min;
    scale.gWaveMax = max;
    return drawn;
}

}  // namespace display
