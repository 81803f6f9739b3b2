/*
 * Draws lines, boxes, text, pictures and points into images in memory and checks the result pixel
 * by pixel, so no screen or real printer is needed. A DrawLayer is first given a Canvas, by
 * SetTarget or by one of its prepare calls; it then adds its origin to the coordinates and passes
 * the drawing on in the canvas's own units. Several calls also write back into the caller's
 * variables (sides, font, size, remaining text), and the tests check those as well. The last part
 * compares the batched calls of a page picture with the same shapes painted one by one on an
 * outside image, which must match exactly.
 */
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "pixel_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace display;
using testsupport::countColour;
using testsupport::isColour;

namespace {

const QRgb kWhitePx = qRgb(255, 255, 255);
const QRgb kBlackPx = qRgb(0, 0, 0);
const QRgb kBluePx = qRgb(0, 0, 255);

// A 4 x 4 inch page picture at 100 pixels per inch (user scale in inches).
struct Page {
    Canvas canvas{SurfaceKind::PagePicture, 400, 400};
    DrawLayer layer;
    Page() {
        // 400 pixels over 4 units gives 100 pixels per unit, so a probe at pixel 250 looks at 2.5
        // inches as long as the origin is 0.
        canvas.setUserScale(4, 4);
        layer.SetTarget(canvas);
    }
};

TEST(PageTargets, PreviewPictureAndLandscapeSizes) {
    DrawLayer layer;
    Canvas form(SurfaceKind::PreviewForm, 10, 10);
    bool landscape = false;
    float longSide = 8, shortSide = 4;
    // The form gets 1000 twips per unit: short side 4 across and long side 8 down become 4000 x
    // 8000. The tolerance of 15 twips is one pixel at 96 dpi, needed because 4000 / 15 = 266.7 is
    // no whole number of pixels.
    layer.PrepareTargetForm(form, landscape, longSide, shortSide);  // the bare plot preview
    EXPECT_NEAR(form.widthTwips(), 4000, 15);
    EXPECT_NEAR(form.heightTwips(), 8000, 15);
    EXPECT_DOUBLE_EQ(form.scaleWidth(), 4);
    EXPECT_DOUBLE_EQ(form.scaleHeight(), 8);
    EXPECT_FLOAT_EQ(layer.gOriginX, 0.6f);
    EXPECT_FLOAT_EQ(layer.gOriginY, 0.6f);
    EXPECT_FLOAT_EQ(layer.gTargetWidth, 8);
    EXPECT_FLOAT_EQ(layer.gTargetHeight, 4);

    landscape = true;
    longSide = 11, shortSide = 8.5f;
    // In landscape the two sides are exchanged in the caller's own variables, 11 and 8.5 coming
    // back as 8.5 and 11. They must therefore be set afresh before the next prepare call, as is
    // done below for the picture.
    layer.PrepareTargetForm(form, landscape, longSide, shortSide);
    EXPECT_NEAR(form.widthTwips(), 11000, 15);
    EXPECT_NEAR(form.heightTwips(), 8500, 15);
    EXPECT_DOUBLE_EQ(form.scaleWidth(), 11);
    EXPECT_FLOAT_EQ(longSide, 8.5f);
    EXPECT_FLOAT_EQ(shortSide, 11);
    EXPECT_FLOAT_EQ(layer.gTargetWidth, 11);
    EXPECT_FLOAT_EQ(layer.gTargetHeight, 8.5f);

    Canvas picture(SurfaceKind::PagePicture, 10, 10);
    landscape = false;
    longSide = 11, shortSide = 8.5f;
    // Set before the picture is prepared, because preparing paints the page background, and that
    // is black only if the inverse flag is already on.
    layer.SetInverseColors(true);
    // A page picture is larger than a preview form, at 2500 twips per unit: 8.5 x 2500 = 21250
    // across and 11 x 2500 = 27500 down.
    layer.PreparePictureTarget(picture, landscape, longSide, shortSide, false);
    EXPECT_NEAR(picture.widthTwips(), 21250, 15);
    EXPECT_NEAR(picture.heightTwips(), 27500, 15);
    EXPECT_DOUBLE_EQ(picture.scaleHeight(), 11);
    EXPECT_TRUE(isColour(picture.image(), 5, 5, kBlackPx));  // inverse page background
}

// Plays the print dialog and the device: confirm and hasDefault choose the answers, while
// orientation, letter and ended record what the layer asked for.
class FakePrinter : public PrinterHost {
public:
    QImage paper{850, 1100, QImage::Format_RGB32};
    // The canvas paints on paper through its address, so paper has to be declared first: members
    // are built in the order of declaration and destroyed in reverse. At 100 dpi the 850 x 1100
    // pixels are a Letter page.
    Canvas canvas{SurfaceKind::Printer, &paper, 100};
    bool confirm = true;
    bool hasDefault = true;
    int orientation = 0;
    bool letter = false;
    int ended = 0;
    bool showPrinter(bool) override { return confirm; }
    bool useDefaultPrinter() override { return hasDefault; }
    std::string deviceName() const override { return hasDefault ? "Office" : ""; }
    Canvas& printerCanvas() override { return canvas; }
    void setOrientation(int o) override { orientation = o; }
    void setPaperLetter() override { letter = true; }
    void endDoc() override { ++ended; }
};

TEST(PrintJob, MarginsBecomeTheOriginAndCancelChangesNothing) {
    core::Settings settings;
    // Entry 0 of the margins ends up in gOriginY and entry 1 in gOriginX. The two values differ so
    // that an exchange of the axes would show.
    settings.setText("AdvOptions", "txtPrinterMargin", 0, "1");
    settings.setText("AdvOptions", "txtPrinterMargin", 1, "0.5");
    DrawLayer layer(&settings);
    FakePrinter printer;
    printer.paper.fill(Qt::white);
    bool landscape = true;
    float longSide = 17, shortSide = 11;
    ASSERT_TRUE(layer.BeginPrintJob(printer, landscape, false, longSide, shortSide));
    EXPECT_FLOAT_EQ(layer.gOriginX, 0.5f);  // left / right margin is x
    EXPECT_FLOAT_EQ(layer.gOriginY, 1.0f);
    EXPECT_FLOAT_EQ(longSide, 11);  // a printed page is always Letter
    EXPECT_FLOAT_EQ(shortSide, 8.5f);
    EXPECT_EQ(layer.gTarget, &printer.canvas);
    EXPECT_TRUE(printer.letter);
    EXPECT_EQ(printer.orientation, 1);
    // Clearing the printer draws nothing.
    layer.DrawBox(0, 1, 0, 1, kBlack, true, false, false);
    layer.ClearTarget();
    // The paper belongs to the test, not to the canvas, so pending painting is flushed before its
    // pixels are counted. The black found is the box drawn before ClearTarget, which must leave
    // the ink alone.
    printer.canvas.flush();
    EXPECT_GT(countColour(printer.paper, kBlackPx), 0);

    DrawLayer other(&settings);
    Canvas screen(SurfaceKind::Picture, 10, 10);
    // A target is set beforehand so that the refused job below can be seen to leave it in place.
    other.SetTarget(screen);
    printer.confirm = false;
    EXPECT_FALSE(other.BeginPrintJob(printer, landscape, false, longSide, shortSide));
    EXPECT_EQ(other.gTarget, &screen);
    printer.hasDefault = false;
    EXPECT_FALSE(other.BeginPrintJob(printer, landscape, true, longSide, shortSide));
}

TEST(Primitives, InversePageColours) {
    Page p;
    p.layer.SetInverseColors(true);
    p.canvas.setBackColor(kBlack);
    p.layer.DrawLine(0.1f, 0.1f, 3.9f, 0.1f, kRed, 3);
    const QImage& a = p.canvas.image();
    EXPECT_TRUE(isColour(a, 200, 10, kWhitePx));  // every line is white

    // With the origin at 0 the probes below are simply inches times 100.
    p.layer.gOriginX = p.layer.gOriginY = 0;
    // The arguments run x, width, y, height. This box covers pixels 50 to 150 both ways, so the
    // probe at (50, 100) lies on its left edge, not inside it.
    p.layer.DrawBox(0.5f, 1, 0.5f, 1, kBlack, false, false, false);   // black outline draws white
    // Drawing colours keep red in the lowest byte, the reverse of QRgb, so 0xFF0000 is blue.
    p.layer.DrawBox(2.0f, 1, 0.5f, 1, 0xFF0000, false, false, false); // blue stays blue
    p.layer.DrawBox(0.5f, 1, 2.0f, 1, kBlack, true, false, false);    // a filled black box stays black
    p.layer.DrawBox(2.0f, 1, 2.0f, 1, kWhite, true, true, false);     // filled white with black outline
    const QImage& img = p.canvas.image();
    EXPECT_TRUE(isColour(img, 50, 100, kWhitePx));
    EXPECT_TRUE(isColour(img, 200, 100, kBluePx));
    EXPECT_TRUE(isColour(img, 100, 250, kBlackPx));
    EXPECT_EQ(countColour(img, kWhitePx, QRect(55, 205, 40, 40)), 0);  // inside of the filled black box
    EXPECT_TRUE(isColour(img, 200, 250, kBlackPx));                    // outline of the white box
    EXPECT_TRUE(isColour(img, 250, 250, kWhitePx));
}

TEST(Primitives, LineWidthsArePixelsOrPhysicalAndRestored) {
    Page p;
    p.canvas.drawWidth = 5;
    p.layer.DrawLine(0.5f, 1, 3.5f, 1, kBlack, 3);
    EXPECT_EQ(p.canvas.drawWidth, 5);
    const QImage& img = p.canvas.image();
    // One column of pixels is cut across the line, which lies at y = 100; the black pixels in it
    // are the line's thickness.
    EXPECT_EQ(countColour(img, kBlackPx, QRect(200, 90, 1, 20)), 3);

    // 0.02 inch: 1.92 pixels at 96 dpi become 2; 12 on a 600 dpi printer.
    Canvas screen(SurfaceKind::Picture, 200, 200);
    screen.setScaleMode(ScaleMode::Inches);
    DrawLayer layer;
    layer.SetTarget(screen);
    // The pixel width of -1 leaves the thickness to the last argument, a physical width in inches
    // that follows the device's resolution.
    layer.DrawLine(0.1f, 1, 1.9f, 1, kBlack, -1, false, 0.02f);
    EXPECT_EQ(countColour(screen.image(), kBlackPx, QRect(100, 80, 1, 30)), 2);
    QImage paper(1200, 1200, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        // The inner block ends the canvas's life, and with it its painting, before the paper is
        // counted.
        Canvas printer(SurfaceKind::Printer, &paper, 600);
        printer.setScaleMode(ScaleMode::Inches);
        layer.SetTarget(printer);
        layer.DrawLine(0.1f, 1, 1.9f, 1, kBlack, -1, false, 0.02f);
    }
    EXPECT_EQ(countColour(paper, kBlackPx, QRect(600, 560, 1, 80)), 12);
}

TEST(Primitives, WatermarkSizeAndFontAreAdaptedInCallersVariables) {
    Page p;
    std::string font = "Courier New";
    int32_t size = 0;
    // Size and font are passed by reference: a size of 0 comes back as 18, and the font as Arial
    // whatever was asked for.
    p.layer.DrawText("DRAFT", 0.5f, 2, font, size, rgb(230, 230, 230));
    EXPECT_EQ(size, 18);
    EXPECT_EQ(font, "Arial");
    EXPECT_GT(countColour(p.canvas.image(), qRgb(230, 230, 230)), 0);

    Canvas preview(SurfaceKind::PreviewForm, 100, 100);
    // On a preview form the size is reduced to about two thirds, 100 becoming 67.
    p.layer.SetTarget(preview);
    size = 100;
    p.layer.DrawText("DRAFT", 0, 0, font, size, 0);
    EXPECT_EQ(size, 67);
}

TEST(Primitives, WordWrapBreaksAtSpacesAndSplitsLongWords) {
    // A fixed-pitch font: ten characters are the maximum width.
    auto render = [](auto draw) {
        // Each drawing gets a fresh page, so the text position and font of one cannot reach the
        // next. The image is copied because the page ends with this call.
        Page p;
        draw(p);
        return p.canvas.image().copy();
    };
    const std::string mono = "DejaVu Sans Mono";
    auto tenChars = [&](Page& p) {
        Canvas::FontSpec f;
        f.name = QString::fromStdString(mono);
        // A block of size 8 is measured here at 8 * 1.8 = 14.4, the size it has to have on the
        // page picture for the limit to be ten characters.
        f.size = 8 * 1.8;
        p.canvas.setFont(f);
        return static_cast<float>(p.canvas.textWidth("0123456789"));
    };
    std::string left;
    const QImage wrapped = render([&](Page& p) {
        std::string text = "alpha beta gamma";
        std::string font = mono;
        // The extra 0.001 keeps rounding to float from making the limit a hair too narrow for ten
        // characters. "alpha beta" is exactly ten and stays on one line; "gamma" goes to the next.
        // Wrapping uses up the caller's text, which ends empty.
        p.layer.DrawTextBlock(text, 0.1f, 0.1f, font, 8, false, false, tenChars(p) + 0.001f, true, 0, false, 0);
        left = text;
    });
    EXPECT_EQ(left, "");
    const QImage expected = render([&](Page& p) {
        std::string font = mono;
        std::string l1 = "alpha beta", l2 = "gamma";
        p.layer.DrawTextBlock(l1, 0.1f, 0.1f, font, 8, false, false, 0, false, 0, false, 0);
        // A y of -1 continues on the line below the previous block, which lets two plain calls
        // stand for one wrapped call.
        p.layer.DrawTextBlock(l2, 0.1f, -1, font, 8, false, false, 0, false, 0, false, 0);
    });
    EXPECT_GT(countColour(wrapped, kBlackPx), 0);
    EXPECT_EQ(wrapped, expected);

    const QImage split = render([&](Page& p) {
        std::string text = "abcdefghijklmno";
        std::string font = mono;
        p.layer.DrawTextBlock(text, 0.1f, 0.1f, font, 8, false, false, tenChars(p) + 0.001f, true, 0, false, 0);
    });
    const QImage splitExpected = render([&](Page& p) {
        std::string font = mono;
        // The hyphen counts towards the width: nine letters and the hyphen make ten characters,
        // and the other six letters follow.
        std::string l1 = "abcdefghi-", l2 = "jklmno";
        p.layer.DrawTextBlock(l1, 0.1f, 0.1f, font, 8, false, false, 0, false, 0, false, 0);
        p.layer.DrawTextBlock(l2, 0.1f, -1, font, 8, false, false, 0, false, 0, false, 0);
    });
    EXPECT_EQ(split, splitExpected);

    // The line limit ends the call and leaves the rest in the caller's text.
    Page p;
    std::string text = "one two three four five six";
    std::string font = mono;
    // The 1 after the wrap flag is the number of lines allowed; the 0 in the calls above sets no
    // limit. "one two" fits in ten characters, "one two three" needs thirteen, so the rest begins
    // at "three".
    p.layer.DrawTextBlock(text, 0.1f, 0.1f, font, 8, false, false, tenChars(p) + 0.001f, true, 1, false, 0);
    EXPECT_EQ(text, "three four five six");
}

TEST(Primitives, TruncationRightAlignAndLineBreaks) {
    Page p;
    std::string text = "a rather long label";
    std::string font;
    // Without wrapping, a text wider than the limit is shortened in the caller's string; this one
    // starts at 19 characters.
    p.layer.DrawTextBlock(text, 0.1f, 0.1f, font, 8, false, false, 0.5f, false, 0, false, 0);
    EXPECT_LT(text.size(), 19u);
    EXPECT_GT(text.size(), 0u);
    EXPECT_LE(p.canvas.textWidth(QString::fromStdString(text)), 0.5);

    Page r;
    r.layer.DrawLabel("123", 2.0f, 1.0f, 10, true);
    const QImage& img = r.canvas.image();
    int rightmost = -1;
    for (int y = 90; y < 140; ++y) rightmost = std::max(rightmost, testsupport::lastX(img, y, kBlackPx));
    // The label's right end is at x = 2.0, pixel 200. A few pixels of slack allow for the blank
    // space at the side of the last digit.
    EXPECT_LE(rightmost, 200);
    EXPECT_GE(rightmost, 194);
    EXPECT_EQ(countColour(img, kBlackPx, QRect(201, 0, 199, 400)), 0);

    // Only a carriage return cuts a single block: "a" CR LF "b" prints two lines.
    Page two, one;
    std::string crlf = "a\r\nb";
    two.layer.DrawTextBlock(crlf, 0.1f, 0.1f, font, 8, false, false, 0, false, 0, false, 0);
    one.layer.DrawLabel("a", 0.1f, 0.1f, 8);
    EXPECT_NE(two.canvas.image(), one.canvas.image());
    EXPECT_EQ(crlf, "a\r\nb");
}

TEST(Primitives, PictureWidthOnlyKeepsItsOwnHeight) {
    testsupport::TempDir dir;
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir.file("logo.png"))));
    Page p;
    p.layer.gOriginX = p.layer.gOriginY = 0;
    // A height of 0 keeps the file's own 10 pixels while the width is stretched to 2 inches,
    // giving 200 x 10 pixels.
    ASSERT_TRUE(p.layer.DrawPicture(dir.file("logo.png"), 1, 1, 2, 0));
    const QImage& img = p.canvas.image();
    EXPECT_EQ(countColour(img, qRgb(255, 0, 0), QRect(0, 105, 400, 1)), 200);
    EXPECT_EQ(countColour(img, qRgb(255, 0, 0), QRect(150, 0, 1, 400)), 10);
    EXPECT_FALSE(p.layer.DrawPicture(dir.file("missing.png"), 1, 1, 2, 0));
}

TEST(Primitives, PointUsesWidthAndColourThenRestoresThem) {
    Page p;
    p.canvas.foreColor = 0x00FF00;
    p.canvas.drawWidth = 1;
    p.layer.DrawPoint(1, 1, kRed, 6, false);
    EXPECT_EQ(p.canvas.foreColor, 0x00FF00);
    EXPECT_EQ(p.canvas.drawWidth, 1);
    // The origin is 0 here, so the dot is at (100, 100), about 6 pixels across.
    const int red = countColour(p.canvas.image(), qRgb(255, 0, 0));
    // A disc 6 pixels across covers about 3.14 * 9 = 28 pixels; the bounds leave room for the way
    // its rim is rounded.
    EXPECT_GE(red, 20);
    EXPECT_LE(red, 40);
}

// The same drawing on the page picture (whose filled boxes and thin solid lines are written into
// its pixels or stroked in one call) and on an outside device (every call through the painter, one
// by one) gives the same pixels.
struct TwoSurfaces {
    QImage outside{400, 400, QImage::Format_RGB32};
    Canvas picture{SurfaceKind::PagePicture, 400, 400};
    Canvas device{SurfaceKind::Picture, &outside, 96};
    TwoSurfaces() {
        outside.fill(Qt::white);
        picture.setUserScale(4, 4);
        // The same user scale on both surfaces puts every coordinate on the same pixel, whatever
        // dpi the device was given.
        device.setUserScale(4, 4);
    }
    // The painter's picture, finished.
    const QImage& painted() {
        device.flush();
        return outside;
    }
};

TEST(Primitives, FilledBoxesOnThePictureAreThePaintersPixels) {
    // Corners in inches: inside, over each edge, wholly outside, one pixel, corners swapped, far
    // off and no number (left to the painter).
    const double nan = std::nan("");
    const std::vector<Canvas::FilledBox> single = {
        {0.5, 0.5, 1.25, 0.75, kRed},        {-0.3, 1.0, 0.2, 1.1, 0x00FF00}, {3.9, 2.0, 4.6, 2.2, 0xFF0000},
        {1.0, -0.2, 1.2, 0.05, 0x808080},    {1.0, 3.97, 1.2, 4.5, 0x123456}, {5.0, 5.0, 6.0, 6.0, kBlack},
        {2.0, 2.0, 2.0, 2.0, kBlack},        {2.7, 2.9, 2.3, 2.6, 0x00FFFF},  {-2.0e9, 3.0, 1.0, 3.1, 0x0000FF},
        {nan, 3.2, 1.0, 3.3, 0x0000FF},      {0.004, 0.004, 0.006, 0.006, 0xFF00FF},
    };
    // All single boxes go onto the same pair of surfaces, so each is also compared on top of the
    // earlier ones.
    TwoSurfaces one;
    for (const auto& b : single) {
        one.picture.box(b.x1, b.y1, b.x2, b.y2, b.colour, true);
        one.device.box(b.x1, b.y1, b.x2, b.y2, b.colour, true);
    }
    EXPECT_EQ(one.picture.image(), one.painted());

    // Batches: thin boxes from one left edge (a column's steps), from one right edge, and boxes
    // without a shared edge; later boxes cover earlier ones where they overlap.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(0.0, 2.5), down(0.0, 4.2);
    std::uniform_int_distribution<int32_t> colour(0, 0xFFFFFF);
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<Canvas::FilledBox> boxes;
        for (int i = 0; i < 3000; ++i) {
            // Steps of 0.0015 inch are 0.15 pixel, so several boxes fall on one pixel row and the
            // last must win. The run goes from -0.1 to about 4.4, leaving the picture at both top
            // and foot.
            const double y = -0.1 + 0.0015 * i, w = across(random);
            if (kind == 0) boxes.push_back({0.7, y, 0.7 + w, y - 0.0012, colour(random)});
            if (kind == 1) boxes.push_back({3.6, y, 3.6 - w, y - 0.0012, colour(random)});
            if (kind == 2) boxes.push_back({across(random), down(random), across(random), down(random), colour(random)});
        }
        TwoSurfaces s;
        s.picture.fillBoxes(boxes);
        for (const auto& b : boxes) s.device.box(b.x1, b.y1, b.x2, b.y2, b.colour, true);
        EXPECT_EQ(s.picture.image(), s.painted()) << kind;
        // The batch must also leave the current position at the second corner of its last box, as
        // single calls would, even where that corner lies off the picture.
        EXPECT_DOUBLE_EQ(s.picture.currentX, boxes.back().x2);
        EXPECT_DOUBLE_EQ(s.picture.currentY, boxes.back().y2);
    }
}

TEST(Primitives, LineBatchesOnThePictureAreThePaintersPixels) {
    // A curve's outline of short steps, long lines in every direction and lines leaving the
    // picture; one pixel wide (one call) and three pixels wide and dashed (line by line).
    std::mt19937 random(11);
    std::uniform_real_distribution<double> anywhere(-0.5, 4.5), wobble(-0.15, 0.15);
    std::vector<std::array<double, 4>> lines;
    double x = 2;
    for (int i = 0; i < 2500; ++i) {
        // Each piece starts where the last one ended and moves at most 15 pixels sideways but only
        // 0.15 down, so neighbouring pieces share pixels. The clamp keeps the curve inside the
        // picture.
        const double nx = std::clamp(x + wobble(random), 0.5, 3.5);
        lines.push_back({x, 0.2 + 0.0015 * i, nx, 0.2 + 0.0015 * (i + 1)});
        x = nx;
    }
    for (int i = 0; i < 200; ++i) lines.push_back({anywhere(random), anywhere(random), anywhere(random), anywhere(random)});
    // A line without length is an edge case of its own. Being last, it also sets the position
    // expected below, x = 1.0.
    lines.push_back({1.0, 1.0, 1.0, 1.0});
    for (const auto& [width, style] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{1, 1}}) {
        TwoSurfaces s;
        s.picture.drawWidth = s.device.drawWidth = width;
        s.picture.drawStyle = s.device.drawStyle = style;
        s.picture.lines(lines, 0x3366CC);
        for (const auto& l : lines) s.device.line(l[0], l[1], l[2], l[3], 0x3366CC);
        EXPECT_EQ(s.picture.image(), s.painted()) << width << " " << style;
        EXPECT_DOUBLE_EQ(s.picture.currentX, lines.back()[2]);
    }
}

TEST(Primitives, BatchedBoxesAndLinesKeepTheOriginColoursAndWidth) {
    Page p;
    p.layer.gOriginX = 0.5f;
    p.layer.gOriginY = 0.25f;
    p.canvas.drawWidth = 2;
    // Boxes from (1.0, 0.75) in: 1 x 0.5 in red, then 0.75 x 0.25 in green over its top left.
    p.layer.DrawFilledBoxes({{0.5f, 1.0f, 0.5f, 0.5f, kRed}, {0.5f, 0.75f, 0.5f, 0.25f, 0x00FF00}});
    // The width of 1 applies to this call only; the canvas's own 2 must be back afterwards.
    p.layer.DrawLines({{0.0f, 2.0f, 2.0f, 2.0f}}, kBlack, 1);
    const QImage& img = p.canvas.image();
    EXPECT_TRUE(isColour(img, 110, 85, qRgb(0, 255, 0)));
    EXPECT_TRUE(isColour(img, 110, 110, qRgb(255, 0, 0)));
    EXPECT_TRUE(isColour(img, 180, 90, qRgb(255, 0, 0)));
    // The line from (0.5, 2.25) in to (2.5, 2.25) in, one pixel wide as asked.
    EXPECT_EQ(countColour(img, kBlackPx, QRect(60, 225, 181, 1)), 181);
    EXPECT_EQ(countColour(img, kBlackPx, QRect(0, 224, 400, 1)), 0);
    EXPECT_EQ(countColour(img, kBlackPx, QRect(0, 226, 400, 1)), 0);
    EXPECT_EQ(p.canvas.drawWidth, 2);

    // Drawn on the canvas directly, so without the origin: a black band from pixel row 300 to 350.
    // The layer's line at 3.0 + 0.25 lands on row 325, inside it, where white can be told from the
    // page.
    p.canvas.box(0, 3.0, 4, 3.5, kBlack, true);
    p.layer.SetInverseColors(true);
    p.layer.DrawLines({{0.0f, 3.0f, 1.0f, 3.0f}}, kBlack, 1);
    EXPECT_TRUE(isColour(p.canvas.image(), 100, 325, kWhitePx)) << "inverse colours draw lines white";
}

TEST(Primitives, TextWidthsAreThoseOfTheirOwnFont) {
    // Widths are measured once per font and text: the same text in another size or style is
    // measured anew, and each answer is the font's own.
    Canvas c(SurfaceKind::PagePicture, 400, 400);
    c.setUserScale(4, 4);
    const QString text = QStringLiteral("Client / Job: EX-001");
    std::vector<double> widths;
    // The first font comes again at the end, after others have been measured with the same text,
    // and must give its first width once more.
    for (const auto& [size, bold] : {std::pair{10.0, false}, std::pair{10.0, true}, std::pair{14.0, false},
                                     std::pair{10.0, false}}) {
        Canvas::FontSpec f;
        f.size = size;
        f.bold = bold;
        c.setFont(f);
        QFont q(Canvas::installedFace(f.name));
        // The reference font is built by hand with a whole pixel size: 10 points are 13.3 pixels
        // and become 13, 14 points are 18.7 and become 19.
        q.setPixelSize(static_cast<int>(std::lround(size * 96 / 72.0)));
        q.setBold(bold);
        q.setStyleStrategy(QFont::NoAntialias);
        widths.push_back(c.textWidth(text));
        EXPECT_DOUBLE_EQ(widths.back(), c.fromPxX(QFontMetricsF(q).horizontalAdvance(text))) << size << bold;
    }
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[0], widths[2]);
    EXPECT_DOUBLE_EQ(widths[3], widths[0]);
}

}  // namespace
