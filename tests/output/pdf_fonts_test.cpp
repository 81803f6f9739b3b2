// Font table, text widths, font objects, font choice and the watermark.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;
namespace fs = std::filesystem;

namespace {

// Checks how the PDF writer turns a folder of AFM metric files into its font table, and how that
// table feeds text widths, font objects and the /F numbers used on pages. PDFLoadAfm fills the
// table, PDFSetFont builds a font name from a family number and style digits, and PDFEndDoc writes
// the file that the tests read back. Position in the sorted table decides the /F number, so adding
// a font shifts those after it.
const std::string kStdFonts = RYN_PROGRAM_DATA_DIR "/fonts";

// Steps on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(PdfFonts, TableComesFromTheMetricFilesOfAFolder) {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    fs::create_directories(dir.path() / "fonts");
    fs::create_directories(dir.path() / "empty");
    pdftest::writeAfm((dir.path() / "fonts" / "Helvetica.afm").string(), {{32, 278}, {65, 667}});
    pdftest::writeAfm((dir.path() / "fonts" / "Courier.afm").string(), {}, 600);
    std::ofstream((dir.path() / "fonts" / "notes.txt").string()) << "not a font";

    kqzPDF pdf(prompter, dir.path().string());
    EXPECT_TRUE(pdf.PDFFontTable().empty());
    pdf.PDFLoadAfm((dir.path() / "fonts").string());
    // Names are the file names without extension, sorted, although Helvetica was written first.
    EXPECT_EQ(pdf.PDFFontTable(), (std::vector<std::string>{"Courier", "Helvetica"}));
    pdf.PDFLoadAfm((dir.path() / "empty").string());  // no metric files: table and folder kept
    EXPECT_EQ(pdf.PDFFontTable().size(), 2u);
    EXPECT_EQ(pdf.PDFAfmFolder(), (dir.path() / "fonts").string());
    EXPECT_THROW(pdf.PDFLoadAfm((dir.path() / "absent").string()), std::runtime_error);

    // Widths are in thousandths of the font size: (667 + 278 + 667) * 10 / 1000 = 16.12.
    EXPECT_NEAR(pdf.PDFGetStringWidth("A A", "Helvetica", 10), 16.12, 1e-9);
    EXPECT_NEAR(pdf.PDFGetStringWidth("\t", "Helvetica", 10), 0, 1e-9);  // below the first code
    EXPECT_THROW(pdf.PDFGetStringWidth("A", "Symbol-Bold", 10), std::runtime_error);

    const std::string path = dir.file("f.pdf");
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFEndDoc();
    const std::string file = pdftest::readFile(path);
    // Both fonts are written although no text uses them, numbered from object 4 in table order.
    EXPECT_NE(file.find("4 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/Name /F1\r\n/BaseFont /Courier\r\n"
                        "/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("/Name /F2\r\n/BaseFont /Helvetica\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Font << \r\n/F1 4 0 R \r\n/F2 5 0 R \r\n>>"), std::string::npos);
}

TEST(PdfFonts, StandardMetricsAreInstalledUnderTheStandardNames) {
    core::ScriptedPrompter prompter;
    kqzPDF pdf(prompter);
    pdf.PDFLoadAfm(kStdFonts);
    EXPECT_EQ(pdf.PDFFontTable(),
              (std::vector<std::string>{"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
                                        "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                                        "Symbol", "Times-Bold", "Times-BoldItalic", "Times-Italic", "Times-Roman",
                                        "ZapfDingbats"}));
    // Helvetica's published widths: H 722, e 556, l 222, o 556.
    EXPECT_NEAR(pdf.PDFGetStringWidth("Hello", "Helvetica", 12), 27.336, 1e-9);
    // Each character is 600 wide: 5 * 600 * 10 / 1000 = 30.
    EXPECT_NEAR(pdf.PDFGetStringWidth("Hello", "Courier-Bold", 10), 30.0, 1e-9);
}

TEST(PdfFonts, SymbolFontsKeepTheirBuiltInEncoding) {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFLoadAfm(kStdFonts);
    const std::string path = dir.file("s.pdf");
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    double x = 10, y = 10;
    pdf.PDFSetFont(3, 12, 0);  // Symbol: "abg" are alpha, beta, gamma
    pdf.PDFTextOut("abg", x, y);
    // Both coordinates are set again, so the second text does not depend on what the first call
    // left in them.
    x = 10, y = 15;
    pdf.PDFSetFont(0, 12, 0);
    pdf.PDFTextOut("abg", x, y);
    pdf.PDFEndDoc();
    const std::string file = pdftest::readFile(path);
    // The dictionary closes straight after the name, so there is no /Encoding entry;
    // WinAnsiEncoding would make a viewer look for Latin letters instead of the font's own
    // symbols.
    for (const std::string name : {"Symbol", "ZapfDingbats"})
        EXPECT_NE(file.find("/BaseFont /" + name + "\r\n>>\r\n"), std::string::npos) << name;
    for (const std::string name : {"Helvetica", "Times-Roman", "Courier-Bold"})
        EXPECT_NE(file.find("/BaseFont /" + name + "\r\n/Encoding /WinAnsiEncoding\r\n"), std::string::npos)
            << name;
    // A missing tool fails the test instead of skipping it.
    ASSERT_TRUE(pdftest::toolPresent("pdftotext")) << "poppler-utils is installed by scripts/install-deps";
    const std::string text = dir.file("s.txt");
    ASSERT_EQ(pdftest::run("pdftotext -enc UTF-8 '" + path + "' '" + text + "'"), 0);
    const std::string shown = pdftest::readFile(text);
    EXPECT_NE(shown.find("\xCE\xB1\xCE\xB2\xCE\xB3"), std::string::npos) << shown;  // Greek letters
    EXPECT_NE(shown.find("abg"), std::string::npos) << shown;
}

TEST(PdfFonts, FontChoiceByFamilyAndStyleDigits) {
    core::ScriptedPrompter prompter;
    kqzPDF pdf(prompter);
    struct Case {
        int font, size, style;
        const char* name;
    };
    // Each decimal digit of the style is a flag, 1 for italic and 2 for bold, in either order: 12
    // and 21 both give bold italic. The name is built without checking that such a font exists:
    // the standard set has no Symbol-Bold.
    for (const Case& c : {Case{0, 12, 0, "Helvetica"}, Case{2, 10, 12, "Times-BoldItalic"}, Case{2, 10, 1, "Times-Italic"},
                          Case{2, 10, 0, "Times-Roman"}, Case{2, 10, 2, "Times-Bold"},
                          Case{1, 9, 21, "Courier-BoldOblique"}, Case{0, 9, 1, "Helvetica-Oblique"},
                          Case{4, 8, 0, "ZapfDingbats"}, Case{3, 8, 2, "Symbol-Bold"}}) {
        pdf.PDFSetFont(c.font, static_cast<int16_t>(c.size), c.style);
        EXPECT_EQ(pdf.PDFGetFontName(), c.name) << c.font << "/" << c.style;
        EXPECT_EQ(pdf.PDFGetFontSize(), c.size);
    }
    EXPECT_TRUE(prompter.records().empty());
    // Bold is on before the bad family number, so the checks below show that the fallback drops
    // bold, even though style 2 asks for it again, but keeps the new size 11.
    pdf.PDFSetFont(2, 10, 2);
    pdf.PDFSetFont(7, 11, 2);
    EXPECT_EQ(prompter.lastMessage(), "Font name set incorrectly : 7.\r\nFont set to Times New Roman.");
    EXPECT_EQ(prompter.records().back().title, "Font name - kqzPDF 1.0");
    EXPECT_EQ(pdf.PDFGetFontName(), "Times-Roman");
    EXPECT_FALSE(pdf.PDFGetBold());
    EXPECT_EQ(pdf.PDFGetFontFamily(), "Times");
    EXPECT_EQ(pdf.PDFGetFontSize(), 11);
    // An underline chosen once holds until the next text.
    pdf.PDFSetFont(0, 10, 3);
    // Digit 3 turned the underline on; style 0 does not turn it off.
    pdf.PDFSetFont(0, 10, 0);
    EXPECT_TRUE(pdf.PDFGetUnderline());
}

TEST(PdfFonts, WatermarkOncePerClosedPageAndAtEachNewPage) {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    kqzPDF pdf(prompter);
    pdf.PDFLoadAfm(kStdFonts);
    pdf.PDFSetUnit(0);
    const std::string path = dir.file("w.pdf");
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFWatermark("DRAFT");
    const double w = pdf.PDFGetStringWidth("DRAFT", "Helvetica-Bold", 50);
    pdf.PDFEndPage();
    const auto lines = pdftest::lines(pdf.pageContent());
    // The text runs at 45 degrees, so its width shifts both coordinates. A width of 169.4 would
    // give x = (595.28 - 88.99) / 2.75 = 184.11 and y = 841.89 - 986.03 / 2.15 = 383.27.
    const std::string x = kqzPDF::FormatNum((595.28 - 0.5253220 * w) / 2.75, 2);
    const std::string y = kqzPDF::FormatNum(841.89 - (841.89 + 0.8509035 * w) / 2.15, 2);
    // The q and Q pair keeps the colour from leaking into later page content; /F6 is
    // Helvetica-Bold, sixth in the standard table.
    EXPECT_EQ(lines, (std::vector<std::string>{"q 1.000 0.753 0.796 rg ", "%DEBUT_TEXT/%", "BT",
                                               "0.70711 0.70711 -0.70711 0.70711 " + x + " " + y + " Tm",
                                               "/F6 50.00 Tf", "(DRAFT) Tj", "ET", "Q", "%FIN_TEXT/%"}));
    // Unlike the page's graphics state, the writer's own font and text colour stay at the
    // watermark's values.
    EXPECT_EQ(pdf.PDFGetFontName(), "Helvetica-Bold");
    EXPECT_EQ(pdf.PDFGetTextColor(), "1.000 0.753 0.796 rg");
    pdf.PDFNewPage();
    EXPECT_EQ(count(pdf.pageContent(), "(DRAFT) Tj"), 1);
    pdf.PDFEndDoc();
    const std::string file = pdftest::readFile(path);
    EXPECT_EQ(count(file, "(DRAFT) Tj"), 3);  // page 1 once, page 2 at its start and its end
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}
