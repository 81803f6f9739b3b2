// kqzPDF: line style, width and paint mode; lines, rectangles, polygons and
// ellipses; the colours of text, lines and fills.
#include <cmath>
#include <stdexcept>

#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

// Turns drawing calls into PDF content operators appended to mPageBuffer. The setters for dash,
// mode and colours only store operator text or a mode, and a shape writes the stored values out
// when it is drawn, so they must be called before the shape they should affect. Positions come in
// user units with y growing downwards; they are multiplied by mScale and y is then subtracted from
// the page height, because PDF counts from the bottom. With a scale of 2 and a page of 842 points,
// y = 10 becomes 822.
std::string kqzPDF::point(double x, double y) const {
    return FormatNum(x * mScale, 2) + " " + FormatNum(pageHeightPt() - y * mScale, 2);
}

// Dash and gap lengths are scaled to points and cut down to whole numbers. With a scale of 2.5,
// style 2 gives "[20 17 5 17 ] 0 d". Style 0 takes the default branch, whose empty array means an
// unbroken line.
std::string kqzPDF::LineStyleDash(int32_t style) const {
    auto n = [this](double v) { return std::to_string(static_cast<long long>(std::floor(v * mScale))); };
    switch (style) {
        case 1: return "[" + n(16) + " " + n(8) + " ] 0 d";
        case 2: return "[" + n(8) + " " + n(7) + " " + n(2) + " " + n(7) + " ] 0 d";
        case 3: return "[" + n(8) + " " + n(4) + " " + n(2) + " " + n(4) + " " + n(2) + " " + n(4) + " ] 0 d";
        default: return "[] 0 d";
    }
}

// A style outside 0 to 3 is reported and replaced by the solid line, so mDashPattern holds a
// complete operator after every call.
void kqzPDF::PDFSetLineStyle(int32_t style) {
    if (style < 0 || style > 3) {
        message("Line style set incorrectly : " + std::to_string(style) + ".\r\nLine style set to solid.",
                "Line Style - ");
        mDashPattern = "[] 0 d";
        return;
    }
    mDashPattern = LineStyleDash(style);
}

// Mode 0 outlines a shape, 1 fills it and 2 does both. The stored string is compared again in
// putPaintColours() and in each shape that picks a paint operator, so a new mode has to be added
// in all of those places.
void kqzPDF::PDFSetDrawMode(int32_t mode) {
    switch (mode) {
        case 0: mDrawMode = ""; break;
        case 1: mDrawMode = "D"; break;
        case 2: mDrawMode = "DB"; break;
        default:
            message("Draw Mode set incorrectly : " + std::to_string(mode) + ".\r\nDraw mode set to normal",
                    "Object Rectangle - ");
            mDrawMode = "";
            break;
    }
}

// Writes just the colours the mode needs: the fill colour for "D", the stroke colour for the
// outline mode, and both for "DB". PDF keeps the two colours apart, so their order does not
// matter.
void kqzPDF::putPaintColours() {
    if (mDrawMode == "D") {
        OutLine(mPageBuffer, mDrawColorOp);
    } else if (mDrawMode == "DB") {
        OutLine(mPageBuffer, mDrawColorOp);
        OutLine(mPageBuffer, mLineColorOp);
    } else {
        OutLine(mPageBuffer, mLineColorOp);
    }
}

void kqzPDF::PDFDrawLine(double x1, double y1, double x2, double y2) {
    // Lines beginning with a percent sign are PDF comments; they mark where the element starts and
    // ends and draw nothing.
    OutLine(mPageBuffer, "%DEBUT_LN/%");
    OutLine(mPageBuffer, mDashPattern);
    OutLine(mPageBuffer, point(x1, y1) + " m");
    OutLine(mPageBuffer, point(x2, y2) + " l");
    OutLine(mPageBuffer, mLineColorOp);
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w S");
    OutLine(mPageBuffer, "%FIN_LN/%");
    // The position moves to the larger x and the larger y of the two ends, which need not be one
    // of the end points: a line from (50, 10) to (20, 30) leaves (50, 30).
    mX = std::max(x1, x2);
    mY = std::max(y1, y2);
}

// Derives the fill operator with the same colour from the stroke operator by changing the case of
// its name: "0 0 1 RG" becomes "0 0 1 rg", and "0 G" becomes "0 g".
std::string kqzPDF::lineColourTwin() const {
    const std::string& op = mLineColorOp;
    if (op.size() >= 2 && op.compare(op.size() - 2, 2, "RG") == 0) return op.substr(0, op.size() - 2) + "rg";
    if (op.empty()) return "g";
    return op.substr(0, op.size() - 1) + "g";
}

void kqzPDF::PDFDrawLineHor(double x, double y, double length) {
    // The fill colour is overwritten with the line colour and stays so after the call. A filled
    // shape drawn later needs PDFSetDrawColor() again to get another colour. PDFDrawLineVer() does
    // the same, PDFDrawLine() does not.
    mDrawColorOp = lineColourTwin();
    OutLine(mPageBuffer, "%DEBUT_LNH/%");
    OutLine(mPageBuffer, mDashPattern);
    OutLine(mPageBuffer, point(x, y) + " m");
    OutLine(mPageBuffer, point(x + length, y) + " l");
    OutLine(mPageBuffer, mLineColorOp);
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w S");
    OutLine(mPageBuffer, "%FIN_LNH/%");
    mX = x + length;
    mY = y;
}

void kqzPDF::PDFDrawLineVer(double x, double y, double length) {
    mDrawColorOp = lineColourTwin();
    OutLine(mPageBuffer, "%DEBUT_LNV/%");
    OutLine(mPageBuffer, mDashPattern);
    OutLine(mPageBuffer, point(x, y) + " m");
    OutLine(mPageBuffer, point(x, y + length) + " l");
    OutLine(mPageBuffer, mLineColorOp);
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w S");
    OutLine(mPageBuffer, "%FIN_LNV/%");
    mX = x;
    mY = y + length;
}

void kqzPDF::PDFDrawRectangle(double x, double y, double w, double h, const std::string& link) {
    // "f" fills the path, "B" fills and strokes it, and "s" closes and strokes it.
    const std::string op = mDrawMode == "D" ? "f" : mDrawMode == "DB" ? "B" : "s";
    OutLine(mPageBuffer, "%DEBUT_RECT/%");
    putPaintColours();
    OutLine(mPageBuffer, mDashPattern);
    // The height is negated because (x, y) is the top left corner while PDF measures upwards: a
    // height of 30 at scale 2 is written as -60, and the rectangle extends down from y.
    OutLine(mPageBuffer, point(x, y) + " " + FormatNum(w * mScale, 2) + " " + FormatNum(-h * mScale, 2) + " re " + op);
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w S");
    // This replaces the current text colour and does not put the old one back.
    PDFSetTextColor(16777215);
    // The link fields are filled in before LinkDispatch() is called, and mLinkKind is cleared
    // afterwards so that it does not carry over to a later element.
    mLinkText = "LINK";
    mLinkKind = "RECTANGLE";
    mLinkSize = static_cast<int32_t>(std::nearbyint(w));
    LinkDispatch(link, "RECTANGLE", std::floor(x + 5), std::floor(y + h / 2));
    mLinkKind.clear();
    OutLine(mPageBuffer, "%FIN_RECT/%");
    mX = x;
    mY = y + h;
}

// The list holds x and y in turn. An odd count throws and an empty list returns, both before
// anything reaches the page. The current position is left unchanged.
void kqzPDF::PDFDrawPolygon(const std::vector<double>& points) {
    if (points.size() % 2 != 0) throw std::invalid_argument("Polygon point list has an odd number of values");
    if (points.empty()) return;
    const std::string op = mDrawMode == "D" ? "h f" : mDrawMode == "DB" ? "B" : "s";
    putPaintColours();
    OutLine(mPageBuffer, "%DEBUT_POLY/%");
    OutLine(mPageBuffer, mDashPattern);
    OutLine(mPageBuffer, point(points[0], points[1]) + " m");
    for (std::size_t i = 2; i + 1 < points.size(); i += 2) OutLine(mPageBuffer, point(points[i], points[i + 1]) + " l");
    // The outline is led back to its first point explicitly, so three points give one "m" and
    // three "l" operators.
    OutLine(mPageBuffer, point(points[0], points[1]) + " l");
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w " + op);
    OutLine(mPageBuffer, "%FIN_POLY/%");
}

void kqzPDF::PDFDrawEllipse(double x, double y, double w, double h, const std::string& link) {
    // A zero height asks for a circle of diameter w.
    if (h == 0) h = w;
    const std::string op = mDrawMode == "D" ? "h f" : mDrawMode == "DB" ? "B" : "s";
    // The ellipse is built from four Bezier quarters, and c is the usual approximation for how far
    // the control points lie along each radius. For x = 10, y = 20, w = 40, h = 20 the centre is
    // (30, 30), and the first quarter runs from (10, 30) through controls (10, 24.5) and (19, 20)
    // to (30, 20).
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, c = 11.0 / 20.0;
    const double k = mScale, hp = pageHeightPt();
    auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        OutLine(mPageBuffer, FormatNum(x1 * k, 2) + " " + FormatNum(hp - y1 * k, 2) + " " + FormatNum(x2 * k, 2) +
                                 " " + FormatNum(hp - y2 * k, 2) + " " + FormatNum(x3 * k, 2) + " " +
                                 FormatNum(hp - y3 * k, 2) + " c");
    };
    putPaintColours();
    OutLine(mPageBuffer, mDashPattern);
    OutLine(mPageBuffer, point(x, cy) + " m");
    // Each curve starts where the previous one ended, so the order left, top, right, bottom, left
    // must be kept.
    curve(x, cy - c * ry, cx - c * rx, y, cx, y);
    curve(cx + c * rx, y, x + w, cy - c * ry, x + w, cy);
    curve(x + w, cy + c * ry, cx + c * rx, y + h, cx, y + h);
    curve(cx - c * rx, y + h, x, cy + c * ry, x, cy);
    OutLine(mPageBuffer, FormatNum(mLineWidth * mScale, 2) + " w " + op);
    PDFSetTextColor(16777215);
    mLinkText = "LINK";
    mLinkKind = "ELLIPSE";
    LinkDispatch(link, "ELLIPSE", std::floor(x - w / 2), std::floor(cy - c * ry));
    mLinkKind.clear();
    mX = x;
    mY = cy;
}

// Accepts three numbers, a "#RRGGBB" text or a single number, and brings all of them to components
// divided by 255, as PDF expects values from 0 to 1. Text and fills get "rg", lines get "RG".
std::optional<std::string> kqzPDF::colourOperator(const PdfColor& colour, const std::string& kind,
                                                  const std::string& firstText, const std::string& secondText,
                                                  const std::string& topic) {
    double r = 0, g = 0, b = 0;
    const auto& v = colour.value();
    if (const auto* rgb = std::get_if<std::array<double, 3>>(&v)) {
        r = roundWhole((*rgb)[0]);
        g = roundWhole((*rgb)[1]);
        b = roundWhole((*rgb)[2]);
    } else if (const auto* text = std::get_if<std::string>(&v)) {
        if (text->empty() || (*text)[0] != '#') {
            // After the message r, g and b are still zero, so the colour becomes black.
            message(firstText + *text + ".\r\n" + secondText, topic);
        } else {
            // The last six characters are taken: "#FF8000" gives FF, 80 and 00, or 255, 128 and 0,
            // written as 1, 0.502 and 0.
            const std::string padded = "000000" + *text;
            const std::string six = padded.substr(padded.size() - 6);
            int parts[3];
            for (int i = 0; i < 3; ++i) {
                const std::string pair = six.substr(static_cast<std::size_t>(i) * 2, 2);
                // Both characters are checked first because std::stoi would accept a sign, a
                // leading blank or a pair with only one valid digit.
                if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(pair[1])))
                    throw std::invalid_argument("Invalid colour text " + *text);
                parts[i] = std::stoi(pair, nullptr, 16);
            }
            r = parts[0];
            g = parts[1];
            b = parts[2];
        }
    } else {
        const Rgb c = LongToRGB(static_cast<long long>(std::floor(std::get<double>(v))));
        r = c.red;
        g = c.green;
        b = c.blue;
    }
    const std::string triple = FormatNum(r / 255, 3) + " " + FormatNum(g / 255, 3) + " " + FormatNum(b / 255, 3);
    if (kind == "TEXT" || kind == "BORDER") return triple + " rg";
    if (kind == "LINE") return triple + " RG";
    return std::string();
}

void kqzPDF::PDFSetTextColor(const PdfColor& colour) {
    if (auto op = colourOperator(colour, "TEXT", "Invalid HTMl color set", "Set color to  black.", "Text Color "))
        mTextColorOp = *op;
}

void kqzPDF::PDFSetLineColor(const PdfColor& colour) {
    if (auto op = colourOperator(colour, "LINE", "Invalid line color set ", "Setting line color to black.",
                                 "Line Color - "))
        mLineColorOp = *op;
}

// Sets the colour used for filling shapes in modes 1 and 2.
void kqzPDF::PDFSetDrawColor(const PdfColor& colour) {
    if (auto op = colourOperator(colour, "BORDER", "Invalid Draw Color set ", "Using black.", "Draw Color - "))
        mDrawColorOp = *op;
}

}  // namespace output
