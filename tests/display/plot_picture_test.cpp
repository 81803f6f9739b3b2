#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/draw/plot_picture.h"
#include "pixel_probe.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace display;

namespace {

TEST(PlotPicture, WidgetShowsItsCanvasAndResizesIt) {
    PlotPicture picture;
    picture.resize(120, 80);
    picture.show();
    QApplication::processEvents();
    EXPECT_EQ(picture.canvas().widthPx(), 120);
    EXPECT_EQ(picture.canvas().heightPx(), 80);
    EXPECT_DOUBLE_EQ(picture.canvas().scaleWidth(), 120 * kTwipsPerPixel);

    DrawLayer layer;
    layer.SetTargetAndClear(picture.canvas());
    layer.DrawBox(0, 600, 0, 600, kRed, true, false, false);  // 40 x 40 pixels in twips
    picture.canvas().refresh();
    QApplication::processEvents();
    const QImage shown = picture.grab().toImage();
    EXPECT_TRUE(testsupport::isColour(shown, 20, 20, qRgb(255, 0, 0)));
    EXPECT_TRUE(testsupport::isColour(shown, 60, 60, qRgb(255, 255, 255)));
}

// The widget's canvas holds its picture at the screen's resolution. Under a scaled screen (the
// "scaled" runs of this program set QT_SCALE_FACTOR) the picture has the screen's pixels, while the
// drawing keeps its sizes in unscaled pixels; the widget shows it one to one.
TEST(PlotPicture, PictureAtTheScreensResolution) {
    PlotPicture picture;
    picture.resize(120, 80);
    picture.show();
    QApplication::processEvents();
    const double ratio = picture.devicePixelRatioF();
    Canvas& c = picture.canvas();
    EXPECT_EQ(c.widthPx(), 120);
    EXPECT_EQ(c.heightPx(), 80);
    EXPECT_DOUBLE_EQ(c.pixelRatio(), ratio);
    EXPECT_EQ(c.image().width(), static_cast<int>(std::ceil(120 * ratio - 1e-9)));
    EXPECT_EQ(c.image().height(), static_cast<int>(std::ceil(80 * ratio - 1e-9)));

    DrawLayer layer;
    layer.SetTargetAndClear(c);
    layer.DrawBox(0, 600, 0, 600, kRed, true, false, false);
    c.refresh();
    QApplication::processEvents();
    const QImage shown = picture.grab().toImage();
    const auto at = [&](int x) { return static_cast<int>(x * shown.devicePixelRatio()); };
    EXPECT_TRUE(testsupport::isColour(shown, at(20), at(20), qRgb(255, 0, 0)));
    EXPECT_TRUE(testsupport::isColour(shown, at(60), at(60), qRgb(255, 255, 255)));
}

// Rows (or columns) of black that a line crosses at device column (row) across.
int strokeBreadth(const QImage& img, bool horizontal, int across) {
    int n = 0;
    const int length = horizontal ? img.height() : img.width();
    for (int i = 0; i < length; ++i)
        if (testsupport::isColour(img, horizontal ? across : i, horizontal ? i : across, qRgb(0, 0, 0))) ++n;
    return n;
}

TEST(CanvasPixelRatio, EveryStrokeOfOneWidthIsAlikeAndTextIsDrawnAtTheScreensResolution) {
    for (const double ratio : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        for (const int width : {1, 2}) {
            SCOPED_TRACE(width);
            const int expected = std::max(1, static_cast<int>(std::lround(width * ratio)));
            // Lines at places that fall on and between the screen's pixels.
            for (const int at : {10, 11, 13, 17, 22}) {
                Canvas c(SurfaceKind::Picture, 60, 40);
                c.setPixelRatio(ratio);
                c.setScaleMode(ScaleMode::Pixels);
                c.drawWidth = width;
                c.line(5, at, 55, at, 0);
                c.line(at + 20, 2, at + 20, 38, 0);
                const QImage img = c.image();
                EXPECT_DOUBLE_EQ(img.devicePixelRatio(), ratio);
                EXPECT_EQ(strokeBreadth(img, true, static_cast<int>(8 * ratio)), expected) << at;
                EXPECT_EQ(strokeBreadth(img, false, static_cast<int>(36 * ratio)), expected) << at;
            }
        }
        // Digits are drawn with the screen's pixels, not a logical picture blown up: some ink
        // edge falls inside a logical pixel.
        Canvas c(SurfaceKind::Picture, 60, 30);
        c.setPixelRatio(ratio);
        c.setFont({QStringLiteral("Arial"), 12, false, false});
        c.currentX = 60;
        c.currentY = 60;
        c.print(QStringLiteral("2.05"), false);
        const QImage img = c.image();
        int splitPixels = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                const QRect device(static_cast<int>(std::ceil(x * ratio)), static_cast<int>(std::ceil(y * ratio)), 1, 1);
                const int x1 = static_cast<int>(std::ceil((x + 1) * ratio)) - 1;
                const int y1 = static_cast<int>(std::ceil((y + 1) * ratio)) - 1;
                bool ink = false, paper = false;
                for (int yy = device.top(); yy <= std::min(y1, img.height() - 1); ++yy)
                    for (int xx = device.left(); xx <= std::min(x1, img.width() - 1); ++xx)
                        (testsupport::isColour(img, xx, yy, qRgb(0, 0, 0)) ? ink : paper) = true;
                if (ink && paper) ++splitPixels;
            }
        EXPECT_GT(splitPixels, 10);
    }
}

TEST(CanvasPixelRatio, ChangingTheRatioKeepsThePictureAndItsSizes) {
    Canvas c(SurfaceKind::Picture, 40, 30);
    c.setScaleMode(ScaleMode::Pixels);
    c.box(0, 0, 9, 9, 0x0000FF, true);
    c.setPixelRatio(2.0);
    EXPECT_EQ(c.widthPx(), 40);
    EXPECT_DOUBLE_EQ(c.scaleWidth(), 40);
    EXPECT_EQ(c.image().size(), QSize(80, 60));
    EXPECT_TRUE(testsupport::isColour(c.image(), 19, 19, qRgb(255, 0, 0)));
    EXPECT_TRUE(testsupport::isColour(c.image(), 21, 21, qRgb(255, 255, 255)));
    // The picture is cleared over its whole breadth.
    c.setBackColor(0x00FF00);
    EXPECT_EQ(testsupport::countColour(c.image(), qRgb(0, 255, 0)), 80 * 60);
}

}  // namespace
