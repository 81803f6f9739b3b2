// Text output, rotation, underline, links and text cells of the PDF writer.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Points as unit, A4 (841.89 high), a left margin of 1 and one fixture font,
// Helvetica, whose characters are 500 wide except those below.
class PdfText : public ::testing::Test {
protected:
    PdfText() {
        fs::create_directories(dir.path() / "fonts");
        pdftest::writeAfm((dir.path() / "fonts" / "Helvetica.afm").string(), {{'A', 2500}, {'W', 4040}});
        pdf.PDFLoadAfm((dir.path() / "fonts").string());
        pdf.PDFSetUnit(0);
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
    }
    std::string finish() {
        pdf.PDFEndDoc();
        return pdftest::readFile(path);
    }
    Lines content() const { return pdftest::lines(pdf.pageContent()); }

    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    std::string path = dir.file("t.pdf");
    kqzPDF pdf{prompter, dir.path().string()};
};

}  // namespace

TEST_F(PdfText, TextLinesRotationAndPosition) {
    pdf.PDFSetFont(0, 12, 0);
    double x = 100, y = 200;
    pdf.PDFTextOut("Hello", x, y);
    EXPECT_EQ(content(), (Lines{"q 0 g ", "%DEBUT_TEXT/%", "BT", "101.00 641.89 Td", "/F1 12.00 Tf", "(Hello) Tj", "ET",
                                "Q", "%FIN_TEXT/%"}));
    EXPECT_DOUBLE_EQ(pdf.currentX(), 130);  // 5 characters of 6 points
    EXPECT_DOUBLE_EQ(pdf.currentY(), 212);

    pdf.PDFNewPage();
    pdf.PDFSetRotation(30);
    pdf.PDFTextOut("a(b)\\c", x, y);
    double nx = 0, ny = 0;  // 0 takes the current position
    pdf.PDFTextOut("next", nx, ny);
    EXPECT_DOUBLE_EQ(nx, 100 + 6 * 6);
    EXPECT_DOUBLE_EQ(ny, 212);
    const Lines lines = content();
    EXPECT_EQ(lines[3], "0.86602 0.50000 -0.50000 0.86602 100.00 641.89 Tm");
    EXPECT_EQ(lines[5], "(a\\(b\\)\\\\c) Tj");
    EXPECT_EQ(lines[12], "137.00 629.89 Td");  // the rotation served one text only
}

TEST_F(PdfText, DefaultSizeAndUnderline) {
    double x = 5, y = 7;
    pdf.PDFTextOut("AA", x, y);  // no font chosen: resource 1 at size 10
    EXPECT_EQ(content()[4], "/F1 10.00 Tf");
    EXPECT_EQ(pdf.PDFGetFontSize(), 10);
    EXPECT_DOUBLE_EQ(pdf.currentX(), 55);
    EXPECT_DOUBLE_EQ(pdf.currentY(), 17);

    pdf.PDFNewPage();
    pdf.PDFSetFont(0, 10, 3);
    x = 10, y = 20;
    pdf.PDFTextOut("AA", x, y);
    // u = width of "up" = 10; the rectangle is as wide as the text, 0.002 of it high.
    EXPECT_EQ(content(), (Lines{"q 0 g ", "%DEBUT_TEXT/%", "BT", "11.00 821.89 Td", "/F1 10.00 Tf", "(AA) Tj", "ET",
                                "11.00 819.99 50.00 -0.10 re f", "Q", "%FIN_TEXT/%"}));
    EXPECT_FALSE(pdf.PDFGetUnderline());
}

TEST_F(PdfText, LinksBecomeAnnotationsOfTheirPage) {
    pdf.PDFSetFont(0, 10, 0);
    double x = 10, y = 20;
    pdf.PDFLink(x, y, "site", "");
    const Lines lines = content();
    EXPECT_EQ(lines.front(), "%DEBUT_LINK/%");
    EXPECT_EQ(lines.back(), "%FIN_LINK/%");
    EXPECT_EQ(lines[8], "11.00 819.99 20.00 -0.04 re f");  // underlined
    pdf.PDFEndPage();
    pdf.PDFNewPage();
    x = 10, y = 30;
    pdf.PDFLink(x, y, "more", "http://example.invalid/(a)");
    pdf.PDFDrawRectangle(5, 5, 40, 10, "rect");
    pdf.PDFDrawRectangle(5, 50, 40, 10, "");
    int linkGroups = 0;
    for (const std::string& l : content()) linkGroups += l == "%DEBUT_LINK/%";
    EXPECT_EQ(linkGroups, 2);  // the text link and the first rectangle's; none for an empty link
    const std::string file = finish();
    EXPECT_NE(file.find("/Annots [<</Type /Annot /Subtype /Link /Rect [10 821.89 30 811.89] /Border [0 0 0] "
                        "/A <</S /URI /URI (site)>>>>\r\n]\r\n/Contents 2 0 R"),
              std::string::npos);
    EXPECT_NE(file.find("/Annots [<</Type /Annot /Subtype /Link /Rect [10 811.89 30 801.89] /Border [0 0 0] "
                        "/A <</S /URI /URI (http://example.invalid/\\(a\\))>>>>\r\n"
                        "<</Type /Annot /Subtype /Link /Rect [10 831.89 50 821.89] /Border [0 0 0] "
                        "/A <</S /URI /URI (rect)>>>>\r\n]\r\n/Contents 4 0 R"),
              std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfText, ImageLinkCoversTheImage) {
    const std::string jpg = pdftest::writeJpeg(dir.file("i.jpg"), 120, 60, 3);
    double x = 20, y = 30, w = 0, h = 0;
    pdf.PDFImage(jpg, x, y, w, h, "http://example.invalid/img");
    EXPECT_EQ(pdf.PDFGetTextColor(), "0.000 0.000 1.000 rg");
    const std::string file = finish();
    EXPECT_NE(file.find("/Rect [20 811.89 140 751.89] /Border [0 0 0] /A <</S /URI /URI (http://example.invalid/img)"),
              std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfText, BorderAndAlignmentSettings) {
    struct Case {
        int value;
        const char* border;
    };
    for (const Case& c : {Case{0, "0"}, Case{1, "1"}, Case{2, "T"}, Case{5, "R"}, Case{2345, "LRTB"},
                          Case{5432, "LRTB"}, Case{45, "LR"}, Case{10, ""}, Case{7, ""}, Case{-23, "TB"}}) {
        pdf.PDFSetBorder(c.value);
        EXPECT_EQ(pdf.PDFGetBorder(), c.border) << c.value;
    }
    EXPECT_EQ(pdf.PDFGetAlignement(), "Left");
    pdf.PDFSetAlignement(0);
    EXPECT_EQ(pdf.PDFGetAlignement(), "Center");
    pdf.PDFSetAlignement(2);
    EXPECT_EQ(pdf.PDFGetAlignement(), "Right");
    pdf.PDFSetAlignement(3);
    EXPECT_EQ(pdf.PDFGetAlignement(), "Left");
    pdf.PDFSetAlignement(9);
    EXPECT_EQ(prompter.lastMessage(), "Invalid alignment set. : 9.\r\nUsing left alignment.");
    EXPECT_EQ(prompter.records().back().title, "Alignment - kqzPDF 1.0");
}

// ---- Cells: size 10, so a character is 5 points wide; the cell margin is 3 ----

TEST_F(PdfText, SingleLineCellWithFullBorder) {
    pdf.PDFSetFont(0, 10, 0);
    pdf.PDFSetBorder(1);
    pdf.PDFCell("AB", 10, 20, 100, 12);
    EXPECT_EQ(content(), (Lines{"%DEBUT_CELL/%", "0 G", "0 g", "0.57 w",
                                "7.00 821.89 m 7.00 809.89 l S\r7.00 821.89 m 107.00 821.89 l S \r"
                                "107.00 821.89 m 107.00 809.89 l S \r7.00 809.89 m 107.00 809.89 l S \r",
                                "q 0 g ", "BT", "/F1 10 Tf", "13.00 812.89 Td", "(AB) Tj", "ET", "Q", "%FIN_CELL/%"}));
    EXPECT_EQ(pdf.PDFGetBorder(), "0");
    EXPECT_DOUBLE_EQ(pdf.currentX(), 107);
    EXPECT_DOUBLE_EQ(pdf.currentY(), 32);
}

TEST_F(PdfText, CellsBreakAtBlanksOrInsideWords) {
    pdf.PDFSetFont(0, 10, 0);
    auto texts = [this] {
        Lines out;
        for (const std::string& l : content())
            if (l.find(" Td") != std::string::npos || l.find(" Tj") != std::string::npos) out.push_back(l);
        return out;
    };
    // Limit 30 points: six characters.
    pdf.PDFSetBorder(1);
    pdf.PDFCell("aaa bbb ccc", 10, 20, 36, 10);
    EXPECT_EQ(texts(), (Lines{"13.00 813.89 Td", "(aaa) Tj", "13.00 803.89 Td", "(bbb) Tj", "13.00 793.89 Td",
                              "(ccc) Tj"}));
    Lines sides;
    for (const std::string& l : content())
        if (l.find(" m ") != std::string::npos) sides.push_back(l);
    ASSERT_EQ(sides.size(), 3u);
    EXPECT_EQ(sides[0], "7.00 821.89 m 7.00 811.89 l S\r7.00 821.89 m 43.00 821.89 l S \r"
                        "43.00 821.89 m 43.00 811.89 l S \r");
    EXPECT_EQ(sides[1], "7.00 811.89 m 7.00 801.89 l S\r43.00 811.89 m 43.00 801.89 l S \r");
    EXPECT_EQ(sides[2], "7.00 801.89 m 7.00 791.89 l S\r43.00 801.89 m 43.00 791.89 l S \r"
                        "7.00 791.89 m 43.00 791.89 l S \r");

    // Limit 20: a word is cut after four characters, written at x; the last line at x - 3.
    pdf.PDFNewPage();
    pdf.PDFSetBorder(24);  // L and T
    pdf.PDFCell("abcdefghij", 10, 20, 26, 10);
    EXPECT_EQ(texts(), (Lines{"16.00 813.89 Td", "(abcd) Tj", "16.00 803.89 Td", "(efgh) Tj", "13.00 793.89 Td",
                              "(ij) Tj"}));

    // A character wider than the limit still makes a line of its own; the text
    // ending at a cut leaves an empty last line.
    pdf.PDFNewPage();
    pdf.PDFCell("ab", 10, 20, 8, 10);
    EXPECT_EQ(texts(), (Lines{"16.00 813.89 Td", "(a) Tj", "16.00 803.89 Td", "(b) Tj", "13.00 793.89 Td", "() Tj"}));

    // An empty text still writes one cell.
    pdf.PDFNewPage();
    pdf.PDFCell("", 10, 20, 50, 10);
    EXPECT_EQ(texts(), (Lines{"13.00 813.89 Td", "() Tj"}));
}

TEST_F(PdfText, CellLinesFillTheInnerWidthAtAnySizeAndUnit) {
    // Fixture characters are 500/1000 of the size wide; the cell margin is 3 points.
    struct Case {
        int unit;  // 0 pt, 1 mm, 2 cm, 3 in
        int16_t size;
        double x, w;
        std::string text;
        Lines texts;  // x of each line (from its Td) and its Tj
    };
    const std::vector<Case> cases = {
        // 24 points: 12 a character, inner width 94 takes seven.
        {0, 24, 10, 100, "abcdefghij", {"16.00", "(abcdefg) Tj", "13.00", "(hij) Tj"}},
        // Eight characters do not fit: each blank ends a line.
        {0, 24, 10, 100, "abc defgh ij", {"13.00", "(abc) Tj", "13.00", "(defgh) Tj", "13.00", "(ij) Tj"}},
        // 5 points a character; 5 cm is 141.73 points, inner 135.73: 27 characters.
        {2,
         10,
         1,
         5,
         "aaaa bbbb cccc dddd eeee ffff gggg",
         {"31.35", "(aaaa bbbb cccc dddd eeee) Tj", "31.35", "(ffff gggg) Tj"}},
        // 1 inch wide in inches, 6 points a character: 66 inner points take eleven.
        {3, 12, 1, 1, "abcdefghijklm", {"78.00", "(abcdefghijk) Tj", "75.00", "(lm) Tj"}},
        // 20 mm at 8 points: 56.69 - 6 = 50.69 inner, 4 a character: twelve.
        {1, 8, 10, 20, "abcdefghijklmnop", {"34.35", "(abcdefghijkl) Tj", "31.35", "(mnop) Tj"}},
    };
    for (const Case& c : cases) {
        kqzPDF doc{prompter, dir.path().string()};
        doc.PDFLoadAfm((dir.path() / "fonts").string());
        doc.PDFSetUnit(c.unit);
        doc.PDFFileName(dir.file("cell.pdf"));
        doc.PDFBeginDoc();
        doc.PDFSetFont(0, c.size, 0);
        doc.PDFCell(c.text, c.x, 1, c.w, 1);
        Lines texts;
        for (const std::string& l : pdftest::lines(doc.pageContent()))
            if (l.find(" Td") != std::string::npos)
                texts.push_back(l.substr(0, l.find(' ')));
            else if (l.find(" Tj") != std::string::npos)
                texts.push_back(l);
        EXPECT_EQ(texts, c.texts) << c.text;
    }
}

TEST_F(PdfText, CellBordersPerLine) {
    pdf.PDFSetFont(0, 10, 0);
    auto sides = [this] {
        Lines out;
        for (const std::string& l : content()) {
            if (l.find(" l S") == std::string::npos) continue;
            std::string letters;
            // Each side is one "m ... l S" piece; tell them apart by their ends.
            std::size_t start = 0;
            while (start < l.size()) {
                const std::size_t end = l.find('\r', start);
                const std::string piece = l.substr(start, end - start);
                std::istringstream in(piece);
                double x0, y0, x1, y1;
                std::string m;
                in >> x0 >> y0 >> m >> x1 >> y1;
                letters += x0 == x1 ? (x0 < 20 ? "L" : "R") : (y0 > y1 + 0.001 || y0 < y1 - 0.001 ? "?" : "H");
                start = end + 1;
            }
            out.push_back(letters);
        }
        return out;
    };
    pdf.PDFSetBorder(45);  // LR
    pdf.PDFCell("aaa bbb ccc", 10, 20, 36, 10);
    EXPECT_EQ(sides(), (Lines{"LR", "LR", "LR"}));
    pdf.PDFNewPage();
    pdf.PDFSetBorder(23);  // TB
    pdf.PDFCell("aaa bbb", 10, 20, 36, 10);
    EXPECT_EQ(sides(), (Lines{"H", "H"}));
    const Lines lines = content();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7.00 821.89 m 43.00 821.89 l S \r"), lines.end());  // T
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7.00 801.89 m 43.00 801.89 l S \r"), lines.end());  // B

    // Filled cells draw a box.
    pdf.PDFNewPage();
    pdf.PDFSetFill(true);
    pdf.PDFCell("x", 10, 20, 36, 10);
    EXPECT_EQ(content()[3], "0.57 w");  // the border setting "0" leaves lines with an empty border
    EXPECT_EQ(content()[4], "7.00 821.89 36.00 -10.00 re f\r");
}

TEST_F(PdfText, JustifiedAndRightAlignedCells) {
    pdf.PDFSetFont(0, 10, 0);
    pdf.PDFSetAlignement(3);
    pdf.PDFCell("aaa bbb ccc", 10, 20, 36, 10);
    Lines tw;
    for (const std::string& l : content())
        if (l.find(" Tw") != std::string::npos) tw.push_back(l);
    // (36 - 3 - 15) / 1 for each three-letter line; the block ends with 0 Tw.
    EXPECT_EQ(tw, (Lines{"18.000 Tw", "18.000 Tw", "18.000 Tw", "0 Tw"}));
    EXPECT_EQ(content()[content().size() - 2], "0 Tw");
    EXPECT_EQ(pdf.wordSpacing(), 0);

    // Right: w x k = 100, margin 3, a line 40.4 points wide: dx = 57.
    pdf.PDFNewPage();
    pdf.PDFSetAlignement(2);
    pdf.PDFCell("W", 10, 20, 100, 10);
    const Lines lines = content();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "64.00 813.89 Td"), lines.end());
}

TEST_F(PdfText, CellWithoutFontSizeIsRefused) {
    pdf.PDFCell("text", 10, 20, 50, 10);
    EXPECT_EQ(prompter.lastMessage(), "Font size set incorrectly : 0.\r\nCell not written.");
    EXPECT_EQ(pdf.pageContent(), "");
}
