/*
 * Builds the string pot window and moves readings from acq::PotCheck to the screen. A tick of
 * Timer1 runs the logic, whose lines come back through the segment sink to drawSegment; the tick
 * then copies the voltage text and repaints the plot. The Record button and the timer follow the
 * logic: a handler changes the logic first and then calls sync. The canvas holds only pixels, so
 * after a resize the axes, the example and the capture are drawn again from the logic.
 */
#include "app/field_checks/frm_pot.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "acquisition/fch.h"
#include "app/field_checks/plot_frame.h"
#include "display/draw/gdi_colour.h"
#include "display/draw/plot_picture.h"

namespace app {

namespace {

QFont tahoma(const QFont& base) {
    QFont f = base;
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    return f;
}

}  // namespace

frmPot::frmPot(cRYN_Depth& depth, core::Prompter& prompter, const std::string& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(depth, prompter) {
    setObjectName(QStringLiteral("frmPot"));
    setWindowTitle(QString::fromLatin1(acq::kPotCaption));
    setFont(tahoma(font()));
    setFixedSize(780, 470);

    auto* Frame10 = new QGroupBox(QStringLiteral("Instructions"), this);
    Frame10->setObjectName(QStringLiteral("Frame10"));
    Frame10->setGeometry(8, 6, 226, 250);
    txtHelp_ = new QPlainTextEdit(Frame10);
    txtHelp_->setObjectName(QStringLiteral("txtHelp"));
    txtHelp_->setReadOnly(true);
    txtHelp_->setGeometry(8, 20, 210, 222);

    auto* fraDepthInput = new QGroupBox(QStringLiteral("Input"), this);
    fraDepthInput->setObjectName(QStringLiteral("fraDepthInput"));
    fraDepthInput->setGeometry(8, 264, 226, 60);
    txtRawDepth_ = new QLineEdit(fraDepthInput);
    txtRawDepth_->setObjectName(QStringLiteral("txtRawDepth"));
    txtRawDepth_->setReadOnly(true);
    txtRawDepth_->setAlignment(Qt::AlignRight);
    txtRawDepth_->setFont(QFont(QStringLiteral("Courier New"), 10));
    txtRawDepth_->setGeometry(10, 24, 110, 24);
    auto* Label10 = new QLabel(QStringLiteral("Volts"), fraDepthInput);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setGeometry(128, 27, 60, 18);

    auto* Frame1 = new QGroupBox(QStringLiteral("30 second capture"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 332, 226, 70);
    cmdRecord_ = new QPushButton(QStringLiteral("Record"), Frame1);
    cmdRecord_->setObjectName(QStringLiteral("cmdRecord"));
    cmdRecord_->setGeometry(10, 24, 206, 34);
    QFont bold = cmdRecord_->font();
    bold.setBold(true);
    cmdRecord_->setFont(bold);

    picFrame_ = new display::PlotPicture(this);
    picFrame_->setObjectName(QStringLiteral("picFrame"));
    picFrame_->setGeometry(244, 6, 528, 456);
    picPlot_ = new display::PlotPicture(picFrame_);
    picPlot_->setObjectName(QStringLiteral("picPlot"));
    picPlot_->setGeometry(52, 14, 460, 374);
    // The canvases get their pixel size before the resized signals are connected, so the first
    // redrawAll has real dimensions to scale by and no earlier signal can start one before the
    // example is loaded.
    picFrame_->canvas().resizePixels(picFrame_->width(), picFrame_->height());
    picPlot_->canvas().resizePixels(picPlot_->width(), picPlot_->height());
    connect(picFrame_, &display::PlotPicture::resized, this, &frmPot::redrawAll);
    connect(picPlot_, &display::PlotPicture::resized, this, &frmPot::redrawAll);

    static const char* const legends[2] = {"EXAMPLE", "CAPTURE"};
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(QString::fromLatin1(legends[i]), this);
        t->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignCenter);
        // The two legends fill the width of the group boxes above: they start at 8 and 124, and
        // the second ends at 234, which is 8 + 226.
        t->setGeometry(8 + i * 116, 412, 110, 24);
        t->setStyleSheet(i == 0 ? QStringLiteral("color: black; font-weight: bold;")
                                : QStringLiteral("color: red; font-weight: bold;"));
        Text1_[static_cast<size_t>(i)] = t;
    }

    Timer1_.setObjectName(QStringLiteral("Timer1"));
    Timer1_.setInterval(acq::kPotIntervalMs);
    connect(&Timer1_, &QTimer::timeout, this, &frmPot::Timer1_Timer);
    connect(cmdRecord_, &QPushButton::clicked, this, [this] {
        logic_.cmdRecord_Click();
        sync();
    });
    // The sink is the only route from the logic to drawSegment, so it has to be set before
    // redrawAll below draws the example.
    logic_.setSegmentSink([this](acq::PotPoint a, acq::PotPoint b, std::int32_t c) { drawSegment(a, b, c); });

    // Load.
    txtHelp_->setPlainText(QString::fromStdString(acq::potInstructions()).replace(QStringLiteral("\r\n"), "\n"));
    logic_.load(programFolder);
    redrawAll();
    sync();
}

frmPot::~frmPot() = default;

// Draws the axes and blanks the plot to white. The curves are wiped as well, so the caller has to
// draw them again.
void frmPot::drawFrame() {
    DrawPlotFrame(layer_, *picFrame_, *picPlot_, display::fromQColor(palette().color(QPalette::Button)),
                  {0, acq::kPotYMax, 11}, {0, acq::kPotXMax, 6});
    display::Canvas& plot = picPlot_->canvas();
    plot.setBackColor(display::kWhite);
    plot.cls();
}

// The frame goes first because drawFrame clears the plot. The capture follows the example so that
// its lines lie on top where the two cross.
void frmPot::redrawAll() {
    drawFrame();
    logic_.plotExample();
    logic_.plotCapture();
    picPlot_->canvas().refresh();
}

// Scales both ends by the canvas size of the moment, so the same points fit again after a resize.
// It does not refresh; the callers do that once after a batch of segments.
void frmPot::drawSegment(acq::PotPoint a, acq::PotPoint b, std::int32_t colour) {
    display::Canvas& plot = picPlot_->canvas();
    const float w = static_cast<float>(plot.scaleWidth()), h = static_cast<float>(plot.scaleHeight());
    const acq::PotPlotXY p = acq::potPlotPosition(a, w, h), q = acq::potPlotPosition(b, w, h);
    plot.drawWidth = 1;
    plot.drawStyle = 0;
    plot.line(p.x, p.y, q.x, q.y, colour);
}

// The logic runs first, so text and plot show this tick's reading. sync comes last because a tick
// may end the capture, and the timer then has to stop.
void frmPot::Timer1_Timer() {
    logic_.Timer1_Timer();
    txtRawDepth_->setText(QString::fromStdString(logic_.rawDepthText()));
    picPlot_->canvas().refresh();
    sync();
}

void frmPot::closeEvent(QCloseEvent* event) {
    // No capture runs on behind a closed window.
    logic_.stop();
    // Stops Timer1, now that the logic has been stopped.
    sync();
    QWidget::closeEvent(event);
}

// Calling start() on a running QTimer restarts its interval, so the isActive test lets sync run on
// every tick without shifting the next one.
void frmPot::sync() {
    cmdRecord_->setEnabled(logic_.recordEnabled());
    if (logic_.capturing() && !Timer1_.isActive()) Timer1_.start();
    if (!logic_.capturing() && Timer1_.isActive()) Timer1_.stop();
}

frmPot& showStringPotCheck(QPointer<frmPot>& holder, fCH& hub, core::Prompter& prompter,
                           const std::string& programFolder, QWidget* owner) {
    // The holder turns null when the owner deletes the window, and a new one is then made. While
    // the window exists, hub, prompter and programFolder are not looked at.
    if (!holder) holder = new frmPot(hub.cDepth(), prompter, programFolder, owner);
    holder->show();
    holder->raise();
    holder->activateWindow();
    return *holder;
}

}  // namespace app
