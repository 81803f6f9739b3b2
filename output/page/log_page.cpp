#include "output/page/log_page.h"

#include "core/ascii_text.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/callouts/callouts.h"
#include "display/draw/axis.h"
#include "display/draw/data_curve.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "output/page/color_filled_curve.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace output::page {

using display::kBlack;
using display::kWhite;
using display::rgb;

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

void takeCalloutFigures(LogPageSources& sources, const core::cRYN_Waveform& wave) {
    for (int j = 0; j < 5; ++j) {
        sources.calloutSignal[static_cast<size_t>(j)] = wave.Callout_Signal(j);
        sources.calloutStdDev[static_cast<size_t>(j)] = wave.Callout_StdDev(j);
    }
}

int16_t Fit_ShowTau(display::DrawLayer* layer, LogPageExtras& extras, const core::PointTable<float>& calloutWaves,
                    int32_t slot, display::PlotScale& scale, float top, float left, float height, float width) {
    if (slot < 0 || slot >= 5 || !extras.fitAllChannels) return 0;
    if (calloutWaves.empty() || calloutWaves.pointCount() <= slot) return 0;
    const std::span<const float> wave = calloutWaves.point(slot);
    LogPageExtras::SlotFit& fit = extras.fits[static_cast<size_t>(slot)];
    const bool same = fit.valid && fit.boundaries == extras.boundaries && fit.wave.size() == wave.size() &&
                      std::equal(wave.begin(), wave.end(), fit.wave.begin());
    if (!same) {
        fit.valid = false;
        fit.wave.assign(wave.begin(), wave.end());
        fit.boundaries = extras.boundaries;
        if (!extras.fitAllChannels(fit.wave, fit.tau, fit.curves)) return 0;
        fit.valid = true;
    }
    extras.gCalloutTau[static_cast<size_t>(slot)] = display::tauText(fit.tau);
    if (extras.gFitNoDisplay || layer == nullptr) return 0;
    const float min = scale.gWaveMin, max = scale.gWaveMax;
    scale.gWaveMin = scale.gCalloutScale[static_cast<size_t>(2 * slot)];
    scale.gWaveMax = scale.gCalloutScale[static_cast<size_t>(2 * slot + 1)];
    const int drawn =
        display::Fit_DrawCurve(*layer, fit.curves, 3, top, left, height, width, scale, extras.boundaries);
    scale.gWaveMin = min;
    scale.gWaveMax = max;
    return static_cast<int16_t>(drawn);
}

PageFace pageFace(const std::string& layoutFont) {
    if (core::asciiEqualNoCase(layoutFont, "impact")) return {"DejaVu Sans", true};
    return {layoutFont, false};
}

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

namespace {

// Line advance of a 10 point text line on the page, inches.
constexpr float kHeaderLine = 0.15f;
// The least white between a text's ink and a rule or another text, inches.
constexpr float kClear = 0.012f;

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

class PageDrawer {
public:
    PageDrawer(display::DrawLayer& layer, const LogPageSources& src, LogPageExtras& extras, display::PlotScale& plot,
               float reLevel, bool bare, bool mirror, float partOffset, float depthRef)
        : L_(layer), src_(src), ex_(extras), p_(plot), reLevel_(reLevel), bare_(bare), mirror_(mirror),
          po_(partOffset), depthRef_(depthRef), s_(src.settings), d_(src.data), m_(src.modes) {}

    void draw();

private:
    // --- helpers ---
    void line(float x1, float y1, float x2, float y2, int32_t colour = kBlack) { L_.DrawLine(x1, y1, x2, y2, colour); }
    void outline(float x, float y, float w, float h) { L_.DrawBox(x, w, y, h, kBlack, false, false, false); }
    void paper(float x, float y, float w, float h) { L_.DrawBox(x, w, y, h, paper_, true, false, false); }
    void text(const std::string& t, float x, float y, int32_t size, bool bold = false, bool italic = false,
              float maxWidth = 0, const std::string& font = "Arial") {
        std::string copy = t, f = font;
        L_.DrawTextBlock(copy, x, y, f, size, bold, italic, maxWidth, false, 0, false, kBlack);
    }
    void band(float y1, float y2, int alpha);
    float depthY(float depth) const { return q_.depthY(depth, p_.gDepthTop); }
    bool presentColumn(size_t i) const { return p_.ColData[i] != 0; }
    bool hasRange(float mn, float mx) const { return mx != mn && std::isfinite(mx - mn); }
    template <typename F>
    void depthTicks(float stepDivisor, F&& each);

    void setup();
    void calloutRanges();
    void watermark();
    void secondaryColumns();
    void drawColumnCurve(size_t i);
    void mainColumn();
    void slotTexts();
    int32_t slotTextSize(const std::string& text, int32_t size, float room);
    // How a slot's text from y down at size z goes above the next slot's top: as one block, or
    // one line each at `at`, set as closely as their ink allows.
    struct SlotLines {
        std::vector<std::string> pieces;
        std::vector<float> at;
        bool block = false;  // wrapped lines, or lines at the block's spacing that have room
        float overrun = 0;   // how far the closely set lines run into the next slot's clearance
    };
    SlotLines slotLines(const std::string& slotText, float y, int32_t z, float nextTop);
    // A slot's text from y down, at size z, kept above the next slot's top.
    void drawSlotText(const std::string& slotText, float y, int32_t z, float nextTop);
    int32_t slotTextPoints() const { return p_.gLandscape ? 7 : 8; }
    void insets();
    void outerFrames();
    void marks();
    void insetScale(int j);
    void columnFrames();
    void titles();
    void depthAxis();
    void mainValueScale();
    void columnScales();
    void titleBlock();
    void logo();
    void legend();
    void keySwatches();
    // The channel legend of the main column: four swatches side by side across the plot's top,
    // ending at its right frame, with a text over each. Where the column is narrower than the
    // swatch row, the swatches share the column's width and the texts, still each over its
    // swatch, go on two (or four) rows where one row cannot hold them.
    struct Legend {
        bool on = false;
        float swatchLeft = 0, pitch = 0;  // the first swatch's left; each swatch's width
        int32_t size = 7;
        const char* const* texts = nullptr;
        std::array<float, 4> x{}, dy{};  // each text's left, and its row's offset below legendY_
        float left = 0, top = 0, bottom = 0;  // the texts' leftmost start, and ink from legendY_
    };
    Legend legendLayout() const;
    // What the band above the plot lacks for the legend's texts at legendY_, clear of the
    // swatches; legendY_ is set that much higher, as the band's growth moves it down again.
    float legendOverPlotTop();
    // Where the main column's headings go: the depth title and the signal (or colour) title in
    // the first row, the channel legend's texts over their swatches. Where the column is too
    // narrow for them side by side, the titles move up and the legend down just as needed; what
    // is still missing is added to the band above the plot, whose top then moves down by it.
    void planHeadings();
    // How far the main column's headings miss the band above the plot (0 when they fit).
    float planMainHeadings();
    // The signal title under the depth title, within the main column's frames, broken at a blank
    // where one line is wider than the column; the legend below it. Returns what the band lacks.
    float planHeadingUnderDepth(const std::string& heading, float preferredX);
    // A column title wider than its column (from where it starts to the column's right frame)
    // broken onto two lines at a blank, or before an opening bracket, each as narrow as can be;
    // empty when it fits on one line or cannot be broken to fit.
    struct TitleBreak {
        std::string first, second;
        float width = 0;
        bool on() const { return !first.empty(); }
    };
    TitleBreak breakTitle(size_t column);
    // The y of a broken title's two lines: the second just clear of the first, as high as the
    // layout puts the first, both above the column's key swatches and the plot's top.
    std::pair<float, float> brokenTitleRows(const TitleBreak& b, float firstY);
    // Where the column titles go: in one row (titles too wide for their columns on two lines
    // over them), or, where that would put a title across a column's frame or onto another
    // title, each within its own column on as many lines as it needs, below the main column's
    // headings that reach over it. `missing` gets what the band above the plot lacks for them.
    struct PlacedText {
        std::string text;
        float x = 0, y = 0;
    };
    std::vector<PlacedText> columnTitles(float& missing);
    // A title on lines no wider than `room`: at blanks and before opening brackets, and a word
    // wider than the room cut with a hyphen.
    std::vector<std::string> wrapTitle(const std::string& title, float room);
    float columnLeft(size_t i) const {
        float x = q_.XM + q_.WM;
        for (size_t k = 0; k < i; ++k) x += q_.width[k];
        return x;
    }
    float headingX_ = 0, headingY_ = 0.025f, depthTitleY_ = 0.025f, legendY_ = 0.085f;
    // The signal (or colour) title's lines and their y: one line beside the depth title, or,
    // where the main column has no room for it there, under it (on two lines if need be).
    std::vector<std::pair<std::string, float>> headingLines_;
    float slotTop_ = 0;  // the callout slots' top, where the layout puts the plot's top
    float insetH_ = 0;   // the callout insets' height: the layout's, less what the texts under them need
    float mainX(double v) const;
    // The y of a text at preferred y whose ink must end kClear above limit: moved up just enough.
    float above(float y, float limit, const std::string& t, int32_t size, bool bold = false, bool italic = false);
    // The bottom limit of the labels under the plot: the title block, or the picture's edge.
    float labelFloor() const { return bare_ ? q_.B : q_.Y0; }

    display::DrawLayer& L_;
    const LogPageSources& src_;
    LogPageExtras& ex_;
    display::PlotScale& p_;
    float reLevel_;
    bool bare_, mirror_;
    float po_, depthRef_;
    const core::Settings& s_;
    const core::cRYN_Data& d_;
    const core::Modes& m_;

    PageQuantities q_;
    int32_t grid_ = rgb(175, 175, 175);
    int32_t paper_ = kWhite;
    bool reLog_ = false;
    std::string mode_;
    bool secondaryOn_ = false;
    bool elevationScale_ = false;
    float referenceElevation_ = 0;
    bool hideDepth_ = false;
    bool noScales_ = false;
    std::array<float, 10> cy_{};
    std::array<float, kColumns> colX_{};
    std::array<std::string, 5> slotText_{};
    std::array<std::string, 5> note_{};
    float mainMin_ = 0, mainMax_ = 0;
    std::string depthUnit_;
};

void PageDrawer::draw() {
    const float savedX = L_.gOriginX, savedY = L_.gOriginY;
    setup();
    L_.gOriginX = q_.originX;
    L_.gOriginY = q_.originY;
    calloutRanges();
    watermark();
    if (L_.gPlotMaxFixed2 && q_.depthWindowValid()) {
        // The hidden top of the log: from the top of the window down to the clip depth.
        auto clamp = [&](float y) {
            if (y < q_.T) return q_.T - 0.000001f;
            if (y > q_.T + q_.H) return q_.T + q_.H + 0.000001f;
            return y;
        };
        band(clamp(depthY(p_.gDepthTop)), clamp(depthY(L_.gPlotMax2)), 20);
    }
    if (!bare_) {
        for (int j = 0; j < 5; ++j)
            if (p_.gCalloutOnPage[static_cast<size_t>(j)]) band(cy_[static_cast<size_t>(2 * j)], cy_[static_cast<size_t>(2 * j + 1)], 10);
        secondaryColumns();
    }
    mainColumn();
    slotTexts();
    if (!bare_) insets();
    outerFrames();
    if (!bare_) marks();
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
    if ((d_.Altitude_Ft() != 0 || p_.gHideInfo) && secondary == 1) {
        secondaryOn_ = elevationScale_ = true;
        referenceElevation_ = p_.gHideInfo ? static_cast<float>(s_.number("Generic", "txtElevation"))
                              : d_.Metric()  ? d_.Altitude_M()
                                             : d_.Altitude_Ft();
    }
    if (secondary == 2) secondaryOn_ = true;
    hideDepth_ = s_.checked("AdvOptions", "chkDepthScale_Hide");
    L_.gPagePanel = hideDepth_;  // the callout panel reads it while the page is drawn
    noScales_ = bare_ && !s_.checked("AdvOptions", "chkBare_Scale");
    if (L_.gTarget && L_.gTarget->isPrinter()) L_.gInverseColors = false;
    paper_ = L_.gInverseColors ? kBlack : kWhite;
    q_ = pageQuantitiesFor(L_, s_, p_, bare_, po_);
    slotTop_ = q_.T;
    insetH_ = q_.u;
    mainMin_ = p_.gValueMin;
    mainMax_ = p_.gValueMax;
    depthUnit_ = m_.gMetric ? "m" : "ft";
    planHeadings();
}

void PageDrawer::planHeadings() {
    if (noScales_) return;
    float missing = planMainHeadings();
    if (!bare_) {
        float titlesMissing = 0;
        columnTitles(titlesMissing);
        missing = std::max(missing, titlesMissing);
    }
    // Column titles on two lines need the band's height as well.
    if (!bare_)
        for (size_t i = 0; i < kColumns; ++i) {
            if (!presentColumn(i) || p_.ColTitle[i].empty()) continue;
            const TitleBreak b = breakTitle(i);
            if (!b.on()) continue;
            const display::DrawLayer::LabelInk first = L_.InkOf(b.first, 7, true);
            const auto [y1, y2] = brokenTitleRows(b, kClear - first.top);
            (void)y1;
            missing = std::max(missing, y2 + L_.InkOf(b.second, 7, true).bottom - (q_.T - 0.015f - kClear));
        }
    if (missing <= 0) return;
    legendY_ += missing;
    q_.T += missing;
    q_.H -= missing;
    const float window = p_.gDepthBottom - p_.gDepthTop;
    q_.depthScale = window > 0 && std::isfinite(window) && q_.H > 0 ? q_.H / window : 0;
}

PageDrawer::TitleBreak PageDrawer::breakTitle(size_t i) {
    const std::string& title = p_.ColTitle[i];
    const float room = q_.width[i] - 0.025f - kClear;
    TitleBreak best;
    if (L_.LabelWidth(title, 7, true) <= room) return best;
    best.width = 1e9f;
    auto trim = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        return t;
    };
    for (size_t at = 1; at < title.size(); ++at) {
        if (title[at] != ' ' && !(title[at] == '(' && title[at - 1] != ' ')) continue;
        const std::string a = trim(title.substr(0, at)), b = trim(title.substr(at));
        if (a.empty() || b.empty()) continue;
        const float wide = std::max(L_.LabelWidth(a, 7, true), L_.LabelWidth(b, 7, true));
        if (wide <= room && wide < best.width) {
            best.first = a;
            best.second = b;
            best.width = wide;
        }
    }
    if (!best.on()) best.width = 0;
    return best;
}

std::pair<float, float> PageDrawer::brokenTitleRows(const TitleBreak& b, float firstY) {
    const display::DrawLayer::LabelInk a = L_.InkOf(b.first, 7, true), c = L_.InkOf(b.second, 7, true);
    float y1 = firstY;
    float y2 = y1 + std::min(L_.LabelHeight(7, true), a.bottom + kClear - c.top);
    const float over = y2 + c.bottom - (q_.T - 0.015f - kClear);
    if (over > 0) {
        y1 -= over;
        y2 -= over;
    }
    return {y1, y2};
}

float PageDrawer::planMainHeadings() {
    constexpr float kTitleY = 0.025f;
    const float apart = std::max(kClear, L_.LabelWidth(" ", 10, true));
    const std::string depth = "Depth (" + depthUnit_ + ")";
    const float depthLeft = q_.L + 0.025f, depthRight = depthLeft + L_.LabelWidth(depth, 10, true);
    const std::string heading = m_.gColorMode ? std::string("Color") : p_.gSignalAxisTitle;
    float x = m_.gColorMode ? q_.XM + 0.6f : q_.XM + q_.WM / 2 - (m_.gCondOn && mode_ != "DRAVLIN" ? 1.0f : 0.7f);
    const float width = L_.LabelWidth(heading, 10, true);
    const Legend legend = legendLayout();
    float hi = 1e9f;
    if (legend.on) hi = legend.left - apart - width;
    // Without the depth title the heading may start where the depth title does, but no further
    // left: over the callouts' column it would meet their title.
    const float lo = hideDepth_ ? depthLeft : depthRight + apart;
    // Clear of the depth title first; where the column is too narrow for the heading between the
    // depth title and the legend, it stays clear of the depth title and the rows part below.
    headingX_ = std::max(std::min(x, hi), lo);
    headingY_ = depthTitleY_ = kTitleY;
    legendY_ = 0.085f;
    headingLines_.assign(1, {heading, headingY_});
    const float R = q_.XM + q_.WM;
    if (!bare_ && headingX_ + width > R - kClear + 1e-4f) return planHeadingUnderDepth(heading, x);
    if (!legend.on) return 0;

    // The first row's texts over the legend's: their ink must end kClear above the legend's.
    float rowBottom = -1e9f, rowTop = 1e9f;
    const float legendLeft = legend.left;
    auto over = [&](const std::string& t, float right) {
        if (right + apart <= legendLeft) return;
        const display::DrawLayer::LabelInk ink = L_.InkOf(t, 10, true);
        rowBottom = std::max(rowBottom, ink.bottom);
        rowTop = std::min(rowTop, ink.top);
    };
    if (!hideDepth_) over(depth, depthRight);
    over(heading, headingX_ + width);
    if (rowBottom < -1e8f) return legendOverPlotTop();
    const float legendTop = legend.top, legendBottom = legend.bottom;
    float missing = kTitleY + rowBottom + kClear - (legendY_ + legendTop);
    if (missing <= 0) return legendOverPlotTop();
    const float up = std::min(missing, std::max(0.0f, kTitleY - (kClear - rowTop)));
    missing -= up;
    // Both titles of the row move, so it stays one row.
    depthTitleY_ -= up;
    headingY_ -= up;
    headingLines_.assign(1, {heading, headingY_});
    const float down = std::min(missing, std::max(0.0f, q_.T - 0.015f - kClear - legendBottom - legendY_));
    legendY_ += down;
    return missing - down;
}

float PageDrawer::planHeadingUnderDepth(const std::string& heading, float preferredX) {
    // With the depth scale hidden there is no depth title: the lines start at the band's top.
    const float R = q_.XM + q_.WM, left = q_.L + 0.025f, room = R - kClear - left;
    std::vector<std::string> lines{heading};
    float wide = L_.LabelWidth(heading, 10, true);
    if (wide > room) {
        for (size_t at = 1; at < heading.size(); ++at) {
            if (heading[at] != ' ') continue;
            const std::string a = heading.substr(0, at), b = heading.substr(at + 1);
            if (a.empty() || b.empty()) continue;
            const float w = std::max(L_.LabelWidth(a, 10, true), L_.LabelWidth(b, 10, true));
            if (w < wide) {
                lines = {a, b};
                wide = w;
            }
        }
    }
    headingX_ = std::max(std::min(preferredX, R - kClear - wide), left);
    const std::string depth = "Depth (" + depthUnit_ + ")";
    float bottom = hideDepth_ ? depthTitleY_ + L_.InkOf(lines.front(), 10, true).top - kClear
                              : depthTitleY_ + L_.InkOf(depth, 10, true).bottom;
    headingLines_.clear();
    for (const std::string& line : lines) {
        const display::DrawLayer::LabelInk ink = L_.InkOf(line, 10, true);
        const float y = bottom + kClear - ink.top;
        headingLines_.push_back({line, y});
        bottom = y + ink.bottom;
    }
    headingY_ = headingLines_.front().second;
    // The legend (or, without one, the plot's top and the key swatches) under the lines.
    const Legend legend = legendLayout();
    if (!legend.on) return std::max(0.0f, bottom - (q_.T - 0.015f - kClear));
    const float legendTop = legend.top, legendBottom = legend.bottom;
    // The legend just under the lines; where the band grows, it moves down with the plot's top
    // by what is missing, so it is set that much higher here.
    const float at = std::max(legendY_, bottom + kClear - legendTop);
    const float missing = std::max(0.0f, at + legendBottom - (q_.T - 0.015f - kClear));
    legendY_ = at - missing;
    return missing;
}

void PageDrawer::calloutRanges() {
    for (size_t i = 0; i < 10; ++i) {
        float y = q_.T - 0.000001f;
        if (q_.depthWindowValid()) {
            y = depthY(d_.Callout_Range(static_cast<int32_t>(i / 2), static_cast<int32_t>(i % 2)));
            if (!(y >= q_.T)) y = q_.T - 0.000001f;
            if (y > q_.T + q_.H) y = q_.T + q_.H + 0.000001f;
        }
        cy_[i] = y;
    }
}

void PageDrawer::watermark() {
    if (!s_.checked("AdvOptions", "chkDraft") || !L_.gTarget) return;
    const PageFace face = pageFace("impact");
    display::Canvas& t = *L_.gTarget;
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

template <typename F>
void PageDrawer::depthTicks(float stepDivisor, F&& each) {
    if (!q_.depthWindowValid()) return;
    const display::TickStep ts = display::AxisTickStep(p_.gDepthBottom, p_.gDepthTop, 10);
    if (!(ts.step > 0)) return;
    const float s = ts.step / stepDivisor;
    const int64_t n = static_cast<int64_t>(ts.count) * static_cast<int64_t>(std::lround(stepDivisor));
    bool first = true;
    for (int64_t k = 0; k <= n; ++k) {
        const float d = static_cast<float>(static_cast<double>(s) * static_cast<double>(k));
        if (d < p_.gDepthTop) continue;
        const float y = depthY(d);
        if (y > q_.T + q_.H) break;
        each(d, y, first, ts);
        first = false;
    }
}

void PageDrawer::secondaryColumns() {
    float S = 0;
    for (size_t i = 0; i < kColumns; ++i) S += q_.width[i];
    bool firstDrawn = true;
    const bool gridOn = s_.checked("AdvOptions", "chkGrid");
    for (int ii = kColumns - 1; ii >= 0; --ii) {
        const size_t i = static_cast<size_t>(ii);
        const float w = q_.width[i];
        colX_[i] = q_.XM + q_.WM + S - w;
        S -= w;
        if (p_.ColMax[i] == 0) p_.ColMax[i] = 1;
        if (!presentColumn(i)) continue;
        const float x0 = colX_[i];
        if (firstDrawn) {
            paper(x0, q_.T, w, -3);
            firstDrawn = false;
        }
        const float mn = p_.ColMin[i], mx = p_.ColMax[i];
        p_.gValueMin = mn;
        p_.gValueMax = mx;
        const bool range = hasRange(mn, mx) && w > 0;
        if (gridOn) {
            depthTicks(1, [&](float, float y, bool, const display::TickStep&) { line(x0, y, x0 + w, y, grid_); });
            if (range) {
                display::TickStep ts = display::AxisTickStep(mx, mn, 2);
                const float s = ts.step / 2;
                const int32_t n = ts.count * 2;
                for (int32_t k = 0; k <= n && s > 0; ++k) {
                    const float v = s * static_cast<float>(k);
                    if (v < mn) continue;
                    const float off = (v - mn) * w / (mx - mn);
                    if (off > w + 1e-4f) break;
                    const float x = mirror_ ? x0 + w - off : x0 + off;
                    line(x, q_.T, x, q_.T + q_.H, grid_);
                }
            }
        }
        if (range && q_.depthWindowValid()) drawColumnCurve(i);
        if (range && p_.ColRefOn[i] && mn <= p_.ColRefValue[i] && p_.ColRefValue[i] < mx) {
            float x;
            if (p_.ColLog[i]) {
                float a = p_.ColRefValue[i], b = mn, c = mx;
                const double la = display::Log10Safe(a), lb = display::Log10Safe(b), lc = display::Log10Safe(c);
                x = static_cast<float>(x0 + (la - lb) / ((lc - lb) / w));
            } else {
                x = x0 + (p_.ColRefValue[i] - mn) / ((mx - mn) / w);
            }
            L_.DrawLine(x, q_.T, x, q_.T + q_.H, kBlack, 0, true);
        }
        paper(x0, q_.T, w, -3);
        paper(x0, q_.T + q_.H, w, 3);
    }
    p_.gValueMin = mainMin_;
    p_.gValueMax = mainMax_;
}

void PageDrawer::drawColumnCurve(size_t i) {
    const core::LogArrays& log = src_.log;
    const int32_t points = d_.DataPoints();
    auto args = [&](int valueColumn, int third, bool perPoint) {
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = valueColumn;
        a.colourColumn = third;
        a.perPointColours = perPoint;
        a.top = q_.T;
        a.left = colX_[i];
        a.height = q_.H;
        a.width = q_.width[i];
        a.lineColour = kBlack;
        a.depthOffset = p_.ColDepthOffset[i];
        return a;
    };
    auto draw = [&](const core::PointTable<float>& table, display::CurveArgs a) {
        // The third column is read only for per-point colours (the plotter checks it as well).
        if (table.empty() || a.valueColumn < 0 || a.valueColumn >= table.itemCount()) return;
        display::DrawDataCurve(L_, display::TableView::of(table), display::CurveLog{points, {}}, p_, a);
    };
    if (p_.ColBlows[i]) {
        display::CurveArgs a = args(1, 2, true);
        a.lineColour = display::kRed;
        a.colourBand = true;  // the blow counts are coloured bands, as on the screen
        draw(log.gBlowTable, a);
    }
    const int32_t code = p_.ColData[i];
    auto own = [&](display::CurveArgs a) {
        a.points = a.noLine = p_.ColMunsell[i];
        a.logarithmic = p_.ColLog[i];
        return a;
    };
    if (p_.ColFill[i]) {
        draw(log.gDVColorScale, own(args(1, 2, true)));
    } else if (p_.ColExtra[i]) {
        draw(log.gExtraPlotData, own(args(code, code + 1, p_.ColMulti[i])));
    } else if (code <= 100) {
        draw(log.gDataTable, own(args(code, code + 1, p_.ColMulti[i])));
    } else {
        draw(log.gPresFlowTable, own(args(code - 100, code - 99, p_.ColMulti[i])));
    }
}

float PageDrawer::above(float y, float limit, const std::string& t, int32_t size, bool bold, bool italic) {
    const display::DrawLayer::LabelInk ink = L_.InkOf(t, size, bold, italic);
    return std::min(y, limit - kClear - ink.bottom);
}

float PageDrawer::mainX(double v) const {
    double off;
    if (reLog_) {
        float a = static_cast<float>(v), b = p_.gValueMin, c = p_.gValueMax;
        const double la = display::Log10Safe(a), lb = display::Log10Safe(b), lc = display::Log10Safe(c);
        off = (la - lb) * q_.WM / (lc - lb);
    } else {
        off = (v - p_.gValueMin) * q_.WM / (p_.gValueMax - p_.gValueMin);
    }
    return static_cast<float>(mirror_ ? q_.XM + q_.WM - off : q_.XM + off);
}

void PageDrawer::mainColumn() {
    const bool range = hasRange(p_.gValueMin, p_.gValueMax) && q_.WM > 0;
    if (s_.checked("AdvOptions", "chkGrid")) {
        depthTicks(1, [&](float, float y, bool, const display::TickStep&) { line(q_.XM, y, q_.XM + q_.WM, y, grid_); });
        if (range && !reLog_) {
            const display::TickStep ts = display::AxisTickStep(p_.gValueMax, p_.gValueMin, 5);
            const float s = ts.step / 2;
            const int32_t n = ts.count * 2;
            for (int32_t k = 0; k <= n && s > 0; ++k) {
                const float v = s * static_cast<float>(k);
                if (v < p_.gValueMin) continue;
                if (v > p_.gValueMax * 1.00001f) break;
                const float x = mainX(v);
                line(x, q_.T, x, q_.T + q_.H, grid_);
            }
        } else if (range) {
            float lo = p_.gValueMin, hi = p_.gValueMax;
            const double l0 = display::Log10Safe(lo), l1 = display::Log10Safe(hi);
            for (double e = std::ceil(l0 - 1e-9); e <= l1 + 1e-9; e += 1) {
                const float x = mainX(std::pow(10.0, e));
                line(x, q_.T, x, q_.T + q_.H, grid_);
            }
        }
    }
    if (!range || !q_.depthWindowValid()) return;
    const core::LogArrays& log = src_.log;
    if (m_.gContinuousDepth) {
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = 1;
        a.colourColumn = 2;
        a.perPointColours = true;
        a.top = q_.T;
        a.left = q_.XM;
        a.height = q_.H;
        a.width = q_.WM;
        a.logarithmic = reLog_;
        a.mirrored = mirror_;
        if (!log.gDataTable.empty() && log.gDataTable.itemCount() > 2)
            display::DrawDataCurve(L_, display::TableView::of(log.gDataTable), display::CurveLog{d_.DataPoints(), {}}, p_, a);
        paper(q_.XM, q_.T, 0.99f * q_.WM, -3);
        paper(q_.XM, q_.T, -6, q_.H);
        paper(q_.XM, q_.T + q_.H, 0.99f * q_.WM, 3);
    } else if (!log.gDataTable.empty() && log.gDataTable.itemCount() > 2) {
        ColourColumnData data{display::TableView::of(log.gDataTable), d_.DataPoints(), &log.gPointCut, reLog_};
        int32_t width = bare_ ? 1 : -666;
        DrawColorFilledCurve(L_, data, q_.T, q_.XM, q_.H, q_.WM, p_, reLevel_, width, false, mirror_, depthRef_,
                             q_.A);
    }
    auto overlay = [&](const core::PointTable<float>& table, int32_t colour) {
        if (table.empty() || table.itemCount() < 2 || table.pointCount() < 2) return;
        display::CurveArgs a;
        a.depthColumn = 0;
        a.valueColumn = 1;
        a.colourColumn = 1;
        a.top = q_.T;
        a.left = q_.XM;
        a.height = q_.H;
        a.width = q_.WM;
        a.lineColour = colour;
        a.noFill = true;
        a.logarithmic = reLog_;
        a.mirrored = mirror_;
        display::DrawDataCurve(L_, display::TableView::of(table), display::CurveLog{table.pointCount() - 1, {}}, p_, a);
    };
    if (s_.checked("WaveMath", "chkAvgInterval")) overlay(log.gIntervalAvg, display::kRed);
    // The fit's RMS error in the grey of its key in the basis-fit window.
    if (ex_.gNNLSPage && ex_.gNNLSTable) overlay(*ex_.gNNLSTable, kNNLSErrorGrey);
}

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
        if (!note_[sj].empty()) continue;
        const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch;
        const SlotLines lines = slotLines(slotText_[sj], top + q_.u, slotTextPoints(), top + q_.slotPitch);
        if (!lines.block) need = std::max(need, lines.overrun);
    }
    if (need > 0 && need <= q_.u / 8) insetH_ = q_.u - need - 0.0005f;
}

void PageDrawer::insets() {
    const float savedTop = p_.gDepthTop, savedBottom = p_.gDepthBottom;
    if (m_.gColorMode) {
        p_.gValueMin = 0;
        p_.gValueMax = 1;
    }
    const float w = q_.WC - 0.29f, h = insetH_;
    for (int j = 4; j >= 0; --j) {
        const size_t sj = static_cast<size_t>(j);
        if (!note_[sj].empty() || !p_.gCalloutOnPage[sj]) continue;
        const float top = slotTop_ + static_cast<float>(j) * q_.slotPitch;
        if (m_.gColorMode) {
            p_.gDepthTop = p_.gCalloutScale[2 * sj];
            p_.gDepthBottom = p_.gCalloutScale[2 * sj + 1];
            const core::LogArrays& log = src_.log;
            if (log.gDataTable.empty() || log.gDataTable.itemCount() < 3) continue;
            ColourColumnData data{display::TableView::of(log.gDataTable), d_.DataPoints(), &log.gPointCut, reLog_};
            int32_t width = -666;
            ColourColumnOptions thin;
            thin.trimAbove = thin.trimLeft = thin.trimBelow = 0.02f;
            DrawColorFilledCurve(L_, data, top, 0.29f, h, w, p_, 0, width, true, false, 0, 0, thin);
        } else {
            int16_t drawn = 0;
            if (m_.gLifetimeOn)
                drawn = Fit_ShowTau(&L_, ex_, src_.log.gCalloutWaves, j, p_, top, 0.29f, h, w);
            if (!(drawn == 1 && !ex_.gFitNoDisplay)) {
                const core::PointTable<float>& waves = src_.log.gCalloutWaves;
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

void PageDrawer::outerFrames() {
    if (!noScales_) outline(po_, 0, q_.A, q_.B);
    if (!bare_) {
        outline(0, 0, q_.L, q_.B - 1.4f);
        for (size_t i = 0; i < kColumns; ++i)
            if (presentColumn(i)) outline(0, 0, colX_[i], q_.B - 1.4f);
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
            const bool outside = (c0 < q_.T && c1 < q_.T) || (c0 > q_.T + q_.H && c1 > q_.T + q_.H);
            if (outside) {
                const float xe = WC + (q_.L - WC) / 3;
                line(WC, ys, xe, ys);
                line(xe, ys - 0.15f, xe, ys + 0.15f);
            } else {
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
        if (!note_[sj].empty()) {
            std::string t = note_[sj], font = "Courier New";
            L_.DrawTextBlock(t, 0.05f, top, font, z, false, false, WC - 0.05f, true, 11, false, kBlack);
            line(0, top, WC, top, rgb(200, 200, 200));
            line(0, top + u, WC, top + u, rgb(200, 200, 200));
            line(0, top - 0.05f, 0, top + u + 0.05f);
            continue;
        }
        drawSlotText(slotText_[sj], top + h, z, top + q_.slotPitch);
        if (p_.gCalloutOnPage[sj]) {
            outline(0, top, WC, h);
            line(0.29f, top, 0.29f, top + h);
            insetScale(j);
        }
    }
}

PageDrawer::SlotLines PageDrawer::slotLines(const std::string& slotText, float y, int32_t z, float nextTop) {
    SlotLines out;
    std::vector<std::string>& pieces = out.pieces;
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
        const int n = width > 0 && w > width ? static_cast<int>(std::ceil(w / width)) : 1;
        wraps = wraps || n > 1;
        lines += n;
    }
    lines = std::min(lines, 4);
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
    bool blockClear = static_cast<float>(lines) * lineHeight <= nextTop - y;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const display::DrawLayer::LabelInk ink = L_.InkOf(pieces[k].empty() ? std::string("0") : pieces[k], z);
        const float blockAt = y + static_cast<float>(k) * lineHeight;
        if (blockAt + ink.top < lastInBlock + kClear) blockClear = false;
        lastInBlock = blockAt + ink.bottom;
        out.at[k] = k == 0 ? std::max(y, last + kClear - ink.top) : last + kClear - ink.top;
        last = out.at[k] + ink.bottom;
    }
    if (lastInBlock > nextTop - kClear) blockClear = false;
    out.block = blockClear;
    if (out.block) return out;
    out.overrun = std::max(0.0f, last - (nextTop - kClear));
    return out;
}

// The slot's text at the page's size; where its lines have no room even set closely, the block
// smaller (down to 5 points) so it stays clear of the next slot.
void PageDrawer::drawSlotText(const std::string& slotText, float y, int32_t z, float nextTop) {
    std::string font = "Courier New";
    const SlotLines lines = slotLines(slotText, y, z, nextTop);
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
            if (v < mn) continue;
            const float y = top + (v - mn) * f;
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
        if (y < top) break;
        line(0.29f, y, 0.24f, y);
        if (y <= top + 0.05f || y >= top + u - 0.05f) continue;
        const SizedLabel label = insetAmplitudeLabel(v, span);
        L_.DrawLabel(label.text, 0.005f, y - 0.05f, label.size);
    }
    const float minor = ts.step / 5;
    for (int64_t k = 0; k <= 5 * static_cast<int64_t>(ts.count); ++k) {
        const float v = static_cast<float>(k) * minor;
        if (v < mn) continue;
        const float y = top + u - (v - mn) * f;
        if (y < top) break;
        line(0.29f, y, 0.265f, y);
    }
}

void PageDrawer::columnFrames() {
    if (noScales_) return;
    outline(q_.XM, q_.T, q_.WM, q_.H);
    if (!bare_)
        for (size_t i = 0; i < kColumns; ++i)
            if (presentColumn(i)) outline(colX_[i], q_.T, q_.width[i], q_.H);
}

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
    if (2 * s <= q_.WM + 1e-4f) return g;

    // A main column narrower than the swatch row: the swatches share its width; the texts start
    // over their swatches, kept within the column, on as few rows as keep them apart.
    g.swatchLeft = q_.XM;
    g.pitch = q_.WM / 4;
    const float apart = std::max(kClear, L_.LabelWidth(" ", g.size));
    const float rowPitch = inkBottom - inkTop + kClear;
    for (const size_t rows : {size_t{1}, size_t{2}, size_t{4}}) {
        for (size_t k = 0; k < 4; ++k) {
            const float at = g.swatchLeft + static_cast<float>(k) * g.pitch + std::min(nudge, g.pitch / 4);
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

float PageDrawer::legendOverPlotTop() {
    const Legend g = legendLayout();
    if (!g.on) return 0;
    const float missing = std::max(0.0f, legendY_ + g.bottom - (q_.T - 0.015f - kClear));
    legendY_ -= missing;
    return missing;
}

void PageDrawer::titles() {
    // The headings share the band above the plot (placed by planHeadings); the column titles go
    // where columnTitles puts them, keeping their size.
    constexpr float kTitleY = 0.025f;
    if (!hideDepth_) text("Depth (" + depthUnit_ + ")", q_.L + 0.025f, depthTitleY_, 10, true);
    for (const auto& [line, y] : headingLines_) text(line, headingX_, y, 10, true);
    if (bare_) return;
    if (!ex_.gNNLSPage) text("Callouts", 0.05f, kTitleY, 10, true);
    float missing = 0;
    for (const PlacedText& t : columnTitles(missing)) text(t.text, t.x, t.y, 7, true);
}

std::vector<std::string> PageDrawer::wrapTitle(const std::string& title, float room) {
    // The pieces between break points, each with the blank before it (if any).
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at = 1; at <= title.size(); ++at) {
        if (at < title.size() && title[at] != ' ' && !(title[at] == '(' && title[at - 1] != ' ')) continue;
        pieces.push_back(title.substr(from, at - from));
        from = at;
    }
    auto trim = [](std::string t) {
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    auto fits = [&](const std::string& t) { return L_.LabelWidth(t, 7, true) <= room; };
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        if (!line.empty() && fits(trim(line + piece))) {
            line += piece;
            continue;
        }
        if (!trim(line).empty()) lines.push_back(trim(line));
        line = trim(piece);
        // A word wider than the room: as many characters as fit with a hyphen, at least one.
        while (!fits(line) && line.size() > 1) {
            size_t n = line.size() - 1;
            while (n > 1 && ((static_cast<unsigned char>(line[n]) & 0xC0) == 0x80 || !fits(line.substr(0, n) + "-")))
                --n;
            lines.push_back(line.substr(0, n) + "-");
            line = line.substr(n);
        }
    }
    if (!trim(line).empty()) lines.push_back(trim(line));
    return lines;
}

std::vector<PageDrawer::PlacedText> PageDrawer::columnTitles(float& missing) {
    constexpr float kColumnTitleY = 0.075f;
    missing = 0;
    std::vector<PlacedText> out;
    const float apart7 = std::max(kClear, L_.LabelWidth(" ", 7, true));
    // The main column's headings: the titles' row keeps right of them; a stacked title under
    // them where they reach over its column, above the channel legend's texts.
    struct Box {
        float left, right, top, bottom;
    };
    std::vector<Box> overhead, legendTexts;
    float leftBound = -1e9f;  // the right end of what the column titles must stay clear of
    if (!hideDepth_) {
        const std::string depth = "Depth (" + depthUnit_ + ")";
        const float x = q_.L + 0.025f;
        leftBound = x + L_.LabelWidth(depth, 10, true);
        const display::DrawLayer::LabelInk ink = L_.InkOf(depth, 10, true);
        overhead.push_back({x, leftBound, depthTitleY_ + ink.top, depthTitleY_ + ink.bottom});
    }
    const std::string heading = m_.gColorMode ? std::string("Color") : p_.gSignalAxisTitle;
    const Legend legend = legendLayout();
    if (legend.on) {
        for (size_t k = 0; k < 4; ++k) {
            const float x = legend.x[k], right = x + L_.LabelWidth(legend.texts[k], legend.size);
            leftBound = std::max(leftBound, right);
            const display::DrawLayer::LabelInk ink = L_.InkOf(legend.texts[k], legend.size);
            const float y = legendY_ + legend.dy[k];
            legendTexts.push_back({x, right, y + ink.top, y + ink.bottom});
        }
    }
    {
        for (const auto& [line, y] : headingLines_) {
            const float right = headingX_ + L_.LabelWidth(line, 10, true);
            leftBound = std::max(leftBound, right);
            const display::DrawLayer::LabelInk ink = L_.InkOf(line, 10, true);
            overhead.push_back({headingX_, right, y + ink.top, y + ink.bottom});
        }
    }

    // Column titles in one row, each over its column where it has room; a run of titles wider than
    // their columns is laid out left to right between the headings and the page's right edge.
    std::vector<size_t> shown;
    for (size_t i = 0; i < kColumns; ++i)
        if (presentColumn(i) && !p_.ColTitle[i].empty()) shown.push_back(i);
    if (shown.empty()) return out;
    std::vector<float> xs(shown.size()), ws(shown.size());
    for (size_t k = 0; k < shown.size(); ++k) ws[k] = L_.LabelWidth(p_.ColTitle[shown[k]], 7, true);
    // A title wider than its column stands on two lines over it (the band was made high enough).
    struct TwoLines {
        bool on = false;
        std::string first, second;
        float y1 = 0, y2 = 0;
    };
    std::vector<TwoLines> broken(shown.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        const TitleBreak b = breakTitle(shown[k]);
        if (!b.on()) continue;
        const auto [y1, y2] = brokenTitleRows(b, kColumnTitleY);
        if (y1 + L_.InkOf(b.first, 7, true).top < kClear - 1e-4f) continue;  // no room for two lines
        broken[k] = {true, b.first, b.second, y1, y2};
        ws[k] = b.width;
    }
    auto pack = [&](const std::vector<size_t>& which) {
        float right = leftBound;
        for (size_t k : which) {
            xs[k] = broken[k].on ? colX_[shown[k]] + 0.025f : std::max(colX_[shown[k]] + 0.025f, right + apart7);
            right = xs[k] + ws[k];
        }
        float left = q_.A + po_;
        for (auto it = which.rbegin(); it != which.rend(); ++it) {
            if (!broken[*it].on) xs[*it] = std::min(xs[*it], left - apart7 - ws[*it]);
            left = xs[*it];
        }
        // Fits when no title is pushed back onto the one before it.
        float edge = leftBound;
        bool fits = true;
        for (size_t k : which) {
            fits = fits && xs[k] >= edge + apart7 - 1e-4f;
            edge = xs[k] + ws[k];
        }
        return fits;
    };
    for (size_t k = 0; k < shown.size(); ++k) colX_[shown[k]] = columnLeft(shown[k]);
    std::vector<size_t> all(shown.size());
    for (size_t k = 0; k < shown.size(); ++k) all[k] = k;
    bool oneRow = pack(all);
    // Within its column: clear of the frames either side.
    for (size_t k = 0; k < shown.size() && oneRow; ++k) {
        const size_t i = shown[k];
        oneRow = xs[k] >= colX_[i] + 0.025f - 1e-4f && xs[k] + ws[k] <= colX_[i] + q_.width[i] - kClear + 1e-4f;
    }
    if (oneRow) {
        for (size_t k = 0; k < shown.size(); ++k) {
            if (broken[k].on) {
                out.push_back({broken[k].first, xs[k], broken[k].y1});
                out.push_back({broken[k].second, xs[k], broken[k].y2});
            } else {
                out.push_back({p_.ColTitle[shown[k]], xs[k], kColumnTitleY});
            }
        }
        return out;
    }

    // Each title within its own column on as many lines as it needs, from the top of the band
    // (or below a heading reaching over it) down; the band grows where the lines need it.
    for (size_t k = 0; k < shown.size(); ++k) {
        const size_t i = shown[k];
        const float x = colX_[i] + 0.025f, room = q_.width[i] - 0.025f - kClear;
        const std::vector<std::string> lines = wrapTitle(p_.ColTitle[i], room);
        if (lines.empty()) continue;
        float wide = 0;
        for (const std::string& l : lines) wide = std::max(wide, L_.LabelWidth(l, 7, true));
        auto over = [&](const Box& b) { return b.left < x + wide + apart7 && b.right + apart7 > x; };
        float ceiling = 0;  // the page's top frame
        for (const Box& b : overhead)
            if (over(b)) ceiling = std::max(ceiling, b.bottom);
        // How far above the plot's top the lines must end: the key swatches, or the legend's texts.
        float floor = 0.015f + kClear;
        for (const Box& b : legendTexts)
            if (over(b)) floor = std::max(floor, q_.T - b.top + kClear);
        float y = 0, bottom = ceiling;
        for (size_t n = 0; n < lines.size(); ++n) {
            const display::DrawLayer::LabelInk ink = L_.InkOf(lines[n], 7, true);
            y = n == 0 ? ceiling + kClear - ink.top : std::min(y + L_.LabelHeight(7, true), bottom + kClear - ink.top);
            bottom = y + ink.bottom;
            out.push_back({lines[n], x, y});
        }
        missing = std::max(missing, bottom - (q_.T - floor));
    }
    return out;
}

void PageDrawer::depthAxis() {
    const float right = q_.A + po_;
    auto ticks = [&](float y, float len) {
        if (!bare_) line(q_.L, y, q_.L + len, y);
        line(q_.XM - len, y, q_.XM, y);
        if (!bare_)
            for (size_t i = 0; i < kColumns; ++i)
                if (presentColumn(i)) line(colX_[i] - len, y, colX_[i] + len, y);
        line(right - len, y, right, y);
    };
    depthTicks(1, [&](float d, float y, bool first, const display::TickStep& ts) {
        ticks(y, 0.05f);
        if (hideDepth_) return;
        const double deepest = static_cast<double>(ts.step) * ts.count;
        // The label sits between the tick at the axis and the one at the main column, whose
        // row it spans: where its ink would touch either it moves sideways the least needed.
        // A label wider than the room between them is centred there and goes down just below
        // the ticks' row (up above it at the plot's foot), and the secondary label under it
        // just clear of it.
        const std::string label = depthAxisLabel(d, deepest);
        const display::DrawLayer::LabelInk ink = L_.InkOf(label, 9);
        const float gap = 2 * L_.PixelWidth();
        const float from = q_.L + 0.05f + gap - ink.left, to = q_.XM - 0.05f - gap - ink.right;
        float x = q_.L + 0.055f, labelY = y - 0.07f;
        if (from > to) {
            x = (from + to) / 2;
            labelY = std::max(labelY, y + gap - ink.top);
            // At the foot of the plot that is where the value scale's labels are: up above the
            // ticks' row instead.
            if (labelY + ink.bottom + kClear > q_.T + q_.H + 0.05f + L_.InkOf("0", 9).top)
                labelY = y - gap - ink.bottom;
        } else {
            x = std::min(std::max(x, from), to);
        }
        L_.DrawLabel(label, x, labelY, 9);
        if (secondaryOn_ && !first && !(y + 0.1f > q_.T + q_.H)) {
            double value;
            if (elevationScale_)
                value = static_cast<double>(referenceElevation_) - d;
            else
                value = m_.gMetric ? d * 3.28084 : d / 3.28084;
            const std::string second = secondaryDepthLabel(value, elevationScale_);
            const float secondY = std::max(y + 0.07f, labelY + ink.bottom + kClear - L_.InkOf(second, 7).top);
            L_.DrawLabel(second, q_.L + 0.055f, secondY, 7);
        }
    });
    depthTicks(10, [&](float, float y, bool, const display::TickStep&) { ticks(y, 0.025f); });
}

void PageDrawer::mainValueScale() {
    if (!hasRange(p_.gValueMin, p_.gValueMax) || !(q_.WM > 0)) return;
    const float bottom = q_.T + q_.H;
    auto tick = [&](float x, float len) {
        line(x, bottom, x, bottom + len);
        line(x, q_.T, x, q_.T + len);
    };
    auto label = [&](float x, const std::string& t) {
        if (x < q_.XM + q_.WM - 0.13f) L_.DrawLabel(t, x - 0.1f, above(bottom + 0.05f, labelFloor(), t, 9), 9);
    };
    if (reLog_) {
        float lo = p_.gValueMin, hi = p_.gValueMax;
        const double l0 = display::Log10Safe(lo), l1 = display::Log10Safe(hi);
        for (double e = std::floor(l0 + 1e-9); e <= l1 + 1e-9; e += 1) {
            const double decade = std::pow(10.0, e);
            if (decade >= lo * (1 - 1e-6)) {
                tick(mainX(decade), 0.05f);
                label(mainX(decade), columnLogLabel(decade));
            }
            for (int m = 2; m <= 9; ++m) {
                const double v = m * decade;
                if (v > lo && v < hi) tick(mainX(v), 0.025f);
            }
        }
        return;
    }
    const display::TickStep ts = display::AxisTickStep(p_.gValueMax, p_.gValueMin, 5);
    if (!(ts.step > 0)) return;
    const double span = static_cast<double>(ts.step) * ts.count;
    const float top = p_.gValueMax * (1 + 1e-6f) + 1e-6f;
    std::vector<std::pair<float, std::string>> labels;
    for (int32_t k = 0; k <= ts.count; ++k) {
        const float v = static_cast<float>(k) * ts.step;
        if (v < p_.gValueMin || v > top) continue;
        tick(mainX(v), 0.05f);
        labels.emplace_back(mainX(v), mainValueLabel(v, span));
    }
    // Where the column is too narrow for a label at every tick, every second (third ...) one,
    // so the labels keep clear of each other.
    size_t stride = 1;
    auto clear = [&](size_t n) {
        for (size_t k = 0; k + n < labels.size(); k += n) {
            const display::DrawLayer::LabelInk a = L_.InkOf(labels[k].second, 9), b = L_.InkOf(labels[k + n].second, 9);
            if (labels[k].first + a.right + kClear >= labels[k + n].first + b.left) return false;
        }
        return true;
    };
    while (stride < labels.size() && !clear(stride)) ++stride;
    for (size_t k = 0; k < labels.size(); k += stride) label(labels[k].first, labels[k].second);
    const float minor = ts.step / 10;
    for (int64_t k = 0; k <= 10 * static_cast<int64_t>(ts.count); ++k) {
        const float v = static_cast<float>(k) * minor;
        if (v < p_.gValueMin || v > top) continue;
        tick(mainX(v), 0.025f);
    }
}

void PageDrawer::columnScales() {
    const float bottom = q_.T + q_.H;
    for (size_t i = 0; i < kColumns; ++i) {
        if (!presentColumn(i)) continue;
        const float mn = p_.ColMin[i], mx = p_.ColMax[i], w = q_.width[i], x0 = colX_[i];
        if (!hasRange(mn, mx) || !(w > 0)) continue;
        auto tick = [&](float x, float len) {
            line(x, bottom, x, bottom + len);
            line(x, q_.T, x, q_.T + len);
        };
        auto inside = [&](float x) { return x >= x0 - 1e-4f && x <= x0 + w + 1e-4f; };
        if (p_.ColTitle[i] == "Hue") {
            static const char* const hues[5] = {"RP", "YR", "GY", "BG", "PB"};
            for (int k = 1; k <= 10; ++k) {
                const float x = x0 + (16.0f * k - mn) * w / (mx - mn);
                if (x > x0 + w + 1e-4f) break;
                if (x < x0 - 1e-4f) continue;
                tick(x, 0.05f);
                if (k % 2 == 0)
                    L_.DrawLabel(hues[k / 2 - 1], x - 0.14f, above(bottom + 0.05f, labelFloor(), hues[k / 2 - 1], 7), 7);
            }
            continue;
        }
        // Label placement: clear of both edges at x - 0.1; near the right edge only on a two-tick scale.
        auto label = [&](float x, const std::string& t, bool twoTicks) {
            const bool nearLeft = x - x0 <= 0.13f, nearRight = x0 + w - x <= 0.13f;
            const float y = above(bottom + 0.05f, labelFloor(), t, 9);
            if (!nearLeft && !nearRight)
                L_.DrawLabel(t, x - 0.1f, y, 9);
            else if (nearRight && !nearLeft && twoTicks)
                L_.DrawLabel(t, x - 0.17f, y, 9);
        };
        if (p_.ColLog[i]) {
            float a = mn, b = mx;
            const double la = display::Log10Safe(a), lb = display::Log10Safe(b);
            if (lb == la) continue;
            const int n = static_cast<int>(lb - la);
            auto xAt = [&](double v) {
                float f = static_cast<float>(v);
                return static_cast<float>(x0 + (display::Log10Safe(f) - la) / ((lb - la) / w));
            };
            for (int k = 1; k <= n; ++k) {
                const double v = a * std::pow(10.0, k - 1);
                const float x = xAt(v);
                tick(x, 0.05f);
                label(x, columnLogLabel(v), n == 2);
                for (int m = 2; m <= 9; ++m) {
                    const float xm = xAt(v * m);
                    if (inside(xm)) tick(xm, p_.ColWidth[i] * 0.025f);
                }
            }
            continue;
        }
        const display::TickStep ts = display::AxisTickStep(mx, mn, 2);
        if (!(ts.step > 0)) continue;
        const double span = static_cast<double>(ts.step) * ts.count;
        for (int32_t k = 0; k <= ts.count; ++k) {
            const float v = static_cast<float>(k) * ts.step;
            if (v < mn) continue;
            const float x = x0 + (v - mn) * w / (mx - mn);
            if (!inside(x)) continue;
            tick(x, 0.05f);
            label(x, columnLinearLabel(v, span), ts.count == 2);
        }
        const float minor = ts.step / 10;
        for (int64_t k = 0; k <= 10 * static_cast<int64_t>(ts.count); ++k) {
            const float v = static_cast<float>(k) * minor;
            if (v < mn) continue;
            const float x = x0 + (v - mn) * w / (mx - mn);
            if (inside(x)) tick(x, 0.025f);
        }
    }
}

void PageDrawer::titleBlock() {
    const float Y0 = q_.Y0, A = q_.A, Lx = q_.L, W3 = q_.W3;
    outline(0, Y0, A, 1.4f);
    outline(Lx, Y0, A - Lx, 1.4f);
    for (int k = 1; k <= 3; ++k) outline(Lx, Y0 + 0.35f * k, A - Lx, 0.35f);
    outline(Lx, Y0 + 0.35f, A - Lx - W3, 1.05f);
    outline(Lx, Y0 + 0.35f, A - Lx - 2 * W3, 1.05f);
    outline(Lx, Y0, A - Lx - W3, 0.35f);

    const bool generic = p_.gHideInfo;
    const std::string title = generic ? s_.text("Generic", "txtFileTitle") : d_.File_Title_NoExt();
    const int32_t titleSize = titleFontSize(title);
    text(title, Lx + 0.05f, above(Y0 + 0.05f, Y0 + 0.35f, title, titleSize, true), titleSize, true, false,
         2 * W3 - 0.05f);
    const std::string product = productTitle(d_.mode(), m_.gColorMode, m_.gO2Mode, d_.PresFlow());
    text(product, Lx + 2 * W3 + 0.025f, above(Y0 + 0.015f, Y0 + 0.35f, product, 11, true), 11, true);

    // The value goes on the line under its label. The line is the nominal one of the 10 point face
    // rather than the text layer's own advance. Where a face's ink would reach the row's lower
    // rule, the value moves up just clear of it, and the label above it just clear of the value
    // (never onto the upper rule); both keep their size.
    auto field = [&](int row, int cell, const std::string& label, const std::string& value, int32_t size = 10) {
        const float x = Lx + static_cast<float>(cell) * W3 + 0.05f, rowTop = Y0 + 0.35f * row;
        float y = rowTop + 0.025f;
        const float valueY = above(y + kHeaderLine, rowTop + 0.35f, value, size, true);
        if (!value.empty()) {
            const display::DrawLayer::LabelInk valueInk = L_.InkOf(value, size, true);
            y = above(y, valueY + valueInk.top, label, 10, false, true);
            const display::DrawLayer::LabelInk labelInk = L_.InkOf(label, 10, false, true);
            y = std::max(y, rowTop + kClear - labelInk.top);
        }
        text(label, x, y, 10, false, true, W3 - 0.05f);
        text(value, x, valueY, size, true, false, W3 - 0.05f);
    };
    const std::string site = generic ? s_.text("Generic", "txtSiteName") : d_.Site();
    field(1, 0, "Site:", site, siteFontSize(site));
    field(2, 0, "Client / Job:", generic ? s_.text("Generic", "txtClientName") : d_.Client() + " / " + d_.JobNumber());
    field(3, 0, "Operator / Unit:",
          generic ? genericOperator(s_.text("Generic", "txtOperator"), m_.gColorMode, m_.gProcessMode)
                  : d_.Operator() + " / " + d_.RYN_Unit());
    std::string lat, lng;
    if (generic) {
        lat = s_.text("Generic", "txtLatitude") + " / WGS-84";
        lng = s_.text("Generic", "txtLongitude") + " / DG-3D";
    } else {
        lat = d_.Latitude().empty() ? "Unavailable / NA" : d_.Latitude() + " / " + d_.CoordSystem();
        lng = d_.Longitude().empty() ? "Unavailable / NA"
                                     : d_.Longitude() + " / " + fixCode(d_.QualityIndicator(), d_.Satellites());
    }
    field(1, 1, "Y Coord.(Lat-N) / System:", lat);
    field(2, 1, "X Coord.(Lng-E) / Fix:", lng);
    field(3, 1, "Elevation:",
          elevationText(d_.Altitude_Ft(), d_.Altitude_M(), d_.Metric(), s_.selectedIndex("AdvOptions", "optDepth_Secondary")));
    ProcessingCodes codes;
    codes.baseline = s_.checked("WaveMath", "chkBaseline");
    codes.customLandU = s_.checked("WaveMath", "chkCustomLandU");
    codes.valley = s_.checked("WaveMath", "chkValley");
    codes.lifetime = s_.checked("WaveMath", "chkLifetime");
    for (int c = 0; c < 4; ++c)
        if (!s_.checked("WaveMath", "chkChannel", c)) codes.channelOff = true;
    const HeaderField fd = finalDepthField(hideDepth_, m_.gMetric, d_.Depth_Max_Ft(), d_.Depth_Max_M(), codes);
    field(1, 2, fd.label, fd.value);
    field(2, 2, "Max signal:",
          m_.gColorMode ? std::string()
                        : maxSignalText(d_.Signal_MaxValue(), p_.SignalUnit, hideDepth_, m_.gMetric,
                                        d_.Signal_MaxDepth_Ft(), d_.Signal_MaxDepth_M()));
    const core::DateTime& t = d_.Time_Start();
    field(3, 2, "Date & Time:",
          std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) + ":" + two(t.minute) + " " +
              d_.TimeZone());
}

void PageDrawer::logo() {
    auto exists = [](const std::string& p) {
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    };
    const std::string path = logoPath(mode_, L_.gInverseColors, ex_.programFolder, ex_.dataRoot, exists);
    float h = 0.35f * 4 - 0.1f, w = h * 350 / 250;
    if (w + 0.1f > q_.L) {
        w = q_.L - 0.1f;
        h = w * 250 / 350;
    }
    L_.DrawPicture(path, (q_.L - w) / 2, q_.Y0 + (1.4f - h) / 2, w, h);
}

void PageDrawer::legend() {
    const Legend g = legendLayout();
    if (!g.on) return;
    for (size_t k = 0; k < 4; ++k) {
        text(g.texts[k], g.x[k], legendY_ + g.dy[k], g.size);
        L_.DrawBox(g.swatchLeft + static_cast<float>(k) * g.pitch, g.pitch, q_.T - 0.015f, 0.03f, p_.gChannelColors[k],
                   true, true, false);
    }
}

void PageDrawer::keySwatches() {
    static const int32_t colours[4] = {rgb(128, 128, 128), 255, 65280, 0xFF0000};
    for (size_t i = 0; i < kColumns; ++i) {
        if (!presentColumn(i) || !p_.ColKey[i]) continue;
        for (int k = 0; k < 4; ++k)
            L_.DrawBox(colX_[i] + static_cast<float>(k) * q_.unit / 4, q_.unit / 4, q_.T - 0.015f, 0.03f, colours[k],
                       true, true, false);
    }
}

}  // namespace

void DrawLogPage(display::DrawLayer& layer, const LogPageSources& sources, LogPageExtras& extras,
                 display::PlotScale& plot, float reLevel, bool bare, bool mirror, float partOffset,
                 float depthReferenceLevel) {
    PageDrawer(layer, sources, extras, plot, reLevel, bare, mirror, partOffset, depthReferenceLevel).draw();
}

}  // namespace output::page
