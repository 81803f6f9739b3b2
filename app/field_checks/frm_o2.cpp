/*
 * Shows the oxygen sensor's readings with buttons to record, load and print logs. O2Window holds
 * the state as plain text and flags and passes commands to the callbacks in its Services, while
 * frmO2 builds the widgets and forwards clicks and typing to it. Each state change comes back
 * through the changed callback to sync(), which writes the state into the widgets. The syncing_
 * flag keeps those writes from being taken for typing.
 */
#include "app/field_checks/frm_o2.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "core/regional.h"
#include "instruments/o2/cryn_o2.h"
#include "display/windows/drag_formats.h"

namespace app {

// Takes the command window's left edge and width and runs from the LIF frame's top to its height.
// For a 200 by 400 window at the origin with the frame at 290, the result starts at y 290 and is
// 110 high.
QRect o2WindowPlacement(const QRect& commandWindow, int lifFrameTop) {
    return QRect(commandWindow.left(), lifFrameTop, commandWindow.width(), commandWindow.height() - lifFrameTop);
}

void O2Window::Form_Load() {
    // A service may be left unset; its action is then skipped, here and in the methods below.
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
    // Cleared before loading, so the load already runs with the flag off.
    if (s_.clearLoadedFromBrowse) s_.clearLoadedFromBrowse();
    if (s_.loadLog) s_.loadLog();
}

void O2Window::cmdPrint_MouseDown(int /*index*/, int /*button*/, int shift) {
    // The press comes before the click, so the flag is ready when cmdPrint_Click reads it. Only a
    // shift state of exactly 1 sets it.
    if (shift == 1) generic = true;
}

void O2Window::cmdPrint_Click(int index) {
    const bool g = generic;
    if (s_.outputLog) s_.outputLog(index, g);
    // The choice holds for one output; the next needs Shift again.
    generic = false;
}

void O2Window::setTxtO2(const std::string& text) {
    txtO2 = text;
    // The command window's own oxygen box gets the same text, whether it came from the sensor or
    // was typed here.
    if (s_.commandO2) s_.commandO2(text);
    notify();
}

void O2Window::showReading(const cRYN_O2& o2) {
    txtAmplitude = std::to_string(o2.Amplitude());
    txtPhase = core::regional::formatNumber(o2.Phase(), "#0.00");
    txtTemperature = core::regional::formatNumber(o2.Temperature(), "#0.00");
    // Oxygen goes last because setTxtO2 notifies: the other three texts are in place by then, and
    // one sync shows the whole reading.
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

// Record and End share one place in the row, so one is shown exactly when the other is hidden.
void O2Window::showRecording(bool recording) {
    endVisible = recording;
    recordVisible = !recording;
    notify();
}

namespace {
// Sizes in pixels, fixed so the window keeps its arrangement in the room the command window leaves
// below its read-outs (about 110 px at the start size). Captions are at least as high as their
// font's line, which depends on the face the desktop gives for it.
constexpr int kMargin = 4;
// Four buttons of 70 and three gaps of 4 make a row 292 wide, from x 4 to 296; the line and the
// oxygen frame below end at the same edge.
constexpr int kButtonTop = 4, kButtonHeight = 30, kButtonWidth = 70, kButtonGap = 4;
constexpr int kReadTop = 40, kMinCaptionHeight = 14, kBoxHeight = 24, kReadWidth = 60, kReadGap = 4;

QFont pixelFont(const char* family, QFont::StyleHint hint, int pixels, bool bold = false) {
    QFont f(family);
    f.setStyleHint(hint);
    // A size in pixels, not points, keeps the text in step with the fixed pixel layout whatever
    // the screen's resolution setting.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
QLineEdit* readout(const char* name, const char* text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFont(pixelFont("Courier New", QFont::Monospace, 12));
    e->setTextMargins(0, 0, 0, 0);
    return e;
}
QPushButton* button(const char* name, const char* caption, const char* tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (tip != nullptr) b->setToolTip(tip);
    return b;
}
QLabel* caption(const char* text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}
}  // namespace

frmO2::frmO2(O2Window::Services services, QWidget* parent) : QWidget(parent), logic_(std::move(services)) {
    setObjectName("frmO2");
    setWindowTitle("O2");
    setFont(pixelFont("Tahoma", QFont::SansSerif, 11));
    // The window stands over the command window's lower half: nothing of that shows through.
    setAutoFillBackground(true);

    cmdRecordLog_[0] = button("cmdRecordLog(0)", "Record (F3)",
                              "Logging function enabled only after valid RE is acquired", this);
    cmdRecordLog_[1] = button("cmdRecordLog(1)", "End (F3)", nullptr, this);
    cmdLoadLog_ = button("cmdLoadLog", "Open (^O)", "Load logs from file for graphing/examination", this);
    cmdPrint_[0] = button("cmdPrint(0)", "JPG (^J)", "Hold [Shift] key to use generic info on log", this);
    cmdPrint_[1] = button("cmdPrint(1)", "Print (^P)",
                          "Hold [Shift] key to use generic info on log :: Portrait 8.5x11 only", this);
    // One row; End takes Record's place while a log is recorded.
    QPushButton* row[] = {cmdRecordLog_[0], cmdLoadLog_, cmdPrint_[0], cmdPrint_[1]};
    // Each step is 74, so the buttons start at x 4, 78, 152 and 226.
    for (int i = 0; i < 4; ++i)
        row[i]->setGeometry(kMargin + i * (kButtonWidth + kButtonGap), kButtonTop, kButtonWidth, kButtonHeight);
    cmdRecordLog_[1]->setGeometry(cmdRecordLog_[0]->geometry());

    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(kMargin, kButtonTop + kButtonHeight + 1, 4 * kButtonWidth + 3 * kButtonGap, 4);

    // The sensor's read-outs, each a caption over its box, and the oxygen frame beside them.
    QFont bold = font();
    bold.setBold(true);
    // The tallest of the three wins: fonts 13 high still give 14, while one of 17 gives 17 and
    // moves the boxes down with it.
    const int captionHeight =
        std::max({kMinCaptionHeight, QFontMetrics(font()).height(), QFontMetrics(bold).height()});
    txtAmplitude_ = readout("txtAmplitude", "0", this);
    txtPhase_ = readout("txtPhase", "0", this);
    txtTemperature_ = readout("txtTemperature", "0", this);
    const char* captions[] = {"Amplitude", "Phase", "Temp. (C)"};
    QLineEdit* boxes[] = {txtAmplitude_, txtPhase_, txtTemperature_};
    for (int i = 0; i < 3; ++i) {
        // A step of 64 puts the read-outs at x 4, 68 and 132.
        const int x = kMargin + i * (kReadWidth + kReadGap);
        caption(captions[i], this, x, kReadTop, kReadWidth, captionHeight);
        boxes[i]->setGeometry(x, kReadTop + captionHeight, kReadWidth, kBoxHeight);
    }
    const int o2Left = kMargin + 3 * (kReadWidth + kReadGap);
    auto* fraO2 = new QFrame(this);
    fraO2->setObjectName("fraO2");
    fraO2->setFrameShape(QFrame::StyledPanel);
    // The frame starts at 196, after the three read-outs, and takes what is left of the row: 292 +
    // 4 - 196 = 100. Its contents are sized from that width, so the oxygen box is 76 wide and the
    // percent sign starts at 82.
    fraO2->setGeometry(o2Left, kReadTop - 2, 4 * kButtonWidth + 3 * kButtonGap + kMargin - o2Left,
                       captionHeight + kBoxHeight + 6);
    auto* oxygen = caption("Oxygen", fraO2, 4, 2, 50, captionHeight);
    oxygen->setFont(bold);
    auto* f9 = caption("(F9)", fraO2, 56, 2, fraO2->width() - 60, captionHeight);
    f9->setObjectName("Label1(5)");
    f9->setFont(pixelFont("Tahoma", QFont::SansSerif, 9));
    f9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtO2_ = new QLineEdit("0.00", fraO2);
    txtO2_->setObjectName("txtO2");
    txtO2_->setFont(pixelFont("Courier New", QFont::Monospace, 14, true));
    txtO2_->setAlignment(Qt::AlignRight);
    txtO2_->setTextMargins(0, 0, 0, 0);
    txtO2_->setGeometry(4, 2 + captionHeight, fraO2->width() - 24, kBoxHeight);
    auto* percent = caption("%", fraO2, fraO2->width() - 18, 2 + captionHeight, 14, kBoxHeight);
    percent->setFont(bold);

    connect(cmdRecordLog_[0], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(0); });
    connect(cmdRecordLog_[1], &QPushButton::clicked, this, [this] { logic_.cmdRecordLog_Click(1); });
    connect(cmdLoadLog_, &QPushButton::clicked, this, [this] { logic_.cmdLoadLog_Click(); });
    for (int i = 0; i < 2; ++i) {
        // The clicked signal does not carry the keyboard modifiers, so Shift has to be picked up
        // from the mouse press.
        cmdPrint_[i]->installEventFilter(this);
        connect(cmdPrint_[i], &QPushButton::clicked, this, [this, i] { logic_.cmdPrint_Click(i); });
    }
    connect(txtO2_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Only changes made outside sync() count as input; otherwise sync's own setText would call
        // back into the logic and from there into sync() again.
        if (!syncing_) logic_.setTxtO2(t.toStdString());
    });
    // Connected once the widgets exist, since any notification from here on runs sync() over them.
    logic_.changed = [this] { sync(); };
    sync();
    logic_.Form_Load();
}

frmO2::~frmO2() {
    // The widgets are on their way out, so the logic must no longer be able to reach sync().
    logic_.changed = nullptr;
}

bool frmO2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 2; ++i) {
            if (watched != cmdPrint_[i]) continue;
            const auto* m = static_cast<QMouseEvent*>(event);
            logic_.cmdPrint_MouseDown(i, m->button() == Qt::LeftButton ? 1 : 2, display::shiftState(m->modifiers()));
        }
    }
    // The press is only observed. Passing it on lets the button handle it and send its click.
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
    // While the user types, the logic already holds the same text, so the box is left alone and
    // the cursor stays where it was; setText would move it to the end.
    if (txtO2_->text().toStdString() != logic_.txtO2) txtO2_->setText(QString::fromStdString(logic_.txtO2));
    syncing_ = false;
}

frmO2& openO2Window(QPointer<frmO2>& holder, O2Window::Services services, QWidget* parent) {
    // The services are used only for a new window; an open one keeps those it was made with. In
    // both cases Record is enabled and the window comes to the front.
    if (holder.isNull()) holder = new frmO2(std::move(services), parent);
    holder->logic().setRecordEnabled(true);
    holder->show();
    holder->raise();
    return *holder;
}

}  // namespace app
