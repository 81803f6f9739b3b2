// The band above the plot: the depth and signal headings and the column titles.
#include "output/page/log_page_drawer.h"

#include "core/log_record.h"
#include "core/modes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace output::page {

namespace detail {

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

}  // namespace detail

}  // namespace output::page
