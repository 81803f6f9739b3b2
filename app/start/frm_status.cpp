/*
 * Shows the state of the instrument chain as a diagram and text fields, and drives the periodic
 * checks behind them. StatusLogic holds the state; the window's timers drive it, and its changed
 * hook copies the texts into the fields and asks the diagram to repaint. A network check begins on
 * the event loop, pings on a worker thread and is finished by a poll back on the event loop, so
 * widgets and logic stay on one thread. Handlers can nest, because their work may run the event
 * loop, so each counts itself and the last to end deletes a window closed meanwhile.
 */
#include "app/start/frm_status.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <array>
#include <chrono>

#include "acquisition/fch.h"
#include "app/options/option_widgets.h"
#include "display/windows/busy_pointer.h"
#include "display/windows/tool_window.h"

#ifndef RYN_VERSION_STRING
#define RYN_VERSION_STRING "0.0.0"
#endif

namespace app {

namespace {

using Colour = StatusLogic::Colour;

QColor qcolour(Colour c) {
    switch (c) {
        case Colour::Green:
            return {128, 255, 128};
        case Colour::Red:
            return {255, 0, 0};
        case Colour::Grey:
            return {192, 192, 192};
        case Colour::Yellow:
            return {255, 255, 0};
        case Colour::None:
            break;
    }
    return {};
}

// The diagram's boxes: the PC on top, the oscilloscope and the electronics unit
// on the LAN, the serial chain below through the breakout box. A box's circle
// sits inside it at its right end, a link's circle halfway along it.
const QRect kPC(150, 10, 100, 40);
const QRect kScopeBox(10, 120, 130, 40);
const QRect kUnit(160, 95, 205, 175);  // dotted: the electronics unit
const QRect kServer(200, 120, 150, 36);
const QRect kADBox(200, 215, 150, 36);
const QRect kBreakoutBox(125, 320, 140, 36);
const QRect kDisplayBox(10, 420, 145, 36);
const QRect kPotBox(220, 420, 140, 36);

struct Link {
    QPoint from, to;
    // QPoint division rounds to whole pixels: the line from (160, 49) to (99, 120) has its middle
    // at (130, 85).
    QPoint mid() const { return (from + to) / 2; }
};
const Link kLanScope{{kPC.left() + 10, kPC.bottom()}, {kScopeBox.center().x() + 25, kScopeBox.top()}};
const Link kLanUnit{{kPC.right() - 10, kPC.bottom()}, {kServer.center().x() - 20, kServer.top()}};
const Link kSerialAD{{kServer.center().x() - 20, kServer.bottom()}, {kADBox.center().x() - 20, kADBox.top()}};
const Link kSerialOut{{kADBox.center().x() + 20, kADBox.bottom()}, {kBreakoutBox.right() - 30, kBreakoutBox.top()}};
const Link kSerialDisplay{{kBreakoutBox.left() + 20, kBreakoutBox.bottom()}, {kDisplayBox.center().x(), kDisplayBox.top()}};
const Link kPotLine{{kBreakoutBox.right() - 20, kBreakoutBox.bottom()}, {kPotBox.center().x(), kPotBox.top()}};

// With a radius of 7, a centre 13 pixels from the right edge leaves about 6 pixels between circle
// and border.
QPoint inside(const QRect& r) { return {r.right() - 13, r.center().y()}; }

// The position in this array is the circle's index in StatusLogic, so entries cannot be reordered
// on their own. The links and boxes above must stay defined before it, since they are initialised
// in the order they stand here.
const std::array<QPoint, StatusLogic::kCircles> kCentres = {{
    kLanScope.mid(),       // 0 LAN to the oscilloscope
    inside(kScopeBox),     // 1 oscilloscope
    kLanUnit.mid(),        // 2 LAN to the electronics unit
    inside(kServer),       // 3 device server
    kSerialAD.mid(),       // 4 serial link from the device server to the A/D board
    inside(kADBox),        // 5 A/D board
    inside(kBreakoutBox),  // 6 breakout box
    kSerialDisplay.mid(),  // 7 serial link to the remote display
    inside(kDisplayBox),   // 8 remote display
    inside(kPotBox),       // 9 string pot
    inside(kPC),           // 10 PC
    {22, 520},             // 11..14 legend
    {22, 540},
    {22, 560},
    {22, 580},
}};

}  // namespace

StatusDiagram::StatusDiagram(const StatusLogic& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
    setObjectName("picDiagram");
    setMinimumSize(sizeHint());
}

QSize StatusDiagram::sizeHint() const { return {375, 600}; }

// at() throws for an index outside the array; a negative one becomes a huge size_t and is caught
// as well.
QPoint StatusDiagram::circleCentre(int index) { return kCentres.at(static_cast<size_t>(index)); }

void StatusDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);

    const QPen line(Qt::black, 2);
    const QPen thin(Qt::black, 1);
    p.setPen(line);
    for (const Link& l : {kLanScope, kLanUnit, kSerialAD, kSerialOut, kSerialDisplay, kPotLine}) p.drawLine(l.from, l.to);

    p.setPen(thin);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    p.setFont(small);
    // The text keeps 14 pixels from the circle's centre, 7 from its rim. On the left, 70 - 56 = 14
    // gives the same gap, with the text aligned towards the circle.
    const auto tag = [&](const QPoint& at, const QString& text, bool left) {
        const QRect r = left ? QRect(at.x() - 70, at.y() - 9, 56, 18) : QRect(at.x() + 14, at.y() - 9, 56, 18);
        p.drawText(r, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    };
    tag(kLanScope.mid(), QStringLiteral("LAN"), true);
    tag(kLanUnit.mid(), QStringLiteral("LAN"), false);
    tag(kSerialAD.mid(), QStringLiteral("Serial"), false);
    tag(kSerialOut.mid(), QStringLiteral("Serial"), false);

    // The electronics unit, dotted, around the device server and the A/D board.
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(kUnit);
    p.setPen(thin);
    p.drawText(QRect(kUnit.left() + 4, kUnit.bottom() - 20, kUnit.width() / 2, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Electronics Unit"));

    p.setFont(font());
    const auto box = [&](const QRect& r, const QString& text) {
        p.setPen(line);
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(r);
        p.setPen(thin);
        // 26 pixels at the right are kept free of text for the circle, whose left rim lies 13 + 7
        // = 20 pixels from that edge.
        p.drawText(r.adjusted(4, 0, -26, 0), Qt::AlignCenter, text);
    };
    box(kPC, QStringLiteral("PC"));
    box(kScopeBox, QStringLiteral("Oscilloscope"));
    box(kServer, QStringLiteral("DeviceMaster"));
    box(kADBox, QStringLiteral("A/D Board"));
    box(kBreakoutBox, QStringLiteral("Breakout Box"));
    box(kDisplayBox, QStringLiteral("Remote Display"));
    box(kPotBox, QStringLiteral("String Pot"));
    p.setFont(small);
    p.drawText(QRect(kPotBox.left() - 30, kPotBox.bottom() + 6, kPotBox.width() + 40, 34),
               Qt::AlignHCenter | Qt::TextWordWrap, QStringLiteral("The functionality of the pot cannot be tested"));

    // Text boxes hide parts of the lines under them: draw the circles last.
    for (int i = 0; i < StatusLogic::kCircles; ++i) {
        const auto& c = logic_.circle(i);
        p.setPen(QPen(Qt::black, 1.5));
        // A circle that is not filled, or has no colour, is white, so qcolour() never meets None
        // here.
        if (c.filled && c.colour != Colour::None)
            p.setBrush(qcolour(c.colour));
        else
            p.setBrush(Qt::white);
        p.drawEllipse(circleCentre(i), kRadius, kRadius);
    }
    p.setPen(thin);
    const std::array<const char*, 4> legend = {"= Unknown or unable to test", "= Working", "= Failure",
                                               "= Possible problem"};
    // The legend circles follow each other from kLegendUnknown, so the texts must keep the order
    // of those indices.
    for (int i = 0; i < 4; ++i) {
        const QPoint c = circleCentre(StatusLogic::kLegendUnknown + i);
        p.drawText(QRect(c.x() + 14, c.y() - 9, 300, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(legend[static_cast<size_t>(i)]));
    }
}

// ---------------------------------------------------------------------------

namespace {

// The object name is the key by which field() finds the box later.
QLineEdit* readOnly(QWidget* parent, const char* name, const char* tip = nullptr) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (tip != nullptr) e->setToolTip(QString::fromLatin1(tip));
    return e;
}

QLabel* note(const QString& text, QWidget* parent) { return widgets::note(parent, text); }

}  // namespace

std::string programVersionText() { return RYN_VERSION_STRING; }

frmStatus::frmStatus(StatusSources& sources, const std::string& driverFile, QWidget* owner)
    : QWidget(owner, display::kToolWindow), sources_(sources), logic_(sources) {
    setObjectName("frmStatus");
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QHBoxLayout(this);
    diagram_ = new StatusDiagram(logic_, this);
    outer->addWidget(diagram_, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);

    // The second string of each row must match a name that showLogic() fills, or the box stays
    // empty without any error.
    const auto frame = [&](const char* title, std::initializer_list<std::tuple<const char*, const char*, const char*>> rows) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* g = new QGridLayout(box);
        int r = 0;
        for (const auto& [label, name, tip] : rows) {
            g->addWidget(new QLabel(QString::fromLatin1(label), box), r, 0);
            g->addWidget(readOnly(box, name, tip), r, 1);
            ++r;
        }
        g->setColumnStretch(1, 1);
        right->addWidget(box);
    };
    frame("Version Info", {{"RYN", "txtVer_RYN", nullptr}, {"DeviceMaster", "txtVer_DM", nullptr}});
    frame("Network Status (10 sec loop)", {{"Ping Scope", "txtNet_Scp", nullptr}, {"Ping Vantrel", "txtNet_ED", nullptr}});
    frame("A/D Values (1 sec loop)", {{"String Pot", "txtAD_String", "Length of string pulled from pot"},
                                      {"EC", "txtAD_EC", "Raw EC voltage"},
                                      {"Hammer", "txtAD_Hammer", "Current hammer counts"}});

    auto* loopNote = note(QStringLiteral("When this screen is open, comm devices are tested/reset every 10 seconds."), this);
    QFont bold = loopNote->font();
    bold.setBold(true);
    loopNote->setFont(bold);
    right->addWidget(loopNote);
    right->addWidget(note(QStringLiteral("Depth is expected to dither slightly. Jumps greater than 1/8 inch (3 mm) "
                                         "point to a bad breakout box, string pot, umbilical cable, depth cable or "
                                         "remote display."),
                          this));
    right->addWidget(note(QStringLiteral("\"Error: Comm\" means the communication with the DeviceMaster inside the "
                                         "electronics unit fails. Power the electronics unit on before starting RYN, "
                                         "then restart RYN; if that does not help, reset the electronics unit."),
                          this));
    right->addWidget(note(QStringLiteral("A failed ping comes from a bad address setting, LAN port or cable, or an "
                                         "electronics unit that has not warmed up."),
                          this));
    right->addWidget(note(QStringLiteral("A fixed string value of \"0.000\" while the string moves means a failed A/D "
                                         "board."),
                          this));
    right->addWidget(note(QStringLiteral("Keep RYN up to date, but change the two drivers only when instructed."), this));
    right->addStretch();
    resize(760, 620);

    // Set before loading and the first check, so that no change the logic reports is missed.
    logic_.changed = [this] { showLogic(); };

    // Load: the version fields, one network check, then the window is shown by its opener.
    logic_.Form_Load(programVersionText(), DriverVersionText(driverFile));
    showLogic();

    Timer1_.setInterval(1000);
    Timer2_.setInterval(10000);
    // A finished pair of pings is noticed about 20 ms later at most, as long as the event loop is
    // free.
    pingPoll_.setInterval(20);
    connect(&Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&Timer2_, &QTimer::timeout, this, [this] { Timer2_Timer(); });
    connect(&pingPoll_, &QTimer::timeout, this, [this] { pollPings(); });
    Timer2_Timer();
    Timer1_.start();
    Timer2_.start();
}

frmStatus::~frmStatus() {
    // A ping still under way finishes before the sources go.
    if (pings_.valid()) pings_.wait();
}

frmStatus::Running::~Running() {
    // If one handler's event loop lets a second one run, the count is 2; the inner end takes it to
    // 1 and only the outer one deletes. deleteLater() is used because the window's own methods may
    // still be on the call stack.
    if (--w_.running_ == 0 && w_.deleteWhenIdle_) {
        w_.deleteWhenIdle_ = false;
        w_.deleteLater();
    }
}

void frmStatus::closeEvent(QCloseEvent* event) {
    closed_ = true;
    Timer1_.stop();
    Timer2_.stop();
    pingPoll_.stop();
    // Closed from the event loop one of the handlers runs: deleted once it is over, never under it.
    if (running_ > 0 && testAttribute(Qt::WA_DeleteOnClose)) {
        // Without this Qt would delete the window itself after the close, while a handler still
        // needs it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteWhenIdle_ = true;
    }
    event->accept();
}

QLineEdit* frmStatus::field(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

void frmStatus::Timer2_Timer() {
    if (closed_) return;
    // Counted before the check begins, since that call may run the event loop and let a close
    // arrive.
    Running running(*this);
    if (!logic_.beginNetworkCheck()) return;
    // Closed while the A/D loop finished: no pings are started (the window goes).
    if (closed_) return;
    setCursor(display::busyPointer(Qt::BusyCursor));
    // Read here on the event loop's thread; the worker gets its own copies and uses the sources
    // for ping() alone.
    const std::string scope = sources_.scopeAddress();
    const std::string unit = sources_.unitAddress();
    StatusSources* s = &sources_;
    // The async policy is needed: a deferred task would never report ready to the zero wait in
    // pollPings(). The two pings run one after the other, so a check takes the sum of both.
    // Replacing a future whose task still runs would block here, so a check must not begin until
    // the last one is collected.
    pings_ = std::async(std::launch::async, [s, scope, unit] {
        const bool a = s->ping(scope);
        const bool b = s->ping(unit);
        return std::make_pair(a, b);
    });
    pingPoll_.start();
}

void frmStatus::pollPings() {
    Running running(*this);
    // A zero wait only asks, so the event loop is never held up here.
    if (!pings_.valid() || pings_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Poll stopped and result taken before the logic goes on, which may run the event loop: a
    // nested call then finds no valid future and returns.
    pingPoll_.stop();
    const auto [scope, unit] = pings_.get();
    unsetCursor();
    logic_.finishNetworkCheck(scope, unit);
}

void frmStatus::Timer1_Timer() {
    if (closed_) return;
    Running running(*this);
    logic_.ADLoop();
}

void frmStatus::showLogic() {
    const auto put = [&](const char* name, const std::string& text) {
        if (QLineEdit* e = field(name)) e->setText(QString::fromStdString(text));
    };
    put("txtVer_RYN", logic_.txtVer_RYN);
    put("txtVer_DM", logic_.txtVer_DM);
    put("txtNet_Scp", logic_.txtNet_Scp);
    put("txtNet_ED", logic_.txtNet_ED);
    put("txtAD_String", logic_.txtAD_String);
    put("txtAD_EC", logic_.txtAD_EC);
    put("txtAD_Hammer", logic_.txtAD_Hammer);
    // This only schedules a repaint; several changes in one go are painted together.
    diagram_->update();
}

frmStatus& showStatusWindow(QPointer<frmStatus>& holder, fCH& hub, core::Settings& settings, TabLogic& tab,
                            core::Pinger& pinger, QWidget* owner) {
    // One closed but not deleted yet (a loop of it still ends) is left to go.
    if (holder && holder->closed()) holder = nullptr;
    // An open window is reused, so hub, settings, tab and pinger count only when a new one is
    // made.
    if (!holder) {
        auto sources = std::make_unique<HubStatusSources>(hub, settings, tab, pinger);
        // There is no serial device server driver file on this platform.
        holder = new frmStatus(*sources, std::string(), owner);
        // Moving the pointer leaves the object where it is, so the reference the window took in
        // its constructor stays good. From here on the sources live as long as the window.
        holder->own(std::move(sources));
    }
    holder->show();
    holder->raise();
    holder->activateWindow();
    // The window deletes itself after closing, so callers should not keep this reference; holder
    // turns null by itself.
    return *holder;
}

}  // namespace app
