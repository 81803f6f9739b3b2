// The windows of the cursor and the callouts, offscreen: their timer, their
// drops and the layout of the callout frames.
#include "core/regional.h"
#include "cursor_fixture.h"
#include "display/draw/draw_layer.h"
#include "display/windows/drag_formats.h"
#include "display/windows/frm_callout.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace display;
using cursortest::Log;

namespace {

struct CountingHost : cursortest::RecordingHost {
    int count = 0;
    int32_t scopeAcquisitionCount() override { return ++count; }
    void openLog(const std::string& path, bool color) override { calls.push_back("open " + path + (color ? " colour" : "")); }
    void startPPDT(float p) override { calls.push_back("ppdt " + core::formatGeneral(p)); }
};

TEST(WaveWindow, CounterRunsOnlyWhileAReferenceIsAveraged) {
    Log log;
    CountingHost host;
    DrawLayer layer;
    frmWave wave(log.view, log.callouts, log.pick, log.scale, layer, log.modes, host);
    EXPECT_EQ(wave.objectName(), "frmWave");
    EXPECT_EQ(wave.tmrCounter().interval(), 50);
    EXPECT_FALSE(wave.tmrCounter().isActive());
    wave.startCounter();
    EXPECT_TRUE(wave.tmrCounter().isActive());
    EXPECT_EQ(wave.txtCounter()->text(), "0");
    wave.tmrCounter_Timer();
    EXPECT_EQ(wave.txtCounter()->text(), "1");
    wave.stopCounter();
    EXPECT_FALSE(wave.tmrCounter().isActive());
    EXPECT_TRUE(wave.txtCounter()->isHidden());
    // A pick fills the boxes.
    log.pickPoint(10);
    EXPECT_EQ(wave.txtpVs(4)->text().toStdString(), log.view.state.txtpVs[4]);
    // The PPDT start takes the down-hole pressure and waits for the test's end.
    wave.txtPresDown()->setText(QStringLiteral("12.5"));
    wave.cmdDtest()->click();
    EXPECT_EQ(host.calls.back(), "ppdt 12.5");
    EXPECT_FALSE(wave.cmdDtest()->isEnabled());
}

// Showing the decay-fit frame makes the plot lower. The value scale is drawn on the window
// beside the plot: when it is drawn again for the new height, the window must be painted again
// too, or the screen keeps the old scale next to the new plot.
TEST(WaveWindow, ValueScaleIsShownAgainWhenTheFitFrameMakesThePlotLower) {
    Log log;
    CountingHost host;
    DrawLayer layer;
    frmWave wave(log.view, log.callouts, log.pick, log.scale, layer, log.modes, host);
    wave.resize(300, 480);
    wave.show();
    log.pickPoint(10);
    QApplication::processEvents();
    auto* plot = wave.findChild<QWidget*>(QStringLiteral("picWav"));
    auto* fit = wave.findChild<QWidget*>(QStringLiteral("fraFit"));
    ASSERT_TRUE(plot != nullptr && fit != nullptr);
    const int before = plot->height();
    const QImage scaleBefore = wave.canvas().image().copy();

    int repaints = 0;
    wave.canvas().setRefreshHook([&] { ++repaints; });
    log.modes.gLifetimeOn = true;
    fit->setVisible(true);  // as the lifetime option does
    QApplication::processEvents();
    ASSERT_LT(plot->height(), before);
    ASSERT_NE(wave.canvas().image(), scaleBefore) << "the scale was not drawn for the new height";
    EXPECT_GT(repaints, 0) << "the new scale was drawn but the window not painted again";
}

// In colour mode the wavelength scale is drawn on the window under the plot: its labels stand whole
// between the plot's foot and the colour panel, which would otherwise cover their lower half.
TEST(WaveWindow, WavelengthScaleStandsWholeAboveTheColourPanel) {
    Log log;
    CountingHost host;
    DrawLayer layer;
    log.modes.gColorMode = true;
    frmWave wave(log.view, log.callouts, log.pick, log.scale, layer, log.modes, host);
    wave.resize(300, 480);
    wave.show();
    log.pickPoint(10);
    QApplication::processEvents();
    auto* plot = wave.findChild<QWidget*>(QStringLiteral("picWav"));
    auto* panel = wave.findChild<QWidget*>(QStringLiteral("fraColor"));
    ASSERT_TRUE(plot != nullptr && panel != nullptr);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(plot->parentWidget(), panel->parentWidget());
    const QImage face = wave.canvas().image();
    const QRgb blank = face.pixel(face.width() - 1, face.height() - 1);
    // The lowest row of ink under the plot, across the plot's breadth.
    int lowest = -1;
    for (int y = plot->geometry().bottom() + 1; y < face.height(); ++y)
        for (int x = plot->x(); x <= plot->geometry().right() && x < face.width(); ++x)
            if (face.pixel(x, y) != blank) lowest = y;
    ASSERT_GT(lowest, plot->geometry().bottom()) << "no wavelength scale under the plot";
    EXPECT_LT(lowest, panel->y()) << "the colour panel covers the scale's labels";
}

// The down-hole pressure box holds a regional number: it is read by the regional
// convention's rules (either decimal sign, no thousands grouping), whatever the
// environment's locale says.
TEST(WaveWindow, PpdtStartReadsThePressureWithEitherDecimalSign) {
    Log log;
    CountingHost host;
    DrawLayer layer;
    frmWave wave(log.view, log.callouts, log.pick, log.scale, layer, log.modes, host);
    const std::pair<const char*, const char*> cases[] = {
        {"12.5", "ppdt 12.5"}, {"12,5", "ppdt 12.5"}, {"1,250", "ppdt 1.25"}, {"1.250", "ppdt 1.25"},
        {" 44.00 ", "ppdt 44"}, {"", "ppdt 0"}, {"7 psi", "ppdt 7"}};
    for (const auto& convention : {core::RegionalConvention::us(), core::RegionalConvention::german()}) {
        core::ScopedRegionalConvention pinned(convention);
        for (const auto& [text, want] : cases) {
            wave.txtPresDown()->setText(QString::fromLatin1(text));
            wave.cmdDtest()->setEnabled(true);
            wave.cmdDtest()->click();
            EXPECT_EQ(host.calls.back(), want) << text << " with '" << convention.decimal << "'";
        }
    }
}

TEST(CalloutWindow, FramesSpreadOverTheHeightAndDropsCapture) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the captions' decimal sign
    Log log;
    DrawLayer layer;
    frmCallout window(log.callouts, log.arrays, log.modes, log.settings, log.pick, log.scale, layer, log.host);
    window.resize(180, 700);
    window.Layout_CalloutWindow();
    // step = (10500 - 800) / 5 = 1940 twips; the buttons 400 twips above the bottom
    for (int k = 0; k < 5; ++k) EXPECT_EQ(window.fraCallout(k)->y(), std::lround((360 + k * 1940) / 15.0));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("cmdClearAll"))->y(), std::lround((10500 - 400) / 15.0));
    log.pickPoint(10);
    QMimeData label;
    label.setData(kCursorLabelMime, QByteArray::number(1));
    EXPECT_TRUE(dropOnSlot(log.callouts, 2, &label));
    EXPECT_EQ(window.fraCallout(2)->title(), "Callout 3: 0.50");
    QMimeData other;
    other.setText(QStringLiteral("text"));
    EXPECT_FALSE(dropOnSlot(log.callouts, 3, &other));
    // Ticking "Note" shows the note box; the text stays when it is unticked again.
    window.chkTxt(0)->click();
    EXPECT_FALSE(window.txtNote(0)->isHidden());
    window.txtNote(0)->setPlainText(QStringLiteral("clay"));
    window.chkTxt(0)->click();
    EXPECT_TRUE(window.txtNote(0)->isHidden());
    EXPECT_EQ(log.settings.text("Callout", "txtNote", 0), "clay");
}

TEST(LogWindow, KeysAndFileNames) {
    EXPECT_EQ(plotKeyCode(Qt::Key_3, Qt::NoModifier), 51);
    EXPECT_EQ(plotKeyCode(Qt::Key_3, Qt::KeypadModifier), 99);
    EXPECT_EQ(plotKeyCode(Qt::Key_Return, Qt::NoModifier), kKeyEnter);
    EXPECT_EQ(plotKeyCode(Qt::Key_A, Qt::NoModifier), 0);
    EXPECT_EQ(shiftState(Qt::ShiftModifier | Qt::AltModifier), 5);
    Log log;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the label's decimal sign
    frmFVD fvd(log.cursor, log.handlers, log.modes, log.host);
    EXPECT_EQ(fvd.windowTitle(), "Signal (%RE)");
    fvd.resize(400, 600);
    fvd.show();
    EXPECT_DOUBLE_EQ(log.cursor.marks[kMarkFVD].plotHeight, fvd.picPlot().height() * 15.0);
    log.pickRange(10, 20);
    fvd.showMarks();
    EXPECT_FALSE(fvd.marks().lblXY(0)->isHidden());
    EXPECT_EQ(fvd.marks().lblXY(0)->text(), "000.5");
}

// The main plot is narrow with the settings panel expanded: the range label (depth,
// average and deviation) and its frame stay whole inside the plot, as wide as the text needs.
TEST(LogWindow, CursorLabelsStayWholeOnANarrowPlot) {
    Log log;
    frmFVD fvd(log.cursor, log.handlers, log.modes, log.host);
    for (int width : {317, 276, 400}) {  // 276: the narrowest the main window makes it
        SCOPED_TRACE(width);
        fvd.resize(width, 600);
        fvd.show();
        log.pickRange(10, 20);
        fvd.showMarks();
        const QRect plot = fvd.picPlot().rect();
        for (int i = 0; i < 2; ++i) {
            QLabel* label = fvd.marks().lblXY(i);
            QFrame* frame = fvd.marks().sqXY(i);
            ASSERT_TRUE(label->isVisibleTo(&fvd)) << i;
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
            EXPECT_TRUE(plot.contains(label->geometry())) << i;
            EXPECT_TRUE(plot.contains(frame->geometry())) << i;
            EXPECT_TRUE(frame->geometry().contains(label->geometry())) << i;
        }
        EXPECT_EQ(fvd.marks().lblXY(1)->text().count(' '), 2);  // the range label, all three figures
    }
}

}  // namespace
