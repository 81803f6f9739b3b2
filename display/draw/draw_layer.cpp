/*
 * Draws text, lines, boxes, points and pictures on one current target, which may be a form, a
 * picture or a printer. The target methods choose that surface, and some of them also set its
 * scale, page size and origin; the drawing methods then work on whatever gTarget points to and do
 * nothing while it is null. Callers pass page positions, to which the origin is added unless a
 * point is marked absolute. On an inverse page several of the methods replace the caller's colour,
 * each by its own rule.
 */
#include "display/draw/draw_layer.h"

#include "core/settings.h"
#include "display/draw/gdi_colour.h"
#include "core/number_text.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>

namespace display {

namespace {

int vbRound(double v) { return static_cast<int>(std::nearbyint(v)); }

// A line's pen: `width` pixels, or for -1 `widthInches` on the target (at least a pixel); any
// other width keeps the target's own.
int penWidth(const Canvas& t, int32_t width, float widthInches) {
    if (width >= 1) return width;
    if (width == -1) return std::max(1, vbRound(t.inchesToPx(widthInches)));
    return t.drawWidth;
}

// The font of a text block on the target: Arial unless named, the size scaled for screen-like
// targets (larger) and the print preview (smaller).
Canvas::FontSpec textFont(const Canvas& t, const std::string& fontName, int32_t size, bool bold,
                          bool italic) {
    Canvas::FontSpec f;
    f.name = fontName.empty() || fontName == "Courier New" ? QStringLiteral("Arial")
                                                           : QString::fromStdString(fontName);
    // A size of 10 stays 10 on a printer, becomes 18 on a screen target and about 6.67 in the
    // preview. The result is not rounded, unlike in DrawText.
    double sz = size <= 0 ? 10 : size;
    if (t.kind() == SurfaceKind::PreviewForm)
        sz /= 1.5;
    else if (!t.isPrinter())
        sz *= 1.8;
    f.size = sz;
    f.bold = bold;
    f.italic = italic;
    return f;
}

}  // namespace

// The target has to be assigned first, because ClearTarget works on gTarget.
void DrawLayer::SetTargetAndClear(Canvas& surface) {
    gTarget = &surface;
    ClearTarget();
}

void DrawLayer::SetTargetForm(Canvas& form, bool keep) {
    gTarget = &form;
    form.autoRedraw = true;
    if (!keep) ClearTarget();
}

void DrawLayer::ClearTarget() {
    if (gTarget && !gTarget->isPrinter()) gTarget->cls();
}

// In landscape the caller's longSide and shortSide come back swapped, so passing the same
// variables again swaps them back. An 11 by 8.5 page makes a form of 8500 by 11000 twips in
// portrait, with a user scale of 8.5 by 11, so drawing positions do not depend on the form's size.
void DrawLayer::PrepareTargetForm(Canvas& form, bool& landscape, float& longSide, float& shortSide) {
    const float passedLong = longSide;
    const float passedShort = shortSide;
    gTarget = &form;
    form.autoRedraw = true;
    form.setBackColor(gInverseColors ? kBlack : kWhite);
    if (landscape) std::swap(longSide, shortSide);
    form.resizeTwips(shortSide * 1000.0, longSide * 1000.0);
    form.setUserScale(shortSide, longSide);
    ClearTarget();
    gOriginX = gOriginY = 0.6f;
    // Taken from the values as passed, so the target width is the long side in either orientation.
    gTargetWidth = passedLong;
    gTargetHeight = passedShort;
}

void DrawLayer::PreparePictureTarget(Canvas& picture, bool& landscape, float& longSide, float& shortSide,
                                     bool keep) {
    const float passedLong = longSide;
    const float passedShort = shortSide;
    gTarget = &picture;
    // Setting the back colour clears the picture; when it is cleared below anyway, once is enough.
    if (keep)
        picture.setBackColor(gInverseColors ? kBlack : kWhite);
    else
        picture.setBackColorOnly(gInverseColors ? kBlack : kWhite);
    // The swap reaches the caller through the references, as in PrepareTargetForm; only the twips
    // per unit differ here, 2500 instead of 1000.
    if (landscape) std::swap(longSide, shortSide);
    // A picture of the same size keeps what is drawn on it.
    picture.resizeTwips(shortSide * 2500.0, longSide * 2500.0);
    picture.setUserScale(shortSide, longSide);
    if (!keep) ClearTarget();
    gOriginX = gOriginY = 0.6f;
    gTargetWidth = passedLong;
    gTargetHeight = passedShort;
}

// Overwrites the caller's page size and orientation with portrait letter before anything else. A
// false result has several causes: the dialog was declined, no default printer was found, or the
// printer did not start. Only the last one sets printerNotStarted.
bool DrawLayer::BeginPrintJob(PrinterHost& host, bool& landscape, bool useDefaultPrinter, float& longSide,
                              float& shortSide) {
    printerNotStarted = false;
    longSide = 11.0f;
    shortSide = 8.5f;
    // A printed page is laid out in portrait; the dialog is told the same.
    landscape = false;
    bool found = true;
    if (useDefaultPrinter) {
        found = host.useDefaultPrinter() && !host.deviceName().empty();
    } else if (!host.showPrinter(landscape)) {
        return false;
    }
    Canvas& printer = host.printerCanvas();
    gTarget = &printer;
    printer.setScaleMode(ScaleMode::Inches);
    if (!found) return false;
    double left = 0.6, top = 0.6;
    // Entry 1 holds the left margin and entry 0 the top one. Without settings both stay at 0.6.
    if (settings_) {
        left = core::leadingNumber(settings_->text("AdvOptions", "txtPrinterMargin", 1));
        top = core::leadingNumber(settings_->text("AdvOptions", "txtPrinterMargin", 0));
    }
    gOriginX = static_cast<float>(left);
    gOriginY = static_cast<float>(top);
    gTargetWidth = 11.0f;
    gTargetHeight = 8.5f;
    host.setOrientation(landscape ? 2 : 1);
    host.setPaperLetter();
    if (!printer.beginPaint()) {
        // Nothing may be drawn on a printer that did not start.
        printerNotStarted = true;
        host.endDoc();
        gTarget = nullptr;
        return false;
    }
    ClearTarget();
    return true;
}

// Both fontName and size are written back. The size is scaled in place, so passing the same
// variable twice on a screen target turns 10 into 18 and then 32. A y of -1 means the current
// vertical position and is tested before the origin is added. At 96 dpi a scaled size of 18 gives
// a height of -24.
void DrawLayer::DrawText(const std::string& text, float x, float y, std::string& fontName, int32_t& size,
                         int32_t colour) {
    if (!gTarget) return;
    Canvas& t = *gTarget;
    const int32_t savedFore = t.foreColor;
    x += gOriginX;
    if (y != -1) y += gOriginY;
    if (fontName == "Courier New") fontName.clear();
    if (fontName.empty()) fontName = "Arial";
    if (size <= 0) size = 10;
    if (t.kind() == SurfaceKind::PreviewForm)
        size = vbRound(size / 1.5);
    else if (!t.isPrinter())
        size = vbRound(size * 1.8);
    // Character height in device pixels for the size in points.
    const int height = -vbRound(size * t.dpi() / 72.0);
    // Only the name is replaced; the other font attributes carry over from the target, and the
    // whole font is put back after printing.
    Canvas::FontSpec f = t.font();
    f.name = QString::fromStdString(fontName);
    const Canvas::FontSpec saved = t.font();
    t.setFont(f);
    t.currentX = x;
    if (y != -1) t.currentY = y;
    // The colour is used as given, without regard to gInverseColors, unlike in DrawTextBlock.
    t.foreColor = colour;
    t.printRotated(QString::fromStdString(text), 450, height);
    t.setFont(saved);
    t.foreColor = savedFore;
}

void DrawLayer::DrawLabel(const std::string& text, float x, float y, int32_t size, bool rightAlign, int32_t colour,
                          bool bold) {
    // DrawTextBlock writes to its text and font arguments, so it gets local copies. The empty font
    // name resolves to Arial in textFont.
    std::string t = text;
    std::string font;
    DrawTextBlock(t, x, y, font, size, bold, false, 0, false, 0, rightAlign, colour);
}

// Measures with the font that DrawTextBlock would choose for the same size, so the two agree. The
// font stays set on the target afterwards.
float DrawLayer::LabelWidth(const std::string& text, int32_t size, bool bold) {
    if (!gTarget) return 0;
    gTarget->setFont(textFont(*gTarget, {}, size, bold, false));
    return static_cast<float>(gTarget->textWidth(QString::fromStdString(text)));
}

float DrawLayer::LabelHeight(int32_t size, bool bold) {
    if (!gTarget) return 0;
    gTarget->setFont(textFont(*gTarget, {}, size, bold, false));
    return static_cast<float>(gTarget->textHeight());
}

DrawLayer::LabelInk DrawLayer::InkOf(const std::string& text, int32_t size, bool bold, bool italic) {
    if (!gTarget || text.empty()) return {};
    gTarget->setFont(textFont(*gTarget, {}, size, bold, italic));
    const Canvas::Ink ink = gTarget->textInk(QString::fromStdString(text));
    return {static_cast<float>(ink.top), static_cast<float>(ink.bottom), static_cast<float>(ink.left),
            static_cast<float>(ink.right)};
}

float DrawLayer::PixelWidth() const { return gTarget ? static_cast<float>(gTarget->fromPxX(1)) : 0.0f; }

// On return, text depends on the mode. Without wrapping it is unchanged if it fits, or else cut to
// the part that was printed. With wrapping it holds what was not printed, which is empty when
// everything fitted within maxLines, so a caller can continue with the rest elsewhere. The
// target's font is left changed, while its fore colour is restored.
void DrawLayer::DrawTextBlock(std::string& text, float x, float y, std::string& fontName, int32_t size, bool bold,
                              bool italic, float maxWidth, bool wrap, int32_t maxLines, bool rightAlign,
                              int32_t colour) {
    if (!gTarget) return;
    Canvas& t = *gTarget;
    x += gOriginX;
    if (y != -1) y += gOriginY;
    if (fontName == "Courier New") fontName.clear();
    if (t.kind() == SurfaceKind::PreviewForm) maxWidth = static_cast<float>(maxWidth / 1.1);
    t.setFont(textFont(t, fontName, size, bold, italic));
    const int32_t savedFore = t.foreColor;
    t.foreColor = gInverseColors ? kWhite : colour;
    t.currentX = x;
    if (y != -1) t.currentY = y;
    // A width of zero or less means no limit.
    const double limit = maxWidth <= 0 ? 999999.0 : maxWidth;

    QString q = QString::fromStdString(text);
    const QChar CR('\r'), LF('\n');

    if (!wrap) {
        if (t.textWidth(q) <= limit) {
            if (rightAlign) {
                const double top = t.currentY;
                // For right alignment x is the right edge, so printing starts one text width to
                // its left.
                t.currentX = x - t.textWidth(q);
                t.currentY = top;
                t.print(q, false);
            } else {
                const QStringList pieces = q.split(CR);
                for (const QString& piece : pieces) {
                    t.print(piece, true);
                    // Brings the next piece back to the left edge of the block.
                    t.currentX = x;
                }
            }
        } else {
            while (!q.isEmpty() && t.textWidth(q) > limit) q.chop(1);
            text = q.toStdString();
            t.print(q, true);
            t.currentX = x;
        }
        t.foreColor = savedFore;
        return;
    }

    int lines = 0;
    bool previousCR = false;
    for (;;) {
        if (!q.isEmpty() && (q.back() == CR || q.back() == LF)) q.chop(1);
        // A line that ended at a CR may leave the LF of the same CR LF pair at the front; dropping
        // it keeps the pair from counting as two breaks.
        if (previousCR && !q.isEmpty() && (q.front() == LF || q.front() == CR)) q.remove(0, 1);
        previousCR = false;
        if (!q.contains(CR) && t.textWidth(q) <= limit) {
            t.print(q, true);
            t.currentX = x;
            q.clear();
            break;
        }
        // The longest prefix that fits, but at least one character. The inner loop then shortens
        // it to a suitable break.
        QString candidate = q;
        while (candidate.size() > 1 && t.textWidth(candidate) > limit) candidate.chop(1);
        QString line = candidate;
        // Counts the characters to remove from q, which can exceed the printed line by the break
        // character.
        qsizetype consumed = line.size();
        for (;;) {
            // A CR inside the prefix wins over any later break, even when more words would fit.
            const qsizetype crAt = line.indexOf(CR);
            if (crAt >= 0) {
                line = line.left(crAt);
                consumed = crAt + 1;
                previousCR = true;
                break;
            }
            // The prefix ends exactly before a space or CR, so the whole of it is printed and the
            // separator swallowed: "ab cd" with room for two characters prints "ab" and removes
            // three.
            if (line.size() < q.size() && (q.at(line.size()) == QChar(' ') || q.at(line.size()) == CR)) {
                consumed = line.size() + 1;
                break;
            }
            if (!line.isEmpty() && (line.back() == QChar(' ') || line.back() == CR)) {
                // The space is not printed, but consumed still includes it, so the next line does
                // not begin with it.
                line.chop(1);
                break;
            }
            // A hyphen already in the text is a valid break and stays on the printed line.
            if (!line.isEmpty() && line.back() == QChar('-')) break;
            if (line.size() <= 1) {
                // A word longer than the line is split with a hyphen.
                if (candidate.size() > 1) {
                    // The last fitting character gives its place to the hyphen and moves to the
                    // next line: "abcdef" prints as "abcde-" and consumes five characters.
                    line = candidate.left(candidate.size() - 1) + QChar('-');
                    consumed = candidate.size() - 1;
                } else {
                    line = candidate;
                    // At least one character is consumed even when none fits the width, otherwise
                    // the outer loop would never end.
                    consumed = std::max<qsizetype>(1, candidate.size());
                }
                break;
            }
            line.chop(1);
            --consumed;
        }
        t.print(line, true);
        ++lines;
        t.currentX = x;
        q.remove(0, consumed);
        if (maxLines > 0 && lines == maxLines) break;
    }
    text = q.toStdString();
    t.foreColor = savedFore;
}

// The width comes before y in the parameter order. On an inverse page only outlines swap black and
// white; a filled box keeps its colour, and keepColours stops the swap for outlines too.
void DrawLayer::DrawBox(float x, float width, float y, float height, int32_t colour, bool filled, bool outline,
                        bool keepColours) {
    if (!gTarget) return;
    x += gOriginX;
    y += gOriginY;
    if (gInverseColors && !filled && !keepColours) {
        if (colour == kWhite)
            colour = kBlack;
        else if (colour == kBlack)
            colour = kWhite;
    }
    if (filled) {
        gTarget->box(x, y, x + width, y + height, colour, true);
        if (outline) gTarget->box(x, y, x + width, y + height, kBlack, false);
    } else {
        gTarget->box(x, y, x + width, y + height, colour, false);
    }
}

// On an inverse page the line is white whatever colour is passed. After a dashed line the style
// returns to 0 rather than to its earlier value, while the width is restored.
void DrawLayer::DrawLine(float x1, float y1, float x2, float y2, int32_t colour, int32_t width, bool dashed,
                         float widthInches) {
    if (!gTarget) return;
    Canvas& t = *gTarget;
    x1 += gOriginX;
    x2 += gOriginX;
    y1 += gOriginY;
    y2 += gOriginY;
    if (gInverseColors) colour = kWhite;
    const int savedWidth = t.drawWidth;
    t.drawWidth = penWidth(t, width, widthInches);
    if (dashed) t.drawStyle = 1;
    t.line(x1, y1, x2, y2, colour);
    t.drawWidth = savedWidth;
    if (dashed) t.drawStyle = 0;
}

void DrawLayer::DrawLines(const std::vector<std::array<float, 4>>& lines, int32_t colour, int32_t width,
                          float widthInches) {
    if (!gTarget || lines.empty()) return;
    Canvas& t = *gTarget;
    if (gInverseColors) colour = kWhite;
    const int savedWidth = t.drawWidth;
    t.drawWidth = penWidth(t, width, widthInches);
    // The member buffer is cleared and refilled, so its storage is reused between calls. The
    // origin is added in float before widening, as in DrawLine, so both give the same coordinates.
    linesUnits_.clear();
    linesUnits_.reserve(lines.size());
    for (const auto& l : lines)
        linesUnits_.push_back({static_cast<double>(l[0] + gOriginX), static_cast<double>(l[1] + gOriginY),
                               static_cast<double>(l[2] + gOriginX), static_cast<double>(l[3] + gOriginY)});
    t.lines(linesUnits_, colour);
    t.drawWidth = savedWidth;
}

// The colours go through as given, with no change on an inverse page.
void DrawLayer::DrawFilledBoxes(const std::vector<FilledBox>& boxes) {
    if (!gTarget || boxes.empty()) return;
    boxesUnits_.clear();
    boxesUnits_.reserve(boxes.size());
    for (const FilledBox& b : boxes) {
        const float x = b.x + gOriginX, y = b.y + gOriginY;
        boxesUnits_.push_back({x, y, x + b.width, y + b.height, b.colour});
    }
    gTarget->fillBoxes(boxesUnits_);
}

// A width of 0 and a colour of -1 keep the target's own settings. On an inverse page the colour
// becomes white before that test, so -1 has no effect there.
void DrawLayer::DrawPoint(float x, float y, int32_t colour, int32_t width, bool absolute) {
    if (!gTarget) return;
    Canvas& t = *gTarget;
    if (!absolute) {
        x += gOriginX;
        y += gOriginY;
    }
    if (gInverseColors) colour = kWhite;
    const int savedWidth = t.drawWidth;
    const int32_t savedFore = t.foreColor;
    if (width != 0) t.drawWidth = width;
    if (colour != -1) t.foreColor = colour;
    t.pset(x, y);
    t.drawWidth = savedWidth;
    t.foreColor = savedFore;
}

bool DrawLayer::DrawPicture(const std::string& fileName, float x, float y, float width, float height) {
    if (!gTarget) return false;
    x += gOriginX;
    y += gOriginY;
    QImage picture;
    if (!picture.load(QString::fromStdString(fileName))) return false;
    // A width or height of zero or less leaves its optional empty, so no size is imposed in that
    // direction.
    std::optional<double> w, h;
    if (width > 0) w = width;
    if (height > 0) h = height;
    gTarget->paintPicture(picture, x, y, w, h);
    return true;
}

}  // namespace display
