// Renders the example log's page the ways an operator hands it over: letter
// upright and landscape, 17 x 11, bare with and without scales, inverse colours,
// a DRAFT watermark, and a colour log, each to PNG and (through the image buffer
// and the JPEG writer) to JPG. Every page carries the five kinds of callout: RE,
// a depth range, a single depth, a note and one outside the plotted window.
#include "render_registry.h"

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "logfiles/example_log.h"
#include "output/jpeg/dib_section.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/page/log_page.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using display::rgb;

namespace {

constexpr int kPoints = 441;  // 0 to 22 ft; the page shows 0 to 20 ft

struct PageLog {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays log;
    core::Modes modes;
    modFileIO::FileIOHooks hooks;
    modFileIO::Context ctx{data, log, modes, settings, prompter, hooks};
    core::cRYN_Waveform wave{modes, log, settings, prompter};
    output::page::LogPageExtras extras;
    display::PlotScale plot;
    std::array<float, 5> signal{}, stdDev{};

    explicit PageLog(bool colour) {
        output::page::declareLogPageControls(settings);
        modFileIO::FillExampleLog(ctx, wave, kPoints, 300);
        // The insets colour the channels at the processor's boundaries, as the outputs do.
        extras.boundaries = {wave.Cutoff_lIndex(0), wave.Cutoff_lIndex(1), wave.Cutoff_lIndex(2)};
        data.File_Title_NoExt("EX-001 SB-07 North tank farm");
        data.Latitude("41.87812");
        data.Longitude("-87.62979");
        data.CoordSystem("WGS-84");
        data.QualityIndicator(2);
        data.Satellites(9);
        data.Altitude_Ft(594.2f);
        plot.gDepthTop = 0;
        plot.gDepthBottom = 20;
        plot.gValueMin = 0;
        plot.gValueMax = 60;
        plot.SignalUnit = "%RE";
        plot.gSignalAxisTitle = "Signal (%RE)";
        // Secondary columns: push rate and an extra plot with a reference line.
        plot.ColData[0] = 3;
        plot.ColTitle[0] = "Rate (ft/s)";
        plot.ColMin[0] = 0;
        plot.ColMax[0] = 1.2f;
        plot.ColWidth[0] = 1;
        plot.ColData[1] = 1;
        plot.ColExtra[1] = true;
        plot.ColTitle[1] = "EC (mS/m)";
        plot.ColMin[1] = 0;
        plot.ColMax[1] = 150;
        plot.ColWidth[1] = 1;
        plot.ColRefOn[1] = true;
        plot.ColRefValue[1] = 100;
        log.gExtraPlotData.assign(3, kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const float d = log.gDataTable(0, i);
            log.gExtraPlotData(0, i) = d;
            log.gExtraPlotData(1, i) = 40 + 30 * std::sin(d * 0.45f) + 50 * (d > 12 && d < 14);
        }
        // The example log's processor runs without a colour map: give the points the field colours
        // of their response, blue-grey soil turning orange with the product.
        for (int i = 0; i < kPoints; ++i) {
            const float k = std::clamp((log.gDataTable(1, i) - 25.0f) / 40.0f, 0.0f, 1.0f);
            log.gDataTable(2, i) = static_cast<float>(
                rgb(static_cast<int>(120 + 135 * k), static_cast<int>(150 + 10 * k), static_cast<int>(190 - 160 * k)));
        }
        if (colour) makeColourLog();
        // Callouts: RE, a range, a single depth, a note and one below the window.
        const float ranges[5][2] = {{-666, -666}, {7.5f, 9.5f}, {15.0f, 15.0f}, {11.0f, 11.0f}, {21.0f, 21.5f}};
        const char* captions[5] = {"Reference", "Product layer", "Thin seam", "", "Below the window"};
        for (int j = 0; j < 5; ++j) {
            data.Callout_Range(j, 0, ranges[j][0]);
            data.Callout_Range(j, 1, ranges[j][1]);
            data.Callout_Caption(j, captions[j]);
            plot.gCalloutOnPage[static_cast<size_t>(j)] = true;
            const int p = ranges[j][0] < 0 ? -1 : std::min(kPoints - 1, static_cast<int>(ranges[j][0] / 0.05f));
            const std::vector<float> w = p < 0 ? log.gREWave
                                               : std::vector<float>(log.gWaveMatrix.point(p).begin(), log.gWaveMatrix.point(p).end());
            std::copy(w.begin(), w.end(), log.gCalloutWaves.point(j).begin());
            signal[static_cast<size_t>(j)] = p < 0 ? 100.0f : log.gDataTable(1, p);
            stdDev[static_cast<size_t>(j)] = j == 1 ? 4.3f : 0;
            if (colour) {
                plot.gCalloutScale[static_cast<size_t>(2 * j)] = std::max(0.0f, ranges[j][0] - 1);
                plot.gCalloutScale[static_cast<size_t>(2 * j + 1)] = std::max(2.0f, ranges[j][1] + 1);
            } else {
                plot.gCalloutScale[static_cast<size_t>(2 * j)] = *std::min_element(w.begin(), w.end());
                plot.gCalloutScale[static_cast<size_t>(2 * j + 1)] = *std::max_element(w.begin(), w.end()) * 1.1f;
            }
        }
        data.Callout_Note(3, "Sheen on the rods at 11 ft; sample sent to the lab.");
    }

    // A Dravlin log with conductivity as its page carries it by default: conductivity, scatter,
    // fluorescence and rate beside the signal, and one extra plot; the main column is narrow.
    void makeDravlinLog() {
        data.mode("Dravlin");
        modes.gCondOn = true;
        plot.gChannelColors = {rgb(0, 0, 250), rgb(0, 200, 0), rgb(250, 120, 0), rgb(250, 0, 0)};
        const char* titles[5] = {"Cond (mS/m)", "Sctr (%RE)", "Fluor (%RE)", "Rate (in/s)", "PID (ppm)"};
        const float widths[5] = {1.5f, 1, 1, 1, 1};
        const float maxima[5] = {150, 40, 60, 1.2f, 200};
        for (size_t i = 0; i < 5; ++i) {
            plot.ColData[i] = i == 4 ? 1 : 3;
            plot.ColExtra[i] = i == 4;
            plot.ColTitle[i] = titles[i];
            plot.ColWidth[i] = widths[i];
            plot.ColMin[i] = 0;
            plot.ColMax[i] = maxima[i];
            plot.ColRefOn[i] = false;
        }
        plot.ColKey[2] = true;
    }

    // The Dravlin log with three extra plots, two titled without a blank: the main column is
    // about half an inch wide and the columns' titles are wider than their columns.
    void makeCrowdedDravlinLog() {
        makeDravlinLog();
        const char* titles[2] = {"Pressure(psi)", "Conductivity"};
        for (size_t i = 5; i < 7; ++i) {
            plot.ColData[i] = 1;
            plot.ColExtra[i] = true;
            plot.ColTitle[i] = titles[i - 5];
            plot.ColWidth[i] = 1;
            plot.ColMin[i] = 0;
            plot.ColMax[i] = 80;
            plot.ColRefOn[i] = false;
        }
    }

    // A Zanto log with conductivity, rate and two extra plots, one titled without a blank.
    void makeZantoCondLog() {
        modes.gCondOn = true;
        const char* titles[4] = {"Cond (mS/m)", "Rate (ft/s)", "PID (ppm)", "Pressure(psi)"};
        const float widths[4] = {1.5f, 1, 1, 1};
        const float maxima[4] = {150, 1.2f, 200, 80};
        for (size_t i = 0; i < 4; ++i) {
            plot.ColData[i] = i >= 2 ? 1 : 3;
            plot.ColExtra[i] = i >= 2;
            plot.ColTitle[i] = titles[i];
            plot.ColWidth[i] = widths[i];
            plot.ColMin[i] = 0;
            plot.ColMax[i] = maxima[i];
            plot.ColRefOn[i] = false;
        }
    }

    void makeColourLog() {
        modes.gColorMode = true;
        data.mode("ZANTO");
        plot.gValueMin = 0;
        plot.gValueMax = 1;
        plot.SignalUnit = "";
        for (int i = 0; i < kPoints; ++i) {
            const float d = log.gDataTable(0, i);
            // Brown sand over grey clay with a dark stained band.
            const float stain = std::exp(-std::pow((d - 8.5f) / 1.2f, 2.0f));
            int r = d < 12 ? 150 : 120, g = d < 12 ? 120 : 118, b = d < 12 ? 80 : 110;
            r = static_cast<int>(r * (1 - 0.6f * stain));
            g = static_cast<int>(g * (1 - 0.6f * stain));
            b = static_cast<int>(b * (1 - 0.5f * stain));
            log.gDataTable(1, i) = 1;
            log.gDataTable(2, i) = static_cast<float>(rgb(r, g, b));
        }
    }

    bool render(const QString& folder, const QString& name, float longSide, float shortSide, bool landscape,
                bool bare, bool inverse) {
        display::DrawLayer layer(&settings);
        display::Canvas picture(display::SurfaceKind::PagePicture, 10, 10);
        layer.SetInverseColors(inverse);
        bool land = landscape;
        float l = longSide, s = shortSide;
        plot.gLandscape = landscape;
        layer.PreparePictureTarget(picture, land, l, s, false);
        output::page::LogPageSources src{data, log, modes, settings, signal, stdDev};
        display::PlotScale record = plot;
        output::page::DrawLogPage(layer, src, extras, record, 0, bare, false, 0, 0);
        const QString png = QDir(folder).filePath(name + ".png");
        if (!picture.image().save(png)) {
            std::fprintf(stderr, "render page: cannot write %s\n", qPrintable(png));
            return false;
        }
        output::cDIBSection dib;
        dib.CreateFromPicture(picture);
        return output::SaveJPG(dib, QDir(folder).filePath(name + ".jpg").toStdString(), 80, prompter);
    }
};

}  // namespace

RYN_RENDER(page) {
    bool ok = true;
    {
        PageLog p(false);
        ok &= p.render(folder, "letter_upright", 11, 8.5f, false, false, false);
        ok &= p.render(folder, "letter_landscape", 11, 8.5f, true, false, false);
        ok &= p.render(folder, "tabloid_upright", 17, 11, false, false, false);
        ok &= p.render(folder, "inverse", 11, 8.5f, false, false, true);
        ok &= p.render(folder, "bare_with_scales", 11, 8.5f, false, true, false);
        p.settings.setChecked("AdvOptions", "chkBare_Scale", false);
        ok &= p.render(folder, "bare_without_scales", 11, 8.5f, false, true, false);
        p.settings.setChecked("AdvOptions", "chkBare_Scale", true);
        p.settings.setChecked("AdvOptions", "chkDraft", true);
        ok &= p.render(folder, "draft", 11, 8.5f, false, false, false);
    }
    {
        PageLog d(false);
        d.makeDravlinLog();
        ok &= d.render(folder, "dravlin_letter_upright", 11, 8.5f, false, false, false);
        ok &= d.render(folder, "dravlin_letter_landscape", 11, 8.5f, true, false, false);
        ok &= d.render(folder, "dravlin_tabloid_upright", 17, 11, false, false, false);
        ok &= d.render(folder, "dravlin_tabloid_landscape", 17, 11, true, false, false);
    }
    {
        PageLog d(false);
        d.makeCrowdedDravlinLog();
        ok &= d.render(folder, "dravlin_crowded_letter_upright", 11, 8.5f, false, false, false);
        ok &= d.render(folder, "dravlin_crowded_letter_landscape", 11, 8.5f, true, false, false);
        d.settings.setChecked("AdvOptions", "chkDepthScale_Hide", true);
        ok &= d.render(folder, "dravlin_crowded_depth_hidden_letter_upright", 11, 8.5f, false, false, false);
    }
    {
        PageLog z(false);
        z.makeZantoCondLog();
        z.settings.setChecked("AdvOptions", "chkDepthScale_Hide", true);
        ok &= z.render(folder, "zanto_cond_extras_depth_hidden_letter_upright", 11, 8.5f, false, false, false);
    }
    {
        PageLog z(false);
        z.makeZantoCondLog();
        ok &= z.render(folder, "zanto_cond_extras_letter_upright", 11, 8.5f, false, false, false);
    }
    {
        PageLog c(true);
        ok &= c.render(folder, "colour_log", 11, 8.5f, false, false, false);
    }
    return ok;
}
