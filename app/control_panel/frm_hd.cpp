/*
 * Builds the control window of the HD board, whose buttons and options pass what is selected or
 * typed to HdWindowLogic. The widgets themselves hold the pending choices, which are read when a
 * button is pressed. Replies take another path: the constructor leaves a callback in the hub's
 * services, which appends text to the reply box, and the destructor takes it out again. The stat
 * mode options are also set from the board's own value, after a refused click or a command that
 * was sent. Closing hides the window, so selections and the callback stay in place.
 */
#include "app/control_panel/frm_hd.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "acquisition/fch.h"
#include "display/windows/window_fit.h"
#include "instruments/hd/cls_hd.h"

namespace app {

// The high-voltage indicator: filled while the voltage is on.
class HvLamp : public QWidget {
  public:
    explicit HvLamp(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    // Only notes the state and asks for a repaint; the drawing follows in paintEvent when Qt gets
    // to it.
    void setOn(bool on) {
        on_ = on;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        // A transparent brush leaves just the black outline while the voltage is off.
        p.setBrush(on_ ? QColor(255, 60, 40) : QColor(Qt::transparent));
        // The circle is inset by one pixel on each side, 14 across in a 16 pixel widget, so that
        // the outline is not cut off at the edges.
        p.drawEllipse(QRectF(1, 1, width() - 2.0, height() - 2.0));
    }

  private:
    bool on_ = false;
};

namespace {

using instruments::HdWindowLogic;

// Passes the length along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QGroupBox* frame(const QString& caption, QWidget* parent) {
    auto* g = new QGroupBox(caption, parent);
    return g;
}

// Tool tips and argument hints of the command templates.
struct Template {
    const char* tip;
    const char* hint;
};
// Entry i belongs to option button i, and the same i picks the caption and the template applied,
// so the order must stay in step with kCommandCaptions. An empty hint means that no hint label is
// made.
constexpr std::array<Template, 11> kTemplates{{{"Start data stream", ""},
                                              {"Stop data stream", ""},
                                              {"Data interval sent to PC, in counts", "[? NNNN]"},
                                              {"Integration time in ms", "[? NNNN]"},
                                              {"read 16 bit counter", ""},
                                              {"clear 16bit counter", ""},
                                              {"set data stream, 1-4095", "[? NNNN]"},
                                              {"Integration settings, 1-4095", "[? NNNN]"},
                                              {"Control voltage per PMT, 0-255 gives fraction of 1V",
                                               "[1,2,3,4][? NNN]\n4 = farthest from DB15"},
                                              {"Add ? to send command", ""},
                                              {"set data stream, 1-4095", "[? NNNN]"}}};

// Text for the read-only Notes box. No code here reads these values, so changing a line changes
// nothing on the board.
constexpr const char* kNotes =
    "IP of HD must be 192.168.250.253\n"
    "\n"
    "Ports of HD must be as follows:\n"
    "4000 DataStream\n"
    "5000 DB15 comm (Display)\n"
    "5001 P2 comm (GPS)\n"
    "5002 Command comm\n"
    "\n"
    "Data stream pre-set as follows:\n"
    "Time\n"
    "Integrators (1-4)\n"
    "Counter\n"
    "Analogs (1,3)\n"
    "\n"
    "On load, the following are defaults:\n"
    "ICF = 1,256\n"
    "Stat = 6 (64)\n"
    "PMT HV = 0V\n"
    "IntTime = 1\n"
    "SampleInterval = 1";

}  // namespace

// The hub is used again by the click handlers and by the destructor, so it must outlive this
// window. The starting selections are set on the widgets alone: setChecked does not emit clicked,
// and the handlers that talk to the logic hang on clicked.
frmHD::frmHD(fCH& hub, core::Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Tool), hub_(hub), logic_(hub.cHD(), prompter) {
    setObjectName("frmHD");
    setWindowTitle("HD Control");
    QFont f = font();
    f.setPointSizeF(8.0);
    setFont(f);
    // The controls lie on a content widget in a scroll area filling the window: on a small screen (or
    // a large one at a high scale) the window opens within the screen and scrolls to what lies beyond.
    QWidget* content = display::scrolledContent(this);
    auto* top = new QGridLayout(content);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(6);

    // Data stream
    auto* ds = frame("Data Stream", content);
    auto* dv = new QVBoxLayout(ds);
    dv->setSpacing(1);
    for (int i = 0; i < 12; ++i) {
        auto* c = new QCheckBox(q(HdWindowLogic::kFieldCaptions[static_cast<size_t>(i)]), ds);
        c->setObjectName(QString("chkDS(%1)").arg(i));
        // Boxes 0 to 4, 7, 8 and 10 start checked, eight of the twelve. They take effect only when
        // Set DS is pressed.
        c->setChecked(i <= 4 || i == 7 || i == 8 || i == 10);
        chkDS_[static_cast<size_t>(i)] = c;
        dv->addWidget(c);
    }
    auto* all = new QPushButton("Check All", ds);
    all->setObjectName("cmdDS_All");
    connect(all, &QPushButton::clicked, this, [this] {
        // Changes the boxes only; Set DS is still needed to pass them on.
        for (auto* c : chkDS_) c->setChecked(true);
    });
    cmdDS_Set_ = new QPushButton("Set DS", ds);
    cmdDS_Set_->setObjectName("cmdDS_Set");
    cmdDS_Set_->setToolTip("Set DS based on check boxes");
    connect(cmdDS_Set_, &QPushButton::clicked, this, [this] {
        std::array<int, 12> boxes{};
        // The position in the array is the field number, in the order of kFieldCaptions, with 1
        // for a checked box and 0 for an empty one.
        for (int i = 0; i < 12; ++i) boxes[static_cast<size_t>(i)] = chkDS_[static_cast<size_t>(i)]->isChecked() ? 1 : 0;
        logic_.setDataStream(boxes);  // a refusal says why
    });
    dv->addWidget(all);
    dv->addWidget(cmdDS_Set_);
    dv->addStretch(1);
    top->addWidget(ds, 0, 0, 2, 1);

    // ICF
    auto* icf = frame("ICF", content);
    auto* ig = new QGridLayout(icf);
    ig->setSpacing(1);
    ig->addWidget(new QLabel("Integrations\nper Cycle (L)", icf), 0, 0);
    ig->addWidget(new QLabel("OverSampling\nPoints (M)", icf), 0, 1);
    // Both columns of radio buttons have the same parent, so without a group for each, checking
    // one in the left column would clear the choice in the right.
    auto* micGroup = new QButtonGroup(this);
    auto* oscGroup = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        const QString caption = q(HdWindowLogic::kIcfCaptions[static_cast<size_t>(i)]);
        auto* m = new QRadioButton(caption, icf);
        m->setObjectName(QString("optICF_MIC(%1)").arg(i));
        auto* o = new QRadioButton(caption, icf);
        o->setObjectName(QString("optICF_OSC(%1)").arg(i));
        micGroup->addButton(m, i);
        oscGroup->addButton(o, i);
        optMIC_[static_cast<size_t>(i)] = m;
        optOSC_[static_cast<size_t>(i)] = o;
        ig->addWidget(m, i + 1, 0);
        ig->addWidget(o, i + 1, 1);
        // With toggled in place of clicked, the preset selections below would already run
        // icfUpdate, which writes to txtICFx_ before that field is created.
        connect(m, &QRadioButton::clicked, this, [this] { icfUpdate(); });
        connect(o, &QRadioButton::clicked, this, [this] { icfUpdate(); });
    }
    optMIC_[0]->setChecked(true);
    optOSC_[8]->setChecked(true);
    txtICFx_ = new QLineEdit(icf);
    txtICFx_->setObjectName("txtICFx");
    txtICFx_->setReadOnly(true);
    ig->addWidget(txtICFx_, 10, 0);
    ig->addWidget(new QLabel("L * M <= 256", icf), 10, 1);
    cmdICF_Set_ = new QPushButton("Set ICF", icf);
    cmdICF_Set_->setObjectName("cmdICF_Set");
    // Hands over the option indices, 0 to 8, and not the numbers in the captions.
    connect(cmdICF_Set_, &QPushButton::clicked, this, [this] { logic_.setIcf(selected(optMIC_), selected(optOSC_)); });
    ig->addWidget(cmdICF_Set_, 11, 0, 1, 2);
    ig->setRowStretch(12, 1);
    top->addWidget(icf, 0, 1, 2, 1);

    // Stat mode
    auto* stat = frame("Stat Mode", content);
    auto* sv = new QVBoxLayout(stat);
    sv->setSpacing(1);
    auto* statGroup = new QButtonGroup(this);
    for (int i = 0; i < 13; ++i) {
        auto* r = new QRadioButton(q(HdWindowLogic::kStatCaptions[static_cast<size_t>(i)]), stat);
        r->setObjectName(QString("optStatMode(%1)").arg(i));
        statGroup->addButton(r, i);
        optStat_[static_cast<size_t>(i)] = r;
        sv->addWidget(r);
        // Clicked fires for the operator but not for setChecked, so when showStat selects an
        // option from code the mode is not sent again.
        connect(r, &QRadioButton::clicked, this, [this, i] {
            // Refused: the option of the stat mode the board keeps is selected again.
            if (!logic_.setStatMode(i)) showStat(hub_.cHD().Stat());
        });
    }
    optStat_[6]->setChecked(true);
    sv->addStretch(1);
    top->addWidget(stat, 0, 2, 2, 1);

    // HV toggle and analog
    auto* right = new QVBoxLayout;
    auto* hv = frame("HV Toggle", content);
    auto* hh = new QHBoxLayout(hv);
    cmdHVtoggle_ = new QPushButton(q(logic_.highVoltageCaption()), hv);
    cmdHVtoggle_->setObjectName("cmdHVtoggle");
    shpHV_ = new HvLamp(hv);
    shpHV_->setObjectName("shpHV");
    connect(cmdHVtoggle_, &QPushButton::clicked, this, [this] {
        logic_.toggleHighVoltage();
        // Caption and lamp are both read back from the logic after the toggle, not assumed, so
        // they show the state it ended up in.
        cmdHVtoggle_->setText(q(logic_.highVoltageCaption()));
        shpHV_->setOn(logic_.highVoltageOn());
    });
    hh->addWidget(cmdHVtoggle_);
    hh->addWidget(shpHV_);
    right->addWidget(hv);

    auto* analog = frame("Analog", content);
    auto* ag = new QGridLayout(analog);
    txtHDvoltage_ = new QLineEdit("3.18", analog);
    txtHDvoltage_->setObjectName("txtHDvoltage");
    txtHDvoltage_->setToolTip("Default = 9.0, enter zero if tip is at ground level at start");
    auto* lbl = new QLabel("Depth control voltage", analog);
    lbl->setObjectName("lblHDvoltage");
    ag->addWidget(txtHDvoltage_, 0, 0);
    ag->addWidget(lbl, 0, 1);
    auto* note = new QLabel("Currently, if different than 3.18, must be applied on each load of the software.", analog);
    note->setWordWrap(true);
    ag->addWidget(note, 1, 0, 1, 2);
    cmdApplyAnalog_ = new QPushButton("Apply", analog);
    cmdApplyAnalog_->setObjectName("cmdApplyAnalog");
    connect(cmdApplyAnalog_, &QPushButton::clicked, this, [this] {
        // The text goes over as typed; reading it as a number is left to the logic.
        HdWindowLogic::applyDepthControlVoltage(hub_.cDepth(), txtHDvoltage_->text().toStdString());
    });
    ag->addWidget(cmdApplyAnalog_, 2, 0);
    right->addWidget(analog);

    auto* notes = frame("Notes", content);
    auto* nv = new QVBoxLayout(notes);
    auto* text1 = new QPlainTextEdit(kNotes, notes);
    text1->setObjectName("Text1");
    text1->setReadOnly(true);
    text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nv->addWidget(text1);
    // The stretch factor gives the notes the spare height of this column, so the two groups above
    // keep their natural size.
    right->addWidget(notes, 1);
    top->addLayout(right, 0, 3, 2, 1);

    // Command port
    auto* ret = frame("Return from Cmd Port", content);
    auto* rv = new QVBoxLayout(ret);
    txtRet_ = new QPlainTextEdit(ret);
    txtRet_->setObjectName("txtRet");
    txtRet_->setReadOnly(true);
    auto* clear = new QPushButton("Clear", ret);
    clear->setObjectName("cmdRet_Clear");
    connect(clear, &QPushButton::clicked, this, [this] { txtRet_->clear(); });
    rv->addWidget(txtRet_);
    rv->addWidget(clear, 0, Qt::AlignLeft);
    top->addWidget(ret, 2, 0, 1, 2);

    auto* send = frame("Send String - Caution!", content);
    auto* sg = new QGridLayout(send);
    sg->setVerticalSpacing(1);
    auto* commandGroup = new QButtonGroup(this);
    for (int i = 0; i < 11; ++i) {
        auto* r = new QRadioButton(q(HdWindowLogic::kCommandCaptions[static_cast<size_t>(i)]), send);
        r->setObjectName(QString("optCommand(%1)").arg(i));
        r->setToolTip(kTemplates[static_cast<size_t>(i)].tip);
        commandGroup->addButton(r, i);
        optCommand_[static_cast<size_t>(i)] = r;
        // Fills six rows and then starts a second pair of columns, the odd ones being for hints.
        // For example, i = 8 gives row 2, column 2, with its hint in column 3.
        sg->addWidget(r, i % 6, (i / 6) * 2);
        // Tests the first character: an empty string starts with its terminating zero, so no label
        // is made.
        if (*kTemplates[static_cast<size_t>(i)].hint) {
            auto* hint = new QLabel(kTemplates[static_cast<size_t>(i)].hint, send);
            hint->setStyleSheet("color: #505050;");
            sg->addWidget(hint, i % 6, (i / 6) * 2 + 1);
        }
        connect(r, &QRadioButton::clicked, this, [this, i] {
            // The template works on the text already in the field, so the result can depend on
            // what was typed or picked before. The field is created after this loop, which is fine
            // because the handler runs only on a later click.
            txtSend_->setText(QString::fromStdString(HdWindowLogic::applyTemplate(txtSend_->text().toStdString(), i)));
        });
    }
    txtSend_ = new QLineEdit(send);
    txtSend_->setObjectName("txtSend");
    cmdSend_ = new QPushButton("Send", send);
    cmdSend_->setObjectName("cmdSend");
    cmdSend_->setToolTip("Sends text and <cr>");
    connect(cmdSend_, &QPushButton::clicked, this, [this] {
        // A typed command may have changed the stat mode without its options being used, so after
        // a successful send the selection is taken from the board object again.
        if (logic_.send(txtSend_->text().toStdString())) showStat(hub_.cHD().Stat());
    });
    // Row 6 is the first one below the options, which take rows 0 to 5.
    sg->addWidget(txtSend_, 6, 0, 1, 3);
    sg->addWidget(cmdSend_, 6, 3);
    top->addWidget(send, 2, 2, 1, 2);

    // Set once txtRet_ exists, since a reply writes straight into it. The callback captures this
    // window, and assigning it replaces whatever callback was there before.
    hub_.services.hdReplyAppend = [this](const std::string& text, bool caretToEnd) { appendReply(text, caretToEnd); };
    display::fitToScreen(this);
}

// Selects the option for a stat mode without sending anything. A value outside the options leaves
// the selection as it is; the test for negatives must come before the cast, which would turn -1
// into a huge index.
void frmHD::showStat(int stat) {
    if (stat >= 0 && stat < static_cast<int>(optStat_.size())) optStat_[static_cast<size_t>(stat)]->setChecked(true);
}

void frmHD::showEvent(QShowEvent* event) {
    // Opened the first time on the screen the program runs on: within its free area, whole.
    if (!placed_) {
        // Later openings skip this block, so the window comes back where the operator left it.
        placed_ = true;
        display::fitToScreen(this);
        display::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

// Without this the hub would keep a callback into a destroyed window, and the next reply would
// call it.
frmHD::~frmHD() { hub_.services.hdReplyAppend = nullptr; }

// Returns the index of the checked option, or 0 if none is checked, which callers cannot tell from
// the first option being selected.
int frmHD::selected(const std::array<QRadioButton*, 9>& options) const {
    for (int i = 0; i < 9; ++i)
        if (options[static_cast<size_t>(i)]->isChecked()) return i;
    return 0;
}

// Refreshes the displayed product from the two selected indices; nothing goes to the board until
// Set ICF is pressed.
void frmHD::icfUpdate() {
    txtICFx_->setText(QString::number(HdWindowLogic::icfProduct(selected(optMIC_), selected(optOSC_))));
}

void frmHD::appendReply(const std::string& text, bool caretToEnd) {
    // This is a copy of the box's cursor, so moving it to the end does not move the visible caret.
    // Text is therefore added at the end even if the operator has clicked elsewhere in the box.
    QTextCursor end = txtRet_->textCursor();
    end.movePosition(QTextCursor::End);
    // Adds no line break of its own, so a reply that arrives in pieces joins up; breaks come only
    // from the text.
    end.insertText(QString::fromStdString(text));
    // Moving the real caret also scrolls the box to the newest text; without it the view stays
    // where the operator is reading.
    if (caretToEnd) txtRet_->moveCursor(QTextCursor::End);
}

// Since the window lives on while hidden, replies that arrive in the meantime are still appended
// and can be read when it is shown again.
void frmHD::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; its selections stay for the run.
    event->ignore();
    hide();
}

}  // namespace app
