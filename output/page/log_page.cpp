/*
 * Paints one complete log page: DrawLogPage builds a PageDrawer for a single call, and its draw()
 * runs the painting steps one after another on the drawing layer. The setup step has to come
 * first, because it fixes the paper colour, the layout quantities and the flags that the later
 * steps read. The steps paint over one another, so their order is part of the picture. The free
 * functions supply what the drawer needs from outside: default settings, callout figures, the font
 * face and the layout quantities.
 */
#include "output/page/log_page.h"

#include "core/ascii_text.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "output/page/log_page_drawer.h"

#include <algorithm>
#include <utility>

namespace output::page {

// Of the five optDepth_Secondary entries only index 0 starts as True; setup() turns the secondary
// depth scale on for indexes 1 and 2 alone, so by default the page has none.
void declareLogPageControls(core::Settings& s) {
    s.declareDefault("AdvOptions", 950, "chkBare_Scale", -1, "1");
    s.declareDefault("AdvOptions", 951, "chkDraft", -1, "0");
    s.declareDefault("AdvOptions", 952, "txtWatermark", -1, "DRAFT");
    s.declareDefault("AdvOptions", 953, "chkDepthScale_Hide", -1, "0");
    s.declareDefault("AdvOptions", 954, "chkGrid", -1, "1");
    s.declareDefault("AdvOptions", 955, "optDepth_Secondary", 0, "True");
    for (int i = 1; i <= 4; ++i) s.declareDefault("AdvOptions", 955, "optDepth_Secondary", i, "False");
    s.declareDefault("Tab", 950, "chkRElog", -1, "0");
    s.declareDefault("WaveMath", 950, "chkAvgInterval", -1, "0");
    s.declareDefault("WaveMath", 951, "chkBaseline", -1, "0");
    s.declareDefault("WaveMath", 952, "chkCustomLandU", -1, "0");
    s.declareDefault("WaveMath", 953, "chkValley", -1, "0");
    s.declareDefault("WaveMath", 954, "chkLifetime", -1, "0");
    for (int i = 0; i < 4; ++i) s.declareDefault("WaveMath", 955, "chkChannel", i, "1");
    for (const char* name : {"txtFileTitle", "txtSiteName", "txtClientName", "txtOperator", "txtLatitude",
                             "txtLongitude", "txtElevation"})
        s.declareDefault("Generic", 950, name, -1, "");
}

// slotTexts() puts these copies into the slot texts, so they have to be taken before the page is
// drawn.
void takeCalloutFigures(LogPageSources& sources, const core::cRYN_Waveform& wave) {
    for (int j = 0; j < 5; ++j) {
        sources.calloutSignal[static_cast<size_t>(j)] = wave.Callout_Signal(j);
        sources.calloutStdDev[static_cast<size_t>(j)] = wave.Callout_StdDev(j);
    }
}

PageFace pageFace(const std::string& layoutFont) {
    if (core::asciiEqualNoCase(layoutFont, "impact")) return {"DejaVu Sans", true};
    return {layoutFont, false};
}

// Reads the layer's origin, the column tables and the depth window as they stand at the call, so
// the result fits the drawn page only while target, plot and settings are the same.
PageQuantities pageQuantitiesFor(const display::DrawLayer& layer, const core::Settings& settings,
                                 const display::PlotScale& plot, bool bare, float partOffset) {
    PageQuantityInput in;
    in.targetWidth = layer.gTargetWidth;
    in.targetHeight = layer.gTargetHeight;
    in.originX = layer.gOriginX;
    in.originY = layer.gOriginY;
    in.landscape = plot.gLandscape;
    in.bare = bare;
    in.bareScale = settings.checked("AdvOptions", "chkBare_Scale");
    in.partOffset = partOffset;
    in.colData = plot.ColData;
    in.colWidth = plot.ColWidth;
    in.depthTop = plot.gDepthTop;
    in.depthBottom = plot.gDepthBottom;
    return pageQuantities(in);
}

namespace detail {

void PageDrawer::draw() {
    // The layer's origin is replaced for the whole page and put back in the last two lines; a
    // return added between them would have to restore it too.
    const float savedX = L_.gOriginX, savedY = L_.gOriginY;
    // Has to run before the origin is replaced, since pageQuantitiesFor() takes the layer's own
    // origin as input.
    setup();
    L_.gOriginX = q_.originX;
    L_.gOriginY = q_.originY;
    // Fills cy_, which the callout bands just below and marks() both read.
    calloutRanges();
    watermark();
    if (L_.gPlotMaxFixed2 && q_.depthWindowValid()) {
        // The hidden top of the log: from the top of the window down to the clip depth.
        auto clamp = [&](float y) {
            if (y < q_.T) return q_.T - 0.000001f;
            if (y > q_.T + q_.H) return q_.T + q_.H + 0.000001f;
            return y;
        };
        // Alpha 20 against 10 for the callout bands makes the hidden part the darker one, except
        // in inverse colours, where band() uses 20 for both.
        band(clamp(depthY(p_.gDepthTop)), clamp(depthY(L_.gPlotMax2)), 20);
    }
    if (!bare_) {
        for (int j = 0; j < 5; ++j)
            if (p_.gCalloutOnPage[static_cast<size_t>(j)]) band(cy_[static_cast<size_t>(2 * j)], cy_[static_cast<size_t>(2 * j + 1)], 10);
        secondaryColumns();
    }
    // Trims up to six units left of the main column in the paper colour, across the callout area,
    // so the slots' insets, texts and marks have to follow it.
    mainColumn();
    // May lower insetH_, which insets(), marks() and insetScale() use, so it has to come before
    // them.
    slotTexts();
    if (!bare_) insets();
    outerFrames();
    if (!bare_) marks();
    // Comes after the columns because their paper-coloured trims run along the same edges and
    // would cover the frames.
    columnFrames();
    if (!noScales_) {
        titles();
        depthAxis();
        if (!m_.gColorMode) mainValueScale();
    }
    if (!bare_) {
        columnScales();
        titleBlock();
    }
    if (!noScales_) {
        if (!bare_) logo();
        if (!m_.gColorMode) legend();
        if (!bare_) keySwatches();
    }
    L_.gOriginX = savedX;
    L_.gOriginY = savedY;
}

void PageDrawer::setup() {
    reLog_ = s_.checked("Tab", "chkRElog");
    mode_ = core::asciiUpper(d_.mode());
    const int secondary = s_.selectedIndex("AdvOptions", "optDepth_Secondary");
    // Choice 1, the elevation scale, needs a non-zero altitude or hidden info; in the latter case
    // the elevation typed into the settings is used. Otherwise the secondary scale stays off.
    if ((d_.Altitude_Ft() != 0 || p_.gHideInfo) && secondary == 1) {
        secondaryOn_ = elevationScale_ = true;
        referenceElevation_ = p_.gHideInfo ? static_cast<float>(s_.number("Generic", "txtElevation"))
                              : d_.Metric()  ? d_.Altitude_M()
                                             : d_.Altitude_Ft();
    }
    // Choice 2 leaves elevationScale_ alone, so depthAxis() converts the depth between metres and
    // feet instead.
    if (secondary == 2) secondaryOn_ = true;
    hideDepth_ = s_.checked("AdvOptions", "chkDepthScale_Hide");
    L_.gPagePanel = hideDepth_;  // the callout panel reads it while the page is drawn
    noScales_ = bare_ && !s_.checked("AdvOptions", "chkBare_Scale");
    // Has to precede the choice of paper_, or a printed page would be trimmed in black.
    if (L_.gTarget && L_.gTarget->isPrinter()) L_.gInverseColors = false;
    paper_ = L_.gInverseColors ? kBlack : kWhite;
    q_ = pageQuantitiesFor(L_, s_, p_, bare_, po_);
    slotTop_ = q_.T;
    // Starting height of the insets; slotTexts() may take a little off it.
    insetH_ = q_.u;
    // Kept because secondaryColumns() puts each column's limits into the plot's value window and
    // restores the main ones from here.
    mainMin_ = p_.gValueMin;
    mainMax_ = p_.gValueMax;
    depthUnit_ = m_.gMetric ? "m" : "ft";
    planHeadings();
}

// Draws straight on the canvas in pixels, so it adds the layer's origin itself. A band thinner
// than 3 pixels is widened to 3 so that it stays visible: one from 100 to 101 becomes 98.5 to
// 101.5.
void PageDrawer::band(float y1, float y2, int alpha) {
    if (!L_.gTarget) return;
    display::Canvas& t = *L_.gTarget;
    const double left = t.toPxX(q_.XM + L_.gOriginX), right = t.toPxX(q_.A + L_.gOriginX);
    double top = t.toPxY(std::min(y1, y2) + L_.gOriginY), bottom = t.toPxY(std::max(y1, y2) + L_.gOriginY);
    if (bottom - top < 3) {
        top -= 1.5;
        bottom = top + 3;
    }
    if (L_.gInverseColors)
        t.fillAlphaPx(left, top, right, bottom, kWhite, 20);
    else
        t.fillAlphaPx(left, top, right, bottom, kBlack, alpha);
}

void PageDrawer::watermark() {
    if (!s_.checked("AdvOptions", "chkDraft") || !L_.gTarget) return;
    const PageFace face = pageFace("impact");
    display::Canvas& t = *L_.gTarget;
    // Kept and set again at the end, so the watermark's face and weight do not stay on the canvas.
    const display::Canvas::FontSpec saved = t.font();
    display::Canvas::FontSpec f = saved;
    f.name = QString::fromStdString(face.name);
    f.bold = face.bold;
    f.italic = false;
    t.setFont(f);  // the watermark keeps the face's weight
    std::string font = face.name;
    int32_t size = 100;
    L_.DrawText(s_.text("AdvOptions", "txtWatermark"), q_.XM + 0.5f, 2.0f / 3.0f * q_.H, font, size,
                rgb(230, 230, 230));
    t.setFont(saved);
}

void PageDrawer::outerFrames() {
    if (!noScales_) outline(po_, 0, q_.A, q_.B);
    if (!bare_) {
        // These frames start at the page's left edge, so their width is also the x of their right
        // side: it falls on the plot's left edge and, in the loop, on each present column's left
        // edge. The loop relies on colX_, filled by secondaryColumns().
        outline(0, 0, q_.L, q_.B - 1.4f);
        for (size_t i = 0; i < kColumns; ++i)
            if (presentColumn(i)) outline(0, 0, colX_[i], q_.B - 1.4f);
    }
}

// Moves a label up, never down, until its ink ends kClear above the limit. With a limit of 8 and
// ink reaching 0.12 below the label's y, the y returned is at most 7.88 less kClear.
float PageDrawer::above(float y, float limit, const std::string& t, int32_t size, bool bold, bool italic) {
    const display::DrawLayer::LabelInk ink = L_.InkOf(t, size, bold, italic);
    return std::min(y, limit - kClear - ink.bottom);
}

}  // namespace detail

void DrawLogPage(display::DrawLayer& layer, const LogPageSources& sources, LogPageExtras& extras,
                 display::PlotScale& plot, float reLevel, bool bare, bool mirror, float partOffset,
                 float depthReferenceLevel) {
    detail::PageDrawer(layer, sources, extras, plot, reLevel, bare, mirror, partOffset, depthReferenceLevel).draw();
}

}  // namespace output::page
