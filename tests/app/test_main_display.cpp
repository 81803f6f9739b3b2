// What the operator sees in the main window at its start size with the example
// log open: every control of the waveform window inside its column and its
// frame, the data rate readable over the trace, the main log's value labels
// and the graph screen's depth labels whole, the largest signal read-out
// inside its box, the decay fit drawn when fitting is on, and the
// oscilloscope's acquisition count while a reference is averaged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/live_readouts.h"
#include "app/main_push_rig.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/wave_view.h"
#include "display/draw/plot_picture.h"
#include "display/windows/frm_fvd.h"
#include "display/windows/frm_wave.h"
#include "instruments/scope/cryn_scope.h"
#include "sim/scope_sim.h"

namespace {

using apptest::kExampleLog;
using apptest::NoPauseClock;

struct ExampleRig : apptest::MainRig {
    using MainRig::MainRig;
    void open() {
        ryn.MyLoad(kExampleLog, false);
        settle();
    }
};

// Every shown control under root that does not lie wholly inside its parent ("name in parent"), and
// every caption wider than its label.
std::vector<std::string> outsideTheirParents(QWidget* root) {
    std::vector<std::string> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(w->geometry()))
            out.push_back(w->objectName().toStdString() + "/" + w->metaObject()->className() + " in " +
                          parent->objectName().toStdString());
        // A caption cut short.
        if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && !l->wordWrap() &&
                                                 l->fontMetrics().horizontalAdvance(l->text()) > l->width())
            out.push_back("caption \"" + l->text().toStdString() + "\"");
    }
    return out;
}

bool dark(QRgb c) { return qGray(c) < 128; }

TEST(MainDisplay, WaveformWindowControlsStayInsideItsColumnInEveryMode) {
    // Standard (oscilloscope), colour (spectrometer) and HD panels, each with the pressure and flow
    // frame shown, at the start size.
    for (const auto& args : std::vector<std::vector<std::string>>{{"/F"}, {"/F", "/C"}, {"/F", "/H"}}) {
        ExampleRig r(args);
        r.ryn.MyLoad("", false);
        r.ryn.panelHost().presFlowFrames(true);  // as the module's box shows them
        r.settle();
        display::frmWave& wave = r.ryn.waveWindow();
        const std::string mode = args.size() > 1 ? args[1] : "standard";
        EXPECT_EQ(wave.width(), 300) << mode;
        EXPECT_EQ(outsideTheirParents(&wave), std::vector<std::string>{}) << mode;
        // The panel of the mode is the one shown, under the plot.
        const char* panel = mode == "/C" ? "fraColor" : mode == "/H" ? "fraHD" : "fraLIF";
        QWidget* shown = wave.findChild<QWidget*>(panel);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisibleTo(&wave)) << mode;
        // A spectrum has no signal in %RE.
        EXPECT_EQ(wave.findChild<QWidget*>("lblSignal")->isVisibleTo(&wave), mode != "/C") << mode;
        EXPECT_TRUE(wave.findChild<QWidget*>("fraPresFlow")->isVisibleTo(&wave));
        // With decay fitting on the fit frame comes under the pressure and flow frame: still
        // everything inside the column, the option buttons included.
        if (mode != "/H") {
            wave.findChild<QWidget*>("fraFit")->show();
            r.settle();
            EXPECT_EQ(outsideTheirParents(&wave), std::vector<std::string>{}) << mode << " with the fit frame";
        }
    }
}

TEST(MainDisplay, OptionMarkersInTheWaveformPlotShowWhatIsOn) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"/F"}, {"/F", "/C"}}) {
        ExampleRig r(args);
        r.ryn.MyLoad("", false);
        r.settle();
        display::frmWave& wave = r.ryn.waveWindow();
        QWidget* markers = wave.findChild<QWidget*>(QStringLiteral("picMath"));
        ASSERT_NE(markers, nullptr);
        if (args.size() > 1) {
            EXPECT_FALSE(markers->isVisibleTo(&wave));  // colour mode has none
            continue;
        }
        EXPECT_TRUE(markers->isVisibleTo(&wave));
        EXPECT_EQ(markers->parentWidget()->objectName(), QStringLiteral("picWav"));
        auto fill = [&](const char* name) {
            const QString style = wave.findChild<QWidget*>(QString::fromLatin1(name))->styleSheet();
            return style.contains(QStringLiteral("yellow"))  ? std::string("yellow")
                   : style.contains(QStringLiteral("black;")) && !style.contains(QStringLiteral("transparent"))
                       ? std::string("black")
                       : std::string("open");
        };
        for (const char* name : {"shpFit", "shpCustom", "shpBC", "shpValley"}) EXPECT_EQ(fill(name), "open") << name;
        r.ryn.settings.setCheckState("WaveMath", "chkLifetime", 1);
        r.ryn.settings.setCheckState("WaveMath", "chkCustomLandU", 1);
        EXPECT_EQ(fill("shpFit"), "yellow");
        EXPECT_EQ(fill("shpCustom"), "black");
        r.ryn.settings.setCheckState("WaveMath", "chkCustomLandU", 0);
        EXPECT_EQ(fill("shpCustom"), "open");
    }
}

TEST(MainDisplay, DataRateCoversTheTraceBehindIt) {
    ExampleRig r;
    r.open();
    display::frmWave& wave = r.ryn.waveWindow();
    auto* rate = wave.findChild<QLabel*>("lblDataRate");
    ASSERT_NE(rate, nullptr);
    rate->show();
    // The label's area drawn over a blank plot and over a plot full of trace: the same pixels.
    auto labelArea = [&](bool blank) {
        display::PlotPicture& pic = wave.picWav();
        QImage& img = const_cast<QImage&>(pic.canvas().image());
        img.fill(QColor(0xF8, 0xF8, 0xF8));
        if (!blank)
            for (int x = 0; x < img.width(); x += 3)
                for (int y = 0; y < img.height(); ++y) img.setPixel(x, y, qRgb(0, 0, 0));
        return pic.grab(rate->geometry()).toImage();
    };
    EXPECT_EQ(labelArea(true), labelArea(false));
    EXPECT_EQ(wave.findChildren<QLabel*>("lblDataRate").size(), 1);
}

TEST(MainDisplay, MainLogValueLabelsAreDrawnWholeUnderThePlot) {
    ExampleRig r;
    r.open();
    display::frmFVD& fvd = r.ryn.fvdWindow();
    const QImage img = fvd.canvas().image();
    const QRect plot = fvd.picPlot().geometry();
    ASSERT_GT(img.height(), plot.bottom() + 1);
    // Under the plot the ticks take a few rows; the labels under them need about as many again as
    // their text is high. Nothing may be cut at the window's last row.
    int inkRows = 0;
    for (int y = plot.bottom() + 1; y < img.height(); ++y) {
        bool ink = false;
        for (int x = plot.left(); x <= plot.right(); ++x) ink = ink || dark(img.pixel(x, y));
        inkRows += ink;
    }
    EXPECT_GE(inkRows, 4 + QFontMetrics(fvd.font()).ascent() / 2);
    for (int x = 0; x < img.width(); ++x) EXPECT_FALSE(dark(img.pixel(x, img.height() - 1))) << x;
}

TEST(MainDisplay, GraphScreenDepthLabelsAreNotCutAtTheLeft) {
    ExampleRig r;
    r.open();
    r.ryn.menu().trigger("mnuWin_Graphs");
    ASSERT_NE(r.ryn.graphs(), nullptr);
    r.ryn.graphs()->resize(1024, 715);
    auto* scale = r.ryn.graphs()->findChild<display::PlotPicture*>("picScaleV");
    ASSERT_NE(scale, nullptr);
    // The log's own window, a window of half-foot steps past 10 ft (the widest labels) and a deep one.
    const std::pair<const char*, const char*> windows[] = {{"", ""}, {"10", "14.5"}, {"100", "180"}};
    for (const auto& [top, bottom] : windows) {
        const bool fixed = *top != '\0';
        r.ryn.settings.setCheckState("Tab", "chkManualScaleLog", fixed ? 1 : 0, 0);
        if (fixed) {
            r.ryn.settings.setText("Tab", "txtDepthMin", top);
            r.ryn.settings.setText("Tab", "txtDepthMax", bottom);
        }
        r.ryn.Log_PlotAll();
        const QImage img = scale->canvas().image();
        int ink = 0, cut = 0;
        for (int y = 0; y < img.height(); ++y) {
            cut += dark(img.pixel(0, y));
            for (int x = 0; x < img.width(); ++x) ink += dark(img.pixel(x, y));
        }
        EXPECT_EQ(cut, 0) << top;
        EXPECT_GT(ink, 50) << top;
    }
}

TEST(MainDisplay, LargestSignalReadOutFitsItsBox) {
    ExampleRig r;
    r.open();
    auto* box = r.ryn.commandWindow().findChild<QLineEdit*>("txtFluorPercentRE");
    ASSERT_NE(box, nullptr);
    for (float signal : {9999.96f, 99999.0f, 12.34f}) {
        r.ryn.readouts().Readout_Signal(signal);
        const QString text = box->text();
        // The room for text inside the box's frame and margins.
        QStyleOptionFrame opt;
        opt.initFrom(box);
        opt.rect = box->rect();
        opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
        const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(text) + 4, room.width()) << text.toStdString();
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
    }
}

TEST(MainDisplay, DecayFitIsDrawnWhenFittingIsOn) {
    ExampleRig r;
    fCH& hub = r.ryn.hub();
    hub.modes.gLifetimeOn = true;
    r.open();
    ASSERT_GT(hub.cData().DataPoints(), 10);
    // The cursor on a point: the fit runs and the window shows its curves and figures.
    int average = 1;
    float offset = 0;
    float top = 8.0f, bottom = 8.0f;
    r.ryn.cursor().Cursor_GoToDepth(top, bottom, average, false, false, offset, false);
    r.settle();
    const display::WaveViewState& s = r.ryn.waveView().state;
    EXPECT_TRUE(s.fraOptChanVisible);
    EXPECT_TRUE(s.drawFit);
    display::frmWave& wave = r.ryn.waveWindow();
    EXPECT_TRUE(wave.findChild<QWidget*>("fraFit")->isVisibleTo(&wave));
    EXPECT_TRUE(wave.findChild<QWidget*>("fraOptChan")->isVisibleTo(&wave));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(wave.txtTau(i)->text().isEmpty()) << i;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(wave.txtpVs_fit(i)->text().isEmpty()) << i;
    // Fitting off: the plain waveform again.
    hub.modes.gLifetimeOn = false;
    r.ryn.Wave_Plot(false);
    EXPECT_FALSE(r.ryn.waveView().state.drawFit);
}

TEST(MainDisplay, AcquisitionCounterShowsTheOscilloscopesCount) {
    ExampleRig r(std::vector<std::string>{});
    sim::ScopeSim sim;
    NoPauseClock clock;
    r.ryn.hub().cScope().setClock(&clock);
    std::string resource = sim.resource();
    r.ryn.hub().cScope().Init(resource);
    sim.settle();
    ASSERT_TRUE(r.ryn.hub().cScope().StatusOK());
    sim.acquisitions = 37;
    display::frmWave& wave = r.ryn.waveWindow();
    wave.startCounter();
    EXPECT_EQ(wave.txtCounter()->text(), "0");
    wave.tmrCounter_Timer();
    EXPECT_EQ(wave.txtCounter()->text(), "37");
    wave.stopCounter();
}

}  // namespace
