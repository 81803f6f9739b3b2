#pragma once
// The drawer behind DrawLogPage: one object per page drawn, holding the page quantities and
// the placements its parts share. Its parts are drawn by the log_page_*.cpp files, each
// holding one region of the page.
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "output/page/log_page.h"
#include "output/page/page_layout.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace output::page::detail {

using display::kBlack;
using display::kWhite;
using display::rgb;

// Line advance of a 10 point text line on the page, inches.
constexpr float kHeaderLine = 0.15f;
// The least white between a text's ink and a rule or another text, inches.
constexpr float kClear = 0.012f;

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

}  // namespace output::page::detail
