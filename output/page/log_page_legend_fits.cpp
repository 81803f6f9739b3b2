// The channel legend, the key swatches of the columns, and the callout slots' decay fits.
#include "output/page/log_page_drawer.h"

#include "core/log_record.h"
#include "core/modes.h"
#include "core/point_table.h"
#include "display/callouts/callouts.h"

#include <algorithm>
#include <array>
#include <span>

namespace output::page {

// Keeps one fit per slot and refits only when the slot's wave or the boundaries differ from those
// behind the stored fit. The tau text is set from that fit before any drawing, so a call with a
// null layer still refreshes it. Exits before that point return 0 and leave the slot's previous
// text in place.
int16_t Fit_ShowTau(display::DrawLayer* layer, LogPageExtras& extras, const core::PointTable<float>& calloutWaves,
                    int32_t slot, display::PlotScale& scale, float top, float left, float height, float width) {
    if (slot < 0 || slot >= 5 || !extras.fitAllChannels) return 0;
    if (calloutWaves.empty() || calloutWaves.pointCount() <= slot) return 0;
    const std::span<const float> wave = calloutWaves.point(slot);
    LogPageExtras::SlotFit& fit = extras.fits[static_cast<size_t>(slot)];
    const bool same = fit.valid && fit.boundaries == extras.boundaries && fit.wave.size() == wave.size() &&
                      std::equal(wave.begin(), wave.end(), fit.wave.begin());
    if (!same) {
        // Stays invalid until the new fit succeeds. The inputs are stored before the fit runs, so
        // without this a failed fit would pass for a match on the next call.
        fit.valid = false;
        fit.wave.assign(wave.begin(), wave.end());
        fit.boundaries = extras.boundaries;
        if (!extras.fitAllChannels(fit.wave, fit.tau, fit.curves)) return 0;
        fit.valid = true;
    }
    extras.gCalloutTau[static_cast<size_t>(slot)] = display::tauText(fit.tau);
    if (extras.gFitNoDisplay || layer == nullptr) return 0;
    const float min = scale.gWaveMin, max = scale.gWaveMax;
    // Fit_DrawCurve takes its range from the scale object, so the slot's own pair is put in for
    // the call, entries 6 and 7 for slot 3. The caller's range is restored afterwards.
    scale.gWaveMin = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
    scale.gWaveMax = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
    const int drawn =
        display::Fit_DrawCurve(*layer, fit.curves, 3, top, left, height, width, scale, extras.boundaries);
    scale.gWaveMin = min;
    scale.gWaveMax = max;
    return static_cast<int16_t>(drawn);
}

namespace detail {

// Only measures. legendOverPlotTop() and legend() both go through it, so the room made and the
// texts drawn agree. The vertical values are offsets from legendY_.
PageDrawer::Legend PageDrawer::legendLayout() const {
    Legend g;
    if (noScales_ || m_.gColorMode) return g;
    static const char* const zanto[4] = {"350", "400", "450", "500"};
    static const char* const dravlin[4] = {"Sctr", "570", "620", "670"};
    const std::string key = logoKey(mode_, d_.PresFlow());
    const float R = q_.XM + q_.WM;
    float s = 0, textLeft = 0, nudge = 0;  // two swatches' width, where the texts start, their inset
    if (key == "ZANTO") {
        s = 0.65f, textLeft = R - 1.3f, nudge = 0.06f, g.size = 8, g.texts = zanto;
    } else if (key == "DRAVLIN") {
        s = 0.4f, textLeft = R - 0.8f, nudge = 0.02f, g.size = 7, g.texts = dravlin;
    } else {
        return g;
    }
    g.on = true;
    // Four swatches of s / 2 end flush with the column's right edge: s = 0.65 gives a row 1.3 wide
    // with swatches of 0.325.
    g.swatchLeft = R - 2 * s;
    g.pitch = s / 2;
    for (int k = 0; k < 4; ++k) g.x[static_cast<size_t>(k)] = textLeft + static_cast<float>(k) * s / 2 + nudge;
    std::array<float, 4> wide{};
    float inkTop = 1e9f, inkBottom = -1e9f;
    for (size_t k = 0; k < 4; ++k) {
        wide[k] = L_.LabelWidth(g.texts[k], g.size);
        const display::DrawLayer::LabelInk ink = L_.InkOf(g.texts[k], g.size);
        inkTop = std::min(inkTop, ink.top);
        inkBottom = std::max(inkBottom, ink.bottom);
    }
    g.left = g.x[0];
    g.top = inkTop;
    g.bottom = inkBottom;
    // The small tolerance keeps a rounding difference from sending a column that just fits into
    // the narrow layout.
    if (2 * s <= q_.WM + 1e-4f) return g;

    // A main column narrower than the swatch row: the swatches share its width; the texts start
    // over their swatches, kept within the column, on as few rows as keep them apart.
    g.swatchLeft = q_.XM;
    g.pitch = q_.WM / 4;
    const float apart = std::max(kClear, L_.LabelWidth(" ", g.size));
    const float rowPitch = inkBottom - inkTop + kClear;
    // Text k goes on row k % rows, so its neighbour in the same row is k + rows. With four rows no
    // pair is left to compare, so the last pass is accepted.
    for (const size_t rows : {size_t{1}, size_t{2}, size_t{4}}) {
        for (size_t k = 0; k < 4; ++k) {
            const float at = g.swatchLeft + static_cast<float>(k) * g.pitch + std::min(nudge, g.pitch / 4);
            // The left limit is applied last and wins: a text wider than the column starts at its
            // left edge and runs over the right one.
            g.x[k] = std::max(std::min(at, R - kClear - wide[k]), q_.XM + kClear);
            g.dy[k] = static_cast<float>(k % rows) * rowPitch;
        }
        bool apartInRows = true;
        for (size_t k = 0; k + rows < 4; ++k) apartInRows = apartInRows && g.x[k] + wide[k] + apart <= g.x[k + rows];
        g.bottom = inkBottom + static_cast<float>(rows - 1) * rowPitch;
        if (apartInRows) break;
    }
    g.left = *std::min_element(g.x.begin(), g.x.end());
    return g;
}

// Moves legendY_ up until the lowest text ink is kClear above the swatches, and returns the
// distance moved, 0 if there was room. It has to run before legend(), which draws at legendY_.
float PageDrawer::legendOverPlotTop() {
    const Legend g = legendLayout();
    if (!g.on) return 0;
    const float missing = std::max(0.0f, legendY_ + g.bottom - (q_.T - 0.015f - kClear));
    legendY_ -= missing;
    return missing;
}

void PageDrawer::legend() {
    const Legend g = legendLayout();
    if (!g.on) return;
    for (size_t k = 0; k < 4; ++k) {
        text(g.texts[k], g.x[k], legendY_ + g.dy[k], g.size);
        // The box is 0.03 high and starts 0.015 above the plot top, so it straddles that line.
        L_.DrawBox(g.swatchLeft + static_cast<float>(k) * g.pitch, g.pitch, q_.T - 0.015f, 0.03f, p_.gChannelColors[k],
                   true, true, false);
    }
}

void PageDrawer::keySwatches() {
    static const int32_t colours[4] = {rgb(128, 128, 128), 255, 65280, 0xFF0000};
    for (size_t i = 0; i < kColumns; ++i) {
        // The four swatches together span one column unit from colX_, whatever the column's own
        // width.
        if (!presentColumn(i) || !p_.ColKey[i]) continue;
        for (int k = 0; k < 4; ++k)
            L_.DrawBox(colX_[i] + static_cast<float>(k) * q_.unit / 4, q_.unit / 4, q_.T - 0.015f, 0.03f, colours[k],
                       true, true, false);
    }
}

}  // namespace detail

}  // namespace output::page
