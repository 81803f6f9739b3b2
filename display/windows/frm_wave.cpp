#include "display/windows/frm_wave.h"

#include "core/modes.h"
#include "core/number_text.h"
#include "display/callouts/callouts.h"
#include "display/cursor/display_host.h"
#include "display/cursor/pick_state.h"
#include "display/cursor/wave_view.h"
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/plots/waveform_plot.h"
#include "display/windows/drag_formats.h"

#include <QDrag>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

namespace display {

namespace {

constexpr int32_t kPictureBack = 0xF8F8F8;

QString css(int32_t gdi) {
    return QStringLiteral("#%1%2%3")
        .arg(gdi & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((gdi >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((gdi >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

void fill(QFrame* shape, int32_t gdi) {
    shape->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(css(gdi)));
}

}  // namespace

WavePlotPicture::WavePlotPicture(Callouts& callouts, QWidget* parent) : PlotPicture(parent), callouts_(callouts) {
    setObjectName(QStringLiteral("picWav"));
    setFocusPolicy(Qt::StrongFocus);
}

void WavePlotPicture::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kWavePlotMime, QByteArray::number(0));
    drag->setMimeData(data);
    drag->setPixmap(grab().scaled(90, 73, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    drag->exec(Qt::CopyAction);
}

void WavePlotPicture::keyReleaseEvent(QKeyEvent* e) {
    const int code = plotKeyCode(e->key(), e->modifiers());
    // The waveform window's keys capture with the shift state stored last.
    if (code == 0 || !callouts_.captureKey(code, 0, false)) PlotPicture::keyReleaseEvent(e);
}

frmWave::frmWave(WaveView& view, Callouts& callouts, PickState& pick, PlotScale& scale, DrawLayer& layer,
                 const core::Modes& modes, DisplayHost& host, QWidget* parent)
    : PlotPicture(parent), view_(view), callouts_(callouts), pick_(pick), scale_(scale), layer_(layer), modes_(modes),
      host_(host) {
    setObjectName(QStringLiteral("frmWave"));
    setWindowTitle(QStringLiteral("Waveform"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setMinimumSize(645, 370);
    resize(645, 370);

    picWav_ = new WavePlotPicture(callouts, this);
    picWav_->setGeometry(24, 24, 270, 219);
    picWav_->canvas().setBackColor(kPictureBack);
    lblMaxCounts_Raw_ = label(picWav_, QStringLiteral("Max Raw Counts: 0"), 4, 4, 160, 16);
    lblMaxCounts_Raw_->setObjectName(QStringLiteral("lblMaxCounts_Raw"));
    lblMaxCounts_Raw_->hide();
    lblDataRate_ = label(picWav_, QStringLiteral("Data Rate: 0.00Hz"), 150, 201, 116, 16);
    lblDataRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDataRate_->setObjectName(QStringLiteral("lblDataRate"));
    txtCounter_ = box(picWav_, "txtCounter", -1, 206, 4, 60, 18, "0");
    txtCounter_->hide();
    txtRatio_ = box(picWav_, "txtRatio", -1, 60, 4, 140, 18);
    txtRatio_->hide();
    txtTarget_ = box(picWav_, "txtTarget", -1, 60, 24, 160, 18, WaveViewState::kTarget);
    txtTarget_->hide();
    tmrCounter_.setObjectName(QStringLiteral("tmrCounter"));
    tmrCounter_.setInterval(50);
    connect(&tmrCounter_, &QTimer::timeout, this, &frmWave::tmrCounter_Timer);

    picHD_ = new QWidget(this);
    picHD_->setObjectName(QStringLiteral("picHD"));
    picHD_->setGeometry(24, 24, 270, 219);
    picHD_->setAutoFillBackground(true);
    picHD_->setStyleSheet(QStringLiteral("#picHD { background: %1; }").arg(css(kPictureBack)));
    static const int32_t barColours[4] = {0xFF0000, 0x8000, 0x80FF, 0xFF};
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QFrame(picHD_);
        bar->setObjectName(QStringLiteral("shpSig"));
        bar->setProperty("index", i);
        fill(bar, barColours[i]);
        shpSig_[static_cast<size_t>(i)] = bar;
    }
    picHD_->hide();

    // The standard panel.
    fraLIF_ = new QGroupBox(QStringLiteral("Channels"), this);
    fraLIF_->setObjectName(QStringLiteral("fraLIF"));
    fraLIF_->setGeometry(310, 8, 325, 200);
    label(fraLIF_, QStringLiteral("Area (pVs)"), 84, 16, 70, 16);
    label(fraLIF_, QStringLiteral("Share"), 160, 16, 60, 16);
    for (int i = 0; i < 4; ++i) {
        lblChan_[static_cast<size_t>(i)] = label(fraLIF_, QString(), 8, 36 + i * 24, 70, 18);
        lblChan_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("lblChan"));
        txtpVs_[static_cast<size_t>(i)] = box(fraLIF_, "txtpVs", i, 84, 34 + i * 24, 70, 20, "0");
        txtpVs_[static_cast<size_t>(i + 5)] = box(fraLIF_, "txtpVs", i + 5, 160, 34 + i * 24, 60, 20, "0.0%");
    }
    label(fraLIF_, QStringLiteral("Total"), 8, 134, 70, 18);
    txtpVs_[4] = box(fraLIF_, "txtpVs", 4, 84, 132, 70, 20, "0");
    cmdPlotREorBlank_[0] = button(fraLIF_, "cmdPlotREorBlank", 0, QStringLiteral("RE"), 232, 30, 80, 24);
    cmdPlotREorBlank_[1] = button(fraLIF_, "cmdPlotREorBlank", 1, QStringLiteral("BckGnd"), 232, 58, 80, 24);
    fraOptChan_ = new QGroupBox(QStringLiteral("Fit on top"), fraLIF_);
    fraOptChan_->setObjectName(QStringLiteral("fraOptChan"));
    fraOptChan_->setGeometry(232, 88, 80, 104);
    for (int i = 0; i < 4; ++i) {
        auto* opt = new QRadioButton(QStringLiteral("Ch %1").arg(i + 1), fraOptChan_);
        opt->setObjectName(QStringLiteral("optChan"));
        opt->setProperty("index", i);
        opt->setGeometry(8, 18 + i * 20, 66, 18);
        connect(opt, &QRadioButton::clicked, this, [this, i] {
            view_.optChan = i;
            view_.Wave_Plot(false);
        });
        optChan_[static_cast<size_t>(i)] = opt;
    }
    optChan_[0]->setChecked(true);
    fraOptChan_->hide();
    setChannelLabels(0);

    // The colour panel.
    fraColor_ = new QGroupBox(QStringLiteral("Colour"), this);
    fraColor_->setObjectName(QStringLiteral("fraColor"));
    fraColor_->setGeometry(310, 8, 325, 200);
    static const char* const refs[4] = {"Spectralon", "Cal White", "Black", "White"};
    for (int i = 0; i < 4; ++i)
        cmdPlotColorRef_[static_cast<size_t>(i)] =
            button(fraColor_, "cmdPlotColorRef", i, QString::fromLatin1(refs[i]), 8, 20 + i * 28, 90, 24);
    static const char* const xyz[3] = {"X", "Y", "Z"};
    static const char* const rgb[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        label(fraColor_, QString::fromLatin1(xyz[i]), 108, 22 + i * 24, 14, 18);
        txtXYZ_[static_cast<size_t>(i)] = box(fraColor_, "txtXYZ", i, 124, 20 + i * 24, 66, 20, "0.0");
        label(fraColor_, QString::fromLatin1(rgb[i]), 200, 22 + i * 24, 14, 18);
        txtRGB_[static_cast<size_t>(i)] = box(fraColor_, "txtRGB", i, 216, 20 + i * 24, 50, 20, "0");
    }
    static const char* const munsell[4] = {"Hue", "Value", "Chroma", "Error"};
    for (int i = 0; i < 4; ++i) {
        label(fraColor_, QString::fromLatin1(munsell[i]), 108, 100 + i * 24, 50, 18);
        txtMunsell_[static_cast<size_t>(i)] = box(fraColor_, "txtMunsell", i, 160, 98 + i * 24, 80, 20);
    }
    shpWaveColor_Clr_ = new QFrame(fraColor_);
    shpWaveColor_Clr_->setObjectName(QStringLiteral("shpWaveColor_Clr"));
    shpWaveColor_Clr_->setGeometry(252, 98, 62, 92);
    fraColor_->hide();

    // The HD panel.
    fraHD_ = new QGroupBox(QStringLiteral("Integrators"), this);
    fraHD_->setObjectName(QStringLiteral("fraHD"));
    fraHD_->setGeometry(310, 8, 325, 200);
    for (int c = 0; c < 4; ++c) label(fraHD_, QStringLiteral("Ch %1").arg(c + 1), 64 + c * 62, 16, 56, 16);
    static const char* const rows[3] = {"Sig", "Raw", "StDv"};
    static const int rowStart[3] = {0, 12, 4};
    for (int r = 0; r < 3; ++r) {
        label(fraHD_, QString::fromLatin1(rows[r]), 8, 36 + r * 24, 50, 18);
        for (int c = 0; c < 4; ++c)
            txtInt_[static_cast<size_t>(rowStart[r] + c)] =
                box(fraHD_, "txtInt", rowStart[r] + c, 64 + c * 62, 34 + r * 24, 56, 20, "-");
    }
    static const char* const sums[4] = {"%Scat", "%Fluor", "F / S", "Total nAs"};
    for (int c = 0; c < 4; ++c) {
        label(fraHD_, QString::fromLatin1(sums[c]), 64 + c * 62, 110, 60, 16);
        txtInt_[static_cast<size_t>(8 + c)] = box(fraHD_, "txtInt", 8 + c, 64 + c * 62, 126, 56, 20, "-");
    }
    shpWaveColor_HD_ = new QFrame(fraHD_);
    shpWaveColor_HD_->setObjectName(QStringLiteral("shpWaveColor_HD"));
    shpWaveColor_HD_->setGeometry(8, 160, 50, 28);
    cmdPlotREorBlank_[2] = button(fraHD_, "cmdPlotREorBlank", 2, QStringLiteral("RE"), 64, 162, 80, 24);
    cmdPlotREorBlank_[3] = button(fraHD_, "cmdPlotREorBlank", 3, QStringLiteral("BckGnd"), 150, 162, 80, 24);
    fraHD_->hide();
    for (int i = 0; i < 4; ++i)
        connect(cmdPlotREorBlank_[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { view_.Wave_PlotREorBlank(i % 2); });
    for (int i = 0; i < 4; ++i)
        connect(cmdPlotColorRef_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] {
            view_.Wave_PlotColorRef(i);
            picWav_->setFocus();
        });

    // Signal and colour, common to the panels.
    label(this, QStringLiteral("Signal (%RE)"), 310, 214, 100, 16);
    lblSignal_ = label(this, QStringLiteral("0.0"), 310, 228, 150, 28);
    lblSignal_->setObjectName(QStringLiteral("lblSignal"));
    QFont big = tahoma;
    big.setPixelSize(22);
    big.setBold(true);
    lblSignal_->setFont(big);
    txtColor_ = box(this, "txtColor", -1, 470, 222, 70, 22, "E0E0E0");
    txtColor_->setAlignment(Qt::AlignCenter);
    shpWaveColor_ = new QFrame(this);
    shpWaveColor_->setObjectName(QStringLiteral("shpWaveColor"));
    shpWaveColor_->setGeometry(548, 218, 86, 30);

    // Pressure and flow, and the dissipation test.
    fraPresFlow_ = new QGroupBox(QStringLiteral("Pressure and Flow"), this);
    fraPresFlow_->setObjectName(QStringLiteral("fraPresFlow"));
    fraPresFlow_->setGeometry(24, 252, 270, 80);
    txtPres_ = box(fraPresFlow_, "txtPres", -1, 8, 20, 56, 20, "0.00");
    label(fraPresFlow_, QStringLiteral("PSI Relative"), 68, 22, 80, 16);
    txtFlow_ = box(fraPresFlow_, "txtFlow", -1, 8, 48, 56, 20, "0.0");
    label(fraPresFlow_, QStringLiteral("mL/min"), 68, 50, 60, 16);
    txtPresDown_ = box(fraPresFlow_, "txtPresDown", -1, 136, 20, 56, 20, "0.00");
    label(fraPresFlow_, QStringLiteral("PSI Absolute"), 196, 22, 70, 16);
    cmdDtest_ = button(fraPresFlow_, "cmdDtest", -1, QStringLiteral("Run PPDT"), 150, 46, 100, 24);
    connect(cmdDtest_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        float p = QLocale::system().toFloat(txtPresDown_->text(), &ok);
        if (!ok) p = core::modTools::TextBoxToSingle(txtPresDown_->text().toStdString());
        cmdDtest_->setEnabled(false);
        host_.startPPDT(p);
    });

    // Fit results.
    fraFit_ = new QGroupBox(QStringLiteral("Decay fit"), this);
    fraFit_->setObjectName(QStringLiteral("fraFit"));
    fraFit_->setGeometry(310, 262, 325, 100);
    static const char* const taus[5] = {"Tau 1", "Tau 2", "Tau 3", "Tau 4", "Tau avg"};
    for (int i = 0; i < 5; ++i) {
        label(fraFit_, QString::fromLatin1(taus[i]), 8 + i * 62, 16, 56, 16);
        txtTau_[static_cast<size_t>(i)] = box(fraFit_, "txtTau", i, 8 + i * 62, 32, 56, 20);
    }
    static const char* const areas[6] = {"A 1", "A 2", "A 3", "A 4", "Sum", "Fit %"};
    for (int i = 0; i < 6; ++i) {
        label(fraFit_, QString::fromLatin1(areas[i]), 8 + i * 52, 56, 48, 16);
        txtpVs_fit_[static_cast<size_t>(i)] = box(fraFit_, "txtpVs_fit", i, 8 + i * 52, 72, 48, 20);
    }

    cmdAdvanced_ = button(this, "cmdAdvanced", -1, QStringLiteral("Advanced Waveform Control"), 24, 338, 180, 24);
    Command1_ = button(this, "Command1", -1, QStringLiteral("Adv Wav"), 210, 338, 84, 24);
    connect(cmdAdvanced_, &QPushButton::clicked, this, [this] { host_.showWaveMath(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { host_.showWaveMath(); });

    view_.onPlotted = [this] { render(); };
    connect(picWav_, &PlotPicture::resized, this, [this] {
        if (rendered_) drawPlot();
    });
}

void frmWave::resizeEvent(QResizeEvent* event) {
    PlotPicture::resizeEvent(event);
    if (rendered_) drawPlot();
}

QLineEdit* frmWave::box(QWidget* parent, const char* name, int index, int x, int y, int w, int h, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    if (index >= 0) e->setProperty("index", index);
    e->setGeometry(x, y, w, h);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel* frmWave::label(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* frmWave::button(QWidget* parent, const char* name, int index, const QString& text, int x, int y, int w,
                             int h) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (index >= 0) b->setProperty("index", index);
    b->setGeometry(x, y, w, h);
    return b;
}

void frmWave::setChannelLabels(int mode) {
    static const char* const zanto[4] = {"350nm", "400nm", "450nm", "500nm"};
    static const char* const dravlin[4] = {"530nm", "570nm", "620nm", "670nm"};
    for (int i = 0; i < 4; ++i)
        lblChan_[static_cast<size_t>(i)]->setText(QString::fromLatin1(mode == 1 ? dravlin[i] : zanto[i]));
}

void frmWave::startCounter() {
    txtCounter_->setText(QStringLiteral("0"));
    txtCounter_->show();
    tmrCounter_.start();
}

void frmWave::tmrCounter_Timer() {
    txtCounter_->setText(QString::number(host_.scopeAcquisitionCount()));
    txtCounter_->repaint();
}

void frmWave::stopCounter() {
    tmrCounter_.stop();
    txtCounter_->hide();
    txtRatio_->hide();
    txtTarget_->hide();
}

void frmWave::render() {
    rendered_ = true;
    const WaveViewState& s = view_.state;
    const bool hd = s.hdMode, colour = s.colourMode;
    fraLIF_->setVisible(!hd && !colour);
    fraColor_->setVisible(colour && !hd);
    fraHD_->setVisible(hd);
    picHD_->setVisible(hd);
    picWav_->setVisible(!hd);
    fraFit_->setVisible(modes_.gLifetimeOn && !hd);
    drawPlot();
    showTexts();
    update();
}

void frmWave::drawPlot() {
    const WaveViewState& s = view_.state;
    // The axis is drawn on the form along the plot's left edge.
    layer_.SetTargetAndClear(canvas());
    const auto boundaries = view_.boundaries();
    if (s.hdMode) {
        for (size_t i = 0; i < 4; ++i)
            shpSig_[i]->setGeometry(static_cast<int>(15 + 64 * i), s.barTop[i] / 15, 48,
                                    std::max(1, s.barHeight[i] / 15));
        AxisSpec a;
        a.orientation = AxisOrientation::VerticalUp;
        a.labelSize = 4;
        a.top = static_cast<float>(picHD_->y() * kTwipsPerPixel);
        a.left = static_cast<float>(picHD_->x() * kTwipsPerPixel);
        a.height = static_cast<float>(picHD_->height() * kTwipsPerPixel);
        a.width = static_cast<float>(picHD_->width() * kTwipsPerPixel);
        a.intervals = 5;
        float mn = s.axisMin, mx = s.axisMax;
        DrawAxisLabels(layer_, a, mn, mx);
        return;
    }
    Canvas& pic = picWav_->canvas();
    layer_.SetTargetAndClear(pic);
    const float h = static_cast<float>(pic.scaleHeight()), w = static_cast<float>(pic.scaleWidth());
    int drew = 0;
    if (s.drawFit) drew = Fit_DrawCurve(layer_, pick_.gFitCurves, s.fitChannel, 0, 0, h, w, scale_, boundaries);
    if (drew != 1) DrawWaveform(layer_, s.plotted, 0, 0, h, w, scale_, 0, false, -1, boundaries);
    pic.refresh();

    layer_.SetTarget(canvas());
    AxisSpec a;
    a.orientation = AxisOrientation::VerticalUp;
    a.labelSize = 4;
    a.top = static_cast<float>(picWav_->y() * kTwipsPerPixel);
    a.left = static_cast<float>(picWav_->x() * kTwipsPerPixel);
    a.height = h;
    a.width = w;
    a.intervals = 5;
    float mn = scale_.gWaveMin, mx = scale_.gWaveMax;
    DrawAxisLabels(layer_, a, mn, mx);
    if (s.colourMode) {
        AxisSpec x = a;
        x.orientation = AxisOrientation::Horizontal;
        x.intervals = 14;
        float lo = 350, hi = 1000;
        DrawAxisLabels(layer_, x, lo, hi);
    }
}

void frmWave::showTexts() {
    const WaveViewState& s = view_.state;
    txtRatio_->setVisible(s.txtRatioVisible);
    txtTarget_->setVisible(s.txtRatioVisible);
    txtRatio_->setText(QString::fromStdString(s.txtRatio));
    fraOptChan_->setVisible(s.fraOptChanVisible);
    for (size_t i = 0; i < 9; ++i) txtpVs_[i]->setText(QString::fromStdString(s.txtpVs[i]));
    txtpVs_[0]->setStyleSheet(s.txtpVs0Red ? QStringLiteral("color: red;") : QString());
    lblSignal_->setText(QString::fromStdString(s.lblSignal));
    txtColor_->setText(QString::fromStdString(s.txtColor));
    // The text stays readable on any colour.
    const int lum = (s.colour & 0xFF) * 3 + ((s.colour >> 8) & 0xFF) * 6 + ((s.colour >> 16) & 0xFF);
    txtColor_->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                                 .arg(css(s.colour), lum > 1275 ? QStringLiteral("black") : QStringLiteral("white")));
    fill(shpWaveColor_, s.colour);
    fill(shpWaveColor_Clr_, s.colour);
    fill(shpWaveColor_HD_, s.colour);
    for (size_t i = 0; i < 3; ++i) {
        txtXYZ_[i]->setText(QString::fromStdString(s.txtXYZ[i]));
        txtRGB_[i]->setText(QString::fromStdString(s.txtRGB[i]));
    }
    for (size_t i = 0; i < 4; ++i) txtMunsell_[i]->setText(QString::fromStdString(s.txtMunsell[i]));
    lblMaxCounts_Raw_->setText(QString::fromStdString(s.lblMaxCounts_Raw));
    lblMaxCounts_Raw_->setVisible(s.colourMode && !s.lblMaxCounts_Raw.empty());
    for (size_t i = 0; i < 16; ++i)
        if (txtInt_[i]) txtInt_[i]->setText(QString::fromStdString(s.txtInt[i].empty() ? "-" : s.txtInt[i]));
}

}  // namespace display
