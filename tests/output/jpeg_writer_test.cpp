// The image buffer (24-bit, bottom-up, padded rows) and the JPEG writer.
#include <gtest/gtest.h>

#include "core/scripted_prompter.h"
#include "output/jpeg/dib_section.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

#include <QImage>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using output::cDIBSection;

namespace {

// A picture red in its top half and blue in its bottom half, with a green top-left pixel block.
QImage halves(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // The integer half gives the odd row to blue: with h = 21, rows 0 to 9 are red and rows 10 to
    // 20 blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, y < h / 2 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
    return img;
}

// Compares channel by channel and ignores alpha, because JPEG is lossy and decoded colours drift.
// At tolerance 40 a red of 230 passes from 190 upwards.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

TEST(DibSection, RowsArePaddedToFourBytes) {
    // The expected length is width * 3 rounded up to a multiple of 4. Width 5 needs 15 bytes and
    // gets 16, width 1101 needs 3303 and gets 3304, while widths 4 and 1100 come out even and get
    // no padding.
    const struct {
        int width, bytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1100, 3300}, {1101, 3304}};
    for (const auto& c : cases) {
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(c.width, 2));
        EXPECT_EQ(dib.BytesPerScanLine(), c.bytes) << c.width;
    }
}

TEST(DibSection, EmptySizesFailAndClearUpKeepsTheSize) {
    cDIBSection dib;
    EXPECT_FALSE(dib.Create(0, 5));
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    EXPECT_FALSE(dib.Create(5, 0));
    EXPECT_FALSE(dib.Create(-3, 4));
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);

    ASSERT_TRUE(dib.Create(7, 3));
    EXPECT_NE(dib.DIBSectionBitsPtr(), nullptr);
    // ClearUp drops the pixels but not the size, so a non-zero WIDTH() or Height() does not prove
    // there is a buffer. Only the bits pointer tells.
    dib.ClearUp();
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    EXPECT_EQ(dib.WIDTH(), 7);
    EXPECT_EQ(dib.Height(), 3);

    // An empty picture leaves the buffer empty.
    dib.CreateFromPicture(QImage());
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
}

// Every pixel of pictures of every width against a run of four pixels at a
// time, in the page format and another one, into a buffer used before.
TEST(DibSection, WholePicturesOfAnyWidthCopyExactly) {
    // A fixed seed makes a failure repeatable. The arithmetic is unsigned 32-bit, so its overflow
    // wraps in a defined way.
    std::uint32_t seed = 12345;
    cDIBSection dib;
    // One dib serves the whole loop, so the buffer has to grow from width 1 to 11 and then shrink
    // back to 1 when the format changes. With runs of four pixels, widths 1 to 3 hold no full run,
    // 4 to 7 hold one and 8 to 11 hold two, with remainders of 0 to 3 pixels.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (int w = 1; w <= 11; ++w) {
            QImage img(w, 3, format);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x) {
                    // The top byte needs no mask after the shift by 24; the two lower channels do.
                    // The pixels are opaque, so the premultiplied format holds the same colours
                    // and an exact comparison is fair.
                    seed = seed * 1664525u + 1013904223u;
                    img.setPixel(x, y, qRgb(static_cast<int>(seed >> 24), static_cast<int>(seed >> 16) & 255,
                                            static_cast<int>(seed >> 8) & 255));
                }
            dib.CreateFromPicture(img);
            EXPECT_EQ(dib.toImage(), img.convertToFormat(QImage::Format_RGB32)) << "width " << w << " format " << format;
            // Loads the same picture over itself through the general call: offset 0, 0 and -1 for
            // both sizes must give the same result as CreateFromPicture.
            dib.LoadPictureBlt(img, 0, 0, -1, -1);
            EXPECT_EQ(dib.toImage(), img.convertToFormat(QImage::Format_RGB32)) << "width " << w << " format " << format;
        }
}

TEST(DibSection, PictureIsStoredBottomUpInBlueGreenRed) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));
    img.setPixel(0, 0, qRgb(10, 20, 30));  // top left
    img.setPixel(2, 1, qRgb(40, 50, 60));  // bottom right
    cDIBSection dib;
    dib.CreateFromPicture(img);
    // An assertion that ends the test, since the bytes are read through this pointer next.
    ASSERT_NE(dib.DIBSectionBitsPtr(), nullptr);
    // A channel lies at memory row * 12 + 3 * x + channel, blue being 0, green 1 and red 2. The
    // red 40 of the bottom right pixel is at 0 + 6 + 2 = 8, the red 10 of the top left one at 12 +
    // 0 + 2 = 14.
    const uint8_t* bits = dib.DIBSectionBitsPtr();
    // Memory row 0 is the bottom row: its third pixel.
    EXPECT_EQ(bits[6], 60);
    EXPECT_EQ(bits[7], 50);
    EXPECT_EQ(bits[8], 40);
    // Memory row 1 (after 12 bytes with padding) is the top row.
    EXPECT_EQ(bits[12], 30);
    EXPECT_EQ(bits[13], 20);
    EXPECT_EQ(bits[14], 10);
    EXPECT_EQ(dib.toImage(), img);

    // Part of a picture, from an offset.
    cDIBSection part;
    ASSERT_TRUE(part.Create(2, 1));
    // The offset is in the source: part's pixel (1, 0) comes from (2, 1) of the picture and its
    // (0, 0) from the black (1, 1).
    part.LoadPictureBlt(img, 1, 1, -1, -1);
    EXPECT_EQ(part.pixel(1, 0), qRgb(40, 50, 60));
    EXPECT_EQ(part.pixel(0, 0), qRgb(0, 0, 0));

    QImage back(3, 2, QImage::Format_RGB32);
    back.fill(qRgb(255, 255, 255));
    // Here the offset is in the destination: the buffer's (0, 0) lands on (1, 0), and column 0 has
    // to keep its white.
    dib.PaintPicture(back, 1, 0, -1, -1, 0, 0);
    EXPECT_EQ(back.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(DibSection, ResampleCopiesOrInterpolates) {
    cDIBSection src;
    ASSERT_TRUE(src.Create(3, 3));
    src.RandomiseBits(false);
    const auto same = src.Resample(3, 3);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->toImage(), src.toImage());

    const auto wide = src.Resample(2, 5);  // height first
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->WIDTH(), 5);
    EXPECT_EQ(wide->Height(), 2);

    // 3 x 3 to 2 x 2: steps of 1.0, so destination pixels land on source pixels (0, 0) and (1, 1)
    // of memory rows 0 and 1.
    const auto small = src.Resample(2, 2);
    ASSERT_TRUE(small);
    const uint8_t* s = src.DIBSectionBitsPtr();
    const uint8_t* d = small->DIBSectionBitsPtr();
    // The two strides differ: a row of 3 pixels takes 12 bytes, a row of 2 takes 8. Pixel (1, 1)
    // is therefore at bytes 15 to 17 of the source and 11 to 13 of the result.
    const int ss = src.BytesPerScanLine(), ds = small->BytesPerScanLine();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d[c], s[c]);
        EXPECT_EQ(d[ds + 3 + c], s[ss + 3 + c]);
        EXPECT_EQ(d[3 + c], s[3 + c]);
    }

    // A picture one pixel wide has no right partner; it stands in for itself.
    cDIBSection thin;
    ASSERT_TRUE(thin.Create(1, 4));
    thin.RandomiseBits(true);
    const auto thinOut = thin.Resample(2, 3);
    ASSERT_TRUE(thinOut);
    EXPECT_EQ(thinOut->DIBSectionBitsPtr()[0], thin.DIBSectionBitsPtr()[0]);
}

TEST(DibSection, NoiseLeavesRowPaddingAlone) {
    cDIBSection dib;
    // One pixel takes 3 bytes, so byte 3 of each 4-byte row is padding, which the noise must not
    // touch.
    ASSERT_TRUE(dib.Create(1, 50));
    dib.RandomiseBits(true);
    bool varied = false;
    const uint8_t* b = dib.DIBSectionBitsPtr();
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(b[4 * y + 3], 0);
        // With true the noise is grey: the three channels of a pixel are equal.
        EXPECT_EQ(b[4 * y], b[4 * y + 1]);
        EXPECT_EQ(b[4 * y], b[4 * y + 2]);
        // Guards against a constant fill, which would pass the grey check as well.
        if (b[4 * y] != b[0]) varied = true;
    }
    EXPECT_TRUE(varied);
    // The pointer b is used again below, so the new noise has to go into the same buffer. The grey
    // noise varied, so some blue bytes were not 0 before; finding 0 now shows that this call
    // writes blue rather than skipping it.
    dib.RandomiseBits(false);
    for (int y = 0; y < 50; ++y) EXPECT_EQ(b[4 * y], 0);  // blue stays 0
}

TEST(DibSection, DibClipboardFormIsRefused) {
    core::ScriptedPrompter prompter;
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(2, 2));
    // The buffer is valid, so the refusal comes from the form asked for, and the user hears of it
    // through the prompter.
    EXPECT_FALSE(dib.CopyToClipboard(true, prompter));
    EXPECT_EQ(prompter.lastMessage(), "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
}

// GoogleTest builds a new fixture for each test, so the folder and the prompter start out empty.
// That is why the tests can check exact file counts and expect no messages at all.
class JpegWriter : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;

    // Counts the direct entries of the folder, whatever their names, so a temporary file left
    // behind raises the number.
    static std::size_t fileCount(const std::filesystem::path& p) {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(p), {}));
    }
};

TEST_F(JpegWriter, DecodesUprightAtEveryRowPadding) {
    // Rows of 3, 6, 9 and 12 bytes get 1, 2, 3 and 0 bytes of padding. A wrong stride would shear
    // the picture, and a missed bottom-up flip would swap red and blue.
    for (int w = 1; w <= 4; ++w) {
        cDIBSection dib;
        dib.CreateFromPicture(halves(w, 16));
        const std::string file = dir.file("w" + std::to_string(w) + ".jpg");
        ASSERT_TRUE(output::SaveJPG(dib, file, 80, prompter)) << w;
        QImage back(QString::fromStdString(file));
        // A file that Qt cannot decode gives a null image of width 0, so this stops the test
        // before pixels are read.
        ASSERT_EQ(back.width(), w);
        ASSERT_EQ(back.height(), 16);
        EXPECT_TRUE(near(back.pixel(0, 0), qRgb(230, 20, 20), 40)) << w << " top is red";
        EXPECT_TRUE(near(back.pixel(w - 1, 15), qRgb(20, 20, 230), 40)) << w << " bottom is blue";
    }
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(fileCount(dir.path()), 4u);  // no temporary file left behind
}

// The page picture is encoded where it lies: the same bytes as through an
// image buffer, at widths that pad the buffer's rows or not; a picture of
// another format is no image.
TEST_F(JpegWriter, APictureGivesTheBytesOfItsImageBuffer) {
    // The rows get 1, 3, 0 and 3 bytes of padding; at 131 pixels, 393 bytes become 396.
    for (int w : {1, 3, 4, 131}) {
        QImage picture(w, 37, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < w; ++x)
                picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (x ^ y) * 5 % 256));
        cDIBSection dib;
        dib.CreateFromPicture(picture);
        const std::string viaBuffer = dir.file("buffer.jpg"), direct = dir.file("picture.jpg");
        ASSERT_TRUE(output::SaveJPG(dib, viaBuffer, 80, prompter)) << w;
        ASSERT_TRUE(output::SaveJPG(picture, direct, 80, prompter)) << w;
        std::ifstream a(viaBuffer, std::ios::binary), b(direct, std::ios::binary);
        const std::string bytesA((std::istreambuf_iterator<char>(a)), {}), bytesB((std::istreambuf_iterator<char>(b)), {});
        // Two files that could not be read would compare equal as empty strings; the size check
        // rules that out.
        EXPECT_GT(bytesA.size(), 100u) << w;
        EXPECT_EQ(bytesA, bytesB) << w;
    }
    // writeJpegFile returns its code and takes no prompter, so these refusals leave the prompter
    // without messages. A 24-bit QImage is refused, not converted.
    const QImage other = halves(8, 8).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(output::writeJpegFile(other, dir.file("other.jpg"), 80), output::kJpegNoImage);
    EXPECT_EQ(output::writeJpegFile(QImage(), dir.file("none.jpg"), 80), output::kJpegNoImage);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(JpegWriter, ReplacingAFileKeepsItsModeAndTimes) {
    const std::string file = dir.file("page.jpg");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // mode and times are set. A later write would move the modification time.
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Access time first, then modification time; they differ so that a swap of the two would show.
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    cDIBSection dib;
    dib.CreateFromPicture(halves(40, 30));
    ASSERT_TRUE(output::SaveJPG(dib, file, 80, prompter));
    struct stat st {};
    // The times are taken before QImage opens the file below, since reading it may move the access
    // time.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(QImage(QString::fromStdString(file)).width(), 40);
}

// A write the file cannot take (here a file size limit; a full disk alike) ends as "write
// failed" with the system's reason, and keeps the old file.
TEST_F(JpegWriter, FailedWriteSaysWhyAndKeepsTheOldFile) {
    const std::string file = dir.file("page.jpg");
    std::ofstream(file) << "the old page";
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(400, 400));
    dib.RandomiseBits(false);  // noise compresses badly: far beyond the file size limit below

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the message must then name.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are restored. Both hold for
    // the whole process, and an ASSERT here would return early and leave them changed for later
    // tests.
    const bool ok = output::SaveJPG(dib, file, 80, prompter);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(prompter.lastMessage(), "Failed to save to JPG: " + std::string(std::strerror(EFBIG)) + "\r\n" + file +
                                          "\r\nIJL Error: -5");
    EXPECT_EQ(pdftest::readFile(file), "the old page");
    // The one entry is the old page: the partly written output has been removed.
    EXPECT_EQ(fileCount(dir.path()), 1u);
}

TEST_F(JpegWriter, FailuresShowTheMessageAndTouchNothing) {
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(4, 4));
    // With no name there is no path line in the message, only the reason and the code.
    EXPECT_FALSE(output::SaveJPG(dib, "", 80, prompter));
    EXPECT_EQ(prompter.lastMessage(), "Failed to save to JPG: the name is not a file's\r\nIJL Error: -2");

    EXPECT_FALSE(output::SaveJPG(dib, dir.file("missing/page.jpg"), 80, prompter));
    EXPECT_EQ(prompter.lastMessage(), "Failed to save to JPG: " + std::string(std::strerror(ENOENT)) + "\r\n" +
                                          dir.file("missing/page.jpg") + "\r\nIJL Error: -3");

    cDIBSection empty;
    EXPECT_FALSE(output::SaveJPG(empty, dir.file("page.jpg"), 80, prompter));
    EXPECT_EQ(prompter.lastMessage(),
              "Failed to save to JPG: the picture is empty\r\n" + dir.file("page.jpg") + "\r\nIJL Error: -1");
    EXPECT_EQ(fileCount(dir.path()), 0u);
    // Calling back() on an empty list is undefined, so this must stop the test first.
    ASSERT_FALSE(prompter.records().empty());
    EXPECT_EQ(prompter.records().back().title, "RYN");
}

TEST_F(JpegWriter, OutsideReadersAcceptTheFile) {
    cDIBSection dib;
    // Neither side is a multiple of 8: 33 is 4 * 8 + 1 and 21 is 2 * 8 + 5. The edge blocks are
    // only partly filled, and readers must still report the true size.
    dib.CreateFromPicture(halves(33, 21));
    const std::string file = dir.file("page.jpg");
    ASSERT_TRUE(output::SaveJPG(dib, file, 80, prompter));

    const std::string ppm = dir.file("page.ppm");
    // Needs djpeg on the path; a missing program gives a non-zero status too and fails here.
    ASSERT_EQ(std::system(("djpeg -outfile '" + ppm + "' '" + file + "'").c_str()), 0) << "djpeg rejects the file";
    // rfind from position 0 tests for a prefix. P6 is the colour form of PPM, so the header
    // confirms three channels as well as the size.
    EXPECT_EQ(pdftest::readFile(ppm).rfind("P6\n33 21\n255\n", 0), 0u);

    output::kqzPDF pdf(prompter, dir.path().string());
    pdf.PDFSetUnit(3);
    pdf.PDFFileName(dir.file("page.pdf"));
    pdf.PDFBeginDoc();
    double x = 0.5, y = 0.5, w = 3.3, h = 2.1;
    pdf.PDFImage(file, x, y, w, h, "");
    pdf.PDFEndDoc();
    EXPECT_TRUE(prompter.messages().empty());
    const std::string written = pdftest::readFile(dir.file("page.pdf"));
    // PDFImage was given only the file and its place on the page, so the 33 and 21 must have been
    // read from the JPEG itself.
    EXPECT_NE(written.find("/Width 33\r\n/Height 21\r\n/ColorSpace /DeviceRGB"), std::string::npos);
}
