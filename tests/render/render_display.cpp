// Renders the main log window, every secondary plot window, a waveform and both
// butterfly halves of a synthetic log shaped like a field log (Dravlin
// processing, conductivity, blow counts, a fluorescent zone) to PNG files.
#include "render_registry.h"

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/butterfly.h"
#include "display/plots/log_plot.h"
#include "display/plots/waveform_plot.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace display;

namespace {

// Points run from 0 to 2000, so at 0.02 ft a point the last one lies at exactly 40 ft.
constexpr int kPoints = 2001;
constexpr int kSamples = 400;

// The log's colour of a point: blue-grey soil, turning green to orange in the fluorescent zone.
int32_t pointColour(float zone) {
    // zone must stay within 0 to 1 for each part to fit its byte: 0 gives 90, 110, 130 and 1 gives
    // 240, 170, 20.
    const int r = static_cast<int>(90 + 150 * zone), g = static_cast<int>(110 + 60 * zone), b = static_cast<int>(130 - 110 * zone);
    // Red is in the lowest byte and blue in the third, the reverse of Qt's QRgb.
    return r | (g << 8) | (b << 16);
}

// A log made by formula, with its arrays, modes and summary figures. The figures are gathered in
// the same loop as the points, so maxima and depth agree with the table; a change to one column's
// formula needs no change to its maximum.
struct ExampleLog {
    core::LogArrays log;
    core::Modes modes;
    LogFigures rec;

    // The scale stretches only the depth of the points. With 0.8 the log ends at 32 ft, while the
    // zone at 17 ft and the small peak at 31 ft stay where they are, being computed from depth.
    explicit ExampleLog(float depthScale) {
        modes.gProcessMode = 1;
        modes.gCondOn = true;
        // The arguments are last indexes, not counts: the loop fills columns 0 to 7, and kSamples
        // samples end at kSamples - 1.
        log.allocateForRecording(7, kSamples - 1, false, false);
        for (int i = 0; i < kPoints; ++i) {
            const float depth = i * 0.02f * depthScale;  // 0 to 40 ft
            const float zone = std::exp(-std::pow((depth - 17.0f) / 3.0f, 2.0f));  // fluorescent zone
            const float noise = 0.8f * std::sin(i * 1.7f) + 0.5f * std::sin(i * 0.31f);
            // At 17 ft this gives about 62.5 and at 31 ft about 8.5, each give or take the noise
            // of at most 1.3.
            const float signal = 2.5f + 60.0f * zone + 6.0f * std::exp(-std::pow((depth - 31.0f) / 1.2f, 2.0f)) + noise;
            const float fluor = 40.0f * zone + 3.0f + noise;
            log.gDataTable(0, i) = depth;
            log.gDataTable(1, i) = signal;
            // A colour of 24 bits fits a float exactly, so the cast loses nothing. Subtracting
            // from white inverts each byte without a borrow: 90, 110, 130 becomes 165, 145, 125.
            log.gDataTable(2, i) = static_cast<float>(pointColour(zone));
            // The first four points of each hundred drop by 0.6, close to zero or just below it.
            // At full scale the dips are 2 ft apart.
            log.gDataTable(3, i) = 0.75f + 0.2f * std::sin(i * 0.05f) + (i % 100 < 4 ? -0.6f : 0.0f);
            log.gDataTable(4, i) = 95.0f + 10.0f * std::sin(i * 0.02f) + noise;
            log.gDataTable(5, i) = fluor;
            log.gDataTable(6, i) = static_cast<float>(0xFFFFFF - pointColour(zone));
            // The comparison counts as 1 or 0, which adds a step of 60 between 24 and 28 ft.
            log.gDataTable(7, i) = 40.0f + 25.0f * std::sin(depth * 0.3f) + 60.0f * (depth > 24 && depth < 28);
            log.gBlowTable(0, i) = depth;
            log.gBlowTable(1, i) = static_cast<float>(i % 7);
            // Each blow darkens all three channels by 0x10, from 0xE0 at none to 0x80 at six.
            log.gBlowTable(2, i) = static_cast<float>(0xE0E0E0 - 0x101010 * (i % 7));
            rec.Signal_MaxValue = std::max(rec.Signal_MaxValue, signal);
            rec.Fluor_Max = std::max(rec.Fluor_Max, fluor);
            rec.Scatter_Max = std::max(rec.Scatter_Max, log.gDataTable(4, i));
            rec.Cond_Max = std::max(rec.Cond_Max, log.gDataTable(7, i));
            rec.Rate_Max = std::max(rec.Rate_Max, log.gDataTable(3, i));
            // Depth grows with i, so the last point written is also the deepest.
            rec.Depth_Max_Ft = depth;
        }
        rec.Depth_Max_M = rec.Depth_Max_Ft / 3.28084f;
        // The index of the last point, 2000, and not the number of points.
        rec.DataPoints = kPoints - 1;
        rec.CondOffset = 0.6f;
        rec.Blow_Max = 6;
        log.gIntervalAvg.assign(2, 41);
        for (int i = 0; i <= 40; ++i) {
            log.gIntervalAvg(0, i) = static_cast<float>(i);
            // One point stands in for each average. At full scale point i * 50 lies at i ft; the
            // last, 40, reaches index 2000, and the limit keeps the index inside the table if
            // kPoints is made smaller.
            log.gIntervalAvg(1, i) = log.gDataTable(1, std::min(i * 50, kPoints - 1));
        }
    }
};

// A window: the form with the picture placed on it at (left, top) twips.
struct Window {
    Canvas form;
    Canvas picture;
    float top, left;
    // Both offsets are in twips with top before left, the order that pane() passes on.
    Window(int formW, int formH, int picW, int picH, float topTwips, float leftTwips)
        : form(SurfaceKind::Picture, formW, formH), picture(SurfaceKind::Picture, picW, picH), top(topTwips),
          left(leftTwips) {}
    // The pane points at this window's canvases, so the window has to stay in place while the
    // surfaces are in use.
    PlotPane pane() { return {&picture, &form, top, left}; }
    bool save(const QString& path) {
        // Works on a copy, so the form's own image stays without the picture. The painter is ended
        // before the image is saved.
        QImage out = form.image().copy();
        QPainter p(&out);
        p.drawImage(QPointF(left / kTwipsPerPixel, top / kTwipsPerPixel), picture.image());
        p.end();
        return out.save(path);
    }
};

bool saveCanvas(Canvas& c, const QString& path) { return c.image().save(path); }

}  // namespace

// A single plotter, layer and state serve all the pictures. The log windows are drawn in one call,
// then the waveform and the butterfly draw through the same layer, taking scales and ranges from
// the state, so the order of the blocks matters.
RYN_RENDER(display) {
    auto file = [&](const char* name) { return folder + "/" + name; };

    ExampleLog example(1.0f);
    core::Settings settings;
    declareLogPlotControls(settings);
    // Shows the interval averages that ExampleLog fills in.
    settings.setChecked("WaveMath", "chkAvgInterval", true);
    DrawLayer layer(&settings);
    LogPlotState state;
    LogPlotter plotter(layer, settings, state);

    Window main(560, 900, 420, 820, 450, 1500);
    Window rate(300, 900, 200, 820, 450, 900), scatter(300, 900, 200, 820, 450, 900), fluor(300, 900, 200, 820, 450, 900),
        cond(300, 900, 200, 820, 450, 900);
    Canvas sfForm(SurfaceKind::Picture, 500, 900), sfScatter(SurfaceKind::Picture, 200, 820),
        sfFluor(SurfaceKind::Picture, 200, 820);
    LogPlotSurfaces sf;
    sf.main = main.pane();
    sf.rate = rate.pane();
    sf.scatter = scatter.pane();
    sf.fluor = fluor.pane();
    sf.cond = cond.pane();
    sf.scatterFluorScatter = &sfScatter;
    sf.scatterFluorFluor = &sfFluor;
    sf.scatterFluorForm = &sfForm;
    sf.scatterFluorTop = 450;
    sf.scatterFluorScatterLeft = 900;
    // Left margin, scatter picture and gap add up to 4200 twips, which must match the x at which
    // sfFluor is painted below.
    sf.scatterFluorFluorLeft = 900 + 3000 + 300;
    if (!plotter.Log_PlotAll(example.log, example.modes, example.rec, sf)) return false;

    bool ok = main.save(file("main_log.png")) && rate.save(file("rate.png")) && scatter.save(file("scatter.png")) &&
              fluor.save(file("fluorescence.png")) && cond.save(file("conductivity.png"));
    {
        QImage out = sfForm.image().copy();
        QPainter p(&out);
        p.drawImage(QPointF(900 / kTwipsPerPixel, 450 / kTwipsPerPixel), sfScatter.image());
        p.drawImage(QPointF(4200 / kTwipsPerPixel, 450 / kTwipsPerPixel), sfFluor.image());
        p.end();
        ok = ok && out.save(file("scatter_fluor.png"));
    }

    // A waveform of four decaying channel pulses, the baseline slightly below zero.
    {
        Canvas wave(SurfaceKind::Picture, 600, 300);
        // DrawWaveform gets no canvas of its own to draw on, so the layer has to be aimed at this
        // one first.
        layer.SetTargetAndClear(wave);
        std::vector<float> w(kSamples);
        const int starts[4] = {10, 110, 210, 310};
        const float heights[4] = {95, 40, 70, 25};
        for (int i = 0; i < kSamples; ++i) {
            float v = -2.0f + 0.8f * std::sin(i * 0.9f);
            // The rising factor is 0 at the start, so a pulse begins without a jump. It peaks
            // about 6 samples later at some 62 percent of its height: the first, of 95, adds about
            // 59 near sample 16.
            for (int c = 0; c < 4; ++c)
                if (i >= starts[c]) v += heights[c] * (1 - std::exp(-(i - starts[c]) / 3.0f)) * std::exp(-(i - starts[c]) / 18.0f);
            w[static_cast<size_t>(i)] = v;
        }
        w[160] = 160;  // one sample over the top of the range
        state.gPlotScale.gWaveMin = -10;
        state.gPlotScale.gWaveMax = 110;
        // The marks at 100, 200 and 300 each lie ten samples before the start of the next pulse.
        DrawWaveform(layer, w, 0, 0, static_cast<float>(wave.scaleHeight()), static_cast<float>(wave.scaleWidth()),
                     state.gPlotScale, 0, false, -1, {100, 200, 300});
        ok = ok && saveCanvas(wave, file("waveform.png"));
    }

    // The butterfly picture: the example log on the right, a shallower log mirrored on the left.
    {
        Canvas picture(SurfaceKind::PagePicture, 10, 10);
        // Replaces the 10 by 10 size given above with a square of 20000 twips; on the scale of 8
        // by 8 a unit is then 2500 twips.
        picture.resizeTwips(8 * 2500.0, 8 * 2500.0);
        picture.setUserScale(8, 8);
        layer.SetTargetAndClear(picture);
        // A fixed 0 to 40 ft gives both halves the same depth scale, although the left log ends at
        // 32 ft.
        settings.setChecked("Tab", "chkManualScaleLog", true, 0);
        settings.setText("Tab", "txtDepthMin", "0");
        settings.setText("Tab", "txtDepthMax", "40");
        ExampleLog other(0.8f);
        // With no surfaces set, the plot calls below serve to bring the shared scales and ranges
        // in state up to date for the log about to be drawn.
        sf = LogPlotSurfaces{};
        plotter.Log_PlotAll(other.log, other.modes, other.rec, sf);
        // Aims the layer at the butterfly again after the plotter has used it. Before the right
        // half this must not clear, or the left half would be lost.
        layer.SetTarget(picture);
        ButterflyInput left{other.log, other.modes, settings, other.rec.DataPoints, state.gScatterRange,
                            state.gFluorRange, "Signal (%RE)"};
        DrawButterflyPanel(layer, left, state.gPlotScale, false);
        // Only after the left half is drawn, since this replaces the scales and ranges that half
        // was drawn with.
        plotter.Log_PlotAll(example.log, example.modes, example.rec, sf);
        layer.SetTarget(picture);
        ButterflyInput right{example.log, example.modes, settings, example.rec.DataPoints, state.gScatterRange,
                             state.gFluorRange, "Signal (%RE)"};
        DrawButterflyPanel(layer, right, state.gPlotScale, true);
        ok = ok && saveCanvas(picture, file("butterfly.png"));
    }
    return ok;
}
