// The graph screen with the example log: after it is maximised (the menu item a
// second time) and after any other resize the signal and rate logs are drawn
// again with their depth and value scales, and no value label is cut at the
// left edge of its scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "display/draw/canvas.h"
#include "display/draw/plot_picture.h"

namespace {

bool dark(QRgb c) { return qGray(c) < 128; }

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
    // The menu item again maximises the screen.
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    EXPECT_TRUE(r.graphs->isMaximized());
    drawn("maximised");
    r.graphs->showNormal();
    r.graphs->resize(900, 640);
    drawn("resized");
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
