/*
 * Shows oxygen readings with their log buttons, keeping the window's state apart from its widgets.
 * O2Window holds texts and flags as plain data and passes requests to optional service callbacks;
 * frmO2 builds the Qt controls and forwards clicks and edits to it. The way back runs through the
 * changed callback, which frmO2 points at sync() to copy the state into the controls. The syncing_
 * flag keeps that copying from being taken for typing.
 */
#include "app/frm_o2.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/regional.h"
#include "instruments/o2/cryn_o2.h"
#include "display/windows/drag_formats.h"

namespace app {

// Takes the left edge and width from the command window and fills the height below lifFrameTop: a
// 300 by 900 window at (100, 0) with lifFrameTop 600 gives left 100, top 600, width 300, height
// 300.
QRect o2WindowPlacement(const QRect& commandWindow, int lifFrameTop) {
    return QRect(commandWindow.left(), lifFrameTop, commandWindow.width(), commandWindow.height() - lifFrameTop);
}

void O2Window::Form_Load() {
    if (s_.wtmMenuOff) s_.wtmMenuOff();
}

void O2Window::cmdRecordLog_Click(int index) {
    if (index == 0) {
        if (s_.recordStart) s_.recordStart();
    } else if (index == 1) {
        if (s_.requestStop) s_.requestStop();
    }
}

void O2Window::cmdLoadLog_Click() {
    if (s_.clearLoadedFromBrowse) s_.clearLoadedFromBrowse();
    if (s_.loadLog) s_.loadLog();
}

// The press arrives before the click, so the flag set here is ready when cmdPrint_Click reads it.
// The test is exact: other state values leave the flag unchanged.
void O2Window::cmdPrint_MouseDown(int /*index*/, int /*button*/, int shift) {
    if (shift == 1) generic = true;
}

// Takes the flag for this one output and clears it afterwards, so the next output is generic only
// after another Shift press.
void O2Window::cmdPrint_Click(int index) {
    const bool g = generic;
    if (s_.outputLog) s_.outputLog(index, g);
    generic = false;
}

// Serves both new readings and typed edits. The text is stored before notify(), so a refresh that
// follows a keystroke finds the box already equal and leaves it alone.
void O2Window::setTxtO2(const std::string& text) {
    txtO2 = text;
    if (s_.commandO2) s_.commandO2(text);
    notify();
}

// The first three texts are stored without a notification; setTxtO2 comes last because its
// notify() then covers all four in one refresh. It also sends the formatted oxygen text to
// commandO2.
void O2Window::showReading(const cRYN_O2& o2) {
    txtAmplitude = std::to_string(o2.Amplitude());
    txtPhase = core::regional::formatNumber(o2.Phase(), "#0.00");
    txtTemperature = core::regional::formatNumber(o2.Temperature(), "#0.00");
    setTxtO2(core::regional::formatNumber(o2.Oxygen(), "#0.00"));
}

void O2Window::setLogInMemory(bool inMemory) {
    printEnabled = inMemory;
    notify();
}

void O2Window::setRecordEnabled(bool enabled) {
    recordEnabled = enabled;
    notify();
}

// Sets both flags together, so exactly one of the two buttons is marked visible.
void O2Window::showRecording(bool recording) {
    endVisible = recording;
    recordVisible = !recording;
    notify();
}

namespace {
QLineEdit* readout(const char* name, const char* text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(9.0);
    e->setFont(f);
    return e;
}
QPushButton* button(const char* name, const char* caption, const char* tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (tip != nullptr) b->setToolTip(tip);
    return b;
}
}  // namespace

frmO2::frmO2(O2Window::Services services, QWidget* parent) : QWidget(parent), logic_(std::move(services)) {
    setObjectName("frmO2");
    setWindowTitle("O2");
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    cmdRecordLog_[0] = button("cmdRecordLog(0)", "Record (F3)",
                              "Logging function enabled only after valid RE is acquired", this);
    cmdRecordLog_[1] = button("cmdRecordLog(1)", "End (F3)", nullptr, this);
    cmdLoadLog_ = button("cmdLoadLog", "Open (^O)", "Load logs from file for graphing/examination", this);
    cmdPrint_[0] = button("cmdPrint(0)", "JPG (^J)", "Hold [Shift] key to use generic info on log", this);
    cmdPrint_[1] = button("cmdPrint(1)", "Print (^P)",
                          "Hold [Shift] key to use generic info on log :: Portrait 8.5x11 only", this);
    // End takes Record's place while a log is recorded: both share one cell.
    buttons->addWidget(cmdRecordLog_[0], 0, 0);
    buttons->addWidget(cmdRecordLog_[1], 0, 0);
    buttons->addWidget(cmdLoadLog_, 0, 1);
    buttons->addWidget(cmdPrint_[0], 1, 0);
    buttons->addWidget(cmdPrint_[1], 1, 1);
    v->addLayout(buttons);

    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);

    auto* readouts = new QGridLayout;
    readouts->setHorizontalSpacing(6);
    readouts->setVerticalSpacing(3);
    txtAmplitude_ = readout("txtAmplitude", "0", this);
    txtPhase_ = readout("txtPhase", "0", this);
    txtTemperature_ = readout("txtTemperature", "0", this);
    readouts->addWidget(new QLabel("Amplitude", this), 0, 0);
    readouts->addWidget(txtAmplitude_, 0, 1);
    readouts->addWidget(new QLabel("Phase", this), 1, 0);
    readouts->addWidget(txtPhase_, 1, 1);
    readouts->addWidget(new QLabel("Temp. (C)", this), 2, 0);
    readouts->addWidget(txtTemperature_, 2, 1);
    readouts->setColumnStretch(1, 1);
    v->addLayout(readouts);

    auto* fraO2 = new QGroupBox(this);
    fraO2->setObjectName("fraO2");
    auto* h = new QHBoxLayout(fraO2);
    h->setContentsMargins(6, 4, 6, 4);
    auto* oxygen = new QLabel("Oxygen", fraO2);
    QFont big = font();
    big.setPointSizeF(11.0);
    big.setBold(true);
    oxygen->setFont(big);
    txtO2_ = new QLineEdit("0.00", fraO2);
    txtO2_->setObjectName("txtO2");
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(14.0);
    mono.setBold(true);
    txtO2_->setFont(mono);
    txtO2_->setAlignment(Qt::AlignRight);
    auto* percent = new QLabel("%", fraO2);
    percent->setFont(big);
    auto* f9 = new QLabel("(F9)", fraO2);
    f9->setObjectName("Label1(5)");
    QFont small = font();
    small.setPointSizeF(7.0);
    f9->setFont(small);
    h->addWidget(oxygen);
    h->addWidget(txtO2_, 1);
    h->addWidget(percent);
    h->addWidget(f9);
    v->addWidget(fraO2);
    v->addStretch(1);

    connect(cmdRecordLog_[0], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(0); });
    connect(cmdRecordLog_[1], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(1); });
    connect(cmdLoadLog_, &QPushButton::clicked, this, [this] { logic_.cmdLoadLog_Click(); });
    for (int i = 0; i < 2; ++i) {
        // clicked() carries no keyboard modifiers, so the Shift state is picked up from the mouse
        // press in eventFilter.
        cmdPrint_[i]->installEventFilter(this);
        connect(cmdPrint_[i], &QPushButton::clicked, this, [this, i] { logic_.cmdPrint_Click(i); });
    }
    // textChanged fires for setText as well as for typing; the check stops sync() from feeding its
    // own text back into setTxtO2.
    connect(txtO2_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_) logic_.setTxtO2(t.toStdString());
    });
    // Set after the controls exist, because sync() uses them. The first sync() then replaces the
    // starting texts with the logic's state.
    logic_.changed = [this] { sync(); };
    sync();
    logic_.Form_Load();
}

// Drops the hook, which captures this, before the members are destroyed, so no late state change
// can run sync() on a window being torn down.
frmO2::~frmO2() {
    logic_.changed = nullptr;
}

// Only notes the Shift state; the event goes on to the base class, so the button still handles the
// press and emits its click.
bool frmO2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 2; ++i) {
            if (watched != cmdPrint_[i]) continue;
            const auto* m = static_cast<QMouseEvent*>(event);
            logic_.cmdPrint_MouseDown(i, m->button() == Qt::LeftButton ? 1 : 2, display::shiftState(m->modifiers()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmO2::place(const QRect& commandWindow, int lifFrameTop) {
    setGeometry(o2WindowPlacement(commandWindow, lifFrameTop));
}

void frmO2::sync() {
    syncing_ = true;
    cmdRecordLog_[0]->setEnabled(logic_.recordEnabled);
    cmdRecordLog_[0]->setVisible(logic_.recordVisible);
    cmdRecordLog_[1]->setVisible(logic_.endVisible);
    cmdPrint_[0]->setEnabled(logic_.printEnabled);
    cmdPrint_[1]->setEnabled(logic_.printEnabled);
    txtAmplitude_->setText(QString::fromStdString(logic_.txtAmplitude));
    txtPhase_->setText(QString::fromStdString(logic_.txtPhase));
    txtTemperature_->setText(QString::fromStdString(logic_.txtTemperature));
    // Written only on a difference, because setText moves the cursor to the end: typing in the
    // middle of the number would otherwise lose its place.
    if (txtO2_->text().toStdString() != logic_.txtO2) txtO2_->setText(QString::fromStdString(logic_.txtO2));
    syncing_ = false;
}

// The QPointer turns null when the window is destroyed, so the next call builds a new one. With a
// window still there the passed services go unused, and Record is enabled again.
frmO2& openO2Window(QPointer<frmO2>& holder, O2Window::Services services, QWidget* parent) {
    if (holder.isNull()) holder = new frmO2(std::move(services), parent);
    holder->logic().setRecordEnabled(true);
    holder->show();
    holder->raise();
    return *holder;
}

}  // namespace app
