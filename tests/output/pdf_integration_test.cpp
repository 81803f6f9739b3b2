// A whole document as the log-page and batch outputs build it, checked by
// outside PDF tools: qpdf's structural check and poppler's renderer.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;
namespace fs = std::filesystem;

// Builds three pages in one writer, then tests the closed file in three ways: raw bytes, qpdf's
// reading of it, and poppler's output for page three. ASSERT is used where a later step needs the
// result, EXPECT elsewhere.
TEST(PdfIntegration, MultiPageDocumentPassesQpdfAndRenders) {
    ASSERT_TRUE(pdftest::toolPresent("qpdf")) << "qpdf is installed by scripts/install-deps";
    ASSERT_TRUE(pdftest::toolPresent("pdftoppm")) << "poppler-utils is installed by scripts/install-deps";
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    // Parentheses in the file name are special to the shell, so commands must use the quoted form
    // made below.
    const std::string path = dir.file("a(b).pdf");
    {
        kqzPDF pdf(prompter, RYN_PROGRAM_DATA_DIR);
        pdf.PDFLoadAfm(RYN_PROGRAM_DATA_DIR "/fonts");
        pdf.PDFSetLayoutMode(3);
        pdf.PDFSetUnit(3);
        pdf.PDFFormatPage(3);
        pdf.PDFOrientation(0);
        pdf.PDFTitle("LIF Log a(b");
        pdf.PDFUseOutlines(true);
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        pdf.PDFSetBookmark("DATA", 0, 0);
        // PDFBeginDoc already opens page one, so only later pages need the PDFEndPage and
        // PDFNewPage pair.
        for (int page = 0; page < 3; ++page) {
            if (page > 0) {
                pdf.PDFEndPage();
                pdf.PDFNewPage();
            }
            // 330 x 255 pixels has the shape of the page: 30 pixels an inch over 11 x 8.5.
            const std::string jpg = pdftest::writeJpeg(dir.file("p" + std::to_string(page) + ".jpg"), 330, 255);
            double x = 0, y = 0, w = 11, h = 8.5;
            pdf.PDFImage(jpg, x, y, w, h, "");
            fs::remove(jpg);  // the page output deletes its picture at once
            // Level 1 puts these entries under DATA. The title goes in as UTF-8 (C3 A9) and is
            // expected in the file as the single byte E9.
            pdf.PDFSetBookmark("Log \xC3\xA9 " + std::to_string(page + 1), 1, 0);
        }
        pdf.PDFSetFont(0, 24, 2);
        pdf.PDFSetTextColor(255);
        double tx = 1, ty = 1;
        pdf.PDFTextOut("Hello page three", tx, ty);
        pdf.PDFSetLineWidth(0.05);
        pdf.PDFDrawLine(1, 2, 10, 2);
        double lx = 1, ly = 3;
        pdf.PDFLink(lx, ly, "example", "http://example.invalid/log(1)");
        pdf.PDFSetBorder(1);
        pdf.PDFSetFont(1, 12, 0);
        // Changing the unit mid-page makes the cell's numbers points: 72 is 1 inch, 288 is 4
        // inches.
        pdf.PDFSetUnit(0);
        pdf.PDFSetCellMargin(3);
        pdf.PDFCell("A cell of text that wraps over more than one line", 72, 288, 200, 14);
        pdf.PDFEndDoc();
    }
    const std::string file = pdftest::readFile(path);
    // The title's lone parenthesis must be escaped, or the PDF string would not end where it
    // should.
    EXPECT_NE(file.find("/Title (LIF Log a\\(b)"), std::string::npos);
    EXPECT_NE(file.find("/Title (Log \xE9 3)"), std::string::npos);
    const std::string quoted = "'" + path + "'";
    // qpdf exits with nonzero status for warnings as well as errors, so 0 demands both be absent.
    EXPECT_EQ(pdftest::run("qpdf --check " + quoted), 0);
    const std::string json = dir.file("outline.json");
    ASSERT_EQ(pdftest::runTo("qpdf --json --json-key=outlines " + quoted, json), 0);
    EXPECT_NE(pdftest::readFile(json).find("Log \xC3\xA9 2"), std::string::npos);

    const std::string prefix = dir.file("render");
    // With -singlefile the picture is named prefix.ppm, without a page number.
    ASSERT_EQ(pdftest::run("pdftoppm -r 24 -f 3 -l 3 -singlefile " + quoted + " " + prefix), 0);
    const std::string ppm = pdftest::readFile(prefix + ".ppm");
    // readFile gives an empty string for a file it can't open, so this stops before the header
    // checks.
    ASSERT_GT(ppm.size(), 100u);
    EXPECT_EQ(ppm.substr(0, 2), "P6");
    EXPECT_NE(ppm.find("264 204"), std::string::npos);  // 11 x 8.5 in at 24 dpi
    ASSERT_EQ(pdftest::run("pdftotext -f 3 -l 3 " + quoted + " " + dir.file("p3.txt")), 0);
    EXPECT_NE(pdftest::readFile(dir.file("p3.txt")).find("Hello page three"), std::string::npos);
}
