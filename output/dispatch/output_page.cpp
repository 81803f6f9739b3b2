// Page preparation and rendering of the outputs: the screen plots brought up to
// date, the callout texts, and the page's column table of secondary plots.
#include "output/dispatch/output_dispatcher.h"

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "output/page/log_page.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace output {

namespace {

// A check box counts as ticked only with the value 1 (a greyed box is not).
bool ticked(const core::Settings& s, const char* section, const char* name, int index = -1) {
    return s.checkState(section, name, index) == 1;
}

// Reads a number box through the shared text conversion, so axis bounds and reference levels typed
// by the user are parsed alike. Index -1 addresses a control that stands alone; 0 and up pick one
// box of an indexed group.
float boxNumber(const core::Settings& s, const char* section, const char* name, int index = -1) {
    return core::modTools::TextBoxToSingle(s.text(section, name, index));
}

// rfind with start position 0 can match only at the very beginning, so the text is not searched
// any further: "Pressure" passes for "Pres", "Max Pres" does not.
bool startsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

}  // namespace

// Registers the start values of the controls that the page code reads, so a settings set without
// them still gives a usable page. A control read in Output_PreparePage or Output_RenderPage under
// a new name needs its default here too. In an option group exactly one index starts as "True".
void declareOutputControls(core::Settings& s) {
    const int p = 990;
    for (const char* n : {"chkShowLog", "chk2nd_Plot_Cond", "chk2nd_Plot_Rate", "chk2nd_Plot_Blow", "chk2nd_Plot_Scat",
                          "chk2nd_Plot_Fluor"})
        s.declareDefault("AdvOptions", p, n, -1, "1");
    for (const char* n : {"chkPDFview", "chkPrint_Black", "chkHideInfo", "chkReferenceLineRE", "chkReferenceLineDepth",
                          "chkReferenceLineCond", "chkDepth_Clip", "chkDepth_ClipMIN", "chkScatterFill",
                          "chkDepthScale_Hide"})
        s.declareDefault("AdvOptions", p, n, -1, "0");
    // The levels have sensible texts from the start although their check boxes start at "0";
    // ticking a box is then enough to get a line.
    s.declareDefault("AdvOptions", p, "txtReferenceLineRE", -1, "20");
    s.declareDefault("AdvOptions", p, "txtReferenceLineDepth", -1, "10");
    s.declareDefault("AdvOptions", p, "txtReferenceLineCond", -1, "200");
    s.declareDefault("AdvOptions", p, "txtDepth_Clip_Value", -1, "40");
    s.declareDefault("AdvOptions", p, "txtDepth_ClipMIN_Value", -1, "5");
    s.declareDefault("AdvOptions", p, "optOrientation", 0, "True");
    s.declareDefault("AdvOptions", p, "optOrientation", 1, "False");
    s.declareDefault("AdvOptions", p, "optPrintSize", 0, "True");
    s.declareDefault("AdvOptions", p, "optPrintSize", 1, "False");
    for (const char* n : {"chk2ndScale_Cond", "chk2ndScale_Sctr", "chk2ndScale_Fluor", "chk2ndScale_Rate",
                          "chk2ndLog_Cond"})
        s.declareDefault("Tab", p, n, -1, "0");
    // Index 0 is the lower bound and index 1 the upper one, the order in which the scale helper of
    // Output_PreparePage reads them.
    for (const char* n : {"txt2ndScale_Cond", "txt2ndScale_Sctr", "txt2ndScale_Fluor", "txt2ndScale_Rate"}) {
        s.declareDefault("Tab", p, n, 0, "0");
        s.declareDefault("Tab", p, n, 1, "100");
    }
    for (int i = 0; i < 3; ++i) s.declareDefault("Tab", p, "txtPFscale", i, "100");
    s.declareDefault("WaveMath", p, "chkCustomLegend", -1, "0");
    s.declareDefault("WaveMath", p, "txtCustomLegend", 0, "");
    s.declareDefault("WaveMath", p, "txtCustomLegend", 1, "");
    for (const char* n : {"chkAuto_RAW", "chkAuto_DAT", "chkAuto_JPG", "chkAuto_PDF"})
        s.declareDefault("FTP", p, n, -1, "0");
    // Five callout slots, the same count as the callout loops in Output_PreparePage and
    // Output_RenderPage.
    for (int i = 0; i < 5; ++i) {
        s.declareDefault("Callout", p, "txtWave", i, "");
        s.declareDefault("Callout", p, "txtNote", i, "");
        s.declareDefault("Callout", p, "chkTxt", i, "0");
    }
    s.declareDefault("Butterfly", p, "optPlot", 0, "True");
    s.declareDefault("Butterfly", p, "optPlot", 1, "False");
    s.declareDefault("Butterfly", p, "optPlot", 2, "False");
}

// Builds the caption of a callout from its stored depth range; slots count from 0, captions from
// 1. A range of 0 to 0 means an empty slot and gives the bare head. Outside colour mode, slot 0
// with 12.3 to 12.5 gives "Callout 1: 12.30-12.50", and equal bounds give a single depth. The text
// before the depth must keep its length, because Output_PreparePage cuts it off by position.
std::string calloutCaptionFromRange(const core::cRYN_Data& data, int slot, bool colorMode) {
    const std::string head = "Callout " + std::to_string(slot + 1);
    const float top = data.Callout_Range(slot, 0);
    const float bottom = data.Callout_Range(slot, 1);
    if (top == 0.0f && bottom == 0.0f) return head;
    std::string depth;
    // Colour mode is tested first, so there the marker values -666 and -999 are not looked at and
    // the range is printed with one decimal.
    if (colorMode) {
        depth = core::regional::formatNumber(top, "#0.0") + "-" + core::regional::formatNumber(bottom, "#0.0");
    } else if (top == -666.0f) {
        depth = "RE";
    } else if (top == -999.0f) {
        depth = "Background";
    } else if (top == bottom) {
        depth = core::regional::formatNumber(top, "#0.00");
    } else {
        depth = core::regional::formatNumber(top, "#0.00") + "-" + core::regional::formatNumber(bottom, "#0.00");
    }
    return head + ": " + depth;
}

// Fills the shared plot record from the settings, the log and the data; Output_RenderPage later
// draws from that record. The plots come first because the column scales further down use the
// maxima and windows they leave behind. The column table is then cleared, filled, and only at the
// end adjusted for logarithmic axes, since that step needs the final bounds.
void OutputDispatcher::Output_PreparePage() {
    core::Settings& s = ctx_.settings;
    core::cRYN_Data& d = ctx_.data;
    const core::Modes& m = ctx_.modes;
    const core::LogArrays& log = ctx_.log;
    display::PlotScale& p = gPlotInfo();

    // 1. The screen plots; they set the depth and value windows of the record.
    if (ctx_.logPlotAll) {
        // A supplied plot routine takes precedence and runs even when the data table is empty; the
        // plotter built here runs only when there are rows to plot.
        ctx_.logPlotAll();
    } else if (!log.gDataTable.empty()) {
        display::LogPlotter plotter(ctx_.layer, s, ctx_.plotState);
        display::LogPlotSurfaces none;
        plotter.Log_PlotAll(log, m, d, none);
    }

    // 2, 3.
    p.gHideInfo = s.checkState("AdvOptions", "chkHideInfo") != 0;
    // Option index 1 is landscape, the same button that placePage reads for the PDF page, so
    // picture and page turn together.
    p.gLandscape = s.selected("AdvOptions", "optOrientation", 1);

    // 4. Callouts.
    for (int i = 0; i < 5; ++i) {
        const size_t k = static_cast<size_t>(i);
        // A slot is on the page unless both of its bounds are zero; a range that starts at the
        // surface, such as 0 to 2, still counts.
        p.gCalloutOnPage[k] = !(d.Callout_Range(i, 0) == 0.0f && d.Callout_Range(i, 1) == 0.0f);
        d.Callout_Caption(i, s.text("Callout", "txtWave", i));
        const std::string note = s.text("Callout", "txtNote", i);
        if (ticked(s, "Callout", "chkTxt", i)) {
            if (p.gCalloutOnPage[k]) {
                const std::string frame = ctx_.calloutFrameCaption ? ctx_.calloutFrameCaption(i)
                                                                   : calloutCaptionFromRange(d, i, m.gColorMode);
                // "Callout 1: " is 11 characters long, so "Callout 1: 12.30-12.50" leaves
                // "12.30-12.50". The bare "Callout 1" has only 9 and gives an empty range instead
                // of an out-of-range substr. This relies on one-digit slot numbers and on a
                // supplied caption having the same head.
                const std::string range = frame.size() > 11 ? frame.substr(11) : std::string();
                d.Callout_Note(i, "Note " + range + ":\r" + note);
            } else {
                d.Callout_Note(i, note);
            }
        } else {
            // An unticked slot gets an empty note, so a text from an earlier preparation does not
            // stay on the page.
            d.Callout_Note(i, "");
        }
    }

    // 5. Clear the column table.
    for (int c = 0; c < display::PlotScale::kPageColumns; ++c) {
        // ColMin, ColMax and ColTitle are not reset here: whoever fills a column must set all
        // three, as the blocks below do.
        const size_t k = static_cast<size_t>(c);
        p.ColData[k] = 0;
        p.ColDepthOffset[k] = 0;
        p.ColWidth[k] = 0;
        p.ColRefValue[k] = 0;
        p.ColKey[k] = p.ColBlows[k] = p.ColRefOn[k] = p.ColLog[k] = false;
        p.ColMulti[k] = p.ColMunsell[k] = p.ColFill[k] = p.ColExtra[k] = false;
    }

    // 6. Fill the columns in their fixed order. The table holds ten entries: a column beyond them
    // is left off the page.
    size_t n = 0;
    constexpr size_t kMax = display::PlotScale::kPageColumns;
    // Sets the bounds of column e: the two typed values when the user's scale is ticked, otherwise
    // 0 to the computed maximum, but at least 1. A conductivity maximum of 200 arrives as 220,
    // giving 10 percent headroom; a maximum of 0.5 arrives as 0.55 and becomes 1, so an empty
    // signal still has an axis with some height.
    auto scale = [&](size_t e, const char* check, const char* box, float computedMax) {
        if (ticked(s, "Tab", check)) {
            p.ColMin[e] = boxNumber(s, "Tab", box, 0);
            p.ColMax[e] = boxNumber(s, "Tab", box, 1);
        } else {
            p.ColMin[e] = 0;
            p.ColMax[e] = std::max(computedMax, 1.0f);
        }
    };
    // Scatter and fluorescence columns exist only in this mode and outside colour mode.
    const bool lifPage = m.gProcessMode == core::kProcessDravlin && !m.gColorMode;

    if (m.gCondOn && ticked(s, "AdvOptions", "chk2nd_Plot_Cond") && n < kMax) {
        const size_t e = n++;
        scale(e, "chk2ndScale_Cond", "txt2ndScale_Cond", static_cast<float>(d.Cond_Max() * 1.1));
        // Matters for typed bounds only, as the computed maximum is at least 1 already. It also
        // keeps the logarithm taken in step 7 from going below zero for the upper bound.
        if (p.ColMax[e] < 1.0f) p.ColMax[e] = 1.0f;
        // Number 4 is taken by the scatter column in Dravlin mode, so conductivity is read from 7
        // there and from 4 otherwise.
        p.ColData[e] = m.gProcessMode == core::kProcessDravlin ? 7 : 4;
        p.ColMulti[e] = false;
        p.ColTitle[e] = "Cond (mS/m)";
        p.ColDepthOffset[e] = d.CondOffset();
        // With the rate column beside it the width is 1.5, and 1.5 plus the rate's 1.0 equals the
        // 2.5 used alone, so the pair takes the same room.
        p.ColWidth[e] = s.checkState("AdvOptions", "chk2nd_Plot_Rate") == 0 ? 2.5f : 1.5f;
        if (ticked(s, "AdvOptions", "chkReferenceLineCond")) {
            p.ColRefOn[e] = true;
            p.ColRefValue[e] = boxNumber(s, "AdvOptions", "txtReferenceLineCond");
        }
        p.ColLog[e] = ticked(s, "Tab", "chk2ndLog_Cond");
    }
    if (lifPage && ticked(s, "AdvOptions", "chk2nd_Plot_Scat") && n < kMax) {
        const size_t e = n++;
        scale(e, "chk2ndScale_Sctr", "txt2ndScale_Sctr", static_cast<float>(d.Scatter_Max() * 1.1));
        p.ColData[e] = 4;
        p.ColTitle[e] = "Sctr (%RE)";
        p.ColWidth[e] = 1.0f;
        // The fill needs the colour scale of the log as well as the tick.
        p.ColFill[e] = ticked(s, "AdvOptions", "chkScatterFill") && log.gDVColorScaleOn;
    }
    if (lifPage && ticked(s, "AdvOptions", "chk2nd_Plot_Fluor") && n < kMax) {
        const size_t e = n++;
        scale(e, "chk2ndScale_Fluor", "txt2ndScale_Fluor", static_cast<float>(d.Fluor_Max() * 1.1));
        p.ColData[e] = 5;
        p.ColMulti[e] = true;
        p.ColKey[e] = true;
        p.ColTitle[e] = "Fluor (%RE)";
        p.ColWidth[e] = 1.0f;
    }
    if (ticked(s, "AdvOptions", "chk2nd_Plot_Rate") && n < kMax) {
        const size_t e = n++;
        scale(e, "chk2ndScale_Rate", "txt2ndScale_Rate", static_cast<float>(d.Rate_Max() * 1.1));
        p.ColData[e] = 3;
        p.ColTitle[e] = m.gMetric ? "Rate (cm/s)" : "Rate (in/s)";
        p.ColWidth[e] = 1.0f;
        // Blows share the rate column and are switched on only if the log holds a blow count other
        // than zero.
        p.ColBlows[e] = ticked(s, "AdvOptions", "chk2nd_Plot_Blow") && d.Blow_Max() != 0.0f;
    }
    if (!log.gPresFlowTable.empty()) {
        const char* titles[3] = {"P Up (PSI)", "P Dwn (PSI)", "F (mL/min)"};
        for (int r = 0; r < 3 && n < kMax; ++r) {
            const size_t e = n++;
            p.ColMin[e] = 0;
            p.ColMax[e] = boxNumber(s, "Tab", "txtPFscale", r);
            // The three series carry the consecutive numbers 102, 103 and 104, in the order of the
            // titles and of the txtPFscale boxes.
            p.ColData[e] = 102 + r;
            p.ColTitle[e] = titles[r];
            p.ColWidth[e] = 1.0f;
        }
    }
    // Logs started before 2012-02-02 stored no depth offset of their extra plots: their pressure
    // plots sat 0.708 ft below the probe's reference point.
    const bool oldLog = core::toSerialDate(d.Time_Start()) < core::toSerialDate(core::DateTime{2012, 2, 2});
    // k counts from 1 while the arrays start at 0, hence x = k - 1. The loop stops at the log's
    // own count, at the slots the arrays have, or when the table is full, whichever comes first.
    for (int k = 1; k <= log.gExtraPlotCount && k <= core::kExtraPlotSlots && n < kMax; ++k) {
        const size_t e = n++;
        const size_t x = static_cast<size_t>(k - 1);
        p.ColExtra[e] = true;
        p.ColMin[e] = log.gExtraPlotMin[x];
        p.ColMax[e] = std::max(log.gExtraPlotMax[x], 1.0f);
        p.ColData[e] = log.gExtraPlotColumn[x];
        p.ColMulti[e] = log.gExtraPlotMultiCol[x];
        p.ColMunsell[e] = log.gExtraPlotMunsell[x];
        p.ColTitle[e] = log.gExtraPlotTitle[x];
        p.ColWidth[e] = log.gExtraPlotFactor[x];
        if (oldLog) {
            const bool pressure = startsWith(log.gExtraPlotTitle[x], "Pres") && d.PresFlow();
            // Depths follow the unit of the log: 0.708 ft is about 0.216 m. Other extra plots of
            // such a log get no offset.
            p.ColDepthOffset[e] = pressure ? (m.gMetric ? static_cast<float>(0.708 * 0.3048) : 0.708f) : 0.0f;
        } else {
            p.ColDepthOffset[e] = log.gExtraPlotDepthOffset[x];
        }
    }

    // 7. Logarithmic columns: both bounds whole powers of ten, rounded upwards.
    for (size_t e = 0; e < kMax; ++e) {
        if (!p.ColLog[e]) continue;
        // Zero and negative bounds have no logarithm, so they count as 1, whose logarithm is 0.
        double lo = p.ColMin[e] <= 0.0f ? 1.0 : p.ColMin[e];
        double hi = p.ColMax[e];
        float min = static_cast<float>(std::pow(10.0, core::modTools::RoundUp(core::modTools::Log10Safe(lo))));
        // The lower end never falls below 1: a typed 0.05 would give a power of ten under 1 and is
        // lifted.
        if (min < 1.0f) min = 1.0f;
        p.ColMin[e] = min;
        // An upper bound of 220 has the logarithm 2.34, rounded up to 3, so the axis ends at 1000.
        p.ColMax[e] = static_cast<float>(std::pow(10.0, core::modTools::RoundUp(core::modTools::Log10Safe(hi))));
    }

    // 8. Main signal texts.
    p.SignalUnit = "%RE";
    p.gSignalAxisTitle = "Signal (%RE)";
    // Box 1 holds the unit and box 0 the name: "Yield" and "mV" make the axis title "Yield (mV)".
    if (ticked(s, "WaveMath", "chkCustomLegend")) {
        p.SignalUnit = s.text("WaveMath", "txtCustomLegend", 1);
        p.gSignalAxisTitle = s.text("WaveMath", "txtCustomLegend", 0) + " (" + s.text("WaveMath", "txtCustomLegend", 1) + ")";
    }
}

// Draws the prepared page into the layer. Output_PreparePage has to run first, because the callout
// flags and the column table are taken from the shared plot record as they stand.
void OutputDispatcher::Output_RenderPage(bool bare, bool mirror, float partOffset) {
    const core::Settings& s = ctx_.settings;
    // The factor of 1 or 0 passes a level of 0 for a reference line that is switched off, whatever
    // number its box still holds.
    const float reLevel = boxNumber(s, "AdvOptions", "txtReferenceLineRE") *
                          (s.checked("AdvOptions", "chkReferenceLineRE") ? 1.0f : 0.0f);
    const float depthLevel = boxNumber(s, "AdvOptions", "txtReferenceLineDepth") *
                             (s.checked("AdvOptions", "chkReferenceLineDepth") ? 1.0f : 0.0f);
    page::LogPageSources sources{ctx_.data, ctx_.log, ctx_.modes, ctx_.settings};
    if (ctx_.wave) {
        // Must come before the tau step and the drawing, as both work with the callout figures;
        // without a waveform object the existing figures and boundaries stay.
        page::takeCalloutFigures(sources, *ctx_.wave);
        // The insets colour the channels as the screen does: at the boundaries of the processor in use.
        ctx_.extras.boundaries = {ctx_.wave->Cutoff_lIndex(0), ctx_.wave->Cutoff_lIndex(1), ctx_.wave->Cutoff_lIndex(2)};
    }
    // The slots' tau lines are those of their present waveforms, as the callout window shows them
    // (the fits are kept, so the insets reuse them).
    if (ctx_.modes.gLifetimeOn && !ctx_.modes.gColorMode && !bare)
        for (int j = 0; j < 5; ++j)
            if (gPlotInfo().gCalloutOnPage[static_cast<size_t>(j)])
                page::Fit_ShowTau(nullptr, ctx_.extras, ctx_.log.gCalloutWaves, j, gPlotInfo(), 0, 0, 0, 0);
    page::DrawLogPage(ctx_.layer, sources, ctx_.extras, gPlotInfo(), reLevel, bare, mirror, partOffset, depthLevel);
}

}  // namespace output
