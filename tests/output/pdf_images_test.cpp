// JPEG files placed on PDF pages: marker parsing, placement and image objects.
#include <gtest/gtest.h>

#include "core/scripted_prompter.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

using output::kqzPDF;

namespace {

// Checks how JPEG files become image objects in a PDF. Small JPEGs are generated into the
// temporary folder, placed with PDFImage, and then looked for as a drawing operator in the page
// content or, after PDFEndDoc, as an object in the finished file, which qpdf also checks. The
// writer copies the file's bytes and takes size and colour space from its header. A refused file
// gives a message through the prompter and must leave the page, the image count and the document's
// structure unaffected.
class PdfImages : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    std::string path = dir.file("img.pdf");
};

}  // namespace

TEST_F(PdfImages, PlacesAnRgbPageImageAndCopiesItsBytes) {
    const std::string jpg = pdftest::writeJpeg(dir.file("page.jpg"), 1100, 850, 3);
    const std::string bytes = pdftest::readFile(jpg);
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFSetUnit(3);
    pdf.PDFFormatPage(3);
    pdf.PDFOrientation(0);  // 792 x 612
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    double x = 0.25, y = 0.25, w = 10.5, h = 8;
    pdf.PDFImage(jpg, x, y, w, h, "");
    // At 72 points per unit, 0.25 becomes 18, 10.5 becomes 756 and 8 becomes 576. The second 18 is
    // the lower edge measured from the bottom of the page: 612 - 18 - 576.
    EXPECT_EQ(pdf.pageContent(), "q\r\n756.00 0 0 576.00 18.00 18.00 cm /ImgJPEG1 Do Q\r\n");
    EXPECT_DOUBLE_EQ(pdf.currentX(), 10.75);  // the lower-right corner
    EXPECT_DOUBLE_EQ(pdf.currentY(), 8.25);
    pdf.PDFEndDoc();
    const std::string file = pdftest::readFile(path);
    // The length is the whole file size, and the search below joins this head to the file's own
    // bytes: the JPEG is stored as it is and left to the viewer's DCTDecode filter.
    const std::string head =
        " 0 obj\r\n<</Type /XObject\r\n/Subtype /Image\r\n/Filter [/DCTDecode ]\r\n/Width 1100\r\n/Height 850\r\n"
        "/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Length " +
        std::to_string(bytes.size()) + "\r\n/Name /ImgJPEG1>>\r\nstream\r\n";
    EXPECT_NE(file.find(head + bytes + "\r\nendstream\r\nendobj\r\n\r\n"), std::string::npos);
    EXPECT_NE(file.find("/XObject << \r\n/ImgJPEG1 "), std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(PdfImages, SizesFollowTheFileWhenNotGiven) {
    const std::string jpg = pdftest::writeJpeg(dir.file("wide.jpeg"), 600, 300, 3);
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFSetUnit(0);
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    struct Case {
        double w, h, wantW, wantH;
    };
    // A zero side is worked out from the file's proportions: height 150 gives 600 * 150 / 300 =
    // 300 wide, and width 100 gives 50 high. Two zeros take one point per pixel in this unit.
    // PDFImage writes the result back into w and h.
    for (const Case& c : {Case{0, 0, 600, 300}, Case{0, 150, 300, 150}, Case{100, 0, 100, 50}}) {
        double x = 10, y = 20, w = c.w, h = c.h;
        pdf.PDFImage(jpg, x, y, w, h);
        EXPECT_DOUBLE_EQ(w, c.wantW);
        EXPECT_DOUBLE_EQ(h, c.wantH);
    }
    // Every placement takes a new image number, also for the same file.
    const auto lines = pdftest::lines(pdf.pageContent());
    // Each placement adds two lines, q and the cm line; the assertion guards the indexes used
    // below.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "600.00 0 0 300.00 10.00 521.89 cm /ImgJPEG1 Do Q");
    EXPECT_EQ(lines[3], "300.00 0 0 150.00 10.00 671.89 cm /ImgJPEG2 Do Q");
    EXPECT_EQ(lines[5], "100.00 0 0 50.00 10.00 771.89 cm /ImgJPEG3 Do Q");
    EXPECT_EQ(pdf.PDFImageWidth(jpg), 600);
    EXPECT_EQ(pdf.PDFImageHeight(jpg), 300);
    pdf.PDFEndDoc();
    const std::string file = pdftest::readFile(path);
    EXPECT_NE(file.find("/Name /ImgJPEG3>>"), std::string::npos);
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfImages, GreyAndCmykColourSpaces) {
    for (const auto& [components, space] : {std::pair{1, "DeviceGray"}, std::pair{4, "DeviceCMYK"}}) {
        const std::string jpg = pdftest::writeJpeg(dir.file("c" + std::to_string(components) + ".jpg"), 64, 48,
                                                   components);
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        // Height 0 follows from the 64 by 48 pixels: 5 * 48 / 64 = 3.75.
        double x = 1, y = 1, w = 5, h = 0;
        pdf.PDFImage(jpg, x, y, w, h);
        pdf.PDFEndDoc();
        EXPECT_NE(pdftest::readFile(path).find(std::string("/ColorSpace /") + space + "\r\n"), std::string::npos);
    }
}

TEST_F(PdfImages, InvertedCmykFromAdobeGetsTheInvertingDecode) {
    struct Case {
        int components;
        bool adobe;
        bool decode;
    };
    // CMYK JPEGs with the Adobe marker hold inverted ink values. Only four components together
    // with the marker call for the Decode pairs of 1 0, which flip each channel back.
    const Case cases[] = {
        {4, true, true}, {4, false, false}, {3, true, false}, {3, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        const std::string jpg = dir.file("a" + std::to_string(c.components) + (c.adobe ? "a" : "") + ".jpg");
        pdftest::writeBytes(jpg, pdftest::encodeJpeg(64, 48, c.components, 75, c.adobe));
        // Makes sure the generated file carries the marker exactly when the case asks for it, or
        // the checks below would prove nothing.
        ASSERT_EQ(pdftest::readFile(jpg).find("Adobe") != std::string::npos, c.adobe);
        kqzPDF pdf(prompter, dir.path().string());
        pdf.PDFFileName(path);
        pdf.PDFBeginDoc();
        double x = 1, y = 1, w = 5, h = 0;
        pdf.PDFImage(jpg, x, y, w, h);
        pdf.PDFEndDoc();
        const std::string file = pdftest::readFile(path);
        EXPECT_EQ(
            file.find("/BitsPerComponent 8\r\n/Decode [1 0 1 0 1 0 1 0]\r\n/Length ") != std::string::npos,
            c.decode)
            << c.components << (c.adobe ? " with" : " without") << " Adobe marker";
        EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
    }
}

TEST_F(PdfImages, RefusedFilesLeaveThePageUntouched) {
    std::vector<unsigned char> good = pdftest::encodeJpeg(40, 30, 3);
    std::vector<unsigned char> badEnd = good;
    ASSERT_GT(badEnd.size(), 250u);
    // Replaces the last byte of the FF D9 end marker and keeps the length, so only the marker is
    // wrong.
    badEnd.pop_back();
    badEnd.push_back(0x00);
    std::vector<unsigned char> badUnit = good;
    ASSERT_EQ(badUnit[2], 0xFF);
    ASSERT_EQ(badUnit[3], 0xE0);  // JFIF header first
    // The segment starts at offset 2; its marker, length, five identifier bytes and version take
    // 11 bytes, so the unit byte is at 13.
    badUnit[2 + 11] = 3;          // resolution unit byte
    // The end marker is put back after the cut, so a wrong ending cannot be the reason for the
    // refusal; 247 + 2 = 249 bytes.
    std::vector<unsigned char> tiny(good.begin(), good.begin() + 247);
    tiny.push_back(0xFF);
    tiny.push_back(0xD9);  // 249 bytes
    pdftest::writeBytes(dir.file("badend.jpg"), badEnd);
    pdftest::writeBytes(dir.file("badunit.jpg"), badUnit);
    pdftest::writeBytes(dir.file("tiny.jpg"), tiny);
    // These are good bytes under an upper-case extension, so the name alone causes the refusal.
    pdftest::writeBytes(dir.file("upper.JPG"), good);

    struct Case {
        std::string file, body, title;
    };
    // The files noextension and absent.jpg are never written; their different messages show that
    // the name is judged before the contents.
    const std::vector<Case> cases = {
        {dir.file("noextension"), "File " + dir.file("noextension") + " does not have an extension\r\n"
                                  "Invalid filename specified.", "Image File - kqzPDF 1.0"},
        {dir.file("upper.JPG"), "Image format not supported.\r\nOnly JPEG images are supported.\r\n"
                                "Impossible to include image in PDF file.", "Image File - kqzPDF 1.0"},
        {dir.file("tiny.jpg"), "File Image is non JPEG\r\nCannot add image to PDF file.", "File Image - kqzPDF 1.0"},
        {dir.file("absent.jpg"), "File Image is non JPEG\r\nCannot add image to PDF file.", "File Image - kqzPDF 1.0"},
        {dir.file("badend.jpg"), "Invalid JPEG marker\r\nCannot add iamge to PDF file.", "File Image - kqzPDF 1.0"},
        {dir.file("badunit.jpg"), "Invalid image resolution3Valid resolution is: 0, 1, 2.\r\n"
                                  "Cannot add image to PDF file.", "File Image - kqzPDF 1.0"},
    };
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    for (const Case& c : cases) {
        // Emptied for each case, so that the single record expected below belongs to this file.
        prompter.clear();
        double x = 1, y = 2, w = 3, h = 4;
        pdf.PDFImage(c.file, x, y, w, h);
        ASSERT_EQ(prompter.records().size(), 1u) << c.file;
        EXPECT_EQ(prompter.records()[0].text, c.body);
        EXPECT_EQ(prompter.records()[0].title, c.title);
        EXPECT_EQ(pdf.PDFImageWidth(c.file), 0);
    }
    EXPECT_EQ(pdf.pageContent(), "");
    // Refusals use up no image number.
    EXPECT_EQ(pdf.imageCount(), 0);
    // The next good image takes number 1.
    pdftest::writeBytes(dir.file("good.jpg"), good);
    double x = 1, y = 2, w = 3, h = 4;
    pdf.PDFImage(dir.file("good.jpg"), x, y, w, h);
    EXPECT_NE(pdf.pageContent().find("/ImgJPEG1 Do Q"), std::string::npos);
    pdf.PDFEndDoc();
    EXPECT_EQ(pdftest::run("qpdf --check " + path), 0);
}

TEST_F(PdfImages, TruncatedAndGarbledFilesNeverBreakTheDocument) {
    const std::vector<unsigned char> good = pdftest::encodeJpeg(48, 40, 3);
    kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFFileName(path);
    pdf.PDFBeginDoc();
    const std::string jpg = dir.file("fuzz.jpg");
    unsigned seed = 12345;
    // A small generator with a fixed seed, so each run makes the same files. The unsigned
    // arithmetic may wrap, and the result lies between 0 and 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    int placed = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> bytes = good;
        if (round % 3 == 0) {
            // Lengths run from 2 to one more than the original, in which case resize adds a zero
            // byte.
            bytes.resize(2 + next() % bytes.size());  // truncated
            if (round % 2 == 0 && bytes.size() > 4) {  // keep a valid end marker now and then
                bytes[bytes.size() - 2] = 0xFF;
                bytes[bytes.size() - 1] = 0xD9;
            }
        } else {
            for (int k = 0; k < 1 + round % 7; ++k) {  // garbled header bytes, the end marker kept
                // Positions 2 to 201 leave the opening FF D8 intact.
                const std::size_t at = 2 + next() % 200;
                // In rounds divisible by 5 the byte is 0xFF, which can pass for the start of a
                // marker.
                bytes[at] = static_cast<unsigned char>(round % 5 == 0 ? 0xFF : next() & 0xFF);
            }
        }
        pdftest::writeBytes(jpg, bytes);
        const int before = pdf.imageCount();
        // Height 0 makes the writer use the file's own dimensions, garbled or not.
        double x = 1, y = 1, w = 2, h = 0;
        pdf.PDFImage(jpg, x, y, w, h);
        placed += pdf.imageCount() - before;
    }
    // Both outcomes must occur, or the run would have tested only one path.
    EXPECT_GT(placed, 0);
    EXPECT_GT(prompter.records().size(), 0u);
    pdf.PDFEndDoc();
    // The structure is sound: qpdf's only complaints are about the damaged image
    // data, which are the files' own (copied, not decoded).
    const std::string report = dir.file("qpdf.txt");
    const int status = std::system(("qpdf --check '" + path + "' > '" + report + "' 2>&1").c_str());
    // qpdf returns 2 for errors and 3 for warnings; warnings are let through here and sorted out
    // line by line below.
    EXPECT_NE(WEXITSTATUS(status), 2);
    std::istringstream lines(pdftest::readFile(report));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WARNING", 0) != 0) continue;
        EXPECT_TRUE(line.find("error decoding stream data") != std::string::npos ||
                    line.find("re-processed without filtering") != std::string::npos)
            << line;
    }
}
