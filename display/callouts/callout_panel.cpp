/*
 * Turns one slot's data into drawn elements: calloutPanelTexts settles the depth and signal
 * wording, then DrawCalloutPanel places the plot, the fact rows, the frames, the value axis and
 * the swatches. Positions are relative to the origin it sets on the layer, with y growing
 * downward. The plot and the axis both read the slot's minimum and maximum from gCalloutScale, so
 * that pair must be filled before the call.
 */
#include "display/callouts/callout_panel.h"

#include "core/regional.h"
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/plots/waveform_plot.h"

#include <cmath>

namespace display {

namespace {

constexpr float kMargin = 0.02f;
constexpr float kAxisLeft = 0.29f;

}  // namespace

// The sentinel depths are compared exactly and before the test for equal depths; otherwise a pick
// stored as -666 to -666 would print as a depth of -666.00.
CalloutPanelTexts calloutPanelTexts(const CalloutPanelData& d, int slot) {
    const std::string units = d.hideDepthScale ? "" : d.metric ? "m" : "ft";
    const std::string pointSignal = core::regional::formatNumber(d.signal, "#0.0") + " " + d.signalUnit;
    CalloutPanelTexts t;
    if (d.top == -444.0f) {
        // This branch sets no signal text, so the Signal field is printed empty.
        t.depth = std::string("Basis ") + static_cast<char>('A' + slot - 1);
    } else if (d.top == -666.0f) {
        t.depth = "RE";
        t.signal = pointSignal;
    } else if (d.top == -999.0f) {
        t.depth = "Background";
        t.signal = pointSignal;
    } else if (d.top == d.bottom) {
        t.depth = core::regional::formatNumber(d.top, "#0.00") + " " + units;
        t.signal = pointSignal;
    } else {
        t.depth = core::regional::formatNumber(d.top, "#0.00") + " - " +
                  core::regional::formatNumber(d.bottom, "#0.00") + " " + units;
        // Only a true range shows a deviation: 100 to 102.5 ft with signal 12.3 and deviation 0.8
        // gives "100.00 - 102.50 ft" and "12.3 %RE (s 0.8)", given a decimal point.
        t.signal = pointSignal + " (s " + core::regional::formatNumber(d.stdDev, "#0.0") + ")";
    }
    return t;
}

std::string calloutAxisLabel(double value, bool exponent) {
    return core::regional::formatNumber(value, exponent ? "0.0E-0" : "#0");
}

void DrawCalloutPanel(DrawLayer& layer, PlotScale& scale, int slot, float H, float W, const CalloutPanelData& d) {
    // Colour mode leaves before the origin or the scale is touched.
    if (d.colourMode) return;
    const CalloutPanelTexts texts = calloutPanelTexts(d, slot);
    layer.gOriginX = kMargin;
    layer.gOriginY = kMargin;
    const float w = W - 2 * kMargin;
    const float P = 0.8f * w;
    // The two fact rows share what the plot leaves over. With W and H both 3.04, w is 3.00, P is
    // 2.40 and R is 0.30. H must exceed P plus both margins, or R turns negative.
    const float R = (H - P - 2 * kMargin) / 2;
    const float y1 = P + 0.045f, y2 = P + 0.045f + R;
    const float xL = 0.05f, vL = 0.33f, xR = w / 2 + 0.05f, vR = w / 2 + 0.05f + 0.28f;

    // The waveform, or its decay fit.
    const float plotWidth = w - kAxisLeft;
    int fitted = 0;
    if (d.lifetimeOn && d.fitOverlay) fitted = d.fitOverlay(0, kAxisLeft, P, plotWidth);
    // The plain waveform is drawn unless the overlay reported 1 and fits may be displayed; with
    // lifetimes off or no overlay set, fitted stays 0.
    if (fitted != 1 || d.fitNoDisplay) {
        const float lo = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
        const float hi = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
        // A range of no height is drawn as min ... min + 1, as the axis labels take it.
        if (hi == lo) scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)] = lo + 1;
        DrawWaveformInset(layer, slot, d.wave, 0, kAxisLeft, P, plotWidth, scale, d.hdMode, d.boundaries);
        // The widened maximum served this drawing only; the shared scale gets its own value back.
        scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)] = hi;
    }

    auto label = [&](const std::string& t, float x, float y) { layer.DrawLabel(t, x, y, 6, false, 0, false); };
    auto value = [&](const std::string& t, float x, float y) { layer.DrawLabel(t, x, y, 7, false, 0, true); };
    if (d.lifetimeOn) {
        label("Note:", xL, y1 + 0.01f);
        value(d.caption, vL, y1 - 0.002f);
        label("Tau:", xR, y1 + 0.01f);
        // The label already says "Tau:", so the same prefix is cut from the value.
        value(d.tau.rfind("Tau: ", 0) == 0 ? d.tau.substr(5) : d.tau, vR, y1 - 0.002f);
    } else {
        label("Log/C:", xL, y1 + 0.01f);
        value(d.fileTitle.substr(0, 17) + " /C" + std::to_string(slot + 1), vL, y1 - 0.002f);
        label("Note:", xR, y1 + 0.01f);
        value(d.caption, vR, y1 - 0.002f);
    }
    label("Range:", xL, y2 + 0.01f);
    value(texts.depth, vL, y2);
    label("Signal:", xR, y2 + 0.01f);
    value(texts.signal, vR, y2);

    layer.DrawBox(0, w, P, R, 0, false, true, false);
    layer.DrawBox(0, w, P, 2 * R, 0, false, true, false);
    layer.DrawBox(0, w / 2, P, 2 * R, 0, false, true, false);
    layer.DrawBox(0, w, 0, P, 0, false, true, false);
    layer.DrawBox(0, w, 0, H - 2 * kMargin, 0, false, true, false);

    // The value axis.
    layer.DrawLine(kAxisLeft, 0, kAxisLeft, P, 0);
    // Read afresh from the restored scale, so the rule for a range of no height has to be applied
    // again to match the plot.
    float min = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
    float max = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
    if (max == min) max = min + 1;
    const TickStep ts = AxisTickStep(max, min, 4);
    const float s = ts.step;
    const int32_t n = ts.count;
    if (s > 0 && n > 0) {
        // Inches per unit: min lies at y = P and max at y = 0. For 0 to 100 on P = 2.4, f is 0.024
        // and the value 50 lands at 1.2.
        const double f = P / (static_cast<double>(max) - min);
        const bool exponent = n * s >= 10000;
        // Ticks are multiples of the step counted from zero, not from min, so those below min are
        // skipped and the loop ends once a tick would rise above the plot.
        for (int32_t j = 1; j <= n; ++j) {
            const double v = static_cast<double>(s) * j;
            if (v < min) continue;
            const double y = P - (v - min) * f;
            if (y < 0) break;
            layer.DrawLine(kAxisLeft, static_cast<float>(y), kAxisLeft - 0.05f, static_cast<float>(y), 0);
            // A label starts 0.05 above its tick, so ticks this close to either end of the plot
            // stay unlabelled.
            if (y > 0.05 && y < P - 0.05) {
                layer.DrawLabel(calloutAxisLabel(v, exponent), kAxisLeft - 0.055f, static_cast<float>(y - 0.05),
                                exponent ? 6 : 7, true);
            }
        }
        const double minor = s / 5.0;
        // Five parts to a step. These shorter ticks also fall on the long ones and start at zero,
        // which the loop above leaves out.
        for (int32_t j = 0; j <= 5 * n; ++j) {
            const double v = minor * j;
            if (v < min) continue;
            const double y = P - (v - min) * f;
            if (y < 0) break;
            layer.DrawLine(kAxisLeft, static_cast<float>(y), kAxisLeft - 0.025f, static_cast<float>(y), 0);
        }
    }

    // Swatches.
    layer.DrawBox(w - 0.32f, 0.32f, 0, 0.16f, d.colour, true, true, true);
    layer.DrawLabel(d.dravlin ? "Calculated color:" : "Calculated Color:", w - 0.34f, 0.035f, 6, true);
    if (d.dravlin) {
        layer.DrawBox(w - 0.32f, 0.32f, 0.16f, 0.16f, d.colourFluor, true, true, true);
        layer.DrawLabel("Fluor. only color:", w - 0.34f, 0.2f, 6, true);
    }
}

}  // namespace display
