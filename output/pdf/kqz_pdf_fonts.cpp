// kqzPDF: the font table from ".afm" files, text widths, font objects, the
// choice of the current font and the watermark.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/ascii_text.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

namespace fs = std::filesystem;

// Builds the font table from the names of the ".afm" files in a folder, measures text with the
// widths in those files, and writes one font object per table entry. mFontName joins the parts:
// PDFSetFont() composes it, and the measuring methods append ".afm" to it to find the file, so
// both spellings must agree. The folder has to be loaded before text is measured. When no font
// file is found, the earlier table and folder are kept.
void kqzPDF::PDFLoadAfm(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw std::runtime_error("Font folder not found: " + folder);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (core::asciiLower(e.path().string()).find(".afm") == std::string::npos) continue;
        const std::string name = e.path().filename().string();
        names.push_back(name.size() > 4 ? name.substr(0, name.size() - 4) : std::string());
    }
    if (names.empty()) return;
    // Directory order is unspecified; sorting makes the table, its first font and the order of the
    // font objects repeatable.
    std::sort(names.begin(), names.end());
    mFonts = std::move(names);
    mAfmFolder = folder;
}

const pdf::AfmWidths& kqzPDF::currentWidths() {
    // Text written before any font was chosen uses the first font of the table;
    // it is measured with that font too.
    std::string font = mFontName;
    // The substitute is used for measuring only; mFontName itself stays empty.
    if (font.empty() && !mFonts.empty()) font = mFonts.front();
    return afmCache_.widths((fs::path(mAfmFolder) / (font + ".afm")).string());
}

// The text must already be in WinAnsi, one byte per glyph. Widths are in thousandths of the font
// size, so two glyphs of 600 at size 12 measure 12 * 1200 / 1000 = 14.4.
double kqzPDF::widthOf(const std::string& winAnsiText) {
    const pdf::AfmWidths& w = currentWidths();
    long sum = 0;
    for (unsigned char c : winAnsiText) sum += w.width[c];
    return mFontSize * static_cast<double>(sum) / 1000.0;
}

// Converts the text to WinAnsi itself, unlike widthOf(), and uses the given size instead of
// mFontSize. An empty font name means the current font.
double kqzPDF::PDFGetStringWidth(const std::string& text, const std::string& font, int size) {
    const std::string name = font.empty() ? mFontName : font;
    const pdf::AfmWidths& w = afmCache_.widths((fs::path(mAfmFolder) / (name + ".afm")).string());
    long sum = 0;
    for (unsigned char c : pdf::toWinAnsi(text)) sum += w.width[c];
    return size * static_cast<double>(sum) / 1000.0;
}

void kqzPDF::PutFonts() {
    // The symbol fonts have no Latin glyphs: they keep their own built-in encoding.
    for (const std::string& name : mFonts)
        PutFontObject("Type1", name, name == "Symbol" || name == "ZapfDingbats" ? "" : "WinAnsiEncoding");
}

// The count gives the font its /F name, while the object number from beginObject() is stored in
// mFontObjects. The two numberings are separate, and PutFonts() must keep to table order for the
// names to follow the table.
void kqzPDF::PutFontObject(const std::string& subtype, const std::string& base, const std::string& encoding) {
    ++mFontObjectCount;
    const int f = mFontObjectCount;
    const int n = beginObject();
    if (static_cast<int>(mFontObjects.size()) < mFontObjIndex) mFontObjects.resize(idx(mFontObjIndex) + 1, 0);
    mFontObjects[idx(mFontObjIndex)] = n;
    ++mFontObjIndex;
    OutLine(mObjectBuffer, "<< /Type /Font");
    OutLine(mObjectBuffer, "/Subtype /" + subtype);
    OutLine(mObjectBuffer, "/Name /F" + std::to_string(f));
    OutLine(mObjectBuffer, "/BaseFont /" + base);
    if (!encoding.empty()) OutLine(mObjectBuffer, "/Encoding /" + encoding);
    OutLine(mObjectBuffer, ">>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
}

// The decimal digits of style act as flags: 1 is italic, 2 is bold and 3 is underlined, in any
// order. Font 0 with style 12 or 21 gives "Helvetica-BoldOblique".
void kqzPDF::PDFSetFont(int32_t font, int16_t size, int32_t style) {
    static const char* kFamilies[] = {"Helvetica", "Courier", "Times", "Symbol", "ZapfDingbats"};
    if (font < 0 || font > 4) {
        message("Font name set incorrectly : " + std::to_string(font) + ".\r\nFont set to Times New Roman.",
                "Font name - ");
        // With an unknown font the style is ignored as well, and the plain face is used at the
        // requested size.
        mFontName = "Times-Roman";
        mItalic = false;
        mBold = false;
        mFontSize = size;
        return;
    }
    mFontFamily = kFamilies[font];
    const std::string digits = std::to_string(style);
    mItalic = digits.find('1') != std::string::npos;
    mBold = digits.find('2') != std::string::npos;
    // Underlining is only switched on here; a style without a 3 leaves it as it was.
    if (digits.find('3') != std::string::npos) mUnderline = true;
    // The Times faces are named Roman and Italic where the other families use the bare name and
    // Oblique.
    if (mFontFamily == "Times") {
        mFontName = mBold ? (mItalic ? "Times-BoldItalic" : "Times-Bold") : (mItalic ? "Times-Italic" : "Times-Roman");
    } else {
        mFontName = mFontFamily + (mBold ? (mItalic ? "-BoldOblique" : "-Bold") : (mItalic ? "-Oblique" : ""));
    }
    mFontSize = size;
}

void kqzPDF::PutWatermark() {
    if (!mWatermarkOn) return;
    // The font comes first because the empty font name in the measurement below means the current
    // one. The size of 50 must be the same in both calls. Font and text colour remain changed
    // afterwards.
    PDFSetFont(0, 50, 2);
    PDFSetTextColor(std::array<double, 3>{255, 192, 203});
    const double w = PDFGetStringWidth(mWatermarkText, "", 50);
    const double pageH = PDFGetPageHeight();
    const double pageW = PDFGetPageWidth();
    const double y = (std::sin(45.0) * w + pageH) / 2.15;
    const double x = (pageW - std::cos(45.0) * w) / 2.75;
    TextOutRotated(x, y, mWatermarkText, 45);
}

void kqzPDF::TextOutRotated(double x, double y, const std::string& text, int16_t angle) {
    PDFSetRotation(angle);
    PDFTextOut(text, x, y);
    // Rotation goes back to zero, not to an angle that was set before the call.
    PDFSetRotation(0);
}

}  // namespace output
