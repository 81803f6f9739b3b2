// The graph screen with the example log: after it is maximised (the menu item a
// second time) and after any other resize the signal and rate logs are drawn
// again with their depth and value scales, and no value label is cut at the
// left edge of its scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "core/log_record.h"
#include "display/draw/canvas.h"
#include "display/draw/plot_picture.h"
#include "display/windows/window_fit.h"

namespace {

bool dark(QRgb c) {
    return qGray(c) < 128;
}

int ink(display::PlotPicture* p) {
    const QImage img = p->canvas().image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += dark(img.pixel(x, y));
    return n;
}

struct GraphRig : apptest::MainRig {
    app::frmGraphs* graphs = nullptr;
    GraphRig() {
        ryn.MyLoad(apptest::kExampleLog, false);
        settle();
        ryn.menu().trigger("mnuWin_Graphs");
        settle();
        graphs = ryn.graphs();
    }
    display::PlotPicture* picture(const char* name) const {
        return graphs->findChild<display::PlotPicture*>(QString::fromLatin1(name));
    }
};

TEST(GraphScreen, LogsAndScalesAreDrawnAgainAfterEveryResize) {
    GraphRig r;
    ASSERT_NE(r.graphs, nullptr);
    auto drawn = [&](const std::string& when) {
        r.settle();
        for (const char* name : {"picPlot(0)", "picPlot(3)", "picScaleV", "picScaleH(0)", "picScaleH(3)"}) {
            display::PlotPicture* p = r.picture(name);
            ASSERT_NE(p, nullptr) << name;
            EXPECT_TRUE(p->isVisible()) << name << " " << when;
            EXPECT_GT(ink(p), 20) << name << " " << when;
        }
    };
    drawn("shown");
    // It opens whole on a 1024 x 768 screen, frame and all.
    EXPECT_LE(r.graphs->width() + display::kFrameWidth, 1024);
    EXPECT_LE(r.graphs->height() + display::kFrameHeight, 768);
    // The menu item again maximises the screen.
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    EXPECT_TRUE(r.graphs->isMaximized());
    drawn("maximised");
    r.graphs->showNormal();
    r.graphs->resize(900, 640);
    drawn("resized");
}

// What the operator sees of a picture: the window's pixels where it lies, as the window was
// last painted (not the picture's own drawing, which may never have reached the screen).
QImage onScreen(QWidget* top, QWidget* w) {
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(GraphScreen, EveryPanelAndScaleReachesTheScreenAfterAResizeAndARedraw) {
    GraphRig r;
    ASSERT_NE(r.graphs, nullptr);
    // Of the ink a picture holds, the share the screen shows at the same place (the part inside the
    // window; a neighbour's edge line may cover a pixel row).
    auto shownShare = [&](display::PlotPicture* p) {
        const QImage drawn = p->canvas().image();
        const QImage seen = onScreen(r.graphs, p);
        int ink = 0, shown = 0;
        for (int y = 0; y < seen.height() && y < drawn.height(); ++y)
            for (int x = 0; x < seen.width() && x < drawn.width(); ++x)
                if (dark(drawn.pixel(x, y))) ++ink, shown += dark(seen.pixel(x, y));
        return ink == 0 ? 0.0 : static_cast<double>(shown) / ink;
    };
    auto shown = [&](const std::string& when) {
        r.settle();
        for (const char* name : {"picPlot(0)", "picPlot(3)", "picScaleH(0)", "picScaleH(3)"}) {
            display::PlotPicture* p = r.picture(name);
            ASSERT_NE(p, nullptr) << name;
            EXPECT_GT(ink(p), 20) << name << " " << when;
            EXPECT_GT(shownShare(p), 0.95) << name << " " << when;
        }
    };
    r.ryn.menu().trigger("mnuWin_Graphs");  // maximised
    shown("maximised");
    r.graphs->showNormal();
    r.graphs->resize(900, 640);
    shown("resized");
    // A redraw of a changed log (new maxima: new curves and new scales) without any resize.
    auto& table = r.ryn.hub().arrays.gDataTable;
    for (std::int32_t p = 0; p < table.pointCount(); ++p) {
        table(1, p) *= 0.3f;
        table(3, p) *= 0.3f;
    }
    auto& data = r.ryn.hub().cData();
    data.Signal_MaxValue(data.Signal_MaxValue() * 3.0f);
    data.Rate_Max(data.Rate_Max() * 3.0f);
    r.ryn.Log_PlotAll();
    shown("redrawn");
}

TEST(GraphScreen, ValueLabelsAreWholeAtTheLeftOfEachScale) {
    GraphRig r;
    ASSERT_NE(r.graphs, nullptr);
    r.graphs->resize(1024, 715);
    r.settle();
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("picScaleH(%1)").arg(i);
        auto* scale = r.graphs->findChild<display::PlotPicture*>(name);
        ASSERT_NE(scale, nullptr);
        if (!scale->isVisible()) continue;
        const QImage img = scale->canvas().image();
        int cut = 0;
        for (int y = 0; y < img.height(); ++y) cut += dark(img.pixel(0, y));
        EXPECT_EQ(cut, 0) << name.toStdString();
        EXPECT_GT(ink(scale), 20) << name.toStdString();
        // Its ticks stand under its panel: the scale starts left of the panel by its margin only.
        auto* plot = r.graphs->findChild<QWidget*>(QStringLiteral("picPlot(%1)").arg(i));
        EXPECT_EQ(scale->geometry().right(), plot->geometry().right()) << name.toStdString();
        EXPECT_LE(plot->x() - scale->x(), 5) << name.toStdString();
    }
}

}  // namespace
