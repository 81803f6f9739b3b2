/*
 * Builds the control panel from fixed pixel positions and passes its button clicks to
 * CommandLogic, which does the actual work. Controls get indexed object names such as
 * "cmdPrint(8)", and both the signal wiring here and lookups by name depend on those strings.
 * Several controls share one place, with visibility choosing between them. An event filter on the
 * output buttons reports the modifier keys at mouse press, before the click itself arrives.
 */
#include "app/main_window/frm_command.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/main_window/command_logic.h"
#include "core/regional.h"

namespace app {

namespace {

// Without a name the label is fixed text that control() cannot find by name; the named ones are
// those changed later.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height,
              const QString& name = {}) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setGeometry(left, top, width, height);
    return l;
}

// Children of a frame are placed relative to it, so moving or hiding the frame takes its contents
// along.
QFrame* frame(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(left, top, width, height);
    return f;
}

}  // namespace

frmCommand::frmCommand(CommandLogic& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
    setObjectName("frmCommand");
    setWindowTitle(CommandLogic::kCaption);
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    // Nothing here uses a layout, so the panel can be made smaller than its design size; the
    // children keep their places and are cut off at the edge.
    setMinimumSize(0, 0);
    resize(kDesignWidth, kDesignHeight);

    // Read-outs: depth and rate on top, signal, conductivity and hammer (or oxygen) below.
    label(this, "Depth", 4, 0, 60, 14);
    txtCurrDepth_ = readout(this, "txtCurrDepth", 4, 14, 72, 28);
    lblUnit_Depth_ = label(this, "ft", 78, 24, 22, 14, "lblUnit_Depth");
    label(this, "Rate", 200, 0, 60, 14);
    txtRate_ = readout(this, "txtRate", 200, 14, 64, 28);
    lblUnit_Rate_ = label(this, "in/s", 266, 24, 34, 14, "lblUnit_Rate");
    const char* modes[] = {"ZANTO", "Soil Color", "O2"};
    // The three mode captions lie on the same rectangle, so showing another one means hiding the
    // current one; the panel starts with index 0.
    for (int i = 0; i < 3; ++i) {
        auto* m = label(this, modes[i], 100, 2, 96, 14, QString("lblMode(%1)").arg(i));
        m->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        QFont mf = m->font();
        mf.setBold(true);
        m->setFont(mf);
        m->setVisible(i == 0);
    }
    // The transfer status sits in the design area's far part and is moved into view at load.
    picFTP_ = frame(this, "picFTP", 500, 0, 90, 16);
    lblFTP_ = label(picFTP_, "FTP.....", 0, 0, 90, 16, "lblFTP");
    lblFTP_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    auto* fraSignal = frame(this, "fraSignal", 0, 50, 100, 60);
    label(fraSignal, "Signal", 4, 0, 60, 14);
    // Room for the widest signal, "10000.0".
    txtFluorPercentRE_ = readout(fraSignal, "txtFluorPercentRE", 4, 14, 70, 28);
    label(fraSignal, "%RE", 76, 24, 24, 14);
    auto* fraCond = frame(this, "fraConductivity", 100, 50, 100, 60);
    label(fraCond, "Cond.", 4, 0, 60, 14);
    txtCond_ = readout(fraCond, "txtCond", 4, 14, 60, 28);
    label(fraCond, "mS/m", 66, 24, 34, 14);
    auto* fraHammer = frame(this, "fraHammer", 200, 50, 100, 60);
    label(fraHammer, "Hammer", 4, 0, 60, 14);
    txtHammer_ = readout(fraHammer, "txtHammer", 4, 14, 56, 28);
    lblUnit_Hammer_ = label(fraHammer, "hmr/in", 62, 24, 38, 14, "lblUnit_Hammer");
    // Takes exactly the rectangle of fraConductivity (100, 50, 100 by 60), so only one of the two
    // may be visible; conductivity is shown at the start.
    auto* fraO2 = frame(this, "fraO2", 100, 50, 100, 60);
    label(fraO2, "Oxygen", 4, 0, 60, 14);
    txtO2_ = readout(fraO2, "txtO2", 4, 14, 66, 28);
    label(fraO2, "%", 72, 24, 28, 14);
    fraO2->hide();

    // The LIF references and the recording buttons.
    fraLIF_ = frame(this, "fraLIF", 8, 116, 190, 49);
    button(fraLIF_, "cmdAcquireWave(0)", "Acq RE (F1)", 0, 0, 79, 49);
    button(fraLIF_, "cmdAcquireWave(1)", "Acq BckG (F2)", 96, 0, 79, 49);
    // The count of logs in continuous-log mode, shown only in that mode.
    lblContinuous_ = label(fraLIF_, "0", 176, 0, 14, 16, "lblContinuous");
    lblContinuous_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblContinuous_->hide();
    record_ = button(this, "cmdRecordLog(0)", "Record (F3)", 200, 116, 79, 49);
    end_ = button(this, "cmdRecordLog(1)", "End (F3)", 292, 116, 79, 49);

    // The colour references, parked until colour mode moves the frame onto the LIF frame's place.
    fraColor_ = frame(this, "fraColor", 300, 168, 190, 49);
    // References 0 to 3 are children of fraColor and move with it, while 4 and 5 sit directly on
    // the panel.
    button(fraColor_, "cmdAcquireColorRef(0)", "Spectralon", 0, 0, 67, 21, "Spectralon = 40-50K");
    button(fraColor_, "cmdAcquireColorRef(1)", "Cal White", 0, 28, 67, 21,
           "White = 45-60K, Cal White auto takes Field White as well");
    button(fraColor_, "cmdAcquireColorRef(2)", "Black", 132, 0, 53, 49);
    button(fraColor_, "cmdAcquireColorRef(3)", "White", 72, 0, 53, 49);
    fraColor_->hide();

    button(this, "cmdLoadLog", "Open", 8, 172, 79, 49);
    // print_ is indexed by the number in the object name, and only 0, 1 and 8 are filled here;
    // loops over it must use those three.
    print_[0] = button(this, "cmdPrint(0)", "JPG", 200, 172, 79, 49);
    print_[8] = button(this, "cmdPrint(8)", "PDF", 104, 172, 79, 49);
    auto* f8 = label(this, "F8", 88, 176, 16, 14, "lblF8");
    auto* f9 = label(this, "F9", 88, 200, 16, 14, "lblF9");
    for (QLabel* k : {f8, f9}) k->setAlignment(Qt::AlignCenter);

    // Beyond the shown width: reached through the menu only.
    print_[1] = button(this, "cmdPrint(1)", "Print", 574, 168, 57, 49);
    button(this, "cmdAcquireColorRef(4)", "Acquire One Spectrum", 384, 116, 79, 49);
    button(this, "cmdAcquireColorRef(5)", "Mid", 468, 116, 33, 49);
    button(this, "cmdUpAcquire", "Acquire Up Data", 436, 76, 89, 21, "Only works with ResPot");

    for (int i : {0, 1}) {
        // control() searches by object name through all nested children, so it reaches buttons
        // inside frames. The name must match the one given at creation, or the cast yields null
        // and no connection is made.
        connect(qobject_cast<QPushButton*>(control(QString("cmdAcquireWave(%1)").arg(i))), &QPushButton::clicked,
                this, [this, i] { cmdAcquireWave_Click(i); });
        connect(qobject_cast<QPushButton*>(control(QString("cmdRecordLog(%1)").arg(i))), &QPushButton::clicked,
                this, [this, i] { cmdRecordLog_Click(i); });
    }
    for (int i = 0; i < 6; ++i)
        connect(qobject_cast<QPushButton*>(control(QString("cmdAcquireColorRef(%1)").arg(i))),
                &QPushButton::clicked, this, [this, i] { cmdAcquireColorRef_Click(i); });
    connect(qobject_cast<QPushButton*>(control("cmdLoadLog")), &QPushButton::clicked, this,
            [this] { cmdLoadLog_Click(); });
    connect(qobject_cast<QPushButton*>(control("cmdUpAcquire")), &QPushButton::clicked, this,
            [this] { cmdUpAcquire_Click(); });
    for (int i : {0, 1, 8}) {
        // The filter sees a mouse press before the button does, so the modifiers are passed on
        // before clicked runs cmdPrint_Click.
        print_[i]->installEventFilter(this);
        connect(print_[i], &QPushButton::clicked, this, [this, i] { cmdPrint_Click(i); });
    }

    // The instrument buttons start disabled: the start enables those its instruments answered
    // for, and a processed reference enables Record. A viewer run or an instrument that did
    // not answer leaves them so.
    for (const char* name : {"cmdAcquireWave(0)", "cmdAcquireWave(1)", "cmdRecordLog(0)"})
        control(name)->setEnabled(false);
    // Covers both the references inside fraColor and the two outside it.
    for (int i = 0; i < 6; ++i) control(QString("cmdAcquireColorRef(%1)").arg(i))->setEnabled(false);

    // Load: the transfer status into view, the End button onto Record's place.
    picFTP_->move(100, 28);
    placeEndOnRecord();
}

frmCommand::~frmCommand() = default;

void frmCommand::setFtpStatus(const QString& caption, bool shown) {
    lblFTP_->setText(caption);
    picFTP_->setVisible(shown);
}

QPushButton* frmCommand::button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                                int width, int height, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(left, top, width, height);
    b->setFocusPolicy(Qt::StrongFocus);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // Low buttons get a smaller font so the caption fits: a 21-pixel button such as Cal White gets
    // 7 points, while a 49-pixel one keeps the panel's 8.
    if (height < 30) {
        QFont small = b->font();
        small.setPointSizeF(7.0);
        b->setFont(small);
    }
    return b;
}

QLineEdit* frmCommand::readout(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* t = new QLineEdit(QString::fromStdString(core::regional::formatNumber(0.0, "0.00")), parent);  // a read-out: regional
    t->setObjectName(name);
    t->setGeometry(left, top, width, height);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setBold(true);
    // Sized in pixels because the boxes are too, so the digits fit whatever the screen's point
    // scaling. A Courier character is 0.6 of the size wide, so the seven of "10000.0" take about
    // 59 pixels of the 70 in the signal box.
    mono.setPixelSize(14);
    t->setFont(mono);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setTextMargins(0, 0, 0, 0);
    t->setReadOnly(true);
    // Keeps the keyboard focus off the read-outs, so neither a click nor the Tab key lands there.
    t->setFocusPolicy(Qt::NoFocus);
    return t;
}

// Returns null when no child has the name; the constructor dereferences some results directly, so
// renaming a button means changing its lookups too.
QWidget* frmCommand::control(const QString& name) const { return findChild<QWidget*>(name); }

void frmCommand::cmdAcquireWave_Click(int index) { logic_.cmdAcquireWave_Click(index); }
void frmCommand::cmdRecordLog_Click(int index) { logic_.cmdRecordLog_Click(index); }
void frmCommand::cmdLoadLog_Click() { logic_.cmdLoadLog_Click(); }
void frmCommand::cmdPrint_Click(int index) { logic_.cmdPrint_Click(index); }
void frmCommand::cmdAcquireColorRef_Click(int index) { logic_.cmdAcquireColorRef_Click(index); }
// Record's enabled state is read from the widget at the moment of the click, so whatever last
// enabled or disabled that button also decides what the logic is told here.
void frmCommand::cmdUpAcquire_Click() { logic_.cmdUpAcquire_Click(record_->isEnabled()); }

// Both buttons then share one rectangle, End moving from x 292 to Record's 200, so exactly one
// should be visible at a time. This leaves Record showing.
void frmCommand::placeEndOnRecord() {
    end_->setGeometry(record_->geometry());
    end_->hide();
    record_->show();
}

// Only moves the frame, from (300, 168) to (8, 116); showing it and hiding the LIF frame are left
// to the caller. Both frames have the panel as parent, so their positions use the same
// coordinates.
void frmCommand::placeColorOnLif() { fraColor_->move(fraLIF_->pos()); }

void frmCommand::setUnits(const QString& depth, const QString& rate, const QString& hammer) {
    lblUnit_Depth_->setText(depth);
    lblUnit_Rate_->setText(rate);
    lblUnit_Hammer_->setText(hammer);
}

bool frmCommand::eventFilter(QObject* watched, QEvent* event) {
    // Stays -1 for an object that is not an output button, and its events then pass straight
    // through.
    int index = -1;
    for (int i : {0, 1, 8})
        if (watched == print_[i]) index = i;
    if (index >= 0) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a quick pair as a double click instead of a press, so
        // without this case that click would report no modifiers.
        case QEvent::MouseButtonDblClick: {
            const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
            // Packs the keys into a bit mask: Shift gives 1, Ctrl gives 2, both together give 3
            // and neither gives 0.
            logic_.cmdPrint_MouseDown(index, (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0));
            break;
        }
        // The button emits clicked while handling this release, which happens after the filter
        // returns. Clearing is therefore put off to the event loop, so the click handler starts
        // before the modifiers are cleared.
        case QEvent::MouseButtonRelease:
            // A press released beside the button is no click: its state must not reach a later output.
            QTimer::singleShot(0, this, [this] { logic_.clearPrintModifiers(); });
            break;
        // A button worked from the keyboard has no mouse press before its click, so modifiers left
        // from an earlier press are cleared first.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            logic_.clearPrintModifiers();
            break;
        default:
            break;
        }
    }
    // The filter only watches: events go on to the base class and the buttons still react as
    // usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace app
