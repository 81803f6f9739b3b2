#include "app/main_window/frm_graphs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "core/modes.h"
#include "core/regional.h"
#include "display/cursor/wave_view.h"
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/plot_picture.h"
#include "display/plots/log_plot.h"
#include "display/plots/secondary_plots.h"
#include "display/windows/window_fit.h"

namespace app {

namespace {

constexpr int kTwips = 15;  // twips a pixel

// CInt: to the nearest whole number, halves to even.
int cint(double v) {
    return static_cast<int>(std::nearbyint(v));
}
int px(int twips) {
    return cint(static_cast<double>(twips) / kTwips);
}

// The panels stand 75 twips apart; each value scale starts that far left of its panel.
constexpr int kScaleMargin = 5;

// The read-out column's lower part: the "Plot on/off" frame and the waveform at their design places,
// and where the window is too low for that, the frame right under the end-of-log summary's boxes
// and the waveform under it, at least kWaveLeastHeight high.
constexpr int kFrame1Top = 456;
constexpr int kFrame1Height = 42;
constexpr int kWaveTop = 508;
constexpr int kWaveHeight = 187;
constexpr int kEndHeight = 330;
constexpr int kFrame1CompactTop = 108 + kEndHeight + 2;
constexpr int kWaveCompactTop = kFrame1CompactTop + kFrame1Height + 4;
constexpr int kWaveLeastHeight = 80;
constexpr int kWaveMargin = 4;  // under the waveform
// A waveform lower than this at its design place moves up.
constexpr int kWaveLowHeight = 120;
// The waveform axis's label size.
constexpr int kWaveLabelSize = 4;

// The room kept clear above and below the waveform, in units of the layer's target (the axis
// picture): half the axis label's line and a pixel.
float waveLabelRoom(display::DrawLayer& layer, display::Canvas& axis) {
    return layer.LabelHeight(kWaveLabelSize) / 2.0f + static_cast<float>(axis.fromPxY(1));
}

constexpr int kPlotLefts[5] = {4500, 6720, 8940, 11160, 13380};
constexpr const char* kBanners[5] = {"Signal", "Scatter", "Fluorescence", "Rate", "Conductivity"};

}  // namespace

GraphLayout graphLayout(int scaleWidth, int scaleHeight, bool scatterFluor, bool rate, bool cond,
                        int processMode, bool condOn) {
    GraphLayout g;
    const bool sf = scatterFluor && processMode == core::kProcessDravlin;
    const bool rt = rate;
    const bool cd = cond && condOn;
    const int n = 2 + (sf ? 2 : 0) + (rt ? 1 : 0) + (cd ? 1 : 0);
    const int L0 = GraphLayout::kLeft0, T0 = GraphLayout::kTop0;
    const int w = cint(static_cast<double>(cint(scaleWidth - L0 - GraphLayout::kGap * n + 120)) / n);
    const int h = cint(scaleHeight - T0 - 420);
    g.unitWidth = w;
    g.scaleVHeight = cint(1.1 * h);
    auto& p0 = g.panels[0];
    p0.visible = true;
    p0.left = L0;
    p0.width = 2 * w;
    p0.height = h;
    p0.scaleTop = T0 + h - 15;
    const bool on[5] = {true, sf, sf, rt, cd};
    int x = cint(L0 + p0.width + GraphLayout::kGap);
    for (int i = 1; i < 5; ++i) {
        auto& p = g.panels[static_cast<size_t>(i)];
        p.visible = on[i];
        if (!on[i]) continue;
        p.left = x;
        p.width = w;
        p.height = h;
        p.scaleTop = T0 + h - 15;
        x = cint(p.left + p.width + GraphLayout::kGap);
    }
    return g;
}

frmGraphs::frmGraphs(const core::Modes& modes, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), modes_(modes), state_(state) {
    setObjectName("frmGraphs");
    setWindowTitle(kCaption);
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    setAutoFillBackground(true);
    // On a screen lower than the least layout below, the window scrolls.
    content_ = display::scrolledContent(this);
    content_->setMinimumHeight(kWaveCompactTop + kWaveLeastHeight + kWaveMargin);
    content_->installEventFilter(this);
    content_->parentWidget()->installEventFilter(this);  // the scroll area's view

    // Read-out column.
    text(content_, "Depth", 8, 34, 120, 16);
    txtCurrDepth_ = bigBox(content_, "txtCurrDepth", 8, 52, 259, 56, 36);
    text(content_, "ft", 220, 34, 47, 16, "lblUnit_Depth(0)");
    text(content_, "Signal", 8, 118, 120, 16, "lblSignal(0)");
    txtSignal_ = bigBox(content_, "txtSignal", 8, 136, 259, 56, 36);
    text(content_, "%RE", 220, 118, 47, 16, "lblSignal(1)");
    text(content_, "Rate", 8, 206, 120, 16);
    txtRate_ = bigBox(content_, "txtRate", 8, 224, 259, 56, 36);
    text(content_, "in/s", 220, 206, 47, 16, "lblUnit_Rate");
    text(content_, "Hammer", 8, 298, 120, 16);
    txtHammer_ = bigBox(content_, "txtHammer", 8, 316, 129, 35, 21.75);
    text(content_, "hmr/in", 142, 326, 60, 16, "lblUnit_Hammer");
    text(content_, "Cond.", 8, 358, 120, 16);
    txtCond_ = bigBox(content_, "txtCond", 8, 376, 129, 35, 21.75);
    text(content_, "mS/m", 142, 386, 60, 16, "Label2");

    auto* frame1 = new QGroupBox("Plot on/off", content_);
    frame1->setObjectName("Frame1");
    frame1->setGeometry(8, kFrame1Top, 259, kFrame1Height);  // its right edge clear of the depth scale at 268
    frame1_ = frame1;
    const struct {
        int index;
        const char* caption;
        int left;
    } checks[] = {{1, "Rate", 8}, {2, "Cond", 60}, {0, "Scat && Fluor", 112}};
    for (const auto& c : checks) {
        // The caption as written: Qt too shows "&&" as one "&" (a single "&" would mark a mnemonic).
        auto* box = new QCheckBox(QString::fromLatin1(c.caption), frame1);
        box->setObjectName(QString("chkPlot(%1)").arg(c.index));
        box->setGeometry(c.left, 18, c.index == 0 ? 140 : 50, 18);
        box->setChecked(true);
        chkPlot_[static_cast<size_t>(c.index)] = box;
        connect(box, &QCheckBox::toggled, this, [this] { Form_Resize(); });
    }

    // Waveform.
    picScaleWav_ = new display::PlotPicture(content_);
    picScaleWav_->setObjectName("picScaleWav");
    picScaleWav_->setGeometry(4, kWaveTop, 24, kWaveHeight);
    picWav_ = new display::PlotPicture(content_);
    picWav_->setObjectName("picWav");
    picWav_->setGeometry(28, kWaveTop, 238, kWaveHeight);
    picHD_ = new display::PlotPicture(content_);
    picHD_->setObjectName("picHD");
    picHD_->setGeometry(108, 512, 238, 187);

    // Depth logs.
    picScaleV_ = new display::PlotPicture(content_);
    picScaleV_->setObjectName("picScaleV");
    picScaleV_->setGeometry(268, px(360), 32, px(9495));
    for (int i = 0; i < 5; ++i) {
        auto* banner =
            text(content_, kBanners[i], px(kPlotLefts[i]), 4, px(2085), 18, QString("imgBanner(%1)").arg(i));
        banner->setAlignment(Qt::AlignCenter);
        QFont bf = banner->font();
        bf.setBold(true);
        banner->setFont(bf);
        banner->setStyleSheet("background: #1f3f6f; color: white;");
        imgBanner_[static_cast<size_t>(i)] = banner;
        auto* plot = new display::PlotPicture(content_);
        plot->setObjectName(QString("picPlot(%1)").arg(i));
        plot->setGeometry(px(kPlotLefts[i]), px(420), px(2085), px(9285));
        picPlot_[static_cast<size_t>(i)] = plot;
        auto* scale = new display::PlotPicture(content_);
        scale->setObjectName(QString("picScaleH(%1)").arg(i));
        scale->setGeometry(px(kPlotLefts[i]), px(9690), px(2085), px(500));
        picScaleH_[static_cast<size_t>(i)] = scale;
        auto* line = new QFrame(content_);
        line->setObjectName(QString("Line1(%1)").arg(i));
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(px(kPlotLefts[i]) - 3, px(420), 2, px(9285));
        Line1_[static_cast<size_t>(i)] = line;
    }

    // End-of-log summary, hidden until a log is loaded or recorded.
    fraEnd_ = new QFrame(content_);
    fraEnd_->setObjectName("fraEnd");
    // As high as its boxes: the "Plot on/off" frame may stand right under them.
    fraEnd_->setGeometry(px(4320), px(1620), px(3975), kEndHeight);
    text(fraEnd_, "Log Name", 0, 0, 200, 16);
    auto* name = new QLineEdit(fraEnd_);
    name->setObjectName("txtLogName");
    name->setGeometry(0, 16, 259, 44);
    QFont nf("Tahoma");
    nf.setPointSizeF(26.25);
    nf.setBold(true);
    name->setFont(nf);
    name->setReadOnly(true);
    text(fraEnd_, "Max Signal", 0, 84, 200, 16);
    bigBox(fraEnd_, "txtSignalMax", 0, 100, 259, 56, 36);
    text(fraEnd_, "%RE", 212, 84, 47, 16, "lblSignal(2)");
    text(fraEnd_, "Depth of Max Signal", 0, 170, 200, 16);
    bigBox(fraEnd_, "txtSignalDepth", 0, 186, 259, 56, 36);
    text(fraEnd_, "ft", 212, 170, 47, 16, "lblUnit_Depth(1)");
    text(fraEnd_, "Total Depth Since Load", 0, 256, 200, 16);
    bigBox(fraEnd_, "txtDepthTotal", 0, 272, 259, 56, 36);
    text(fraEnd_, "ft", 212, 256, 47, 16, "lblUnit_Depth(2)");
    fraEnd_->hide();

    // The design size, as far as the screen's free area (and a 1024 x 768 screen) leaves room for it.
    resize(QSize(1040, 730).boundedTo(display::screenRoom(this)));
    display::centreOnScreen(this);
    Form_Load();
}

void frmGraphs::Form_Load() {
    unloaded_ = false;
    state_.gGraphsShown = true;
    if (secondary_ != nullptr) secondary_->gGraphsShown = true;
    for (QLineEdit* box : {txtCurrDepth_, txtSignal_, txtRate_, txtHammer_, txtCond_})
        box->setText(QString::fromStdString(core::regional::formatNumber(0.0, "0.00")));
    fraEnd_->setAutoFillBackground(true);
    fraEnd_->setPalette(palette());
    fraEnd_->move(8, px(1620));
    picHD_->move(picWav_->pos());
    picHD_->setVisible(modes_.gHDMode);
    picWav_->setVisible(!modes_.gHDMode);
    if (modes_.gProcessMode != core::kProcessDravlin) {
        chkPlot_[0]->setChecked(false);
        chkPlot_[0]->hide();
    }
    SetUnits();
    Form_Resize();
}

frmGraphs::~frmGraphs() {
    // Destroyed without a close (the program ends): the flag only; the menu may be gone.
    if (!unloaded_) state_.gGraphsShown = false;
    unloaded_ = true;
    if (secondary_ != nullptr) {
        secondary_->gGraphsShown = false;
        secondary_->graphsResize = nullptr;
    }
}

void frmGraphs::setSecondaryPlots(display::SecondaryPlots* plots) {
    secondary_ = plots;
    if (secondary_ == nullptr) return;
    secondary_->gGraphsShown = !unloaded_;
    secondary_->graphsResize = [this] {
        if (!unloaded_) Form_Resize();
    };
}

void frmGraphs::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    state_.gGraphsShown = false;
    if (secondary_ != nullptr) secondary_->gGraphsShown = false;
    if (unloaded) unloaded();
}

QLineEdit* frmGraphs::bigBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                             double points) {
    auto* t = new QLineEdit(QString::fromStdString(core::regional::formatNumber(0.0, "0.00")),
                            parent);  // a read-out: regional
    t->setObjectName(name);
    t->setGeometry(left, top, width, height);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setBold(true);
    // Point sizes of a 96-dpi screen, as pixels, so the boxes keep their design proportions.
    mono.setPixelSize(cint(points * 96.0 / 72.0 * 0.85));
    t->setFont(mono);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    return t;
}

QLabel* frmGraphs::text(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                        const QString& name) {
    auto* l = new QLabel(caption, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setGeometry(left, top, width, height);
    return l;
}

QWidget* frmGraphs::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

void frmGraphs::ShowPanel(int i, bool show) {
    const auto k = static_cast<size_t>(i);
    picPlot_[k]->setVisible(show);
    Line1_[k]->setVisible(show);
    imgBanner_[k]->setVisible(show);
    picScaleH_[k]->setVisible(show);
}

void frmGraphs::PlacePanel(int i, int left, int width, int height) {
    const auto k = static_cast<size_t>(i);
    const int top = picPlot_[k]->y();
    Line1_[k]->move(px(left) - 3, top);
    Line1_[k]->resize(2, px(height));
    imgBanner_[k]->move(px(left), imgBanner_[k]->y());
    imgBanner_[k]->resize(px(width), imgBanner_[k]->height());
    picPlot_[k]->setGeometry(px(left), top, px(width), px(height));
    // The value scale reaches into the gap before its panel, so the label of the first tick is whole.
    // It ends at the window's bottom edge.
    const int scaleTop = top + px(height) - 1;
    picScaleH_[k]->setGeometry(px(left) - kScaleMargin, scaleTop, px(width) + kScaleMargin,
                               std::min(px(500), shownHeight() - scaleTop));
}

int frmGraphs::shownHeight() const {
    // Where the window is lower than its read-out column, the logs keep to the height in view.
    const QWidget* view = content_->parentWidget();
    return view != nullptr ? std::min(view->height(), content_->height()) : content_->height();
}

void frmGraphs::PlaceWave() {
    const int h = content_->height();
    int frameTop = kFrame1Top, top = kWaveTop;
    if (h - kWaveMargin - top < kWaveLowHeight) {
        frameTop = kFrame1CompactTop;
        top = kWaveCompactTop;
    }
    const int waveHeight = std::clamp(h - kWaveMargin - top, kWaveLeastHeight, kWaveHeight);
    frame1_->move(frame1_->x(), frameTop);
    picScaleWav_->setGeometry(picScaleWav_->x(), top, picScaleWav_->width(), waveHeight);
    picWav_->setGeometry(picWav_->x(), top, picWav_->width(), waveHeight);
    picHD_->setGeometry(picWav_->geometry());
}

void frmGraphs::Form_Resize() {
    if (isMinimized()) return;
    PlaceWave();
    const GraphLayout g =
        graphLayout(content_->width() * kTwips, shownHeight() * kTwips, chkPlot_[0]->isChecked(), chkPlot_[1]->isChecked(),
                    chkPlot_[2]->isChecked(), modes_.gProcessMode, modes_.gCondOn);
    for (int i = 1; i < 5; ++i) ShowPanel(i, g.panels[static_cast<size_t>(i)].visible);
    picScaleV_->resize(picScaleV_->width(), px(g.scaleVHeight));
    for (int i = 0; i < 5; ++i) {
        const auto& p = g.panels[static_cast<size_t>(i)];
        if (p.visible) PlacePanel(i, p.left, p.width, p.height);
    }
}

void frmGraphs::SetUnits() {
    const QString depth = modes_.gMetric ? "m" : "ft";
    const QString small = modes_.gMetric ? "cm" : "in";
    for (int i = 0; i < 3; ++i)
        if (auto* l = findChild<QLabel*>(QString("lblUnit_Depth(%1)").arg(i))) l->setText(depth);
    findChild<QLabel*>("lblUnit_Rate")->setText(small + "/s");
    findChild<QLabel*>("lblUnit_Hammer")->setText("hmr/" + small);
}

void frmGraphs::addSurfaces(display::LogPlotSurfaces& s) {
    s.graphsShown = true;
    for (size_t i = 0; i < 5; ++i) {
        s.graphPlot[i] = &picPlot_[i]->canvas();
        s.graphScaleH[i] = &picScaleH_[i]->canvas();
    }
    s.graphScaleV = &picScaleV_->canvas();
}

void frmGraphs::mirrorWave(display::DrawLayer& layer, const display::WaveViewState& s,
                           const display::PlotScale& scale, const display::ChannelBoundaries& boundaries) {
    if (s.hdMode) {
        display::Canvas& hd = picHD_->canvas();
        layer.SetTargetAndClear(hd);
        std::vector<float> values(s.plotted.begin(), s.plotted.end());
        display::DrawHDBars(layer, values, 0, 0, static_cast<float>(hd.scaleHeight()),
                            static_cast<float>(hd.scaleWidth()), scale);
        hd.refresh();
        return;
    }
    // The axis's labels are centred on its ticks, and its end ticks are the plot's top and bottom:
    // the waveform and its axis keep half a label's line and a pixel clear at the top and at the
    // bottom of the pictures, so that the "0" and the waveform's zero line are whole at any scale.
    display::Canvas& axis = picScaleWav_->canvas();
    layer.SetTargetAndClear(axis);
    const float room = waveLabelRoom(layer, axis);
    display::Canvas& pic = picWav_->canvas();
    layer.SetTargetAndClear(pic);
    const float w = static_cast<float>(pic.scaleWidth());
    const float h =
        std::max(static_cast<float>(pic.scaleHeight()) - 2.0f * room, static_cast<float>(pic.fromPxY(1)));
    display::DrawWaveform(layer, s.plotted, room, 0, h, w, scale, 0, false, -1, boundaries);
    pic.refresh();
    layer.SetTarget(axis);
    display::AxisSpec a;
    a.orientation = display::AxisOrientation::VerticalUp;
    a.labelSize = kWaveLabelSize;
    // The axis puts its top tick 30 units below its top and its bottom tick 15 units below its
    // height: here they are the plot's top and bottom.
    a.top = room - 30.0f;
    a.left = static_cast<float>(axis.scaleWidth());
    a.height = h + 15.0f;
    a.width = w;
    a.intervals = 5;
    float mn = scale.gWaveMin, mx = scale.gWaveMax;
    display::DrawAxisLabels(layer, a, mn, mx);
    axis.refresh();
}

bool frmGraphs::eventFilter(QObject* watched, QEvent* event) {
    const bool content = watched == content_ || watched == content_->parentWidget();
    if (!content || event->type() != QEvent::Resize) return QWidget::eventFilter(watched, event);
    Form_Resize();
    // Resized pictures are blank: the logs are drawn again once the window has its size.
    if (redraw && !redrawQueued_) {
        redrawQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            redrawQueued_ = false;
            if (!unloaded_ && redraw) redraw();
        });
    }
    return false;
}

void frmGraphs::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_G && (event->modifiers() & Qt::ControlModifier)) {
        if (graphsMenuAction) graphsMenuAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmGraphs::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

}  // namespace app
