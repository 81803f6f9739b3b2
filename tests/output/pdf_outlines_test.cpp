// Bookmarks linked into an outline tree.
#include <gtest/gtest.h>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;

namespace {

// The text of object n.
std::string object(const std::string& file, int n) {
    // The leading CR LF keeps a search for object 1 from matching inside "11 0 obj". It is skipped
    // in the result, which runs from the object number up to, but not including, "endobj".
    const std::string head = "\r\n" + std::to_string(n) + " 0 obj\r\n";
    const std::size_t start = file.find(head);
    // An absent object gives an empty string, so the comparisons in the tests fail instead of
    // throwing.
    if (start == std::string::npos) return {};
    return file.substr(start + 2, file.find("endobj", start) - start - 2);
}

// Each test describes its bookmarks as a list and compares the objects that come out. Object
// numbers are fixed by the page count and the number of bookmarks, since no fonts or images are
// added; a change in the writer's object order shifts them all.
class PdfOutlines : public ::testing::Test {
protected:
    // One empty page per entry of pages; bookmarks (title, level, page, y); no fonts.
    std::string write(const std::vector<std::tuple<std::string, int, int, double>>& marks, int pages) {
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFSetUnit(3);
        pdf.PDFFormatPage(3);
        pdf.PDFUseOutlines(true);
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) {
                pdf.PDFEndPage();
                pdf.PDFNewPage();
            }
            // Bookmarks are set page by page, in list order within a page, and that order shapes
            // the tree. An entry whose page is outside 1..pages is silently left out. y is in
            // inches from the top.
            for (const auto& [title, level, page, y] : marks)
                if (page == p) pdf.PDFSetBookmark(title, static_cast<int16_t>(level), y);
        }
        pdf.PDFEndDoc();
        return pdftest::readFile(path);
    }
    // Must stay declared before path, whose initializer uses it. Every write() in a test replaces
    // the same file.
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    std::string path = dir.file("o.pdf");
};

}  // namespace

TEST_F(PdfOutlines, SingleBookmark) {
    // Objects: 1 info, 2-3 page, 4 Pages, 5 Resources, 6 Page, 7 item, 8 root, 9 catalog.
    const std::string file = write({{"Log", 0, 1, 0}}, 1);
    // y = 0 is the top edge, which PDF counts from the bottom: 792 - 0 x 72 = 792.00.
    EXPECT_EQ(object(file, 7), "7 0 obj\r\n<</Title (Log)\r\n/Parent 8 0 R\r\n/Dest [6 0 R /XYZ 0 792.00 null]\r\n"
                               "/Count 0>>\r\n");
    EXPECT_EQ(object(file, 8), "8 0 obj\r\n<</Type /Outlines /First 7 0 R\r\n/Last 7 0 R>>\r\n");
    EXPECT_NE(object(file, 9).find("/Outlines 8 0 R\r\n/PageMode /UseOutlines\r\n"), std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfOutlines, TwoLevelTreeAcrossPages) {
    // Pages 1, 2: Page objects 8 and 9; items DATA 10, A 11, B 12, root 13.
    const std::string file = write({{"DATA", 0, 1, 0}, {"A", 1, 1, 1}, {"B (2)", 1, 2, 0.5}}, 2);
    // DATA's children sit on different pages, yet First and Last span both: the tree follows
    // levels, not pages.
    EXPECT_EQ(object(file, 10), "10 0 obj\r\n<</Title (DATA)\r\n/Parent 13 0 R\r\n/First 11 0 R\r\n/Last 12 0 R\r\n"
                                "/Dest [8 0 R /XYZ 0 792.00 null]\r\n/Count 0>>\r\n");
    // A is 1 inch down, 792 - 72 = 720; B is half an inch down, 792 - 36 = 756, and points to the
    // second Page object.
    EXPECT_EQ(object(file, 11), "11 0 obj\r\n<</Title (A)\r\n/Parent 10 0 R\r\n/Next 12 0 R\r\n"
                                "/Dest [8 0 R /XYZ 0 720.00 null]\r\n/Count 0>>\r\n");
    EXPECT_EQ(object(file, 12), "12 0 obj\r\n<</Title (B \\(2\\))\r\n/Parent 10 0 R\r\n/Prev 11 0 R\r\n"
                                "/Dest [9 0 R /XYZ 0 756.00 null]\r\n/Count 0>>\r\n");
    EXPECT_EQ(object(file, 13), "13 0 obj\r\n<</Type /Outlines /First 10 0 R\r\n/Last 10 0 R>>\r\n");
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfOutlines, SiblingsAndLevelsThatAreNotATree) {
    const std::string file = write({{"one", 0, 1, 0}, {"two", 0, 1, 0}}, 1);
    // One page and two items: the items are 7 and 8, the root 9.
    EXPECT_NE(object(file, 7).find("/Parent 9 0 R\r\n/Next 8 0 R\r\n"), std::string::npos);
    EXPECT_NE(object(file, 8).find("/Parent 9 0 R\r\n/Prev 7 0 R\r\n"), std::string::npos);
    EXPECT_NE(object(file, 9).find("/First 7 0 R\r\n/Last 8 0 R>>"), std::string::npos);

    // A first bookmark at level 2 and a jump from 0 to 3 are attached at the nearest possible level.
    const std::string odd = write({{"deep", 2, 1, 0}, {"top", 0, 1, 0}, {"jump", 3, 1, 0}, {"a(b", 1, 1, 0}}, 1);
    // Four items take 7 to 10, the root 11. "deep" has nothing before it to hang from, so it
    // becomes a top-level sibling of "top".
    EXPECT_NE(object(odd, 7).find("/Parent 11 0 R\r\n/Next 8 0 R\r\n"), std::string::npos);
    // "jump" becomes a direct child of "top", so "a(b" at level 1 is its sibling, not its
    // parent's.
    EXPECT_NE(object(odd, 9).find("<</Title (jump)\r\n/Parent 8 0 R\r\n/Next 10 0 R"), std::string::npos);
    EXPECT_NE(object(odd, 10).find("<</Title (a\\(b)\r\n/Parent 8 0 R\r\n/Prev 9 0 R"), std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfOutlines, CurrentPositionAndNoBookmarks) {
    testsupport::TempDir d;
    kqzPDF pdf(prompter, d.path().string());
    pdf.PDFSetUnit(0);
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    pdf.PDFDrawLine(0, 0, 50, 100);  // moves the position to (50, 100)
    // Without a y the current position is used: 841.89 - 100 = 741.89 on the default A4 page.
    pdf.PDFSetBookmark("here", 0);
    pdf.PDFEndDoc();
    EXPECT_NE(pdftest::readFile(path).find("/XYZ 0 741.89 null]"), std::string::npos);

    // Reuses the same path, so the first file had to be read before this call.
    const std::string none = write({}, 1);
    // The leading slash matters: "/UseOutlines" does not contain "/Outlines", so the page mode
    // can't trip this check.
    EXPECT_EQ(none.find("/Outlines"), std::string::npos);
    EXPECT_NE(none.find("/PageMode /UseOutlines"), std::string::npos);
}

TEST_F(PdfOutlines, TitlesWithNoBreakSpaceAndSoftHyphenReadBackUnchanged) {
    // The literal is split because a hex escape takes every hex digit after it: "\xA0" followed by
    // "2" would be read as one escape.
    const std::string title =
        "Depth\xC2\xA0"
        "2.5\xC2\xA0m bore\xC2\xADhole";
    const std::string file = write({{title, 0, 1, 0}, {"Caf\xC3\xA9", 0, 1, 1}}, 1);
    // FEFF marks UTF-16BE, followed by "Depth" at four digits a character. In PDF's own
    // single-byte encoding A0 is the euro sign and AD is undefined, so these characters can't be
    // written as Latin-1 bytes.
    EXPECT_NE(file.find("/Title <FEFF004400650070007400680"), std::string::npos);
    EXPECT_NE(file.find("/Title (Caf\xE9)"), std::string::npos);  // plain Latin-1 stays one byte a character
    ASSERT_TRUE(pdftest::toolPresent("qpdf")) << "qpdf is installed by scripts/install-deps";
    const std::string json = dir.file("o.json");
    ASSERT_EQ(pdftest::runTo("qpdf --json --json-key=outlines '" + path + "'", json), 0);
    const std::string shown = pdftest::readFile(json);
    // The surrounding quotes make this match the whole title, not just a part of it.
    EXPECT_NE(shown.find("\"title\": \"" + title + "\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"title\": \"Caf\xC3\xA9\""), std::string::npos) << shown;
}
