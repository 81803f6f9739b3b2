/*
 * Lays out the waveform window and shows in it what the WaveView holds in its state. The view
 * calls onPlotted, which runs render(): it picks the panel for the mode, draws the plot and its
 * scales, then copies the texts. Showing or hiding a panel or a lower frame comes back through
 * eventFilter() to arrangeRows(), which divides the height between the plot and the rows and sizes
 * the scrolled sheet. Buttons and options go the other way, into the view or the host. One
 * DrawLayer serves both the form and the plot picture, so its target has to be set before each
 * stretch of drawing.
 */
#include "display/windows/frm_wave.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "core/modes.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "display/callouts/callouts.h"
#include "display/cursor/display_host.h"
#include "display/cursor/pick_state.h"
#include "display/cursor/wave_view.h"
#include "display/draw/axis.h"
#include "display/draw/draw_layer.h"
#include "display/draw/gdi_colour.h"
#include "display/plots/waveform_plot.h"
#include "display/windows/drag_formats.h"

namespace display {

namespace {

constexpr int32_t kPictureBack = 0xF8F8F8;

// GDI colours carry red in the lowest byte, while a style sheet wants red first, so the bytes are
// taken out from low to high. 0x80FF gives red FF, green 80 and blue 00, which becomes "#ff8000".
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
    // Focus is taken before the button is tested, so a press of any button brings the keys to the
    // plot.
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    // A left press starts the drag at once, with no distance to move first. The drag takes
    // ownership of the mime data, and exec() comes back only when the drag has ended.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // A drop target recognises the waveform by the format name kWavePlotMime; the payload is the
    // single character "0".
    data->setData(kWavePlotMime, QByteArray::number(0));
    drag->setMimeData(data);
    drag->setPixmap(grab().scaled(90, 73, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    drag->exec(Qt::CopyAction);
}

// A key that has no plot code, or that captureKey() does not accept, goes on to the base class, so
// other keys keep their usual handling.
void WavePlotPicture::keyReleaseEvent(QKeyEvent* e) {
    const int code = plotKeyCode(e->key(), e->modifiers());
    // The waveform window's keys capture with the shift state stored last.
    if (code == 0 || !callouts_.captureKey(code, 0, false)) PlotPicture::keyReleaseEvent(e);
}

frmWave::frmWave(WaveView& view, Callouts& callouts, PickState& pick, PlotScale& scale, DrawLayer& layer,
                 const core::Modes& modes, DisplayHost& host, QWidget* parent)
    : QWidget(parent), view_(view), callouts_(callouts), pick_(pick), scale_(scale), layer_(layer), modes_(modes),
      host_(host) {
    setObjectName(QStringLiteral("frmWave"));
    setWindowTitle(QStringLiteral("Waveform"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollRows"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area must not size the sheet itself, because fitSheet() works out its size from
    // the rows. setWidget() makes the scroll area the owner of the sheet, which is created without
    // a parent.
    scroll_->setWidgetResizable(false);
    sheet_ = new PlotPicture;
    sheet_->setObjectName(QStringLiteral("sheet"));
    scroll_->setWidget(sheet_);
    // Qt holds back the resize event of a widget that is not yet shown, so resizeEvent() does not
    // run here. The scroll area and the sheet are therefore given their first size by hand, before
    // the rows are arranged.
    resize(kWidth, 468);
    scroll_->setGeometry(rect());
    sheet_->resize(size());
    // The figures' design texts in the regional decimal sign, as they are written later.
    const std::string zero = core::regional::formatNumber(0.0, "0.0");
    const std::string zero2 = core::regional::formatNumber(0.0, "0.00");

    picWav_ = new WavePlotPicture(callouts, sheet_);
    // This is the tallest the plot gets. arrangeRows() later changes only its height, and leaves
    // its position and width as set here.
    picWav_->setGeometry(24, kPlotTop, 270, kPanelTop - kPlotGap - kPlotTop);
    picWav_->canvas().setBackColor(kPictureBack);
    lblMaxCounts_Raw_ = label(picWav_, QStringLiteral("Max Raw Counts: 0"), 4, 4, 160, 16);
    lblMaxCounts_Raw_->setObjectName(QStringLiteral("lblMaxCounts_Raw"));
    lblMaxCounts_Raw_->hide();
    lblDataRate_ = label(picWav_, QString::fromStdString("Data Rate: " + core::regional::formatNumber(0.0, "0.00") + "Hz"), 150, 201, 116, 16);
    lblDataRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDataRate_->setObjectName(QStringLiteral("lblDataRate"));
    // The rate is read over the plot: it covers the trace behind it in the picture's colour.
    lblDataRate_->setAutoFillBackground(true);
    {
        QPalette p = lblDataRate_->palette();
        p.setColor(QPalette::Window, QColor(0xF8, 0xF8, 0xF8));
        lblDataRate_->setPalette(p);
    }
    // The legend of the waveform processing in force: a marker for each option, filled while the
    // option is on (the option windows set the fill). Shown by the window set-up in the modes with
    // an oscilloscope.
    picMath_ = new QFrame(picWav_);
    picMath_->setObjectName(QStringLiteral("picMath"));
    picMath_->setFrameShape(QFrame::Box);
    picMath_->setGeometry(picWav_->width() - 78, 44, 74, 32);
    picMath_->setAutoFillBackground(true);
    {
        QPalette p = picMath_->palette();
        p.setColor(QPalette::Window, QColor(0xF8, 0xF8, 0xF8));
        picMath_->setPalette(p);
    }
    static const char* const markers[4][2] = {
        {"shpFit", "Fit"}, {"shpCustom", "CL"}, {"shpBC", "BC"}, {"shpValley", "Vly"}};
    // The four markers stand two a row, 34 pixels apart across and 14 down. The last one (i = 3)
    // gets x = 39 and y = 17, with its text 12 pixels to the right.
    for (int i = 0; i < 4; ++i) {
        const int x = 5 + (i % 2) * 34;
        const int y = 3 + (i / 2) * 14;
        auto* shape = new QFrame(picMath_);
        shape->setObjectName(QString::fromLatin1(markers[i][0]));
        shape->setGeometry(x, y + 2, 9, 9);
        // setMarker() looks the frame up by object name among the children of picMath_, so the
        // name has to be set before this call.
        setMarker(markers[i][0], false);
        label(picMath_, QString::fromLatin1(markers[i][1]), x + 12, y, 22, 13);
    }
    picMath_->hide();
    txtCounter_ = box(picWav_, "txtCounter", -1, 206, 4, 60, 18, "0");
    txtCounter_->hide();
    txtRatio_ = box(picWav_, "txtRatio", -1, 60, 4, 140, 18);
    txtRatio_->hide();
    txtTarget_ = box(picWav_, "txtTarget", -1, 60, 24, 160, 18, WaveViewState::kTarget);
    txtTarget_->hide();
    tmrCounter_.setObjectName(QStringLiteral("tmrCounter"));
    // The timer ticks every 50 ms, up to 20 times a second, and runs only between startCounter()
    // and stopCounter().
    tmrCounter_.setInterval(50);
    connect(&tmrCounter_, &QTimer::timeout, this, &frmWave::tmrCounter_Timer);

    picHD_ = new QWidget(sheet_);
    picHD_->setObjectName(QStringLiteral("picHD"));
    // The bar picture has the same place and size as picWav_. render() shows one and hides the
    // other, and arrangeRows() changes both heights together, so a switch of mode needs no new
    // layout.
    picHD_->setGeometry(24, kPlotTop, 270, kPanelTop - kPlotGap - kPlotTop);
    picHD_->setAutoFillBackground(true);
    // The "#picHD" selector keeps the background to this widget; a rule without a selector would
    // be passed on to the child frames as well.
    picHD_->setStyleSheet(QStringLiteral("#picHD { background: %1; }").arg(css(kPictureBack)));
    // In GDI byte order these are blue, green, orange and red. The bars get no geometry here;
    // drawPlot() places them from the state.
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
    fraLIF_ = new QGroupBox(QStringLiteral("Channels"), sheet_);
    fraLIF_->setObjectName(QStringLiteral("fraLIF"));
    fraLIF_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, 106);
    label(fraLIF_, QStringLiteral("Area (pVs)"), 62, 0, 70, 13)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(fraLIF_, QStringLiteral("Share"), 136, 0, 54, 13)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // txtpVs_ holds three groups: 0 to 3 are the channel areas, 4 is the total, and 5 to 8 are the
    // shares. Row i thus pairs area i with share i + 5. showTexts() copies the state's nine texts
    // by the same numbers, so the order must stay the same in both places.
    for (int i = 0; i < 4; ++i) {
        lblChan_[static_cast<size_t>(i)] = label(fraLIF_, QString(), 6, 14 + i * 18, 54, 18);
        lblChan_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("lblChan"));
        txtpVs_[static_cast<size_t>(i)] = box(fraLIF_, "txtpVs", i, 62, 14 + i * 18, 70, 18, "0");
        txtpVs_[static_cast<size_t>(i + 5)] = box(fraLIF_, "txtpVs", i + 5, 136, 14 + i * 18, 54, 18, (zero + "%").c_str());
    }
    label(fraLIF_, QStringLiteral("Total"), 6, 86, 54, 18);
    txtpVs_[4] = box(fraLIF_, "txtpVs", 4, 62, 86, 70, 18, "0");
    cmdPlotREorBlank_[0] = button(fraLIF_, "cmdPlotREorBlank", 0, QStringLiteral("RE"), 196, 14, 84, 20);
    cmdPlotREorBlank_[1] = button(fraLIF_, "cmdPlotREorBlank", 1, QStringLiteral("BckGnd"), 196, 36, 84, 20);
    fraOptChan_ = new QGroupBox(QStringLiteral("Fit on top"), fraLIF_);
    fraOptChan_->setObjectName(QStringLiteral("fraOptChan"));
    fraOptChan_->setGeometry(196, 58, 84, 45);
    for (int i = 0; i < 4; ++i) {
        // The four channel numbers, two a row.
        auto* opt = new QRadioButton(QString::number(i + 1), fraOptChan_);
        opt->setObjectName(QStringLiteral("optChan"));
        opt->setProperty("index", i);
        opt->setToolTip(QStringLiteral("Channel %1 on top").arg(i + 1));
        opt->setGeometry(4 + (i % 2) * 40, 14 + (i / 2) * 15, 38, 15);
        // clicked is used and not toggled, because it is not sent when the program checks an
        // option. The setChecked() call below therefore sets the first option without asking the
        // view for a plot.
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
    fraColor_ = new QGroupBox(QStringLiteral("Colour"), sheet_);
    fraColor_->setObjectName(QStringLiteral("fraColor"));
    fraColor_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, 106);
    static const char* const refs[4] = {"Spectralon", "Cal White", "Black", "White"};
    for (int i = 0; i < 4; ++i)
        cmdPlotColorRef_[static_cast<size_t>(i)] =
            button(fraColor_, "cmdPlotColorRef", i, QString::fromLatin1(refs[i]), 6, 14 + i * 22, 78, 20);
    static const char* const xyz[3] = {"X", "Y", "Z"};
    static const char* const rgb[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        label(fraColor_, QString::fromLatin1(xyz[i]), 90 + i * 60, 14, 10, 18);
        txtXYZ_[static_cast<size_t>(i)] = box(fraColor_, "txtXYZ", i, 100 + i * 60, 14, 48, 18, zero.c_str());
        label(fraColor_, QString::fromLatin1(rgb[i]), 90 + i * 60, 34, 10, 18);
        txtRGB_[static_cast<size_t>(i)] = box(fraColor_, "txtRGB", i, 100 + i * 60, 34, 48, 18, "0");
    }
    static const char* const munsell[4] = {"Hue", "Value", "Chroma", "Error"};
    for (int i = 0; i < 4; ++i) {
        label(fraColor_, QString::fromLatin1(munsell[i]), 90 + i * 48, 56, 46, 13);
        txtMunsell_[static_cast<size_t>(i)] = box(fraColor_, "txtMunsell", i, 90 + i * 48, 70, 46, 18);
    }
    shpWaveColor_Clr_ = new QFrame(fraColor_);
    shpWaveColor_Clr_->setObjectName(QStringLiteral("shpWaveColor_Clr"));
    shpWaveColor_Clr_->setGeometry(272, 14, 10, 38);
    fraColor_->hide();

    // The HD panel.
    fraHD_ = new QGroupBox(QStringLiteral("HD"), sheet_);
    fraHD_->setObjectName(QStringLiteral("fraHD"));
    fraHD_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, 102);
    for (int c = 0; c < 4; ++c)
        label(fraHD_, QStringLiteral("Ch %1").arg(c + 1), 40 + c * 48, 0, 46, 13)->setAlignment(Qt::AlignRight |
                                                                                             Qt::AlignVCenter);
    static const char* const rows[3] = {"Sig", "Raw", "StDv"};
    // Where each row starts in txtInt_: "Sig" takes 0 to 3, "StDv" 4 to 7 and "Raw" 12 to 15,
    // while the sums below fill 8 to 11. "Raw" is the second row on screen but the last group in
    // the array. Its third channel (r = 1, c = 2) is field 14, at x = 136 and y = 32.
    static const int rowStart[3] = {0, 12, 4};
    for (int r = 0; r < 3; ++r) {
        label(fraHD_, QString::fromLatin1(rows[r]), 6, 14 + r * 18, 34, 18);
        for (int c = 0; c < 4; ++c)
            txtInt_[static_cast<size_t>(rowStart[r] + c)] =
                box(fraHD_, "txtInt", rowStart[r] + c, 40 + c * 48, 14 + r * 18, 46, 18, "-");
    }
    static const char* const sums[4] = {"%Scat", "%Fluor", "F / S", "Total nAs"};
    for (int c = 0; c < 4; ++c) {
        QLabel* l = label(fraHD_, QString::fromLatin1(sums[c]), 40 + c * 48, 68, 46, 12);
        QFont small = l->font();
        small.setPixelSize(9);
        l->setFont(small);
        txtInt_[static_cast<size_t>(8 + c)] = box(fraHD_, "txtInt", 8 + c, 40 + c * 48, 80, 46, 18, "-");
    }
    cmdPlotREorBlank_[2] = button(fraHD_, "cmdPlotREorBlank", 2, QStringLiteral("RE"), 236, 14, 46, 20);
    cmdPlotREorBlank_[3] = button(fraHD_, "cmdPlotREorBlank", 3, QStringLiteral("BckGnd"), 236, 36, 46, 20);
    shpWaveColor_HD_ = new QFrame(fraHD_);
    shpWaveColor_HD_->setObjectName(QStringLiteral("shpWaveColor_HD"));
    shpWaveColor_HD_->setGeometry(236, 58, 46, 40);
    fraHD_->hide();
    // Buttons 0 and 1 are on the standard panel, 2 and 3 on the HD panel. i % 2 gives the pairs
    // the same meaning: 0 for "RE" and 1 for "BckGnd".
    for (int i = 0; i < 4; ++i)
        connect(cmdPlotREorBlank_[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { view_.Wave_PlotREorBlank(i % 2); });
    for (int i = 0; i < 4; ++i)
        connect(cmdPlotColorRef_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] {
            // The click has moved the focus to the button. It is given back to the plot
            // afterwards, so that the capture keys handled in WavePlotPicture work without another
            // click there.
            view_.Wave_PlotColorRef(i);
            picWav_->setFocus();
        });

    // Signal and colour, common to the panels.
    // Signal and colour, common to the panels: one row under the panel of the mode.
    lblSignalCaption_ = label(sheet_, QStringLiteral("Signal (%RE)"), 6, 0, 76, 16);
    lblSignalCaption_->setObjectName(QStringLiteral("lblSignalCaption"));
    lblSignal_ = label(sheet_, QString::fromStdString(zero), 84, 0, 96, 26);
    lblSignal_->setObjectName(QStringLiteral("lblSignal"));
    QFont big = tahoma;
    big.setPixelSize(20);
    big.setBold(true);
    lblSignal_->setFont(big);
    txtColor_ = box(sheet_, "txtColor", -1, 182, 0, 56, 20, "E0E0E0");
    txtColor_->setAlignment(Qt::AlignCenter);
    shpWaveColor_ = new QFrame(sheet_);
    shpWaveColor_->setObjectName(QStringLiteral("shpWaveColor"));
    shpWaveColor_->setGeometry(240, 0, 52, 26);

    // Pressure and flow, and the dissipation test.
    fraPresFlow_ = new QGroupBox(QStringLiteral("Pressure and Flow"), sheet_);
    fraPresFlow_->setObjectName(QStringLiteral("fraPresFlow"));
    fraPresFlow_->setGeometry(kPanelLeft, 0, kPanelWidth, 56);
    txtPres_ = box(fraPresFlow_, "txtPres", -1, 6, 14, 50, 18, zero2.c_str());
    label(fraPresFlow_, QStringLiteral("PSI Relative"), 60, 14, 72, 18);
    txtFlow_ = box(fraPresFlow_, "txtFlow", -1, 6, 34, 50, 18, zero.c_str());
    label(fraPresFlow_, QStringLiteral("mL/min"), 60, 34, 60, 18);
    txtPresDown_ = box(fraPresFlow_, "txtPresDown", -1, 136, 14, 50, 18, zero2.c_str());
    label(fraPresFlow_, QStringLiteral("PSI Absolute"), 190, 14, 92, 18);
    cmdDtest_ = button(fraPresFlow_, "cmdDtest", -1, QStringLiteral("Run PPDT"), 186, 33, 96, 20);
    connect(cmdDtest_, &QPushButton::clicked, this, [this] {
        // A regional number as the panel wrote it (or as typed): either decimal sign, never
        // a thousands separator; anything else by its leading number.
        const std::string text = txtPresDown_->text().toStdString();
        const std::optional<double> regional = core::regional::parseNumber(text);
        const float p = regional ? static_cast<float>(*regional) : core::modTools::TextBoxToSingle(text);
        // The button is disabled before the host is called, so a second click cannot start another
        // test while it stays off.
        cmdDtest_->setEnabled(false);
        host_.startPPDT(p);
    });

    // Fit results.
    fraFit_ = new QGroupBox(QStringLiteral("Decay fit"), sheet_);
    fraFit_->setObjectName(QStringLiteral("fraFit"));
    fraFit_->setGeometry(kPanelLeft, 0, kPanelWidth, 56);
    // Lifetimes (ns) of the four channels and their mean; fitted areas (pVs), their sum and the fit signal.
    static const char* const taus[5] = {"Tau 1", "Tau 2", "Tau 3", "Tau 4", "Tau avg"};
    label(fraFit_, QStringLiteral("Tau (ns)"), 6, 14, 46, 18);
    for (int i = 0; i < 5; ++i) {
        txtTau_[static_cast<size_t>(i)] = box(fraFit_, "txtTau", i, 54 + i * 46, 14, 44, 18);
        txtTau_[static_cast<size_t>(i)]->setToolTip(QString::fromLatin1(taus[i]));
    }
    static const char* const areas[6] = {"Area 1 (pVs)", "Area 2 (pVs)", "Area 3 (pVs)", "Area 4 (pVs)",
                                         "Fluorescence (pVs)", "Fit signal"};
    label(fraFit_, QStringLiteral("Area"), 6, 34, 46, 18);
    // Six fields must fit where the row above has five, so the step is 38 pixels and not 46. The
    // last field runs from x = 244 to 280, inside the frame.
    for (int i = 0; i < 6; ++i) {
        txtpVs_fit_[static_cast<size_t>(i)] = box(fraFit_, "txtpVs_fit", i, 54 + i * 38, 34, 36, 18);
        txtpVs_fit_[static_cast<size_t>(i)]->setToolTip(QString::fromLatin1(areas[i]));
    }
    shpWaveColor_fit_ = new QFrame(fraFit_);
    shpWaveColor_fit_->setObjectName(QStringLiteral("shpWaveColor_fit"));
    shpWaveColor_fit_->setGeometry(262, 1, 20, 11);

    cmdAdvanced_ = button(sheet_, "cmdAdvanced", -1, QStringLiteral("Advanced Waveform Control"), 6, 0, 190, 22);
    Command1_ = button(sheet_, "Command1", -1, QStringLiteral("Adv Wav"), 200, 0, 92, 22);
    // The lower rows follow the panel shown and the frames that are shown.
    for (QWidget* w : {static_cast<QWidget*>(fraLIF_), static_cast<QWidget*>(fraColor_),
                       static_cast<QWidget*>(fraHD_), static_cast<QWidget*>(fraPresFlow_),
                       static_cast<QWidget*>(fraFit_)})
        w->installEventFilter(this);
    // The first layout. It needs every panel, frame and button to exist, and runs before the
    // resize handlers below are connected, so it causes no drawing.
    arrangeRows();
    connect(cmdAdvanced_, &QPushButton::clicked, this, [this] { host_.showWaveMath(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { host_.showWaveMath(); });

    // render() takes everything from view_.state, so the state has to be complete before onPlotted
    // is called. There is one such callback, and assigning another replaces this one.
    view_.onPlotted = [this] { render(); };
    // Until the first render() nothing has been asked to be shown, so a change of size draws
    // nothing. After that the picture is redrawn at its new height.
    connect(picWav_, &PlotPicture::resized, this, [this] {
        if (rendered_) drawPlot();
    });
    // A resized sheet is blank: its scale is drawn again.
    connect(sheet_, &PlotPicture::resized, this, [this] {
        if (rendered_) drawPlot();
    });
}

void frmWave::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
    arrangeRows();
}

// These two events come when a frame is itself shown or hidden, even while the whole window is
// hidden. By then isHidden() already gives the new answer, which the row heights depend on. The
// event is passed on, so the frame still handles it as usual.
bool frmWave::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) arrangeRows();
    return QWidget::eventFilter(watched, event);
}

// The room for the wavelength scale counts only while the colour panel is on. isHidden() is asked
// and not isVisible(), because the latter is false for every child until the window itself is
// shown.
int frmWave::plotGap() const {
    return kPlotGap + (fraColor_->isHidden() ? 0 : wavelengthBand_);
}

int frmWave::scrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_); }

// The height at which nothing has to scroll: the plot at its minimum plus every row shown. With
// the standard panel alone the rows take 106 + 2 + kSignalRowHeight + 22 + 2 pixels; the pressure
// frame and the fit frame add 58 each. The sum does not depend on the window's present size, and
// it must count the same rows and gaps that arrangeRows() lays out.
int frmWave::leastHeight() const {
    int panelHeight = 0;
    for (const QWidget* panel : {static_cast<QWidget*>(fraLIF_), static_cast<QWidget*>(fraColor_),
                                 static_cast<QWidget*>(fraHD_)})
        if (!panel->isHidden()) panelHeight = std::max(panelHeight, panel->height());
    int rows = panelHeight + 2 + kSignalRowHeight + cmdAdvanced_->height() + 2;
    for (const QWidget* frame : {static_cast<QWidget*>(fraPresFlow_), static_cast<QWidget*>(fraFit_)})
        if (!frame->isHidden()) rows += frame->height() + 2;
    return kPlotTop + kPlotMinHeight + plotGap() + rows;
}

void frmWave::fitSheet(int least) {
    // The scroll bars the window needs: a vertical one where it is lower than the rows, a
    // horizontal one where what is left beside that is narrower than the rows.
    const int bar = scrollBarWidth();
    // Each bar takes room from the other direction, so one can call for the other. With a 17 pixel
    // bar, a window exactly kWidth wide but too low gets the vertical bar, is left with kWidth -
    // 17, and so gets the horizontal one too.
    bool vertical = height() < least;
    const bool horizontal = width() - (vertical ? bar : 0) < kWidth;
    // The reverse case: a window 505 high with 500 needed has enough room until a horizontal bar
    // leaves it 488, and then the vertical bar is needed as well.
    if (horizontal && !vertical && height() - bar < least) vertical = true;
    const QSize room(width() - (vertical ? bar : 0), height() - (horizontal ? bar : 0));
    // The sheet fills the free room but never drops below kWidth by least, so a scroll bar appears
    // instead of rows being squeezed or cut off.
    const QSize sheet(vertical || horizontal ? std::max(kWidth, room.width()) : width(), std::max(least, room.height()));
    if (sheet_->size() != sheet) sheet_->resize(sheet);
}

void frmWave::arrangeRows() {
    // Under the plot: the panel of the mode, the signal row, then the pressure and flow frame and
    // the fit frame when shown; the two option buttons at the bottom edge, or right under the rows
    // when the window is too low for them. A window too low for every row takes the height from
    // the plot, down to kPlotMinHeight; a window lower still scrolls the rows (the sheet keeps
    // leastHeight()).
    const int least = leastHeight();
    // The sheet is sized first, since everything below is measured from its height and not from
    // the window's.
    fitSheet(least);
    int panelHeight = 0;
    for (const QWidget* panel : {static_cast<QWidget*>(fraLIF_), static_cast<QWidget*>(fraColor_),
                                 static_cast<QWidget*>(fraHD_)})
        if (!panel->isHidden()) panelHeight = std::max(panelHeight, panel->height());
    const int gap = plotGap();
    const int rows = least - kPlotTop - kPlotMinHeight - gap;
    const int sheetHeight = sheet_->height();
    // The panel goes as low as the rows beneath it allow, but no lower than kPanelTop; height
    // beyond that stays free above the buttons. The sheet is at least least high, so the plot
    // keeps kPlotMinHeight. std::clamp needs its lower bound not to exceed kPanelTop, which has to
    // hold when these constants or the gap are changed.
    const int top = std::clamp(sheetHeight - rows, kPlotTop + kPlotMinHeight + gap, kPanelTop);
    const int plotHeight = top - gap - kPlotTop;
    // Resizing picWav_ sends its resized signal and so redraws the plot. The data rate label is
    // then moved to stay 2 pixels above the foot of the plot.
    if (picWav_->height() != plotHeight) {
        picWav_->resize(picWav_->width(), plotHeight);
        picHD_->resize(picHD_->width(), plotHeight);
        lblDataRate_->move(lblDataRate_->x(), plotHeight - lblDataRate_->height() - 2);
    }
    // The hidden panels are moved too, so whichever one is shown next is already in line with the
    // plot.
    for (QWidget* panel : {static_cast<QWidget*>(fraLIF_), static_cast<QWidget*>(fraColor_),
                           static_cast<QWidget*>(fraHD_)})
        panel->move(panel->x(), top);
    int y = top + panelHeight + 2;
    lblSignalCaption_->move(lblSignalCaption_->x(), y + 5);
    lblSignal_->move(lblSignal_->x(), y);
    txtColor_->move(txtColor_->x(), y + 3);
    shpWaveColor_->move(shpWaveColor_->x(), y);
    y += kSignalRowHeight;
    for (QWidget* frame : {static_cast<QWidget*>(fraPresFlow_), static_cast<QWidget*>(fraFit_)}) {
        // A hidden frame takes no room, and the one after it moves up. leastHeight() skips the
        // same frames.
        if (frame->isHidden()) continue;
        frame->move(frame->x(), y);
        y += frame->height() + 2;
    }
    y = std::max(y, sheetHeight - cmdAdvanced_->height() - 2);
    cmdAdvanced_->move(cmdAdvanced_->x(), y);
    Command1_->move(Command1_->x(), y);
    // least_ is 0 only before the first layout, which is not reported. The new value is stored
    // before the callback runs, so a handler that resizes the window, and so comes back here,
    // finds no change and does not call itself again.
    if (least != least_) {
        const bool first = least_ == 0;
        least_ = least;
        if (!first && onLeastHeightChanged) onLeastHeightChanged();
    }
}

// A field for display only: it cannot be edited or take the focus, so clicking it leaves the keys
// with the plot. An index below 0 means the field is not one of a numbered set and gets no "index"
// property.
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

// Mode 1 gives the 530 to 670nm set; every other value gives the 350 to 500nm set.
void frmWave::setChannelLabels(int mode) {
    static const char* const zanto[4] = {"350nm", "400nm", "450nm", "500nm"};
    static const char* const dravlin[4] = {"530nm", "570nm", "620nm", "670nm"};
    for (int i = 0; i < 4; ++i)
        lblChan_[static_cast<size_t>(i)]->setText(QString::fromLatin1(mode == 1 ? dravlin[i] : zanto[i]));
}

void frmWave::setMarker(const std::string& name, bool solid) {
    auto* shape = picMath_->findChild<QFrame*>(QString::fromStdString(name));
    // A name that is not in the legend is passed over without effect. The local fill below hides
    // the helper function of the same name, so the style is written out here.
    if (shape == nullptr) return;
    const char* fill = !solid ? "transparent" : name == "shpFit" ? "yellow" : "black";
    shape->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(QLatin1String(fill)));
}

// Sets only the texts and the colour patch. Whether the frame is seen is decided in render(), so
// results can be written while it is hidden.
void frmWave::showFitResults(const std::array<std::string, 5>& tau, const std::array<std::string, 6>& areas,
                             int32_t colour) {
    for (size_t i = 0; i < 5; ++i) txtTau_[i]->setText(QString::fromStdString(tau[i]));
    for (size_t i = 0; i < 6; ++i) txtpVs_fit_[i]->setText(QString::fromStdString(areas[i]));
    fill(shpWaveColor_fit_, colour);
}

void frmWave::startCounter() {
    txtCounter_->setText(QStringLiteral("0"));
    txtCounter_->show();
    tmrCounter_.start();
}

void frmWave::tmrCounter_Timer() {
    txtCounter_->setText(QString::number(host_.scopeAcquisitionCount()));
    // repaint() draws the number at once, where update() would wait for the event loop to come
    // round again.
    txtCounter_->repaint();
}

// The ratio and target fields are hidden along with the counter. The next showTexts() sets them
// again from txtRatioVisible.
void frmWave::stopCounter() {
    tmrCounter_.stop();
    txtCounter_->hide();
    txtRatio_->hide();
    txtTarget_->hide();
}

void frmWave::render() {
    // Set before the panels are switched, because that can resize the plot through arrangeRows(),
    // and the resize handlers draw only when this is true.
    rendered_ = true;
    const WaveViewState& s = view_.state;
    // The panel follows the instrument of the program's mode, before anything has been plotted too.
    const bool hd = s.hdMode || modes_.gHDMode, colour = (s.colourMode || modes_.gColorMode) && !hd;
    // Just one of the three panels is shown, with HD going before colour: if both modes are on, hd
    // is true and colour false, and only fraHD_ appears. Each change runs arrangeRows(), so the
    // sizes are settled before drawPlot() below.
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
    if (!s.hdMode && s.colourMode) {
        // The wavelength scale is drawn on the form under the plot, its labels a little below the
        // plot's foot: the panel leaves room for them, whatever the font's size.
        layer_.SetTarget(canvas());
        // The band is rounded up to whole pixels so the foot of the labels is not cut. With 15
        // twips to the pixel, a sum of 241 twips gives 17 pixels and not 16.
        const int band = static_cast<int>(
            std::ceil((kHorizontalLabelDrop + layer_.LabelHeight(kScaleLabelSize)) / kTwipsPerPixel));
        if (band != wavelengthBand_) {
            // The band is stored before the rows are arranged. That may resize the plot and enter
            // drawPlot() again, which then finds the band unchanged and goes on to draw without a
            // further round.
            wavelengthBand_ = band;
            arrangeRows();
        }
    }
    // The axis is drawn on the form along the plot's left edge.
    layer_.SetTargetAndClear(canvas());
    const auto boundaries = view_.boundaries();
    if (s.hdMode) {
        // Bar positions come in twips and are divided by 15. The bars stand 64 pixels apart, from
        // x = 15 to 207. A height under 15 twips would come out as 0, so at least 1 pixel is kept
        // and an empty channel still shows a line.
        for (size_t i = 0; i < 4; ++i)
            shpSig_[i]->setGeometry(static_cast<int>(15 + 64 * i), s.barTop[i] / 15, 48,
                                    std::max(1, s.barHeight[i] / 15));
        AxisSpec a;
        a.orientation = AxisOrientation::VerticalUp;
        a.labelSize = kScaleLabelSize;
        a.top = static_cast<float>(picHD_->y() * kTwipsPerPixel);
        a.left = static_cast<float>(picHD_->x() * kTwipsPerPixel);
        a.height = static_cast<float>(picHD_->height() * kTwipsPerPixel);
        a.width = static_cast<float>(picHD_->width() * kTwipsPerPixel);
        a.intervals = 5;
        // The limits are copied into locals, so the state stays as it is whatever the call does
        // with its arguments.
        float mn = s.axisMin, mx = s.axisMax;
        DrawAxisLabels(layer_, a, mn, mx);
        canvas().refresh();
        // HD mode has bars and no trace, so neither the waveform picture nor the wavelength scale
        // is drawn.
        return;
    }
    Canvas& pic = picWav_->canvas();
    // From here the layer draws on the plot picture. It has to be turned back to the form before
    // the scales, which lie outside the picture.
    layer_.SetTargetAndClear(pic);
    const float h = static_cast<float>(pic.scaleHeight()), w = static_cast<float>(pic.scaleWidth());
    int drew = 0;
    // The raw waveform is drawn unless the fit reports 1, so asking for a fit that gives another
    // result still leaves a trace on the plot.
    if (s.drawFit) drew = Fit_DrawCurve(layer_, pick_.gFitCurves, s.fitChannel, 0, 0, h, w, scale_, boundaries);
    if (drew != 1) DrawWaveform(layer_, s.plotted, 0, 0, h, w, scale_, 0, false, -1, boundaries);
    pic.refresh();

    // SetTarget() is enough here, since the form was already cleared at the start of the drawing.
    layer_.SetTarget(canvas());
    AxisSpec a;
    a.orientation = AxisOrientation::VerticalUp;
    a.labelSize = kScaleLabelSize;
    a.top = static_cast<float>(picWav_->y() * kTwipsPerPixel);
    a.left = static_cast<float>(picWav_->x() * kTwipsPerPixel);
    a.height = h;
    a.width = w;
    a.intervals = 5;
    float mn = scale_.gWaveMin, mx = scale_.gWaveMax;
    DrawAxisLabels(layer_, a, mn, mx);
    if (s.colourMode) {
        // The wavelength scale starts as a copy of the vertical one, so both are laid out from the
        // same plot rectangle. It runs over a fixed 350 to 1000, not over limits from the state.
        AxisSpec x = a;
        x.orientation = AxisOrientation::Horizontal;
        x.intervals = 14;
        float lo = 350, hi = 1000;
        DrawAxisLabels(layer_, x, lo, hi);
    }
    // The scale's labels are on the form: shown again also when only the plot was resized.
    canvas().refresh();
}

void frmWave::showTexts() {
    const WaveViewState& s = view_.state;
    txtRatio_->setVisible(s.txtRatioVisible);
    txtTarget_->setVisible(s.txtRatioVisible);
    txtRatio_->setText(QString::fromStdString(s.txtRatio));
    fraOptChan_->setVisible(s.fraOptChanVisible);
    // The order is that of the panel: four areas, the total, then four shares.
    for (size_t i = 0; i < 9; ++i) txtpVs_[i]->setText(QString::fromStdString(s.txtpVs[i]));
    // The empty style sheet in the other case is needed to take the red away again after an
    // earlier plot.
    txtpVs_[0]->setStyleSheet(s.txtpVs0Red ? QStringLiteral("color: red;") : QString());
    lblSignal_->setText(QString::fromStdString(s.lblSignal));
    txtColor_->setText(QString::fromStdString(s.txtColor));
    // The text stays readable on any colour.
    const int lum = (s.colour & 0xFF) * 3 + ((s.colour >> 8) & 0xFF) * 6 + ((s.colour >> 16) & 0xFF);
    // Red, green and blue are weighted 3, 6 and 1, so white gives 2550 and the limit 1275 is half
    // of that. Pure green reaches 1530 and gets black text; pure red reaches 765 and gets white.
    txtColor_->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                                 .arg(css(s.colour), lum > 1275 ? QStringLiteral("black") : QStringLiteral("white")));
    // All three patches are painted whichever panel is up, so a change of panel shows the present
    // colour. The patch in the fit frame is separate and gets its colour in showFitResults().
    fill(shpWaveColor_, s.colour);
    fill(shpWaveColor_Clr_, s.colour);
    fill(shpWaveColor_HD_, s.colour);
    for (size_t i = 0; i < 3; ++i) {
        txtXYZ_[i]->setText(QString::fromStdString(s.txtXYZ[i]));
        txtRGB_[i]->setText(QString::fromStdString(s.txtRGB[i]));
    }
    for (size_t i = 0; i < 4; ++i) txtMunsell_[i]->setText(QString::fromStdString(s.txtMunsell[i]));
    lblMaxCounts_Raw_->setText(QString::fromStdString(s.lblMaxCounts_Raw));
    // The raw count is shown only in colour mode, and only when there is a text for it.
    lblMaxCounts_Raw_->setVisible(s.colourMode && !s.lblMaxCounts_Raw.empty());
    // An empty text is shown as "-", the same mark the fields start with, so a missing value is
    // not taken for a zero.
    for (size_t i = 0; i < 16; ++i)
        if (txtInt_[i]) txtInt_[i]->setText(QString::fromStdString(s.txtInt[i].empty() ? "-" : s.txtInt[i]));
}

}  // namespace display
