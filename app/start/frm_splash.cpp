/*
 * Builds the start-up window from fixed-position labels and a painted picture, and turns timer
 * timeouts into ticks of a start sequence. run() attaches the sequence and starts clock and timer
 * together; onTimer() then passes on ticks until the sequence has handed over or is detached.
 * stop() detaches it, and SplashUnload() calls that before hiding the window. The sequence is
 * borrowed through a plain pointer, so it must live until stop(); while the pointer is null,
 * timeouts and Esc have nothing to drive.
 */
#include "app/start/frm_splash.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/start/start_sequence.h"

namespace app {

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 320;
constexpr int kPictureWidth = 200;  // the picture on the left, the texts on the right

// The parent owns the label, and with fixed geometry rather than a layout, a text longer than w is
// cut off.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h,
              int pointSize, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #1d2a44; background: transparent;"));
    return l;
}
}  // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // The texts start at 200 + 20 = 220 and are 520 - 220 - 16 = 284 wide, which leaves 16 pixels
    // at the right edge.
    const int x = kPictureWidth + 20;
    const int w = kWidth - x - 16;
    label(this, "lblProductName", "RYN", x, 20, w, 48, 30, true);
    label(this, "lblType", "DAQ", x, 70, w, 24, 13, true);
    // The design text doubles the ampersand so that it shows as one.
    label(this, "Label1", "LIF Data Acquistion & Viewing", x, 96, w, 22, 10);
    lblVersion_ = label(this, "lblVersion", "", x, 126, w, 20, 10, true);
    label(this, "lblComment", "Field release", x, 148, w, 18, 8);
    label(this, "lblPlatform", "Linux", x, 166, w, 18, 8);
    label(this, "lblCompanyProduct", "Morvek Technologies, Inc.", x, 196, w, 20, 10, true);
    label(this, "lblCopyright", QString::fromUtf8("\u00A9 Morvek Technologies, Inc. All rights reserved."), x,
          216, w, 18, 8);
    lblFCE_ = label(this, "lblFCE", "CAN encoder library: RS232CanEncoder", x, 236, w, 18, 8);
    lblFCE_->hide();
    lblWarning_ = label(this, "lblWarning", "", 16, kHeight - 40, kWidth - 32, 24, 10, true);
    lblWarning_->setStyleSheet(QStringLiteral("color: #8a1c1c; background: transparent;"));
    Timer1.setInterval(StartSequence::kTickMs);
    connect(&Timer1, &QTimer::timeout, this, &frmSplash::onTimer);
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void frmSplash::setVersion(int major, int minor, int revision) {
    lblVersion_->setText(QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision));
}

void frmSplash::setColourPicture(bool colour) {
    colour_ = colour;
    update();
}

void frmSplash::showFceCredit(bool show) {
    lblFCE_->setVisible(show);
}

void frmSplash::setStatus(const std::string& text) {
    lblWarning_->setText(QString::fromStdString(text));
    // repaint() draws at once, whereas the update that setText() asks for would wait for the event
    // loop, which a stage holding the thread keeps from running.
    if (isVisible()) lblWarning_->repaint();
}

QString frmSplash::status() const {
    return lblWarning_->text();
}

void frmSplash::run(StartSequence& sequence) {
    sequence_ = &sequence;
    clock_.start();
    Timer1.start();
}

void frmSplash::stop() {
    Timer1.stop();
    sequence_ = nullptr;
}

void frmSplash::onTimer() {
    if (sequence_ == nullptr) return;
    // tick() may lead to stop(), which clears sequence_; the local copy lets the loop notice that
    // and still ask the sequence afterwards.
    StartSequence* s = sequence_;
    // One tick at least; more when a stage held the thread past further ticks.
    const qint64 due = clock_.elapsed() / StartSequence::kTickMs;
    // With 500 ms ticks, 2300 ms on the clock make 4 due; if ticks() stands at 1, the loop goes on
    // until it reaches 4.
    do {
        s->tick();
    } while (sequence_ == s && !s->handedOver() && s->ticks() < due);
    if (s->handedOver()) Timer1.stop();
}

void frmSplash::SplashUnload(QWidget* mainWindow) {
    // The timer stops first, so that no further tick comes from it while the windows change
    // places.
    stop();
    if (mainWindow != nullptr) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    hide();
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && sequence_ != nullptr) {
        sequence_->escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(244, 246, 250));
    p.setPen(QColor(120, 130, 150));
    // The outline is drawn one pixel past the rectangle's size, so without the -1 its right and
    // bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The picture: a probe pushed into layered ground, its window glowing; colour mode shows the
    // soil colours instead of the fluorescence glow.
    const QRectF pic(12, 12, kPictureWidth, kHeight - 64);
    QLinearGradient sky(pic.topLeft(), pic.bottomLeft());
    sky.setColorAt(0, QColor(210, 225, 240));
    // Two stops 0.01 apart make a sharp boundary instead of a blend: on the 256 pixel high picture
    // the ground begins about 64 pixels down.
    sky.setColorAt(0.25, QColor(210, 225, 240));
    sky.setColorAt(0.26, QColor(150, 120, 85));
    sky.setColorAt(0.55, QColor(120, 95, 70));
    sky.setColorAt(0.56, QColor(170, 145, 105));
    sky.setColorAt(1, QColor(95, 80, 65));
    p.fillRect(pic, sky);
    const double cx = pic.center().x();
    p.fillRect(QRectF(cx - 6, pic.top() + 10, 12, pic.height() * 0.72), QColor(70, 75, 85));
    QPainterPath tip;
    tip.moveTo(cx - 6, pic.top() + 10 + pic.height() * 0.72);
    tip.lineTo(cx + 6, pic.top() + 10 + pic.height() * 0.72);
    tip.lineTo(cx, pic.top() + 24 + pic.height() * 0.72);
    tip.closeSubpath();
    p.fillPath(tip, QColor(70, 75, 85));
    const QPointF window(cx, pic.top() + pic.height() * 0.66);
    if (colour_) {
        const QColor bands[] = {QColor(190, 60, 50), QColor(220, 170, 60), QColor(90, 150, 80),
                                QColor(70, 110, 180)};
        // From cx + 14 the bars are 14 wide at a step of 18, so 4 pixels stay free between them.
        for (int i = 0; i < 4; ++i) p.fillRect(QRectF(cx + 14 + i * 18, window.y() - 30, 14, 60), bands[i]);
    } else {
        QRadialGradient glow(window, 46);
        glow.setColorAt(0, QColor(120, 200, 255, 230));
        glow.setColorAt(1, QColor(120, 200, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(window, 46, 46);
    }
    p.setPen(QColor(120, 130, 150));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pic);
}

}  // namespace app
