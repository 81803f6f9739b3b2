// Vector drawing, line styles and colours of the PDF writer.
#include <gtest/gtest.h>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;
using Lines = std::vector<std::string>;

namespace {

// Checks the drawing calls of the PDF writer by comparing the raw operators they leave in the page
// content and by reading back the colour, dash and position state they change. Each test gets its
// own writer, prompter and temporary folder from the fixture. Invalid settings show up as messages
// in the prompter or as exceptions. Drawing needs an open document, and PDFNewPage gives a test a
// clean page to compare.
class PdfDrawing : public ::testing::Test {
protected:
    PdfDrawing() { pdf.PDFFileName(dir.file("d.pdf")); }
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    kqzPDF pdf{prompter, dir.path().string()};
};

}  // namespace

TEST_F(PdfDrawing, LineOnAFreshWriter) {
    pdf.PDFBeginDoc();
    pdf.PDFDrawLine(1, 1, 2, 1);
    // The default unit is the centimetre, 72 / 2.54 = 28.35 points, and y is measured from the top
    // of an 841.89 point page: 841.89 - 28.35 = 813.54. The line width is scaled too, from about
    // 0.567 to 16.07.
    EXPECT_EQ(pdftest::lines(pdf.pageContent()),
              (Lines{"%DEBUT_LN/%", "", "28.35 813.54 m", "56.69 813.54 l", "0 G", "16.07 w S", "%FIN_LN/%"}));
    EXPECT_EQ(pdf.currentX(), 2);
    EXPECT_EQ(pdf.currentY(), 1);
}

TEST_F(PdfDrawing, RectanglesInEachPaintMode) {
    pdf.PDFSetUnit(0);
    pdf.PDFBeginDoc();
    pdf.PDFDrawRectangle(10, 20, 100, 50, "");
    EXPECT_EQ(pdftest::lines(pdf.pageContent()),
              (Lines{"%DEBUT_RECT/%", "0 G", "", "10.00 821.89 100.00 -50.00 re s", "0.57 w S", "%FIN_RECT/%"}));
    EXPECT_EQ(pdf.PDFGetTextColor(), "1.000 1.000 1.000 rg");
    EXPECT_EQ(pdf.currentY(), 70);

    pdf.PDFSetDrawMode(1);
    pdf.PDFNewPage();
    pdf.PDFDrawRectangle(10, 20, 100, 50);
    // Mode 1 fills with the f operator, so the colour is the lower-case g; mode 2 below paints
    // with B and needs both g and G.
    EXPECT_EQ(pdftest::lines(pdf.pageContent())[1], "0 g");
    EXPECT_EQ(pdftest::lines(pdf.pageContent())[3], "10.00 821.89 100.00 -50.00 re f");
    pdf.PDFSetDrawMode(2);
    pdf.PDFNewPage();
    pdf.PDFDrawRectangle(10, 20, 100, 50);
    EXPECT_EQ(pdftest::lines(pdf.pageContent()),
              (Lines{"%DEBUT_RECT/%", "0 g", "0 G", "", "10.00 821.89 100.00 -50.00 re B", "0.57 w S", "%FIN_RECT/%"}));
    pdf.PDFSetDrawMode(5);
    EXPECT_EQ(prompter.lastMessage(), "Draw Mode set incorrectly : 5.\r\nDraw mode set to normal");
    EXPECT_EQ(prompter.records().back().title, "Object Rectangle - kqzPDF 1.0");
    pdf.PDFNewPage();
    pdf.PDFDrawRectangle(10, 20, 100, 50);
    EXPECT_EQ(pdftest::lines(pdf.pageContent())[3], "10.00 821.89 100.00 -50.00 re s");
}

TEST_F(PdfDrawing, DashPatternsKeepTheUnitTheyWereMadeIn) {
    pdf.PDFSetLineStyle(1);
    // Lengths are cut to whole points, not rounded: 16 * 28.35 = 453.5 gives 453 and 8 * 28.35 =
    // 226.8 gives 226.
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[453 226 ] 0 d");
    pdf.PDFSetUnit(1);
    pdf.PDFSetLineStyle(1);
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[45 22 ] 0 d");
    pdf.PDFSetUnit(0);
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[45 22 ] 0 d");
    pdf.PDFSetLineStyle(2);
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[8 7 2 7 ] 0 d");
    pdf.PDFSetLineStyle(3);
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[8 4 2 4 2 4 ] 0 d");
    pdf.PDFSetLineStyle(0);
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[] 0 d");
    // Dashes are chosen first so that the fallback to solid shows as a change.
    pdf.PDFSetLineStyle(1);
    pdf.PDFSetLineStyle(9);
    EXPECT_EQ(prompter.lastMessage(), "Line style set incorrectly : 9.\r\nLine style set to solid.");
    EXPECT_EQ(pdf.PDFGetLineStyle(), "[] 0 d");
}

TEST_F(PdfDrawing, ColoursFromNumbersTriplesAndHtmlTexts) {
    EXPECT_EQ(pdf.PDFGetLineColor(), "0 G");
    // The low byte is red: 255 is 0x0000FF, while 65280 below is 0x00FF00 and gives green.
    pdf.PDFSetTextColor(255);
    EXPECT_EQ(pdf.PDFGetTextColor(), "1.000 0.000 0.000 rg");
    pdf.PDFSetTextColor(std::array<double, 3>{0, 0, 255});
    EXPECT_EQ(pdf.PDFGetTextColor(), "0.000 0.000 1.000 rg");
    pdf.PDFSetDrawColor(65280);
    EXPECT_EQ(pdf.PDFGetDrawColor(), "0.000 1.000 0.000 rg");
    pdf.PDFSetLineColor("#FF8000");
    EXPECT_EQ(pdf.PDFGetLineColor(), "1.000 0.502 0.000 RG");
    EXPECT_TRUE(prompter.records().empty());

    pdf.PDFSetTextColor("red");
    EXPECT_EQ(prompter.lastMessage(), "Invalid HTMl color setred.\r\nSet color to  black.");
    EXPECT_EQ(prompter.records().back().title, "Text Color kqzPDF 1.0");
    EXPECT_EQ(pdf.PDFGetTextColor(), "0.000 0.000 0.000 rg");
    pdf.PDFSetLineColor("blue");
    EXPECT_EQ(prompter.lastMessage(), "Invalid line color set blue.\r\nSetting line color to black.");
    EXPECT_EQ(pdf.PDFGetLineColor(), "0.000 0.000 0.000 RG");

    pdf.PDFSetDrawColor("#00FF00");
    // A bad draw colour throws instead of prompting, and the green set before survives both
    // failures.
    EXPECT_THROW(pdf.PDFSetDrawColor("#GG0000"), std::invalid_argument);
    EXPECT_THROW(pdf.PDFSetDrawColor(16777216), std::overflow_error);
    EXPECT_EQ(pdf.PDFGetDrawColor(), "0.000 1.000 0.000 rg");

    // A horizontal or vertical line fills with its line colour's twin.
    pdf.PDFSetLineColor("#FF0000");
    pdf.PDFBeginDoc();
    pdf.PDFDrawLineHor(1, 1, 2);
    EXPECT_EQ(pdf.PDFGetDrawColor(), "1.000 0.000 0.000 rg");
    // The third argument is a length, not an end position, so x ends at 1 + 2 = 3.
    EXPECT_EQ(pdf.currentX(), 3);
    pdf.PDFSetLineColor(0);
    pdf.PDFDrawLineVer(1, 1, 2);
    EXPECT_EQ(pdf.PDFGetDrawColor(), "0.000 0.000 0.000 rg");
    EXPECT_EQ(pdf.currentY(), 3);
}

TEST_F(PdfDrawing, PolygonsAndEllipses) {
    pdf.PDFSetUnit(0);
    pdf.PDFBeginDoc();
    pdf.PDFDrawPolygon({10, 10, 50, 10, 30, 40});
    // The outline returns to its first point, so three corners give three line operators.
    EXPECT_EQ(pdftest::lines(pdf.pageContent()),
              (Lines{"0 G", "%DEBUT_POLY/%", "", "10.00 831.89 m", "50.00 831.89 l", "30.00 801.89 l",
                     "10.00 831.89 l", "0.57 w s", "%FIN_POLY/%"}));
    EXPECT_THROW(pdf.PDFDrawPolygon({1, 2, 3}), std::invalid_argument);

    pdf.PDFNewPage();
    pdf.PDFSetDrawMode(1);
    pdf.PDFDrawEllipse(100, 100, 50, 0);  // a circle of diameter 50
    // The given point is the upper-left corner of the bounding box, so the centre is at 125, 125
    // and the path starts at its leftmost point, 841.89 - 125 = 716.89. The curve handles are 0.55
    // of the radius: 25 * 0.55 = 13.75, hence 730.64.
    EXPECT_EQ(pdftest::lines(pdf.pageContent()),
              (Lines{"0 g", "", "100.00 716.89 m", "100.00 730.64 111.25 741.89 125.00 741.89 c",
                     "138.75 741.89 150.00 730.64 150.00 716.89 c", "150.00 703.14 138.75 691.89 125.00 691.89 c",
                     "111.25 691.89 100.00 703.14 100.00 716.89 c", "0.57 w h f"}));
    EXPECT_EQ(pdf.currentX(), 100);
    EXPECT_EQ(pdf.currentY(), 125);
    const std::string path = pdf.PDFGetFileName();
    pdf.PDFEndDoc();
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}
