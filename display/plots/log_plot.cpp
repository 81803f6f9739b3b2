/*
 * Turns the log tables and the record's figures into curves and axis labels on whichever canvases
 * the caller supplies. The depth window is settled first, because the curves and the depth axis
 * read it from the shared plot scale. Each plot then writes its value range into that same scale,
 * draws its curve and labels its axis, so a range must be set again whenever another plot has come
 * between. The main signal comes last, and its range is what the scale holds after the pass. The
 * depth, scatter and fluorescence ranges are also kept separately in the plot state.
 */
#include "display/plots/log_plot.h"

#include <cmath>

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "display/draw/axis.h"
#include "display/draw/canvas.h"
#include "display/draw/data_curve.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/plots/display_settings.h"

namespace display {

namespace {

// A logarithmic value range: both ends on the powers of ten at or above them.
void logRange(float& mn, float& mx) {
    // The lower end is lifted to 1 because a logarithm has no value at zero or below. The upper
    // end gets no such care here, so callers must pass one above zero. A range of 0 to 220 becomes
    // 1 to 1000.
    if (mn <= 1) mn = 1;
    mn = static_cast<float>(std::pow(10.0, core::modTools::RoundUp(std::log10(static_cast<double>(mn)))));
    mx = static_cast<float>(std::pow(10.0, core::modTools::RoundUp(std::log10(static_cast<double>(mx)))));
}

}  // namespace

// Takes a copy of the figures, so the drawing code works on plain values and needs no access to
// the record itself.
LogFigures figuresOf(const core::cRYN_Data& r) {
    LogFigures f;
    f.DataPoints = r.DataPoints();
    f.Depth_Max_Ft = r.Depth_Max_Ft();
    f.Depth_Max_M = r.Depth_Max_M();
    f.CondOffset = r.CondOffset();
    f.Blow_Max = r.Blow_Max();
    f.Rate_Max = r.Rate_Max();
    f.Scatter_Max = r.Scatter_Max();
    f.Fluor_Max = r.Fluor_Max();
    f.Cond_Max = r.Cond_Max();
    f.Signal_MaxValue = r.Signal_MaxValue();
    return f;
}

// Index -1 stands for a single control, 0 and up for the members of a control array. Defaults are
// stored as text, and the plots turn them into numbers or ticks when they read them.
void declareLogPlotControls(core::Settings& s) {
    s.declareDefault("AdvOptions", 1, "chkDepth_Clip", -1, "0");
    s.declareDefault("AdvOptions", 2, "txtDepth_Clip_Value", -1, "40");
    s.declareDefault("AdvOptions", 3, "chkDepth_ClipMIN", -1, "0");
    s.declareDefault("AdvOptions", 4, "txtDepth_ClipMIN_Value", -1, "5");
    s.declareDefault("AdvOptions", 5, "chkDepthScale_Hide", -1, "0");
    s.declareDefault("AdvOptions", 6, "chkScatterFill", -1, "0");
    s.declareDefault("AdvOptions", 7, "chkHideInfo", -1, "0");
    s.declareDefault("AdvOptions", 8, "txtPrinterMargin", 0, "0.6");
    s.declareDefault("AdvOptions", 8, "txtPrinterMargin", 1, "0.6");
    s.declareDefault("WaveMath", 1, "chkAvgInterval", -1, "0");
    // Exactly one member of each option group starts as "True", the first, so the rate window
    // opens on choice 0, the rate itself.
    for (int i = 0; i < 4; ++i) s.declareDefault("Rate", 1, "optSecondaryPlot", i, i == 0 ? "True" : "False");
    for (int i = 0; i < 3; ++i) s.declareDefault("Butterfly", 1, "optPlot", i, i == 0 ? "True" : "False");
    declareControlPanelControls(s);
}

// Works through the rate, scatter, fluorescence, conductivity and main signal plots in that order,
// all on the one depth window set at the start. Surfaces that are null are skipped, but the ranges
// left in the state are still worked out for them where the mode calls for them.
bool LogPlotter::Log_PlotAll(const core::LogArrays& log, const core::Modes& modes, const LogFigures& record,
                             LogPlotSurfaces& sf) {
    // Leaving here keeps the scale and the ranges of the previous pass untouched.
    if (log.gDataTable.empty()) return false;
    const TableView data = TableView::of(log.gDataTable);
    // Which sensor columns exist depends on the log, so the secondary curves below are checked
    // against this before they are drawn.
    const int lastColumn = data.lastColumn();
    PlotScale& sc = state_.gPlotScale;
    core::Settings& st = settings_;
    auto number = [&](const char* section, const char* name, int index = -1) {
        return static_cast<float>(core::leadingNumber(st.text(section, name, index)));
    };
    auto ticked = [&](const char* section, const char* name, int index = -1) {
        return st.checked(section, name, index);
    };

    // The cut flags are copied as bytes into a member, whose storage later passes can reuse.
    cuts_.assign(log.gPointCut.begin(), log.gPointCut.end());
    const CurveLog curveLog{record.DataPoints, cuts_};

    // Depth clip: local to the plot; the record's maximum depth stays as the log has it.
    const bool clip = ticked("AdvOptions", "chkDepth_Clip");
    // The maximum is picked in the unit on show. A clip depth replaces it as typed, without
    // conversion, so it counts in that same unit.
    float deepest = modes.gMetric ? record.Depth_Max_M : record.Depth_Max_Ft;
    if (clip) {
        const float c = number("AdvOptions", "txtDepth_Clip_Value");
        layer_.SetPlotMaxFixed1(true, c);
        deepest = c;
    } else {
        layer_.SetPlotMaxFixed1(false, 100000);
    }
    sf.depthUnitCaption = modes.gMetric ? "M" : "Ft";
    // The conductivity curve is drawn shifted down by this offset, so the window grows by the same
    // amount to hold its deepest point. With a depth of 40 and an offset of 1.5 the window must
    // reach 41.5.
    if (modes.gCondOn) deepest += record.CondOffset;

    // Either of these two ticks fixes both ends of the depth window, and the log's own depths are
    // then left out of account.
    if (ticked("Tab", "chkManualScaleLog", 0) || ticked("Tab", "chkManualScaleLog", 2)) {
        sc.gDepthTop = number("Tab", "txtDepthMin");
        sc.gDepthBottom = number("Tab", "txtDepthMax");
    } else {
        // The window starts at zero or higher up: a first depth of 3 gives a top of 0, while a
        // first depth of -0.5 is kept so that the start of the log stays in view.
        float top = data.at(0, 0);
        if (top > 0) top = 0;
        // A very short log still gets a window worked out for a depth of 1.8, so it is not
        // stretched over the whole picture. The bottom then falls on a whole number of tick steps:
        // from a top of 0, a step of 5 and a count of 9 give 45.
        const float m = std::max(deepest, 1.8f);
        const TickStep ts = AxisTickStep(m, top, 10);
        sc.gDepthTop = top;
        sc.gDepthBottom = top + ts.step * static_cast<float>(ts.count);
    }
    // An empty or reversed window, such as 10 to 10 typed by hand, becomes 10 to 11, because the
    // span must not be zero or negative. The test is written as a negation so that a bottom that
    // is not a number also ends up here.
    if (!(sc.gDepthBottom > sc.gDepthTop)) sc.gDepthBottom = sc.gDepthTop + 1;

    // Collects the arguments for one curve against depth column 0. Height and width come from the
    // picture passed in, not from the layer's current target, so a curve can be sized by one
    // canvas and drawn on another.
    auto curve = [&](const TableView&, int valueColumn, int colourColumn, bool perPoint, Canvas& picture,
                     int32_t lineColour, float depthOffset = 0, bool logarithmic = false) {
        CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = valueColumn;
        a.colourColumn = colourColumn;
        a.perPointColours = perPoint;
        a.height = static_cast<float>(picture.scaleHeight());
        a.width = static_cast<float>(picture.scaleWidth());
        a.lineColour = lineColour;
        a.depthOffset = depthOffset;
        a.logarithmic = logarithmic;
        return a;
    };
    // Draws on whatever target the layer has at the moment, so the caller must set the target
    // first. The value range is likewise taken from the shared scale as it stands at this call.
    auto draw = [&](const TableView& table, CurveArgs a) {
        if (table.valid()) DrawDataCurve(layer_, table, curveLog, sc, a);
    };
    // Leaves the layer pointing at the label canvas. A caller that goes on to draw a curve has to
    // set the target back to its picture.
    auto valueLabels = [&](Canvas& target, float top, float left, float height, float width, float mn,
                           float mx, int intervals, bool logarithmic, int size = 7) {
        AxisSpec a;
        a.orientation = AxisOrientation::Horizontal;
        a.labelSize = size;
        a.top = top, a.left = left, a.height = height, a.width = width;
        a.intervals = intervals;
        a.logarithmic = logarithmic;
        layer_.SetTarget(target);
        DrawAxisLabels(layer_, a, mn, mx);
    };
    // Labels one panel of the graph screen on the strip that belongs to it. With a strip 1200 wide
    // and a panel 1000 wide, the axis starts at 200 and spans 1000. If either canvas is absent,
    // neither is refreshed here.
    auto graphLabels = [&](int i, float mn, float mx, int intervals, bool logarithmic) {
        Canvas* scale = sf.graphScaleH[i];
        Canvas* plot = sf.graphPlot[i];
        if (!scale || !plot) return;
        layer_.SetTargetAndClear(*scale);
        // A scale wider than its panel starts that much left of it: the ticks stand under the panel.
        const float margin = static_cast<float>(std::max(0.0, scale->scaleWidth() - plot->scaleWidth()));
        valueLabels(*scale, 0, margin, 0, static_cast<float>(plot->scaleWidth()), mn, mx, intervals,
                    logarithmic);
        // The graph screen shows what it is told to refresh: a drawing without it stays off screen
        // until the window happens to be painted again.
        scale->refresh();
        plot->refresh();
    };
    const bool graphs = sf.graphsShown;
    // A secondary window's value range: its fixed scale when ticked, else 0 to 110 % of the log's maximum.
    auto secondaryRange = [&](const char* fixedBox, const char* fixedText, float logMaximum) {
        // Both branches write straight into the shared scale and replace the range of the plot
        // before. A maximum of 200 gives 0 to 220, which leaves headroom above the highest value.
        // A log maximum of zero gives an empty range, which the callers widen to 1 before drawing.
        if (ticked("Tab", fixedBox)) {
            sc.gValueMin = number("Tab", fixedText, 0);
            sc.gValueMax = number("Tab", fixedText, 1);
        } else {
            sc.gValueMin = 0;
            sc.gValueMax = logMaximum * 1.1f;
        }
    };

    // Rate window.
    if (lastColumn >= 3 && sf.rate.picture) {
        Canvas& pic = *sf.rate.picture;
        layer_.SetTargetAndClear(pic);
        const bool blows = record.Blow_Max != 0 && !log.gBlowTable.empty();
        // Sets the shared value range to 0 to 1 for the blow table, so whoever calls this must set
        // the range of the next curve afterwards.
        auto drawBlows = [&](Canvas& target) {
            sc.gValueMin = 0;
            sc.gValueMax = 1;
            CurveArgs a = curve(TableView::of(log.gBlowTable), 1, 2, true, target, kRed);
            a.colourBand = true;
            draw(TableView::of(log.gBlowTable), a);
        };
        // The blows go first for two reasons: the curve is then drawn over them, and the range set
        // just below replaces their 0 to 1.
        if (blows) drawBlows(pic);
        const bool fixedRate = ticked("Tab", "chk2ndScale_Rate");
        secondaryRange("chk2ndScale_Rate", "txt2ndScale_Rate", record.Rate_Max);
        if (sc.gValueMax <= 0) sc.gValueMax = 1;
        // A stored choice of pressure or flow cannot be shown without that table, so the setting
        // itself is put back to choice 0 and the window is told through the callback. The callback
        // can run other drawing code, hence the target is set again after it.
        if (log.gPresFlowTable.empty() && st.selectedIndex("Rate", "optSecondaryPlot") > 0) {
            st.select("Rate", "optSecondaryPlot", 0);
            if (sf.rateChoiceForced) sf.rateChoiceForced();
            layer_.SetTarget(pic);
        }
        // The choice is read afresh because it may just have been reset. A negative index, with no
        // option selected, counts as choice 0.
        int choice = st.selectedIndex("Rate", "optSecondaryPlot");
        if (choice < 0 || (choice > 0 && log.gPresFlowTable.empty())) choice = 0;
        if (choice == 0) {
            draw(data, curve(data, 3, 2, false, pic, kBlack));
        } else {
            // Pressure and flow take their upper end from their own scale box, choice 1 from box 0
            // up to choice 3 from box 2. With the fixed scale ticked, the range set above stays in
            // force instead.
            if (!fixedRate) {
                sc.gValueMin = 0;
                sc.gValueMax = number("Tab", "txtPFscale", choice - 1);
            }
            const TableView pf = TableView::of(log.gPresFlowTable);
            // Choices 1 to 3 are found in columns 2 to 4 of the pressure and flow table.
            draw(pf, curve(pf, choice + 1, 2, false, pic, kBlack));
        }
        // Set aside because drawing the blows on the graph panel overwrites the shared range.
        const float mn = sc.gValueMin, mx = sc.gValueMax;
        if (sf.rate.form) {
            layer_.SetTargetAndClear(*sf.rate.form);
            valueLabels(*sf.rate.form, sf.rate.top, sf.rate.left, static_cast<float>(pic.scaleHeight()),
                        static_cast<float>(pic.scaleWidth()), mn, mx, 3, false);
            sf.rate.form->refresh();
        }
        pic.refresh();
        if (graphs && sf.graphPlot[3]) {
            Canvas& g = *sf.graphPlot[3];
            layer_.SetTargetAndClear(g);
            // Only the blows disturb the range, so it is put back only when they were drawn.
            if (blows) {
                drawBlows(g);
                sc.gValueMin = mn;
                sc.gValueMax = mx;
            }
            draw(data, curve(data, 3, 2, false, g, kBlack));
            graphLabels(3, mn, mx, 3, false);
        }
    }

    // Scatter and fluorescence windows (Dravlin processing).
    if (modes.gProcessMode == 1 && !modes.gColorMode) {
        // The two ranges are kept as functions because the combined window further down has to
        // switch the shared scale back and forth between them.
        auto scatterRange = [&] {
            secondaryRange("chk2ndScale_Sctr", "txt2ndScale_Sctr", record.Scatter_Max);
        };
        auto fluorRange = [&] { secondaryRange("chk2ndScale_Fluor", "txt2ndScale_Fluor", record.Fluor_Max); };
        // The colour bands replace the plain scatter curve when the option is ticked, the log has
        // its colour scale switched on and that table has content. Otherwise column 4 of the data
        // table is drawn.
        const bool scatterBands =
            ticked("AdvOptions", "chkScatterFill") && log.gDVColorScaleOn && !log.gDVColorScale.empty();
        // Neither this nor the fluorescence counterpart clears the canvas; the caller does that
        // beforehand.
        auto drawScatter = [&](Canvas& target, Canvas& sizeFrom) {
            layer_.SetTarget(target);
            if (scatterBands) {
                const TableView dv = TableView::of(log.gDVColorScale);
                draw(dv, curve(dv, 1, 2, true, sizeFrom, kBlack));
            } else if (lastColumn >= 4) {
                draw(data, curve(data, 4, 2, false, sizeFrom, kBlack));
            }
        };
        auto drawFluor = [&](Canvas& target, Canvas& sizeFrom) {
            layer_.SetTarget(target);
            // The values are in column 5 and the colour of each point in column 6, so a table that
            // ends at column 5 gives no curve.
            if (lastColumn >= 6) draw(data, curve(data, 5, 6, true, sizeFrom, kBlack));
        };
        auto zeroMax = [&] {
            if (sc.gValueMax <= 0) sc.gValueMax = 1;
        };

        scatterRange();
        // Stored before the zero maximum is widened: a log without scatter leaves 0 to 0 here,
        // although it is drawn on a scale of 0 to 1. The fluorescence range below is kept in the
        // same way.
        state_.gScatterRange = {sc.gValueMin, sc.gValueMax};
        zeroMax();
        if (sf.scatter.picture) {
            Canvas& pic = *sf.scatter.picture;
            layer_.SetTargetAndClear(pic);
            drawScatter(pic, pic);
            if (sf.scatter.form) {
                layer_.SetTargetAndClear(*sf.scatter.form);
                valueLabels(*sf.scatter.form, sf.scatter.top, sf.scatter.left,
                            static_cast<float>(pic.scaleHeight()), static_cast<float>(pic.scaleWidth()),
                            sc.gValueMin, sc.gValueMax, 3, false);
                sf.scatter.form->refresh();
            }
            pic.refresh();
        }
        // The graph panel does not depend on the separate window being open; the range set above
        // still stands.
        if (graphs && sf.graphPlot[1]) {
            layer_.SetTargetAndClear(*sf.graphPlot[1]);
            drawScatter(*sf.graphPlot[1], *sf.graphPlot[1]);
            graphLabels(1, sc.gValueMin, sc.gValueMax, 3, false);
        }

        // From here the shared scale belongs to fluorescence, so whatever draws scatter has to
        // come before this line or set its range again.
        fluorRange();
        state_.gFluorRange = {sc.gValueMin, sc.gValueMax};
        zeroMax();
        if (sf.fluor.picture) {
            Canvas& pic = *sf.fluor.picture;
            layer_.SetTargetAndClear(pic);
            drawFluor(pic, pic);
            if (sf.fluor.form) {
                layer_.SetTargetAndClear(*sf.fluor.form);
                valueLabels(*sf.fluor.form, sf.fluor.top, sf.fluor.left,
                            static_cast<float>(pic.scaleHeight()), static_cast<float>(pic.scaleWidth()),
                            sc.gValueMin, sc.gValueMax, 3, false);
                sf.fluor.form->refresh();
            }
            pic.refresh();
        }
        if (graphs && sf.graphPlot[2]) {
            layer_.SetTargetAndClear(*sf.graphPlot[2]);
            drawFluor(*sf.graphPlot[2], *sf.graphPlot[2]);
            graphLabels(2, sc.gValueMin, sc.gValueMax, 3, false);
        }

        if (sf.scatterFluorScatter && sf.scatterFluorFluor) {
            Canvas& s0 = *sf.scatterFluorScatter;
            Canvas& s1 = *sf.scatterFluorFluor;
            scatterRange();
            zeroMax();
            layer_.SetTargetAndClear(s0);
            drawScatter(s0, s0);
            fluorRange();
            zeroMax();
            layer_.SetTargetAndClear(s1);
            // The second picture is drawn at the size of the first, and both sets of labels use
            // that size too, so the two pictures must be equally large.
            drawFluor(s1, s0);
            if (sf.scatterFluorForm) {
                const float h = static_cast<float>(s0.scaleHeight()), w = static_cast<float>(s0.scaleWidth());
                // The form is cleared once, ahead of both sets of labels. Fluorescence is labelled
                // first because its range is still in the scale; the scatter range is then set
                // again for the second set.
                layer_.SetTargetAndClear(*sf.scatterFluorForm);
                valueLabels(*sf.scatterFluorForm, sf.scatterFluorTop, sf.scatterFluorFluorLeft, h, w,
                            sc.gValueMin, sc.gValueMax, 3, false);
                scatterRange();
                zeroMax();
                valueLabels(*sf.scatterFluorForm, sf.scatterFluorTop, sf.scatterFluorScatterLeft, h, w,
                            sc.gValueMin, sc.gValueMax, 3, false);
                sf.scatterFluorForm->refresh();
            }
            s0.refresh();
            s1.refresh();
        }
    }

    // Conductivity window.
    if (sf.cond.picture) layer_.SetTargetAndClear(*sf.cond.picture);
    // Picture and form are cleared before the conductivity switch is looked at, so a window that
    // stays open after switching it off goes blank instead of showing the last curve.
    if (sf.cond.form) layer_.SetTargetAndClear(*sf.cond.form);
    if (modes.gCondOn) {
        // With scatter and fluorescence in the table, columns 4 to 6 are taken and conductivity
        // sits in column 7; otherwise it is column 4.
        const int column = (modes.gProcessMode == 1 && !modes.gColorMode) ? 7 : 4;
        secondaryRange("chk2ndScale_Cond", "txt2ndScale_Cond", record.Cond_Max);
        // This has to come before the logarithmic rounding, which cannot take an upper end of
        // zero. A maximum of 90 gives 0 to 99, and with the logarithmic scale ticked 1 to 100.
        if (sc.gValueMax <= 0) sc.gValueMax = 1;
        const bool logarithmic = ticked("Tab", "chk2ndLog_Cond");
        if (logarithmic) logRange(sc.gValueMin, sc.gValueMax);
        if (sf.cond.picture && column <= lastColumn) {
            Canvas& pic = *sf.cond.picture;
            layer_.SetTarget(pic);
            // The offset passed here is the one already added to the depth window.
            draw(data, curve(data, column, 2, false, pic, kBlack, record.CondOffset, logarithmic));
            if (sf.cond.form) {
                valueLabels(*sf.cond.form, sf.cond.top, sf.cond.left, static_cast<float>(pic.scaleHeight()),
                            static_cast<float>(pic.scaleWidth()), sc.gValueMin, sc.gValueMax, 3, logarithmic);
            }
        }
        if (graphs && sf.graphPlot[4] && column <= lastColumn) {
            layer_.SetTargetAndClear(*sf.graphPlot[4]);
            draw(data,
                 curve(data, column, 2, false, *sf.graphPlot[4], kBlack, record.CondOffset, logarithmic));
            graphLabels(4, sc.gValueMin, sc.gValueMax, 3, logarithmic);
        }
    }
    // Refreshed with conductivity off as well, so that the cleared canvases reach the screen.
    if (sf.cond.form) sf.cond.form->refresh();
    if (sf.cond.picture) sf.cond.picture->refresh();

    // Main signal log.
    if (ticked("Tab", "chkManualScaleLog", 1) && !modes.gColorMode) {
        sc.gValueMin = number("Tab", "txtSignalMin");
        sc.gValueMax = number("Tab", "txtSignalMax");
    } else {
        // Weak signals are plotted on a scale worked out for at least 4.5, so that small values do
        // not fill the whole width. The upper end is a whole number of tick steps.
        const float s = std::max(record.Signal_MaxValue, 4.5f);
        const TickStep ts = AxisTickStep(s, 0, 10);
        sc.gValueMin = 0;
        sc.gValueMax = ts.step * static_cast<float>(ts.count);
    }
    if (sc.gValueMax <= 0) sc.gValueMax = 1;
    const bool logSignal = ticked("Tab", "chkRElog");
    if (logSignal) logRange(sc.gValueMin, sc.gValueMax);
    state_.gPlotDepthRange = {sc.gDepthTop, sc.gDepthBottom};
    // Labels of three digits need more room, so a window that ends at 100 or deeper gets the
    // smaller size.
    const int depthLabelSize = sc.gDepthBottom >= 100 ? 4 : 7;
    auto depthLabels = [&](Canvas& target, float top, float left, float height, float width) {
        AxisSpec a;
        a.orientation = AxisOrientation::VerticalDown;
        a.labelSize = depthLabelSize;
        a.top = top, a.left = left, a.height = height, a.width = width;
        a.intervals = 10;
        layer_.SetTarget(target);
        DrawAxisLabels(layer_, a, sc.gDepthTop, sc.gDepthBottom);
    };
    if (sf.main.picture) {
        Canvas& pic = *sf.main.picture;
        layer_.SetTargetAndClear(pic);
        draw(data, curve(data, 1, 2, true, pic, kBlack, 0, logSignal));
        // The averages are laid over the finished signal curve on the same range. Fewer than two
        // intervals are not drawn.
        if (ticked("WaveMath", "chkAvgInterval") && log.gIntervalAvg.pointCount() >= 2 && !modes.gColorMode) {
            const TableView avg = TableView::of(log.gIntervalAvg);
            CurveArgs a = curve(avg, 1, 1, false, pic, kRed, 0, logSignal);
            a.points = true;
            // A bead on the line at each interval: twice the line's width would hide in the line itself.
            a.markWidth = 6;
            a.noFill = true;
            draw(avg, a);
        }
        if (sf.main.form) {
            Canvas& form = *sf.main.form;
            layer_.SetTargetAndClear(form);
            const float h = static_cast<float>(pic.scaleHeight()), w = static_cast<float>(pic.scaleWidth());
            depthLabels(form, sf.main.top, sf.main.left, h, w);
            // Colour mode keeps the depth axis but has no value axis.
            if (!modes.gColorMode)
                valueLabels(form, sf.main.top, sf.main.left, h, w, sc.gValueMin, sc.gValueMax, 5, logSignal);
            form.refresh();
        }
        pic.refresh();
    }
    if (graphs && sf.graphPlot[0]) {
        Canvas& g = *sf.graphPlot[0];
        layer_.SetTargetAndClear(g);
        draw(data, curve(data, 1, 2, true, g, kBlack, 0, logSignal));
        if (sf.graphScaleV) {
            layer_.SetTargetAndClear(*sf.graphScaleV);
            // The strip's full width is given as the left edge, as though the panel began where
            // the strip ends.
            depthLabels(*sf.graphScaleV, 60, static_cast<float>(sf.graphScaleV->scaleWidth()),
                        static_cast<float>(g.scaleHeight()), static_cast<float>(g.scaleWidth()));
            sf.graphScaleV->refresh();
        }
        if (!modes.gColorMode) graphLabels(0, sc.gValueMin, sc.gValueMax, 5, logSignal);
        // In colour mode the labelling that would refresh this panel is skipped, so it is
        // refreshed here in its own right.
        g.refresh();
    }
    return true;
}

}  // namespace display
