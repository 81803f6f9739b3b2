/*
 * Shows a pressure test run by acq::PpdtTest: the window feeds it pressures, timer ticks and
 * edited scales, and draws what it returns. presFlowReadouts brings in the live values while the
 * window is visible, and the logic asks for drawing through onPlot and onPlotClear. sync brings
 * the End button, the timer and the average texts in line with the logic, so it has to follow a
 * start, a tick or an end of the test. A permitted close resets the window and hides it, so the
 * same object serves the next test.
 */
#include "app/field_checks/frm_ppdt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/field_checks/plot_frame.h"
#include "core/regional.h"
#include "display/draw/gdi_colour.h"
#include "display/draw/plot_picture.h"
#include "display/windows/tool_window.h"

namespace app {

namespace {

QLineEdit* box(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
               const QString& tip = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    e->setAlignment(Qt::AlignRight);
    if (!tip.isEmpty()) e->setToolTip(tip);
    return e;
}

// A read-out's empty figure: shown only, so in the operator's decimal sign.
QString zero(const char* pattern) { return QString::fromStdString(core::regional::formatNumber(0.0, pattern)); }

// The vertical centring is added to whatever alignment is asked for. With the same height of 22 as
// box(), a label given the same y lines up with the text in its box.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 22);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

}  // namespace

// logic_ is built before any widget, because the scale boxes take their first texts from it.
frmPPDT::frmPPDT(modFileIO::Context& files, core::Prompter& prompter,
                 std::function<std::string()> currentDepthText, QWidget* parent)
    : QWidget(parent, display::kToolWindow), logic_(files, prompter, std::move(currentDepthText)) {
    setObjectName(QStringLiteral("frmPPDT"));
    setWindowTitle(QString::fromLatin1(acq::kPpdtCaption));
    setFixedSize(760, 470);

    // Scales.
    auto* fraScale = new QGroupBox(QStringLiteral("Scaling"), this);
    fraScale->setObjectName(QStringLiteral("fraScaling"));
    fraScale->setGeometry(8, 6, 226, 140);
    static const char* const scaleLabels[4] = {"Time Min (minutes)", "Time Max (minutes)", "Pres Min (PSI)",
                                               "Pres Max (PSI)"};
    for (int k = 0; k < 4; ++k) {
        // The index k ties caption, box and logic_.txtScale[k] together, so all three must keep
        // one order. Rows are 28 pixels apart: k = 3 stands at 22 + 84 = 106 and ends at 128,
        // inside the group's 140.
        auto* t = box(fraScale, QStringLiteral("txtScale(%1)").arg(k),
                      QString::fromStdString(logic_.txtScale[static_cast<size_t>(k)]), 140, 22 + k * 28, 66,
                      QStringLiteral("Hit Enter to Apply"));
        label(fraScale, QString::fromLatin1(scaleLabels[k]), 10, 22 + k * 28, 126);
        t->installEventFilter(this);
        // Each edit goes to the logic at once, but only as text; the key filter is what tells the
        // logic to act on it. Form_Load's setText also passes here and merely writes the same text
        // back.
        connect(t, &QLineEdit::textChanged, this,
                [this, k](const QString& text) { logic_.txtScale[static_cast<size_t>(k)] = text.toStdString(); });
        txtScale_[static_cast<size_t>(k)] = t;
    }

    // The test and the live read-outs.
    auto* fraPPDT = new QGroupBox(QStringLiteral("PPDT"), this);
    fraPPDT->setObjectName(QStringLiteral("fraPPDT"));
    fraPPDT->setGeometry(8, 154, 226, 214);
    label(fraPPDT, QStringLiteral("Pres Dwn Avg:"), 10, 24, 100);
    txtPresAvg_ = box(fraPPDT, QStringLiteral("txtPresAvg"), zero("0.00"), 104, 24, 62,
                      QStringLiteral("PSI Absolute"));
    txtPresAvg_->setReadOnly(true);
    lblPresCount_ = label(fraPPDT, QStringLiteral("0"), 170, 24, 50);
    lblPresCount_->setObjectName(QStringLiteral("lblPresCount"));
    lblPresCount_->setToolTip(QStringLiteral("Samples in the last average"));
    label(fraPPDT, QStringLiteral("Pres Dwn Raw"), 10, 58, 100);
    txtPresDown_ = box(fraPPDT, QStringLiteral("txtPresDown"), zero("0.00"), 104, 58, 62,
                       QStringLiteral("PSI Absolute"));
    label(fraPPDT, QStringLiteral("Pres Up Raw"), 10, 86, 100);
    txtPres_ = box(fraPPDT, QStringLiteral("txtPres"), zero("0.00"), 104, 86, 62,
                   QStringLiteral("PSI Relative"));
    label(fraPPDT, QStringLiteral("Flow"), 10, 114, 100);
    txtFlow_ = box(fraPPDT, QStringLiteral("txtFlow"), zero("0.0"), 104, 114, 62);
    label(fraPPDT, QStringLiteral("mL/min"), 170, 114, 52);
    for (QLineEdit* e : {txtPresDown_, txtPres_, txtFlow_}) e->setReadOnly(true);
    cmdEnd_ = new QPushButton(QStringLiteral("End Test"), fraPPDT);
    cmdEnd_->setObjectName(QStringLiteral("cmdEnd"));
    cmdEnd_->setGeometry(10, 160, 206, 36);
    cmdEnd_->setEnabled(false);
    connect(cmdEnd_, &QPushButton::clicked, this, [this] {
        logic_.cmdEnd_Click();
        sync();
    });

    picFrame_ = new display::PlotPicture(this);
    picFrame_->setObjectName(QStringLiteral("picFrame"));
    picFrame_->setGeometry(242, 6, 510, 456);
    picPlot_ = new display::PlotPicture(picFrame_);
    picPlot_->setObjectName(QStringLiteral("picPlot"));
    picPlot_->setGeometry(52, 14, 440, 374);
    // The canvases need their size before Form_Load at the end of the constructor draws the axes.
    picFrame_->canvas().resizePixels(picFrame_->width(), picFrame_->height());
    picPlot_->canvas().resizePixels(picPlot_->width(), picPlot_->height());
    connect(picFrame_, &display::PlotPicture::resized, this, &frmPPDT::PPDT_Plot);
    connect(picPlot_, &display::PlotPicture::resized, this, &frmPPDT::PPDT_Plot);

    tmrPPDT_.setObjectName(QStringLiteral("tmrPPDT"));
    // Only the interval is set here; the timer is started by sync once the logic reports a running
    // test.
    tmrPPDT_.setInterval(acq::kPpdtIntervalMs);
    connect(&tmrPPDT_, &QTimer::timeout, this, &frmPPDT::tmrPPDT_Timer);
    // The callbacks are in place before Form_Load, so the logic can already reach the plot while
    // it loads.
    logic_.onPlot = [this] { PPDT_Plot(); };
    logic_.onPlotClear = [this] { PPDT_PlotClear(); };
    // A test file that cannot take a line is said without stopping the timer (the test goes on).
    logic_.notice = [this](const std::string& text) {
        // show() returns at once, unlike exec(), so no nested event loop runs inside the caller.
        // Each notice gets a box of its own, which deletes itself when closed or goes with this
        // window.
        auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(acq::kPpdtCaption),
                                    QString::fromStdString(text), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msgPpdtNotice"));
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };

    Form_Load();
}

frmPPDT::~frmPPDT() = default;

// The window is shown before the start because presFlowReadouts drops readings while it is hidden,
// and the average would get none. sync runs after a failed start too, so button and timer match
// the logic either way.
bool frmPPDT::runPPDT(float startPressure) {
    if (isHidden()) show();
    const bool started = logic_.start(startPressure);
    sync();
    return started;
}

void frmPPDT::presFlowReadouts(const std::string& flow, const std::string& pres, const std::string& presDown,
                               float presDownValue) {
    // Qt counts a covered or minimised window as visible, so averaging goes on there; it pauses
    // only when the window is hidden.
    if (!isVisible()) return;
    txtFlow_->setText(QString::fromStdString(flow));
    txtPres_->setText(QString::fromStdString(pres));
    txtPresDown_->setText(QString::fromStdString(presDown));
    // The number comes separately from its text, so the average does not suffer from the rounding
    // of the display. The average box itself changes only when showTexts next runs.
    logic_.UpdatePres(presDownValue);
}

// sync follows the logic's tick so that timer and End button are right if the tick ended the test.
void frmPPDT::tmrPPDT_Timer() {
    logic_.tmrPPDT_Timer();
    sync();
}

// The vertical range, pressure, is passed first and the horizontal one, time, second; swapped, the
// axes would no longer match the curve.
void frmPPDT::DrawAxes(const acq::PpdtScales& s) {
    DrawPlotFrame(layer_, *picFrame_, *picPlot_, display::fromQColor(palette().color(QPalette::Button)),
                  {s.presMin, s.presMax, 4}, {s.timeMin, s.timeMax, 4});
}

void frmPPDT::PPDT_PlotClear() {
    display::Canvas& plot = picPlot_->canvas();
    plot.setBackColor(display::kWhite);
    plot.cls();
    plot.refresh();
}

// Draws the whole curve anew from the logic's segments, so changed scales apply to old points as
// well as new ones. The scales are read once, which keeps axes and curve on the same ranges.
void frmPPDT::PPDT_Plot() {
    const acq::PpdtScales s = logic_.scales();
    PPDT_PlotClear();
    DrawAxes(s);
    display::Canvas& plot = picPlot_->canvas();
    const float w = static_cast<float>(plot.scaleWidth()), h = static_cast<float>(plot.scaleHeight());
    plot.drawWidth = 1;
    plot.drawStyle = 0;
    for (const acq::PpdtSegment& seg : logic_.curve()) {
        const acq::PpdtXY p = acq::ppdtPlotPosition(seg.x1, seg.y1, s, w, h);
        const acq::PpdtXY q = acq::ppdtPlotPosition(seg.x2, seg.y2, s, w, h);
        plot.line(p.x, p.y, q.x, q.y, display::kBlack);
    }
    plot.refresh();
    showTexts();
}

void frmPPDT::showTexts() {
    txtPresAvg_->setText(QString::fromStdString(logic_.presAvgText()));
    lblPresCount_->setText(QString::fromStdString(logic_.presCountText()));
}

// Starts or stops the timer only when its state differs from the logic's. Since sync runs on every
// tick, an unconditional start() would restart the interval each time.
void frmPPDT::sync() {
    cmdEnd_->setEnabled(logic_.endEnabled());
    if (logic_.running() && !tmrPPDT_.isActive()) tmrPPDT_.start();
    if (!logic_.running() && tmrPPDT_.isActive()) tmrPPDT_.stop();
    showTexts();
}

void frmPPDT::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; the beep is the only sign of the refusal given
    // here.
    if (logic_.refuseClose()) {
        QApplication::beep();
        event->ignore();
        return;
    }
    // Closed, the window comes back as freshly loaded: default scales and empty read-outs.
    event->accept();
    // The reset happens at the close because the object lives on hidden, and the show() in runPPDT
    // loads nothing.
    Form_Load();
}

// The logic is reset first, since the boxes are then filled from it.
void frmPPDT::Form_Load() {
    logic_.Form_Load();
    for (size_t k = 0; k < 4; ++k) txtScale_[k]->setText(QString::fromStdString(logic_.txtScale[k]));
    txtPresDown_->setText(zero("0.00"));
    txtPres_->setText(zero("0.00"));
    txtFlow_->setText(zero("0.0"));
    // The axes come from a default-built PpdtScales, not from the scale boxes.
    DrawAxes(acq::PpdtScales{});
    PPDT_PlotClear();
    showTexts();
}

// Watches the scale boxes but passes every key on. With "1" in a box, typing 9 makes the logic act
// while the text is still "1"; then the box turns to "19" and textChanged stores that. Return and
// the keypad's Enter count as the same key.
bool frmPPDT::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* t : txtScale_) {
            if (watched != t) continue;
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Before the key reaches the box: a 9 redraws with the text as it was.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) logic_.txtScale_KeyDown(acq::kPpdtKeyEnter);
            else if (key == Qt::Key_9) logic_.txtScale_KeyDown(acq::kPpdtKeyRedraw);
        }
    }
    return QWidget::eventFilter(watched, event);
}

frmPPDT& ppdtWindow(QPointer<frmPPDT>& holder, modFileIO::Context& files, core::Prompter& prompter,
                    std::function<std::string()> currentDepthText, QWidget* owner) {
    // Only the first call uses files, prompter, currentDepthText and owner. If the owner has
    // deleted the window, holder is null again and a new one is made.
    if (!holder) holder = new frmPPDT(files, prompter, std::move(currentDepthText), owner);
    return *holder;
}

}  // namespace app
