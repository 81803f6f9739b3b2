// The PDF writer's file assembly: objects, offsets, page tree, catalog,
// cross-reference table, settings, and the temporary file renamed at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <vector>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

using output::kqzPDF;
namespace fs = std::filesystem;

namespace {

// Checks the PDF files that kqzPDF writes, mostly by searching the finished bytes for exact object
// texts and partly by running qpdf or pdfinfo on them. A document goes through a fixed order:
// settings and file name, PDFBeginDoc, which also opens the first page, then drawing, then
// PDFEndDoc, which puts the file under its target name. The fixture gives each test its own
// folder, target path and recording prompter, so a test can also count what is left on disk. The
// creation date is the one part that changes between runs, and it is masked before whole files are
// compared.
std::string maskDate(std::string text) {
    // The mask has 14 characters for the 14 digits, so the text keeps its length and the byte
    // offsets printed in the file still fit it. A date in another form is not matched and shows up
    // as a difference.
    return std::regex_replace(text, std::regex(R"(/CreationDate \(D:\d{14}\))"), "/CreationDate (D:YYYYMMDDHHMMSS)");
}

// Every xref entry names the byte where its object begins; startxref names "xref".
void expectConsistentXref(const std::string& file) {
    // The leading line end matters: "startxref" also ends in "xref" and stands later in the file,
    // so a search from the back for the bare word would stop there. Adding 2 steps over that line
    // end to the word itself.
    const std::size_t xref = file.rfind("\r\nxref\r\n") + 2;
    const std::size_t startxref = file.rfind("startxref\r\n");
    ASSERT_NE(startxref, std::string::npos);
    // 11 is the length of "startxref" with its line end, so the number is read from the line
    // below.
    EXPECT_EQ(std::stoul(file.substr(startxref + 11)), xref);
    std::size_t pos = file.find("\r\n", xref + 6) + 2;  // after "0 S"
    // Entry 0 is the head of the free list with generation 65535. Like each entry it is exactly 20
    // bytes long, which lets the loop below step through the table without searching.
    EXPECT_EQ(file.substr(pos, 20), "0000000000 65535 f\r\n");
    pos += 20;
    // The object number n and the position advance together, one entry per object from 1 on, until
    // the trailer begins.
    for (int n = 1; file.compare(pos, 7, "trailer") != 0; ++n, pos += 20) {
        // An entry is a ten-digit offset followed by these ten bytes. The assertion returns from
        // this helper only, not from the calling test, and it needs the helper to return void.
        ASSERT_EQ(file.substr(pos + 10, 10), " 00000 n\r\n");
        const std::size_t offset = std::stoul(file.substr(pos, 10));
        // 8 is the length of " 0 obj" with its line end; the digits of n come on top, so object 12
        // compares 10 bytes. The trailing n names the failing object.
        EXPECT_EQ(file.substr(offset, std::to_string(n).size() + 8), std::to_string(n) + " 0 obj\r\n") << n;
    }
}

// Shared ground of the tests. The folder is declared before the path because the path is built
// from it, and both outlive the PDF objects, which are locals of the test bodies.
class PdfDocument : public ::testing::Test {
protected:
    // Ends the document before reading, since the target has its content only after PDFEndDoc. It
    // reads the fixture's path, so it suits only documents that were given that name.
    std::string finish(kqzPDF& pdf) {
        pdf.PDFEndDoc();
        return pdftest::readFile(path);
    }
    testsupport::TempDir dir;
    std::string path = dir.file("doc.pdf");
    core::ScriptedPrompter prompter;
};

}  // namespace

// The smallest document fixes the whole layout. Each offset is the sum of what stands before it:
// the header line has 10 bytes, so object 1 begins at 10, and object 3 has 9 + 3 + 10 = 22 bytes,
// so object 4 begins at 222 + 22 = 244. A change of one byte moves the later offsets and the
// number after startxref.
TEST_F(PdfDocument, EmptyPageIsWrittenByteForByte) {
    kqzPDF pdf(prompter, dir.path().string());  // no metric files here: no fonts
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    const std::string file = finish(pdf);
    const std::string expected =
        "%PDF-1.3\r\n"
        // object 1 at 10
        "1 0 obj\r\n<<\r\n/Producer ()\r\n/Author ()\r\n/CreationDate (D:YYYYMMDDHHMMSS)\r\n/Creator ()\r\n"
        "/Keywords ()\r\n/Subject ()\r\n/Title ()\r\n/ModDate ()\r\n>>\r\nendobj\r\n\r\n"
        // object 2 at 161
        "2 0 obj\r\n<< /Length 3 0 R\r\n >>\r\nstream\r\nendstream\r\nendobj\r\n\r\n"
        // object 3 at 222
        "3 0 obj\r\n0\r\nendobj\r\n\r\n"
        // object 4 at 244
        "4 0 obj\r\n<< /Type /Pages\r\n/Kids [\r\n6 0 R\r\n]\r\n/Count 1\r\n>>\r\nendobj\r\n\r\n"
        // object 5 at 313
        "5 0 obj\r\n<< /ProcSet [ /PDF /Text /ImageC]\r\n/XObject << \r\n>>\r\n/Font << \r\n>>\r\n>>\r\n"
        "endobj\r\n\r\n"
        // object 6 at 404
        "6 0 obj\r\n<< /Type /Page\r\n/Parent 4 0 R\r\n/MediaBox [ 0 0 595.28 841.89]\r\n/Resources 5 0 R\r\n"
        "/Contents 2 0 R\r\n>>\r\nendobj\r\n\r\n"
        // object 7 at 525
        "7 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 4 0 R\r\n/OpenAction [6 0 R /Fit]\r\n"
        "/PageLayout /SinglePage\r\n>>\r\nendobj\r\n\r\n"
        // xref at 633
        "xref\r\n0 8\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n0000000161 00000 n\r\n"
        "0000000222 00000 n\r\n0000000244 00000 n\r\n0000000313 00000 n\r\n0000000404 00000 n\r\n"
        "0000000525 00000 n\r\ntrailer\r\n<< /Size 8\r\n/Root 7 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n633\r\n"
        "\r\n%%EOF\r\n";
    EXPECT_EQ(maskDate(file), expected);
    // Run on the unmasked file, so the table is also checked by reading it, not only against the
    // literal above.
    expectConsistentXref(file);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

// Two pages of different size, the first with a line and the second empty. The numbers follow the
// order of writing: object 1 is the information, 2 and 3 are the first page's stream and length, 4
// and 5 the second's, and the fonts come after them.
TEST_F(PdfDocument, PagesStreamsAndLengths) {
    kqzPDF pdf(prompter, RYN_PROGRAM_DATA_DIR "/fonts");
    pdf.PDFSetUnit(0);
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFDrawLine(10, 10, 100, 100);
    // Taken while the page is still open, to be compared with the stream in the finished file.
    const std::string content1 = pdf.pageContent();
    EXPECT_EQ(pdf.PDFNbPage(), 1);
    pdf.PDFEndPage();
    // Set between the two pages, so it applies to the second only: the first keeps 595.28 by
    // 841.89 and the second gets 612 by 792.
    pdf.PDFFormatPage(3);
    pdf.PDFNewPage();
    EXPECT_EQ(pdf.PDFPageNumber(), 2);
    // The second page is open and has its number, but the page count takes it in only once the
    // document is finished.
    EXPECT_EQ(pdf.PDFNbPage(), 1);
    const std::string file = finish(pdf);
    EXPECT_EQ(pdf.PDFNbPage(), 2);

    EXPECT_NE(file.find("2 0 obj\r\n<< /Length 3 0 R\r\n >>\r\nstream\r\n" + content1 + "endstream\r\n"),
              std::string::npos);
    // The length is an object of its own because the stream is written first; it must be exactly
    // the number of bytes between the stream line and endstream.
    EXPECT_NE(file.find("3 0 obj\r\n" + std::to_string(content1.size()) + "\r\nendobj"), std::string::npos);
    EXPECT_NE(file.find("4 0 obj\r\n<< /Length 5 0 R\r\n >>\r\nstream\r\nendstream"), std::string::npos);
    // 14 fonts: objects 6..19, Pages 20, Resources 21, pages 22 and 23.
    EXPECT_NE(file.find("20 0 obj\r\n<< /Type /Pages\r\n/Kids [\r\n22 0 R\r\n23 0 R\r\n]\r\n/Count 2\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("/MediaBox [ 0 0 595.28 841.89]\r\n/Resources 21 0 R\r\n/Contents 2 0 R"), std::string::npos);
    EXPECT_NE(file.find("/MediaBox [ 0 0 612 792]\r\n/Resources 21 0 R\r\n/Contents 4 0 R"), std::string::npos);
    EXPECT_NE(file.find("/F1 6 0 R \r\n"), std::string::npos);
    EXPECT_NE(file.find("/BaseFont /Courier\r\n"), std::string::npos);
    expectConsistentXref(file);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

// Each case makes its settings on a new document and looks for texts that must or must not stand
// in the catalog.
TEST_F(PdfDocument, CatalogFollowsTheViewerSettings) {
    struct Case {
        std::function<void(kqzPDF&)> set;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Zoom values 1 and 2 are modes, while 3 and 150 are taken as percentages: 150 becomes 1.50
    // and 3 becomes 0.03. Layout 3 leaves the entry out. Asking for outlines without any bookmark
    // sets the page mode but writes no outline reference.
    const std::vector<Case> cases = {
        {[](kqzPDF&) {}, {"/OpenAction [6 0 R /Fit]\r\n/PageLayout /SinglePage\r\n>>"}, {"/PageMode", "/Viewer"}},
        {[](kqzPDF& p) { p.PDFSetZoomMode(150); }, {"/XYZ null null 1.50]"}, {}},
        {[](kqzPDF& p) { p.PDFSetZoomMode(3); }, {"/XYZ null null 0.03]"}, {}},
        {[](kqzPDF& p) { p.PDFSetZoomMode(1); }, {"/FitH null]"}, {}},
        {[](kqzPDF& p) { p.PDFSetZoomMode(2); }, {"/XYZ null null 1]"}, {}},
        {[](kqzPDF& p) { p.PDFSetLayoutMode(3); }, {}, {"/PageLayout"}},
        {[](kqzPDF& p) { p.PDFSetLayoutMode(2); }, {"/PageLayout /TwoColumnLeft\r\n"}, {}},
        {[](kqzPDF& p) { p.PDFSetViewerPreferences(421); },
         {"/ViewerPreferences<<\r\n/HideMenubar true\r\n/HideToolbar true\r\n/FitWindow true\r\n>>\r\n>>"},
         {"CenterWindow"}},
        {[](kqzPDF& p) { p.PDFSetViewerPreferences(7); }, {"/ViewerPreferences<<\r\n>>\r\n"}, {}},
        {[](kqzPDF& p) { p.PDFUseOutlines(true); }, {"/PageMode /UseOutlines\r\n"}, {"/Outlines"}},
        {[](kqzPDF& p) {
             p.PDFUseOutlines(true);
             p.PDFUseThumbs(true);
         },
         {"/PageMode /UseThumbs\r\n/PageMode /UseOutlines\r\n"},
         {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A new object for each case, so no setting carries over to the next; the file of the case
        // before is simply replaced.
        kqzPDF pdf(prompter, dir.path().string());
        cases[i].set(pdf);
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        const std::string file = finish(pdf);
        // Cuts off all that stands before the catalog, so a text that must be absent is not found
        // by chance in an earlier object.
        const std::string catalog = file.substr(file.find("/Type /Catalog"));
        for (const std::string& s : cases[i].present) EXPECT_NE(catalog.find(s), std::string::npos) << i << " " << s;
        for (const std::string& s : cases[i].absent) EXPECT_EQ(catalog.find(s), std::string::npos) << i << " " << s;
    }
}

TEST_F(PdfDocument, PageFormatsOrientationAndMargins) {
    kqzPDF pdf(prompter);
    // The default page is 595.28 by 841.89. Turning it exchanges the sides and leaves whole
    // numbers, 842 by 595, which is why the exact comparisons hold.
    pdf.PDFOrientation(0);
    EXPECT_EQ(pdf.PDFGetPageWidth(), 842);
    EXPECT_EQ(pdf.PDFGetPageHeight(), 595);
    EXPECT_EQ(pdf.PDFGetOrientation(), "l");
    pdf.PDFOrientation(0);  // exchanges again, stays "l"
    EXPECT_EQ(pdf.PDFGetPageWidth(), 595);
    EXPECT_EQ(pdf.PDFGetOrientation(), "l");
    // Sets a standard format again before the orientation changes, so the checks do not depend on
    // the exchanges above.
    pdf.PDFFormatPage(0);
    pdf.PDFOrientation(1);
    EXPECT_EQ(pdf.PDFGetPageWidth(), 595);
    EXPECT_EQ(pdf.PDFGetPageHeight(), 842);
    EXPECT_EQ(pdf.PDFGetOrientation(), "p");
    // A size given as two numbers is taken as it is, fractions included.
    pdf.PDFFormatPage(std::array<double, 2>{300.5, 400.25});
    EXPECT_EQ(pdf.PDFGetPageWidth(), 300.5);
    EXPECT_EQ(pdf.PDFGetPageHeight(), 400.25);
    // No valid call so far may have raised a message; from here on each wrong value must raise
    // one.
    EXPECT_TRUE(prompter.records().empty());

    // A wrong value does not stop the document: the prompter is told and a default takes its
    // place. The message texts are compared to the last character, and they differ in their
    // endings, such as the full stop after A4 here and none in the text form below.
    pdf.PDFFormatPage(6);
    EXPECT_EQ(prompter.lastMessage(), "Format page set incorrectly : 6.\r\nFormat page set to A4.");
    EXPECT_EQ(prompter.records().back().title, "Format Page - kqzPDF 1.0");
    EXPECT_EQ(pdf.PDFGetPageWidth(), 595.28);
    pdf.PDFFormatPage(std::string("letter"));
    EXPECT_EQ(prompter.lastMessage(), "Format page set incorrectly : letter.\r\nFormat page set to A4");
    pdf.PDFOrientation(2);
    EXPECT_EQ(prompter.lastMessage(), "Orientation set incorrectly: 2.\r\nOrientation set to portrait.");
    EXPECT_EQ(pdf.PDFGetOrientation(), "p");
    pdf.PDFSetLayoutMode(9);
    EXPECT_EQ(prompter.lastMessage(), "Layout incorrect : 9.\r\nLayout will be set to simple single page.");
    EXPECT_EQ(pdf.PDFGetLayoutMode(), 0);

    EXPECT_EQ(pdf.PDFGetUnit(), "cm");
    pdf.PDFSetUnit(7);
    EXPECT_EQ(prompter.lastMessage(), "Incorrect Unit of Measure : 7.\r\nUsing centimeter ");
    EXPECT_EQ(pdf.PDFGetUnit(), "cm");
    pdf.PDFSetUnit(1);
    EXPECT_EQ(pdf.PDFGetUnit(), "mm");
    pdf.PDFSetUnit(0);
    EXPECT_EQ(pdf.PDFGetUnit(), "pt");

    EXPECT_EQ(pdf.PDFGetCellMargin(), 3);
    EXPECT_EQ(pdf.PDFGetLeftMargin(), 1);
    // Margins are rounded to whole numbers with ties going to the even one: 2.5 becomes 2 and 3.5
    // becomes 4.
    pdf.PDFSetLeftMargin(2.5);
    EXPECT_EQ(pdf.PDFGetLeftMargin(), 2);
    pdf.PDFSetLeftMargin(3.5);
    EXPECT_EQ(pdf.PDFGetLeftMargin(), 4);
    // The -1 values mean "same as the opposite side": right takes 10 from the left and bottom
    // takes 20 from the top.
    pdf.PDFSetMargins(10, 20, -1, -1);
    EXPECT_EQ(pdf.PDFGetRightMargin(), 10);
    EXPECT_EQ(pdf.PDFGetBottomMargin(), 20);
}

// Brackets and backslashes are escaped because brackets delimit a PDF string. Text outside the
// single-byte set is written as hexadecimal UTF-16 with the byte order mark FEFF, so the first
// Cyrillic letter, U+0418, becomes 0418.
TEST_F(PdfDocument, InfoTextsAreEscapedAndTakenAtTheStart) {
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFTitle("a(b");
    pdf.PDFAuthor("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD");  // Cyrillic
    pdf.PDFSubject("back\\slash)");
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    // The information is object 1 and is written when the document begins, so a title set
    // afterwards must not reach the file.
    pdf.PDFTitle("too late");
    const std::string file = finish(pdf);
    EXPECT_NE(file.find("/Title (a\\(b)\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Author <FEFF041804320430043D>\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Subject (back\\\\slash\\))\r\n"), std::string::npos);
    EXPECT_EQ(file.find("too late"), std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

// The no-break space and the soft hyphen are awkward characters: the code for A0 in PDF's own text
// encoding is the euro sign and AD is undefined there, so copying the Latin-1 bytes would change
// the text. An outside reader shows what really arrives.
TEST_F(PdfDocument, InfoTextsWithNoBreakSpaceAndSoftHyphenReadBackUnchanged) {
    ASSERT_TRUE(pdftest::toolPresent("pdfinfo")) << "poppler-utils is installed by scripts/install-deps";
    // The literal is split after the no-break space because a hexadecimal escape swallows all hex
    // digits that follow, and the 12 would become part of it.
    const std::string title =
        "Site\xC2\xA0"
        "12 \xE2\x80\x93 bore\xC2\xADhole";  // NBSP, en dash, soft hyphen
    const std::string author = "J\xC2\xA0M\xC3\xBCller";
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFTitle(title);
    pdf.PDFAuthor(author);
    pdf.PDFSubject("caf\xC3\xA9");
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    finish(pdf);
    const std::string info = dir.file("info.txt");
    // UTF-8 output is asked for so that the shown values can be compared byte for byte with the
    // strings set above.
    ASSERT_EQ(pdftest::runTo("pdfinfo -enc UTF-8 '" + path + "'", info), 0);
    const std::string shown = pdftest::readFile(info);
    // The value of a "Key:   value" line.
    const auto field = [&](const std::string& key) {
        const std::size_t at = shown.find(key + ":");
        if (at == std::string::npos) return std::string("(missing)");
        // Skips the padding after the colon. Only plain blanks are skipped, so a no-break space
        // within the value is kept.
        const std::size_t start = shown.find_first_not_of(' ', at + key.size() + 1);
        return shown.substr(start, shown.find('\n', start) - start);
    };
    EXPECT_EQ(field("Title"), title);
    EXPECT_EQ(field("Author"), author);
    EXPECT_EQ(field("Subject"), "caf\xC3\xA9");
}

// The document grows in a temporary file beside the target. The number of folder entries shows
// after each step whether that file has gone.
TEST_F(PdfDocument, TargetIsReplacedOnlyWhenTheDocumentIsComplete) {
    pdftest::writeBytes(path, {'o', 'l', 'd'});
    {
        // Lives in its own block so that it is destroyed without PDFEndDoc: the old content must
        // survive and the temporary file must go with the object.
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        pdf.PDFDrawLine(1, 1, 2, 2);
        // released before PDFEndDoc
    }
    EXPECT_EQ(pdftest::readFile(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    {
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        pdf.PDFEndDoc();
    }
    EXPECT_EQ(pdftest::readFile(path).substr(0, 8), "%PDF-1.3");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A target that cannot be replaced (a folder in its place) fails loudly and leaves no temporary file.
    const std::string blocked = dir.file("blocked.pdf");
    // The folder in the target's place is not empty, so no rename can replace it.
    fs::create_directories(fs::path(blocked) / "inside");
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFFileName(blocked);
    pdf.PDFBeginDoc();
    EXPECT_THROW(pdf.PDFEndDoc(), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(fs::path(blocked) / "inside"));
    // Two entries, the finished document and the blocking folder. The PDF object is still alive
    // here, so the failed PDFEndDoc itself has removed the temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    // A folder that does not exist: nothing is created and the first write reports it.
    kqzPDF nowhere(prompter, dir.path().string());
    nowhere.PDFFileName(dir.file("missing/doc.pdf"));
    // A streamed document opens its file at the start, so a missing folder and an empty name are
    // both reported here and not at the end.
    EXPECT_THROW(nowhere.PDFBeginDoc(), std::runtime_error);
    kqzPDF unnamed(prompter, dir.path().string());
    unnamed.PDFFileName("");
    EXPECT_THROW(unnamed.PDFBeginDoc(), std::runtime_error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A document built in memory (images placed from memory) is the streamed one byte for byte, and
// touches no file before its end: a folder that is not there is said then, and nothing is left.
TEST_F(PdfDocument, ADocumentBuiltInMemoryIsTheStreamedOneByteForByte) {
    const std::vector<unsigned char> jpeg = pdftest::encodeJpeg(40, 30, 3);
    const std::string picture = dir.file("picture.jpg");
    // Builds the same two pages either way; only the source of the picture and the place where the
    // bytes gather differ.
    const auto build = [&](bool inMemory, const std::string& target) {
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFBuildInMemory(inMemory);
        // Outlines together with the bookmarks below bring the outline objects into the comparison
        // too.
        pdf.PDFUseOutlines(true);
        pdf.PDFFileName(target);
        pdf.PDFBeginDoc();
        for (int page = 0; page < 2; ++page) {
            // PDFBeginDoc has already opened the first page, so only later ones need the old page
            // ended and a new one begun.
            if (page != 0) {
                pdf.PDFEndPage();
                pdf.PDFNewPage();
            }
            // Declared anew for each page, so both kinds of picture call start from the same
            // numbers every time.
            double x = 1, y = 1, w = 0, h = 3;
            if (inMemory) {
                pdf.PDFImageData(jpeg, x, y, w, h);
            } else {
                pdftest::writeBytes(picture, jpeg);
                pdf.PDFImage(picture, x, y, w, h);
            }
            pdf.PDFDrawLine(1, 1, 2, 2);
            pdf.PDFSetBookmark("Page " + std::to_string(page + 1), 1, 0);
        }
        pdf.PDFEndDoc();
    };
    build(false, dir.file("streamed.pdf"));
    // Removed before the second build, which therefore cannot depend on the picture file; it also
    // keeps the count below at the two documents.
    fs::remove(picture);
    build(true, path);
    const std::string streamed = maskDate(pdftest::readFile(dir.file("streamed.pdf")));
    EXPECT_EQ(maskDate(pdftest::readFile(path)), streamed);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    kqzPDF nowhere(prompter, dir.path().string());
    nowhere.PDFBuildInMemory(true);
    nowhere.PDFFileName(dir.file("missing/doc.pdf"));
    // In memory the start succeeds although the folder is missing, where the streamed form throws
    // at this point. The error has to come from PDFEndDoc instead.
    nowhere.PDFBeginDoc();
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    try {
        nowhere.PDFEndDoc();
        ADD_FAILURE() << "a folder that is not there was not said";
    } catch (const std::runtime_error& e) {
        // The message carries the full target name and the system's reason, so the operator can
        // tell which folder is missing.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write the PDF file " + dir.file("missing/doc.pdf") + ": " + std::strerror(ENOENT));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(PdfDocument, WhatAKilledRunLeftIsRemovedByTheNextWriteOfTheDocument) {
    // A run killed while it writes the document leaves its hidden temporary file beside the target:
    // this test run again in a child, which writes into this run's folder and is killed.
    if (const char* folder = std::getenv("RYN_TEST_PDF_KILLED_IN")) {
        fs::remove_all(dir.path());  // the child's own folder: the kill would leave it
        kqzPDF pdf(prompter, folder);
        pdf.PDFFileName(std::string(folder) + "/doc.pdf");
        // Creates the temporary file under the child's process number. The kill that follows runs
        // no destructor, so nothing tidies the file away.
        pdf.PDFBeginDoc();
        pdf.PDFDrawLine(1, 1, 2, 2);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    testsupport::ChildProcess child;
    // The filter makes the child run this one test only, found by its own name so that a renamed
    // test still works.
    ASSERT_TRUE(child.start({self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                            {{"RYN_TEST_PDF_KILLED_IN", dir.path().string()}}));
    ASSERT_EQ(child.waitForExit(120000), -1) << "the child was not killed";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // Only the temporary file may be there: the target name must not appear for a document that
    // was never finished.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".doc.pdf.tmp" + std::to_string(child.pid()) + "_")) << left[0];

    // The next run's document goes in whole, and the killed run's file goes; one of a running
    // process (this one's, say) stays.
    const std::string running = dir.file(".doc.pdf.tmp" + std::to_string(::getppid()) + "_0");
    pdftest::writeBytes(running, {'x'});
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFEndDoc();
    EXPECT_EQ(pdftest::readFile(path).substr(0, 8), "%PDF-1.3");
    std::vector<std::string> now;
    for (const auto& e : fs::directory_iterator(dir.path())) now.push_back(e.path().filename().string());
    // The order in which a folder is listed is not defined. Sorted, the name with the leading dot
    // comes before "doc.pdf".
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{fs::path(running).filename().string(), "doc.pdf"}));
}

TEST_F(PdfDocument, ConfirmsThenOpensTheFinishedFile) {
    kqzPDF pdf(prompter, dir.path().string());
    std::vector<std::string> events;
    // Stands in for the viewer and notes how many messages had been shown when it was called,
    // which proves the order: the confirmation first, then the opening.
    pdf.setOpener([&](const std::string& opened) {
        events.push_back("open " + opened + " after " + std::to_string(prompter.records().size()) + " message");
    });
    pdf.PDFConfirm(true);
    pdf.PDFView(true);
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFEndDoc();
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].text, "PDF file generated.");
    EXPECT_EQ(prompter.records()[0].title, "Generated PDF file - kqzPDF 1.0");
    // Exactly one event, with the target name and not that of the temporary file.
    EXPECT_EQ(events, std::vector<std::string>{"open " + path + " after 1 message"});
}
