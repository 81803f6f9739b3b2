// The callout slots left of the plot: their depth ranges, insets, texts and marks.
#include "output/page/log_page_drawer.h"

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "display/draw/table_view.h"
#include "display/plots/waveform_plot.h"
#include "output/page/color_filled_curve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace output::page {

namespace detail {

// Fills cy_ with the page heights of the slots' range ends, two per slot: index 7 is end 1 of slot
// 3. Ends beyond the plot are set a hair outside its edge rather than on it, which is how marks()
// can tell a range that is off the plot from one that touches it. Without a valid depth window
// every end lies just above the top.
void PageDrawer::calloutRanges() {
    for (size_t i = 0; i < 10; ++i) {
        float y = q_.T - 0.000001f;
        if (q_.depthWindowValid()) {
            y = depthY(d_.Callout_Range(static_cast<int32_t>(i / 2), static_cast<int32_t>(i % 2)));
            // Written as a negation so that a height that is not a number also ends up above the
            // top; a plain "less than" would let it through.
            if (!(y >= q_.T)) y = q_.T - 0.000001f;
            if (y > q_.T + q_.H) y = q_.T + q_.H + 0.000001f;
        }
        cy_[i] = y;
    }
}

// Builds all slot texts first and then measures them, because one inset height is shared by all
// slots and has to suit the text that needs the most room.
void PageDrawer::slotTexts() {
    for (int j = 0; j < 5; ++j) {
        SlotTextInput in;
        in.slot = j;
        in.r0 = d_.Callout_Range(j, 0);
        in.r1 = d_.Callout_Range(j, 1);
        in.caption = d_.Callout_Caption(j);
        in.signal = src_.calloutSignal[static_cast<size_t>(j)];
        in.stdDev = src_.calloutStdDev[static_cast<size_t>(j)];
        in.signalUnit = p_.SignalUnit;
        in.metric = m_.gMetric;
        in.hideDepthScale = hideDepth_;
        in.colorMode = m_.gColorMode;
        in.calloutOn = p_.gCalloutOnPage[static_cast<size_t>(j)];
        in.lifetimeOn = m_.gLifetimeOn;
        in.tau = ex_.gCalloutTau[static_cast<size_t>(j)];
        in.landscapeLetter = q_.B < 8.5f && p_.gLandscape;
        slotText_[static_cast<size_t>(j)] = calloutSlotText(in);
        note_[static_cast<size_t>(j)] = d_.Callout_Note(j);
    }
    // Where a slot's lines, set as closely as their ink allows, still need a little more room
    // than the layout leaves under the insets (lines with brackets and descenders on a landscape
    // letter page), every inset gives up that much height, so the texts keep their size. More than
    // an eighth of the inset is not given: such texts are set smaller, as before.
    if (bare_) return;
    float need = 0;
    for (int j = 0; j < 5; ++j) {
        const size_t sj = static_cast<size_t>(j);
        // A slot with a note shows the note in place of its inset and text, so it makes no demand
        // on the height.
        if (!note_[sj].empty()) continue;
        const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch;
        // Measured from the bottom of the full-height inset to the top of the next slot, so the
        // overrun is exactly what the inset would have to give up.
        const SlotLines lines = slotLines(slotText_[sj], top + q_.u, slotTextPoints(), top + q_.slotPitch);
        if (!lines.block) need = std::max(need, lines.overrun);
    }
    // The extra 0.0005 absorbs rounding: drawSlotText() measures again with the shorter inset and
    // must find no overrun, or it would choose the smaller block after all. With u at 1.6 up to
    // 0.2 can be given, so a need of 0.05 makes the insets 1.5495 high, while a need of 0.3 leaves
    // them at 1.6.
    if (need > 0 && need <= q_.u / 8) insetH_ = q_.u - need - 0.0005f;
}

void PageDrawer::insets() {
    // The colour strips are drawn with each slot's own depth range in the plot's depth window; the
    // page's window is put back after the loop, since the marks and axes drawn later work from it.
    const float savedTop = p_.gDepthTop, savedBottom = p_.gDepthBottom;
    if (m_.gColorMode) {
        p_.gValueMin = 0;
        p_.gValueMax = 1;
    }
    const float w = q_.WC - 0.29f, h = insetH_;
    for (int j = 4; j >= 0; --j) {
        const size_t sj = static_cast<size_t>(j);
        // Only slots on the page and without a note get an inset.
        if (!note_[sj].empty() || !p_.gCalloutOnPage[sj]) continue;
        const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch;
        if (m_.gColorMode) {
            p_.gDepthTop = p_.gCalloutScale[2 * sj];
            p_.gDepthBottom = p_.gCalloutScale[2 * sj + 1];
            const core::LogArrays& log = src_.log;
            // The strip reads depth, signal and colour from columns 0 to 2, so a narrower table
            // draws nothing.
            if (log.gDataTable.empty() || log.gDataTable.itemCount() < 3) continue;
            ColourColumnData data{display::TableView::of(log.gDataTable), d_.DataPoints(), &log.gPointCut, reLog_};
            // Set afresh for every slot, because DrawColorFilledCurve writes the width it chose
            // back into this variable.
            int32_t width = -666;
            ColourColumnOptions thin;
            thin.trimAbove = thin.trimLeft = thin.trimBelow = 0.02f;
            DrawColorFilledCurve(L_, data, top, 0.29f, h, w, p_, 0, width, true, false, 0, 0, thin);
        } else {
            int16_t drawn = 0;
            if (m_.gLifetimeOn)
                drawn = Fit_ShowTau(&L_, ex_, src_.log.gCalloutWaves, j, p_, top, 0.29f, h, w);
            // The plain waveform is the fallback: it is drawn when lifetimes are off, when the fit
            // drew nothing, or when fits are not displayed. After a successful fit it would only
            // cover the fitted curves.
            if (!(drawn == 1 && !ex_.gFitNoDisplay)) {
                const core::PointTable<float>& waves = src_.log.gCalloutWaves;
                // A slot beyond the stored waveforms stays empty instead of reading past the
                // table.
                if (!waves.empty() && j < waves.pointCount())
                    display::DrawWaveformInset(L_, j, waves.point(j), top, 0.29f, h, w, p_, m_.gHDMode, ex_.boundaries);
            }
        }
    }
    if (m_.gColorMode) {
        p_.gDepthTop = savedTop;
        p_.gDepthBottom = savedBottom;
    }
}

void PageDrawer::marks() {
    const float WC = q_.WC, u = q_.u, h = insetH_;
    const int32_t z = slotTextPoints();
    for (int j = 0; j < 5; ++j) {
        const size_t sj = static_cast<size_t>(j);
        const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch;
        const float ys = top + h / 2;
        if (p_.gCalloutOnPage[sj]) {
            const float c0 = cy_[2 * sj], c1 = cy_[2 * sj + 1];
            // True only when both ends lie beyond the same edge. With the plot from 1 to 9, a
            // range wholly below has both ends just past 9; one running from above the top to
            // below the foot is not outside and is marked over the full height.
            const bool outside = (c0 < q_.T && c1 < q_.T) || (c0 > q_.T + q_.H && c1 > q_.T + q_.H);
            if (outside) {
                // No place on the plot to point at: the leader stops a third of the way to the
                // plot and ends in a short crossbar.
                const float xe = WC + (q_.L - WC) / 3;
                line(WC, ys, xe, ys);
                line(xe, ys - 0.15f, xe, ys + 0.15f);
            } else {
                // The leader runs from the middle of the inset to the middle of the range as
                // clamped to the plot, so it also meets the visible part of a range that is cut
                // off.
                line(WC, ys, q_.L - 0.01f, (c0 + c1) / 2);
                int32_t width = 4;
                if (L_.gTarget && L_.gTarget->kind() == display::SurfaceKind::PreviewForm) width = 2;
                if (L_.gTarget && L_.gTarget->isPrinter()) width = -1;
                auto bar = [&](float x) { L_.DrawLine(x, c0, x, c1, kBlack, width, false, 0.012f); };
                bar(q_.L);
                bar(q_.XM);
                for (size_t i = 0; i < kColumns; ++i)
                    if (presentColumn(i)) bar(colX_[i]);
                bar(q_.A);
                line(WC, top, WC, top + h);
            }
        }
        // The note takes the place of inset, slot text and scale, hence the continue; the range
        // marks above are drawn for it all the same. Its rules use the full height u, not the
        // shortened insetH_.
        if (!note_[sj].empty()) {
            std::string t = note_[sj], font = "Courier New";
            L_.DrawTextBlock(t, 0.05f, top, font, z, false, false, WC - 0.05f, true, 11, false, kBlack);
            line(0, top, WC, top, rgb(200, 200, 200));
            line(0, top + u, WC, top + u, rgb(200, 200, 200));
            line(0, top - 0.05f, 0, top + u + 0.05f);
            continue;
        }
        // The room for the text runs from the bottom of the inset, shortened or not, to the top of
        // the next slot. The text is also drawn for a slot that is not on the page, but the frame
        // and scale are not.
        drawSlotText(slotText_[sj], top + h, z, top + q_.slotPitch);
        if (p_.gCalloutOnPage[sj]) {
            outline(0, top, WC, h);
            line(0.29f, top, 0.29f, top + h);
            insetScale(j);
        }
    }
}

// Decides how a slot's text is set. With block true the whole text goes out as one wrapped block;
// otherwise "at" holds a height for each line, and overrun tells how far the last line's ink
// passes the limit above the next slot. slotTexts() uses it to find the inset height and
// drawSlotText() to draw, so both reach the same decision for the same heights.
PageDrawer::SlotLines PageDrawer::slotLines(const std::string& slotText, float y, int32_t z, float nextTop) {
    SlotLines out;
    std::vector<std::string>& pieces = out.pieces;
    // Splits at carriage returns and drops one line feed after each, so "a\r\nb" gives "a" and
    // "b". An empty text still yields one empty piece, so there is at least one line to place.
    for (size_t from = 0;;) {
        const size_t cr = slotText.find('\r', from);
        std::string piece = slotText.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
        if (!piece.empty() && piece.front() == '\n') piece.erase(0, 1);
        pieces.push_back(piece);
        if (cr == std::string::npos) break;
        from = cr + 1;
    }
    const float width = q_.WC - 0.05f;
    int lines = 0;
    bool wraps = false;
    for (const std::string& piece : pieces) {
        const float w = L_.LabelWidth(piece, z);
        // Lines a piece needs when wrapped: a piece 2.5 times the width counts as 3. A width of
        // zero or less counts as one line, which avoids the division.
        const int n = width > 0 && w > width ? static_cast<int>(std::ceil(w / width)) : 1;
        wraps = wraps || n > 1;
        lines += n;
    }
    lines = std::min(lines, 4);
    // Wrapped or overlong texts are left to the block; their overrun stays 0, so they never
    // shorten the insets, and slotTextSize() makes them fit instead.
    if (wraps || pieces.size() > 4) {
        out.block = true;
        return out;
    }
    // One line each: at the block's spacing where that has room and keeps every line's ink
    // clear of the next one's and of the next slot; else each line as closely under the one
    // before as their measured ink allows (faces whose line height is larger, or smaller, than
    // the ink of brackets and descenders needs).
    const float lineHeight = L_.LabelHeight(z);
    out.at.resize(pieces.size());
    // The ink's bottom of the line before (at first the inset's frame above the slot's text), set
    // closely and in the block.
    float last = y, lastInBlock = y;
    // First condition for the block: its lines at normal spacing fit in the room. The loop then
    // withdraws it if any line's ink comes too near the line before, and the test after the loop
    // if the last ink comes too near the next slot.
    bool blockClear = static_cast<float>(lines) * lineHeight <= nextTop - y;
    for (size_t k = 0; k < pieces.size(); ++k) {
        // An empty line has no ink to measure, so it is measured as a digit and keeps its height.
        const display::DrawLayer::LabelInk ink = L_.InkOf(pieces[k].empty() ? std::string("0") : pieces[k], z);
        const float blockAt = y + static_cast<float>(k) * lineHeight;
        if (blockAt + ink.top < lastInBlock + kClear) blockClear = false;
        lastInBlock = blockAt + ink.bottom;
        // Places the line so that its ink starts kClear below the ink before it. The first line is
        // also kept from rising above y, even when its ink begins well below the top of its box.
        out.at[k] = k == 0 ? std::max(y, last + kClear - ink.top) : last + kClear - ink.top;
        last = out.at[k] + ink.bottom;
    }
    if (lastInBlock > nextTop - kClear) blockClear = false;
    out.block = blockClear;
    if (out.block) return out;
    // Counts only for the close setting; 0 means that every line fits at full size.
    out.overrun = std::max(0.0f, last - (nextTop - kClear));
    return out;
}

// The slot's text at the page's size; where its lines have no room even set closely, the block
// smaller (down to 5 points) so it stays clear of the next slot.
void PageDrawer::drawSlotText(const std::string& slotText, float y, int32_t z, float nextTop) {
    std::string font = "Courier New";
    const SlotLines lines = slotLines(slotText, y, z, nextTop);
    // Also covers lines that do not fit even when set closely. slotTextSize() keeps the size where
    // the block has room, so only texts that are too tall get smaller.
    if (lines.block || lines.overrun > 0) {
        std::string t = slotText;
        L_.DrawTextBlock(t, 0.05f, y, font, slotTextSize(t, z, nextTop - y), false, false, q_.WC, true, 4, false,
                         kBlack);
        return;
    }
    for (size_t k = 0; k < lines.pieces.size(); ++k) {
        std::string t = lines.pieces[k];
        L_.DrawTextBlock(t, 0.05f, lines.at[k], font, z, false, false, q_.WC, false, 1, false, kBlack);
    }
}

int32_t PageDrawer::slotTextSize(const std::string& text, int32_t size, float room) {
    const float width = q_.WC - 0.05f;
    for (; size > 5; --size) {
        int lines = 0;
        size_t from = 0;
        // The "or equal" lets an empty text, or the empty piece after a final carriage return,
        // count as a line. The split has to stay the same as in slotLines(), or the two would
        // count differently.
        while (from <= text.size()) {
            const size_t cr = text.find('\r', from);
            std::string piece = text.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
            if (!piece.empty() && piece.front() == '\n') piece.erase(0, 1);
            const float w = L_.LabelWidth(piece, size);
            lines += width > 0 && w > width ? static_cast<int>(std::ceil(w / width)) : 1;
            if (cr == std::string::npos) break;
            from = cr + 1;
        }
        if (static_cast<float>(std::min(lines, 4)) * L_.LabelHeight(size) <= room) break;
    }
    return size;
}

// Scale at the left of an inset: in colour mode depth, growing downwards from the top; otherwise
// amplitude, growing upwards from the bottom.
void PageDrawer::insetScale(int j) {
    const size_t sj = static_cast<size_t>(j);
    const float mn = p_.gCalloutScale[2 * sj], mx = p_.gCalloutScale[2 * sj + 1];
    if (!hasRange(mn, mx)) return;  // an empty inset range has no scale
    const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch, u = insetH_;
    const float f = u / (mx - mn);
    if (m_.gColorMode) {
        const display::TickStep ts = display::AxisTickStep(mx, mn, 4);
        if (!(ts.step > 0)) return;
        const double span = static_cast<double>(ts.count) * ts.step;
        for (int32_t k = 0; k <= ts.count; ++k) {
            const float v = static_cast<float>(k) * ts.step;
            // Ticks are multiples of the step counted from zero, not from the range's start: with
            // a range from 10 and a step of 5, k = 0 and 1 are skipped and k = 2 falls on the top
            // edge.
            if (v < mn) continue;
            const float y = top + (v - mn) * f;
            // Near either end the tick is left out along with its label; the amplitude scale below
            // keeps the tick and drops only the label.
            if (y <= top + 0.05f || y >= top + u - 0.05f) continue;
            line(0.29f, y, 0.24f, y);
            L_.DrawLabel(insetDepthLabel(v, span), 0.005f, span < 100 ? y - 0.06f : y - 0.05f, 7);
        }
        return;
    }
    const display::TickStep ts = display::AxisTickStep(mx, mn, 7);
    if (!(ts.step > 0)) return;
    const double span = static_cast<double>(ts.count) * ts.step;
    for (int32_t k = 1; k <= ts.count; ++k) {
        const float v = static_cast<float>(k) * ts.step;
        if (v < mn) continue;
        const float y = top + u - (v - mn) * f;
        // Heights fall as v grows, so the first tick above the inset ends the loop.
        if (y < top) break;
        line(0.29f, y, 0.24f, y);
        if (y <= top + 0.05f || y >= top + u - 0.05f) continue;
        const SizedLabel label = insetAmplitudeLabel(v, span);
        L_.DrawLabel(label.text, 0.005f, y - 0.05f, label.size);
    }
    const float minor = ts.step / 5;
    // Each position is computed from k rather than by repeated adding, so rounding errors do not
    // build up. The product is widened first because five times the count might not fit in 32
    // bits.
    for (int64_t k = 0; k <= 5 * static_cast<int64_t>(ts.count); ++k) {
        const float v = static_cast<float>(k) * minor;
        if (v < mn) continue;
        const float y = top + u - (v - mn) * f;
        if (y < top) break;
        line(0.29f, y, 0.265f, y);
    }
}

}  // namespace detail

}  // namespace output::page
