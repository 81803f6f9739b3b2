// The graph screen with the example log: after it is maximised (the menu item a
// second time) and after any other resize the signal and rate logs are drawn
// again with their depth and value scales, and no value label is cut at the
// left edge of its scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "core/log_record.h"
#include "display/draw/canvas.h"
#include "display/draw/plot_picture.h"
#include "display/windows/window_fit.h"
#include "support/printed_ink.h"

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

// A number on one of the value scales, where the window shows it.
struct ScaleNumber {
    std::string scale, text;
    QRect ink;  // in the graph screen's coordinates
};

// Draws the logs again and takes down every number the value scales print.
std::vector<ScaleNumber> scaleNumbers(GraphRig& r) {
    std::vector<std::pair<display::PlotPicture*, std::vector<display::Canvas::PrintedText>>> printed;
    for (int i = 0; i < 5; ++i)
        if (auto* p = r.picture(QStringLiteral("picScaleH(%1)").arg(i).toLatin1().constData()); p && p->isVisible())
            printed.emplace_back(p, std::vector<display::Canvas::PrintedText>{});
    for (auto& [p, texts] : printed) p->canvas().printedTexts = &texts;
    r.ryn.Log_PlotAll();
    std::vector<ScaleNumber> out;
    for (auto& [p, texts] : printed) {
        p->canvas().printedTexts = nullptr;
        const QImage& img = p->canvas().image();
        // Canvas pixels to the widget's (they differ on a screen scaled by the desktop).
        const double fx = double(p->width()) / img.width(), fy = double(p->height()) / img.height();
        for (const auto& t : texts) {
            const QRect g = testsupport::glyphInk(t);
            const QRect ink(QPoint(int(std::floor(g.left() * fx)), int(std::floor(g.top() * fy))),
                            QPoint(int(std::ceil((g.right() + 1) * fx)) - 1, int(std::ceil((g.bottom() + 1) * fy)) - 1));
            out.push_back({p->objectName().toStdString(), t.text.toStdString(),
                           ink.translated(p->mapTo(r.graphs, QPoint(0, 0)))});
            // Whole inside its own scale.
            EXPECT_TRUE(QRect(QPoint(0, 0), p->size()).contains(ink))
                << p->objectName().toStdString() << " \"" << t.text.toStdString() << "\" at " << ink.x() << ","
                << ink.y() << " " << ink.width() << "x" << ink.height() << " in " << p->width() << "x" << p->height();
        }
    }
    return out;
}

// The value scales' numbers at the opening size and on a narrow screen, with the log's own signal
// range and with the signal axis fixed at 0 to 100 %RE: every scale shows numbers, and no two come
// closer than three free pixels, within a scale or across neighbouring scales (the signal scale's
// "100" and the rate scale's "0").
TEST(GraphScreenLayout, ScaleNumbersKeepApartAtEveryWidth) {
    GraphRig r;
    ASSERT_NE(r.graphs, nullptr);
    for (const bool fixed : {false, true})
    for (QSize size : {QSize(1024, 715), QSize(800, 600), QSize(640, 560)}) {
        r.ryn.settings.setChecked("Tab", "chkManualScaleLog", fixed, 1);
        r.ryn.settings.setText("Tab", "txtSignalMin", "0");
        r.ryn.settings.setText("Tab", "txtSignalMax", "100");
        r.graphs->resize(size);
        r.settle();
        const auto numbers = scaleNumbers(r);
        const std::string at = std::to_string(size.width()) + " px wide" + (fixed ? ", signal 0 to 100" : "");
        for (const char* scale : {"picScaleH(0)", "picScaleH(3)"}) {
            int n = 0;
            for (const auto& v : numbers) n += v.scale == scale;
            EXPECT_GE(n, 2) << scale << " at " << at;
        }
        for (std::size_t i = 0; i < numbers.size(); ++i)
            for (std::size_t j = i + 1; j < numbers.size(); ++j) {
                const QRect a = numbers[i].ink.adjusted(-3, 0, 3, 0);
                EXPECT_FALSE(a.intersects(numbers[j].ink))
                    << numbers[i].scale << " \"" << numbers[i].text << "\" meets " << numbers[j].scale << " \""
                    << numbers[j].text << "\" at " << at;
            }
    }
}

}  // namespace
