// kqzPDF: text output with rotation and underline, links and their
// annotations, and text cells (a block broken into bordered, aligned lines).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ascii_text.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

namespace {

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa". An empty part counts as 0; find would match it at every position.
int countSubstring(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    int count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
    return count;
}

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    // Text of blanks alone gives an empty string; substr would throw on the npos start.
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The letter has to be passed in upper case, since just the characters of s are converted.
bool holdsLetter(const std::string& s, char upper) {
    return std::any_of(s.begin(), s.end(), [upper](char c) { return core::asciiUpper(c) == upper; });
}

}  // namespace

// The number written after "/F" in the Tf operator: the font's place in mFonts counted from 1. No
// font name gives 1, a name that is not in the list gives 0.
int kqzPDF::fontResourceNumber() const {
    if (mFontName.empty()) return 1;
    const auto it = std::find(mFonts.begin(), mFonts.end(), mFontName);
    return it == mFonts.end() ? 0 : static_cast<int>(it - mFonts.begin()) + 1;
}

// ---------------------------------------------------------------------------
// Settings of text and cells

void kqzPDF::PDFSetAlignement(int32_t value) {
    switch (value) {
        case 0: mAlignment = "C"; break;
        case 1: mAlignment = "L"; break;
        case 2: mAlignment = "R"; break;
        case 3: mAlignment = "FJ"; break;
        default:
            message("Invalid alignment set. : " + std::to_string(value) + ".\r\nUsing left alignment.", "Alignment - ");
            mAlignment = "L";
            break;
    }
}

std::string kqzPDF::PDFGetAlignement() const {
    if (mAlignment == "C") return "Center";
    if (mAlignment == "R") return "Right";
    // Left is the answer for every setting but "C" and "R", so justified "FJ" and an unset
    // alignment are reported as Left too.
    return "Left";
}

void kqzPDF::PDFSetBorder(int32_t value) {
    static const char* kFixed[] = {"0", "1", "T", "B", "L", "R"};
    if (value >= 0 && value <= 5) {
        mBorder = kFixed[value];
        return;
    }
    // Other values are read digit by digit: 2 is top, 3 bottom, 4 left, 5 right, in whatever
    // order. 23 gives "TB", 2345 gives "LRTB"; a value with none of these digits leaves the border
    // empty, which draws no line.
    const std::string digits = std::to_string(value);
    mBorder.clear();
    if (digits.find('4') != std::string::npos) mBorder += "L";
    if (digits.find('5') != std::string::npos) mBorder += "R";
    if (digits.find('2') != std::string::npos) mBorder += "T";
    if (digits.find('3') != std::string::npos) mBorder += "B";
}

// ---------------------------------------------------------------------------
// Text

std::string kqzPDF::PutUnderline(bool inCell, const std::string& text, double x, double y) {
    // Returns a filled rectangle as an operator string and writes nothing itself. In a cell, x and
    // y are already page points counted from the bottom; otherwise they are scaled distances from
    // the top left, so the left margin is added and y is turned over here.
    const double u = std::nearbyint(widthOf("up"));
    const int s = countSubstring(text, " ");
    const double w = s * widthOf(" ") + widthOf(text) + s * mWordSpacing;
    const double wl = mWordSpacing != 0 ? w - (s + 1) * mCellMargin : w;
    // The height is 0.2 percent of the width and negative, so the bar grows downwards: a width of
    // 100 gives -0.2.
    const double t = wl * (-2.0 / 1000.0);
    if (inCell)
        return FormatNum(x, 2) + " " + FormatNum(y - 3, 2) + " " + FormatNum(wl - mCellMargin, 2) + " " +
               FormatNum(t, 2) + " re f";
    const double xl = std::nearbyint(mLeftMargin * mScale + x);
    const double yl = pageHeightPt() - (y - u / 1000.0 * mFontSize) - 2;
    return FormatNum(xl, 2) + " " + FormatNum(yl, 2) + " " + FormatNum(wl, 2) + " " + FormatNum(t, 2) + " re f";
}

void kqzPDF::PDFTextOut(const std::string& text, double& x, double& y) {
    textOutWinAnsi(pdf::toWinAnsi(text), x, y);
}

// Takes text already in Windows-1252. x and y are references: a 0 is replaced by the current
// position and handed back, which linkWinAnsi needs to place its annotation where the text really
// went. Rotation and underline hold for one text and are reset here.
void kqzPDF::textOutWinAnsi(const std::string& text, double& x, double& y) {
    // Just the Tj operand is escaped; widths are measured on the plain text, or the added
    // backslashes would count.
    const std::string escaped = pdf::escapeLiteral(text);
    if (x == 0) x = mX;
    if (y == 0) y = mY;
    const int n = fontResourceNumber();
    // The fallback size stays set for later output too.
    if (mFontSize == 0) mFontSize = 10;
    const double k = mScale;
    // q saves the graphics state, so the text colour ends at the matching Q, which is written
    // under the same condition.
    if (!mTextColorOp.empty()) OutLine(mPageBuffer, "q " + mTextColorOp + " ");
    std::string underline;
    if (mUnderline) underline = PutUnderline(false, text, x * k, y * k);
    // A percent sign starts a comment in a content stream, so readers skip these markers.
    OutLine(mPageBuffer, "%DEBUT_TEXT/%");
    OutLine(mPageBuffer, "BT");
    if (mRotation != 0) {
        const double r = mRotation * 3.1416 / 180.0;
        // Positive angles turn clockwise: 90 gives about 0 -1 1 0, text running down the page.
        OutLine(mPageBuffer, FormatNum(std::cos(r), 5) + " " + FormatNum(-std::sin(r), 5) + " " +
                                 FormatNum(std::sin(r), 5) + " " + FormatNum(std::cos(r), 5) + " " +
                                 FormatNum(x * k, 2) + " " + FormatNum(pageHeightPt() - y * k, 2) + " Tm");
        mRotation = 0;
    } else {
        OutLine(mPageBuffer, FormatNum((mLeftMargin + x) * k, 2) + " " + FormatNum(pageHeightPt() - y * k, 2) + " Td");
    }
    OutLine(mPageBuffer, "/F" + std::to_string(n) + " " + FormatNum(mFontSize, 2) + " Tf");
    OutLine(mPageBuffer, "(" + escaped + ") Tj");
    OutLine(mPageBuffer, "ET");
    if (mUnderline) OutLine(mPageBuffer, underline);
    if (!mTextColorOp.empty()) OutLine(mPageBuffer, "Q");
    OutLine(mPageBuffer, "%FIN_TEXT/%");
    mUnderline = false;
    mX = x + widthOf(text);
    mY = y + mFontSize;
}

// ---------------------------------------------------------------------------
// Links

void kqzPDF::PDFLink(double& x, double& y, const std::string& text, const std::string& url) {
    linkWinAnsi(x, y, pdf::toWinAnsi(text), url);
}

// The kind of link decides the size of the clickable area. Plain links print their text; the other
// kinds call textOutWinAnsi with an empty text, which draws no characters but still fills in a
// zero x or y before AddLinkAnnot uses them. mImageLink or mLinkKind must be set beforehand and
// both are cleared here.
void kqzPDF::linkWinAnsi(double& x, double& y, const std::string& text, const std::string& url) {
    OutLine(mPageBuffer, "%DEBUT_LINK/%");
    // Set before each call because textOutWinAnsi clears it after use.
    mUnderline = true;
    int w = 0;
    int h = 0;
    if (mImageLink) {
        PDFSetTextColor(16711680);
        textOutWinAnsi("", x, y);
        w = static_cast<int>(std::floor(mImageW));
        h = static_cast<int>(std::floor(mImageH));
    } else if (mLinkKind == "ELLIPSE" || mLinkKind == "CELL") {
        textOutWinAnsi("", x, y);
        // mLinkText was left by the caller that drew the cell or shape; the text argument is not
        // printed in this branch.
        w = static_cast<int>(std::floor(widthOf(mLinkText)));
        h = mFontSize;
    } else if (mLinkKind == "RECTANGLE") {
        textOutWinAnsi("", x, y);
        w = mLinkSize;
        h = mFontSize;
    } else {
        textOutWinAnsi(text, x, y);
        w = static_cast<int>(std::floor(widthOf(text)));
        h = mFontSize;
    }
    mImageLink = false;
    mUnderline = false;
    mLinkKind.clear();
    const std::string target = url.empty() ? text : url;
    AddLinkAnnot(x, y, w, h, text, target);
    OutLine(mPageBuffer, "%FIN_LINK/%");
}

// Files the link under the current page at its running number. The lists grow up to mPage on
// demand, so earlier pages without links keep empty entries. An empty url makes the text the
// target.
void kqzPDF::AddLinkAnnot(double x, double y, int w, int h, const std::string& text, const std::string& url) {
    ++mPageLinkCount;
    const int n = mPageLinkCount;
    const double k = mScale;
    // The y axis is turned over: page height 842, y 100 and scale 2 give 642 points.
    LinkRecord rec{x * k, pageHeightPt() - y * k, w * k, h * k, url.empty() ? text : url};
    if (static_cast<int>(mLinks.size()) < mPage) mLinks.resize(static_cast<std::size_t>(mPage));
    std::vector<LinkRecord>& page = mLinks[idx(mPage)];
    if (static_cast<int>(page.size()) < n) page.resize(static_cast<std::size_t>(n));
    page[idx(n)] = rec;
    if (static_cast<int>(mPageHasLinks.size()) < mPage) mPageHasLinks.resize(static_cast<std::size_t>(mPage), false);
    if (static_cast<int>(mPageLinkCounts.size()) < mPage) mPageLinkCounts.resize(static_cast<std::size_t>(mPage), 0);
    mPageHasLinks[idx(mPage)] = true;
    mPageLinkCounts[idx(mPage)] = n;
}

// kind matters here just for "IMAGE"; the others are told apart by mLinkKind, which the caller
// sets first. The link serves as both text and target. With an empty link nothing is drawn, but
// mLinkText is still cleared.
void kqzPDF::LinkDispatch(const std::string& link, const std::string& kind, double x, double y) {
    mImageLink = kind == "IMAGE";
    if (!link.empty()) {
        // Copies, because linkWinAnsi may change the position it is given.
        double lx = x;
        double ly = y;
        linkWinAnsi(lx, ly, link, "");
    }
    mLinkText.clear();
    mImageLink = false;
}

// ---------------------------------------------------------------------------
// Cells

void kqzPDF::CellWrite(const std::string& line, double x, double y, double w, double h, const std::string& link) {
    // Draws one line of text in its box, with x and y at the top left in user units. Afterwards mX
    // is the right edge and mY the bottom edge, which PDFCell uses to place the next line.
    const std::string escaped = pdf::escapeLiteral(line);
    const int n = fontResourceNumber();
    if (mFontSize == 0) mFontSize = 10;
    const double k = mScale;
    const double hPt = pageHeightPt();
    if (!mLineColorOp.empty()) OutLine(mPageBuffer, trim(mLineColorOp));
    if (!mDrawColorOp.empty()) OutLine(mPageBuffer, mDrawColorOp);

    std::string box;
    if (mFill || mBorder == "1") {
        // PDF painting operators: B fills and strokes, f just fills, S just strokes. Single sides
        // are added to box below, so they are drawn over the fill.
        const std::string op = mFill ? (mBorder == "1" ? "B" : "f") : "S";
        box = FormatNum(x * k, 2) + " " + FormatNum(hPt - y * k, 2) + " " + FormatNum(w * k, 2) + " " +
              FormatNum(-h * k, 2) + " re " + op + "\r";
    }
    if (mBorder != "0" && mBorder != "1") {
        OutLine(mPageBuffer, FormatNum(mLineWidth * k, 2) + " w");
        const std::string x0 = FormatNum(x * k, 2);
        const std::string x1 = FormatNum(x * k + w * k, 2);
        const std::string y0 = FormatNum(hPt - y * k, 2);
        const std::string y1 = FormatNum(hPt - (y + h) * k, 2);
        if (holdsLetter(mBorder, 'L')) box += x0 + " " + y0 + " m " + x0 + " " + y1 + " l S" + "\r";
        if (holdsLetter(mBorder, 'T')) box += x0 + " " + y0 + " m " + x1 + " " + y0 + " l S " + "\r";
        if (holdsLetter(mBorder, 'R')) box += x1 + " " + y0 + " m " + x1 + " " + y1 + " l S " + "\r";
        if (holdsLetter(mBorder, 'B')) box += x0 + " " + y1 + " m " + x1 + " " + y1 + " l S " + "\r";
    }
    // A border holds for one call; PDFCell sets it again before each line.
    mBorder = "0";
    if (mAlignment.empty()) mAlignment = "L";

    // dx is the distance in points from the left edge. With an inner width w * k of 200, a margin
    // of 3 and a text of 50, right gives 147, centre 75 and left 6.
    const double tw = widthOf(line);
    double dx = 0;
    if (mAlignment == "R") {
        dx = std::nearbyint(w * k - mCellMargin - std::nearbyint(tw));
    } else if (mAlignment == "C") {
        dx = std::nearbyint((w * k - std::nearbyint(tw)) / 2);
    } else if (mAlignment == "L") {
        dx = 2 * mCellMargin;
    } else if (mAlignment == "FJ") {
        dx = 2 * mCellMargin;
        const int blanks = countSubstring(line, " ");
        // Shares the space left over among the blanks: width 200, margin 3, text 165 and 4 blanks
        // give (200 - 15 - 165) / 4 = 5. A line without blanks divides by 1 instead of 0.
        mWordSpacing = (w * k - (blanks + 1) * mCellMargin - tw) / (blanks > 0 ? blanks : 1);
        OutLine(mPageBuffer, FormatNum(k * mWordSpacing, 3) + " Tw");
    }
    if (!box.empty()) OutLine(mPageBuffer, box);
    if (!link.empty()) {
        mUnderline = true;
        AddLinkAnnot(x + dx, y + h / 2 - mFontSize / 2.0, static_cast<int>(std::nearbyint(tw)), mFontSize, line, link);
    }
    const double xt = x * k + dx;
    // The baseline lies 0.3 of the font size below the middle of the cell, so the letters look
    // centred: page height 842, y 100, h 20, scale 2 and size 10 give 619.
    const double yt = hPt - (h * k / 2 + y * k + 0.3 * mFontSize);
    std::string underline;
    if (mUnderline) underline = PutUnderline(true, line, xt, yt);
    mCellPosX = x;
    mCellPosY = y;
    if (!mTextColorOp.empty()) {
        OutLine(mPageBuffer, "q " + mTextColorOp + " ");
        if (mUnderline) OutLine(mPageBuffer, underline);
    }
    OutLine(mPageBuffer, "BT");
    OutLine(mPageBuffer, "/F" + std::to_string(n) + " " + std::to_string(mFontSize) + " Tf");
    OutLine(mPageBuffer, FormatNum(xt, 2) + " " + FormatNum(yt, 2) + " Td");
    OutLine(mPageBuffer, "(" + escaped + ") Tj");
    OutLine(mPageBuffer, "ET");
    if (!mTextColorOp.empty()) OutLine(mPageBuffer, "Q");
    // Both must be set before LinkDispatch, since linkWinAnsi measures mLinkText for the kind
    // "CELL". The kind is cleared again afterwards because an empty link never reaches
    // linkWinAnsi.
    mLinkText = line;
    mLinkKind = "CELL";
    LinkDispatch(link, "CELL", mCellPosX, mCellPosY);
    mLinkKind.clear();
    mX = x + w;
    mY = y + h;
}

void kqzPDF::PDFCell(const std::string& utf8Text, double x, double y, double w, double h) {
    if (mFontSize == 0) {
        // Without a size no text can be measured.
        message("Font size set incorrectly : 0.\r\nCell not written.", "Font size - ");
        return;
    }
    // One byte per character from here on, so positions in the text are character positions and
    // bytes index the width table.
    const std::string text = pdf::toWinAnsi(utf8Text);
    const double k = mScale;
    // Lines are laid out in points: the text's measured width against the
    // cell's inner width, the cell margin (in points) taken off both sides.
    const double limit = w * k - 2.0 * mCellMargin;
    // Lines that end at a blank are shifted left by the margin, in user units.
    const double marginX = x - mCellMargin / k;

    // Kept aside because CellWrite resets mBorder. The sides are spread over the lines so that
    // they form one box: with "1" the first line gets LRT, the middle ones LR and the last one B
    // in addition; a single line gets all four.
    const std::string setting = mBorder;
    const bool full = setting == "1" || core::asciiEqualNoCase(setting, "LRTB");
    const std::string nextBorder =
        full ? std::string("LR")
             : std::string(holdsLetter(setting, 'L') ? "L" : "") + (holdsLetter(setting, 'R') ? "R" : "");
    const std::string firstBorder =
        full ? std::string("LRT") : nextBorder + (holdsLetter(setting, 'T') ? "T" : "");
    const std::string lastExtra = (setting == "1" || holdsLetter(setting, 'B')) ? "B" : "";

    OutLine(mPageBuffer, "%DEBUT_CELL/%");
    // Positions count from 1: i is the character being measured, j the start of the current line,
    // blank the last blank seen in it.
    std::size_t i = 1;
    std::size_t j = 1;
    std::size_t blank = 0;  // 0: none seen
    double running = 0;
    std::string lineBorder = firstBorder;
    // The font stays the same for the whole cell: its widths are looked up once, not once a character.
    const pdf::AfmWidths* widths = nullptr;
    // Callers set i to the start of the next line first, because j is taken from it. y moves down
    // by the full h per line, so the whole block grows with the number of lines.
    auto writeLine = [&](const std::string& line, double lineX) {
        mBorder = lineBorder;
        CellWrite(line, lineX, y, w, h, "");
        y = mY;
        j = i;
        blank = 0;
        running = 0;
        lineBorder = nextBorder;
    };
    while (i <= text.size()) {
        const char c = text[i - 1];
        if (c == ' ') blank = i;
        if (!widths) widths = &currentWidths();
        const long charWidth = widths->width[static_cast<unsigned char>(c)];
        // Widths are in thousandths of the font size: 500 at size 12 adds 6 points.
        running += mFontSize * static_cast<double>(charWidth) / 1000.0;
        if (running <= limit) {
            ++i;
            continue;
        }
        if (blank == 0) {
            // A single character wider than the cell still gets its own line; otherwise i would
            // never advance and the loop would not end. In other cases character i starts the next
            // line and is measured again.
            if (i == j) ++i;
            writeLine(text.substr(j - 1, i - j), x);
        } else {
            // Breaks at the last blank and drops it: if "ab cde" overflows at d, the line is "ab"
            // and i goes back to 4, the c.
            const std::string line = text.substr(j - 1, blank - j);
            i = blank + 1;
            writeLine(line, marginX);
        }
    }
    lineBorder += lastExtra;
    mBorder = lineBorder;
    // Whatever remains is written here, even nothing, so an empty text still gets its box.
    CellWrite(j <= text.size() ? text.substr(j - 1) : std::string(), marginX, y, w, h, "");
    mUnderline = false;
    if (mAlignment == "FJ") {
        // Word spacing stays in force in the content stream until changed, so it has to be
        // switched off for the text that follows.
        OutLine(mPageBuffer, "0 Tw");
        mWordSpacing = 0;
    }
    OutLine(mPageBuffer, "%FIN_CELL/%");
}

}  // namespace output
