#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/draw/plot_picture.h"
#include "pixel_probe.h"

#include <QApplication>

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

}  // namespace
