// Number and text formatting of the PDF writer, and the font-metric reader.
#include <gtest/gtest.h>

#include "output/pdf/afm_metrics.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

using output::kqzPDF;
namespace pdf = output::pdf;

// Pins the exact text that the PDF writer's formatting helpers produce for numbers, colours, file
// offsets and strings, and the widths read from AFM metric text. The helpers are called directly
// on values, with no document or file involved. Unusable input throws for colours, becomes a
// question mark in WinAnsi text and leaves a width of 0 in metrics.
TEST(PdfFormat, FormatNumWritesFixedDecimalsWithAPoint) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero on the decimal value as written: 2.675 gives 2.68 although its
    // double lies just below. A result that rounds to zero loses its minus sign, and the point
    // stays even with no decimals.
    const Case cases[] = {
        {3, 0, "3."},          {1.5, 2, "1.50"},      {0.03, 2, "0.03"},       {-2.36, 1, "-2.4"},
        {0.125, 2, "0.13"},    {-0.125, 2, "-0.13"},  {2.675, 2, "2.68"},      {1.005, 2, "1.01"},
        {0.5, 0, "1."},        {-0.001, 2, "0.00"},   {999.995, 2, "1000.00"}, {1234567.891, 2, "1234567.89"},
        {0.866024, 5, "0.86602"}, {16.0722, 2, "16.07"}, {0, 3, "0.000"},      {1e-9, 2, "0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(kqzPDF::FormatNum(c.value, c.decimals), c.text) << c.value;
}

TEST(PdfFormat, RealNumbersHaveNoTrailingZeros) {
    EXPECT_EQ(pdf::formatReal(612), "612");
    EXPECT_EQ(pdf::formatReal(841.89), "841.89");
    EXPECT_EQ(pdf::formatReal(0.1 + 0.2), "0.3");
    EXPECT_EQ(pdf::formatReal(-0.5), "-0.5");
    // There is no exponent form, because PDF numbers do not allow one.
    EXPECT_EQ(pdf::formatReal(1e-7), "0.0000001");
    EXPECT_EQ(pdf::formatReal(0), "0");
}

TEST(PdfFormat, OffsetsAndColours) {
    EXPECT_EQ(kqzPDF::PadOffset10("7"), "0000000007");
    // Ten digits is a minimum; a longer offset is not cut.
    EXPECT_EQ(kqzPDF::PadOffset10("12345678901"), "12345678901");
    // 65535 is 0x00FFFF: red sits in the low byte, green above it and blue on top.
    const kqzPDF::Rgb c = kqzPDF::LongToRGB(65535);
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 255);
    EXPECT_EQ(c.blue, 0);
    const kqzPDF::Rgb w = kqzPDF::LongToRGB(16777215);
    EXPECT_EQ(w.blue, 255);
    EXPECT_THROW(kqzPDF::LongToRGB(16777216), std::overflow_error);
    EXPECT_THROW(kqzPDF::LongToRGB(-1), std::overflow_error);
}

TEST(PdfFormat, TextStringsAreEscapedOrUtf16) {
    EXPECT_EQ(pdf::escapeLiteral("a(b)\\c"), "a\\(b\\)\\\\c");
    EXPECT_EQ(pdf::pdfTextString("a(b"), "(a\\(b)");
    EXPECT_EQ(pdf::pdfTextString("Log\r\n1"), "(Log\\r\\n1)");
    EXPECT_EQ(pdf::pdfTextString("Caf\xC3\xA9"), "(Caf\xE9)");                     // Latin-1 as one byte
    // One character outside Latin-1 turns the whole string into hexadecimal UTF-16 with a byte
    // order mark, where brackets need no escape.
    EXPECT_EQ(pdf::pdfTextString("\xD0\x96(x)"), "<FEFF0416002800780029>");          // Cyrillic
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D and its low ten bits 0x200
    // give DE00.
    EXPECT_EQ(pdf::pdfTextString("\xF0\x9F\x98\x80"), "<FEFFD83DDE00>");             // surrogate pair
    EXPECT_EQ(pdf::pdfTextString("\x80"), "<FEFF20AC>");  // a Windows-1252 byte, not UTF-8
    // The two Latin-1 characters that PDFDocEncoding reads otherwise (0xA0 is its
    // euro sign, 0xAD undefined) go as UTF-16; their neighbours stay single bytes.
    EXPECT_EQ(pdf::pdfTextString("1\xC2\xA0m"), "<FEFF003100A0006D>");  // no-break space
    EXPECT_EQ(pdf::pdfTextString("Bore\xC2\xADhole"), "<FEFF0042006F0072006500AD0068006F006C0065>");
    EXPECT_EQ(pdf::pdfTextString("\xA0"), "<FEFF00A0>");  // Windows-1252 byte
    EXPECT_EQ(pdf::pdfTextString("\xC2\xA1\xC2\xAC\xC2\xAE\xC3\xBF"), "(\xA1\xAC\xAE\xFF)");
    // Here the euro sign has a byte, 0x80; the Cyrillic letter has none and becomes a question
    // mark.
    EXPECT_EQ(pdf::toWinAnsi("\xC3\xA9\xE2\x82\xAC\xD0\x96"), "\xE9\x80?");
}

TEST(PdfFormat, AfmWidthsCoverTheEncodedCodesOnly) {
    const std::string afm =
        "StartFontMetrics 2.0\nComment -1 ; in a comment does not end anything\nStartCharMetrics 4\n"
        "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;\n"
        "C 65 ; WX 667.9 ; N A ; B 0 0 10 10 ;\n"
        "C 66 ; WX 700 ; N B ; B 0 0 10 10 ;\n"
        "C -1 ; WX 500 ; N Aacute ; B 0 0 10 10 ;\n"
        "C 67 ; WX 900 ; N C ; B 0 0 10 10 ;\n"
        "EndCharMetrics\n";
    // The -1 in the comment line comes before StartCharMetrics and is ignored, while the code -1
    // among the metrics ends the reading.
    const pdf::AfmWidths w = pdf::parseAfmWidths(afm);
    EXPECT_EQ(w.width[32], 278);
    EXPECT_EQ(w.width[65], 667);  // rounded down
    EXPECT_EQ(w.width[31], 0);    // below the first code
    EXPECT_EQ(w.width[67], 0);    // after the first unencoded character
    const pdf::AfmWidths none = pdf::parseAfmWidths("StartCharMetrics 1\nC 65 ; WX 667 ; N A ;\n");
    EXPECT_EQ(none.width[65], 0);  // no end line: every width is 0
}

TEST(PdfFormat, DamagedMetricLinesAreSkipped) {
    // Unlike a code of -1, a damaged line does not end the reading, so 68 is still found after the
    // bad widths, the missing width and the code that is no number.
    const pdf::AfmWidths w = pdf::parseAfmWidths(
        "StartCharMetrics 5\nC 65 ; WX nan ; N A ;\nC 66 ; WX 1e30 ; N B ;\nC 67\nC x ; WX 10 ;\n"
        "C 68 ; WX 700 ; N D ;\nC 300 ; WX 10 ;\nEndCharMetrics\n");
    EXPECT_EQ(w.width[65], 0);
    EXPECT_EQ(w.width[66], 0);
    EXPECT_EQ(w.width[68], 700);
}
