/*
 * Shows and drives the conductivity calibration. The sequence itself lives in logic_; Run and the
 * three timers each call into it and then call sync(), which copies its state back to the timers,
 * button, status and results. The widgets therefore hold no state of their own, and a new event
 * handler that changes the logic has to end with sync() too. showECTestBlock makes the window on
 * first use and wires it to the depth source and the scope.
 */
#include "app/field_checks/frm_eccal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>

#include "acquisition/fch.h"
#include "display/draw/gdi_colour.h"
#include "display/windows/tool_window.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"

namespace app {

namespace {

// The logic's texts use CR LF, while a plain text edit gives back bare LF. Without this conversion
// the comparison in sync() would find a difference every time.
QString lines(const std::string& crlf) { return QString::fromStdString(crlf).replace(QStringLiteral("\r\n"), "\n"); }

QPlainTextEdit* textBox(QWidget* parent, const char* name, const std::string& text) {
    auto* t = new QPlainTextEdit(lines(text), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    // With no scroll bars the text has to fit the geometry the caller sets.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

}  // namespace

frmECcal::frmECcal(acq::EcCal::Services services, core::Desktop& desktop, QWidget* parent)
    : QWidget(parent, display::kToolWindow), logic_(std::move(services), desktop) {
    setObjectName(QStringLiteral("frmECcal"));
    setWindowTitle(QString::fromLatin1(acq::kEcCaption));
    // The children sit at fixed coordinates with no layout, so the window must not be resized.
    setFixedSize(500, 244);

    auto* fraInfo = new QGroupBox(QStringLiteral("Info"), this);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    fraInfo->setGeometry(8, 6, 270, 230);
    txtInfo_ = textBox(fraInfo, "txtInfo", acq::ecInstructions());
    txtInfo_->setGeometry(8, 20, 254, 202);

    auto* fraResults = new QGroupBox(QStringLiteral("Results"), this);
    fraResults->setObjectName(QStringLiteral("fraResults"));
    fraResults->setGeometry(286, 6, 206, 128);
    QFont mono(QStringLiteral("Courier New"));
    // Lets Qt choose another typewriter face where Courier New is not installed.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(9);
    Text1_ = textBox(fraResults, "Text1", acq::ecRowLabels());
    Text1_->setGeometry(8, 22, 76, 82);
    Text1_->setFont(mono);
    txtResults_ = textBox(fraResults, "txtResults", logic_.results());
    // Same top, height and font as the label box, so each result stands level with its row label.
    txtResults_->setGeometry(88, 22, 76, 82);
    txtResults_->setFont(mono);
    QTextOption right(Qt::AlignRight);
    // QPlainTextEdit has no alignment setter of its own, so right alignment goes through the
    // document's text option.
    txtResults_->document()->setDefaultTextOption(right);
    auto* Label = new QLabel(QStringLiteral("mV"), fraResults);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setGeometry(170, 22, 30, 20);

    cmdRun_ = new QPushButton(QStringLiteral("Run"), this);
    cmdRun_->setObjectName(QStringLiteral("cmdRun"));
    cmdRun_->setGeometry(286, 142, 206, 32);
    cmdCopy_ = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    cmdCopy_->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy_->setGeometry(286, 180, 206, 32);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setGeometry(286, 218, 206, 22);
    lblStatus_->setAlignment(Qt::AlignCenter);
    QFont bold = lblStatus_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    lblStatus_->setFont(bold);

    tmrAvg_.setObjectName(QStringLiteral("tmrAvg"));
    // Only the intervals are set here. The timers are repeating ones, and sync() alone starts and
    // stops them according to the logic.
    tmrAvg_.setInterval(acq::kEcAvgMs);
    tmrRun_.setObjectName(QStringLiteral("tmrRun"));
    tmrRun_.setInterval(acq::kEcRunMs);
    tmrPause_.setObjectName(QStringLiteral("tmrPause"));
    tmrPause_.setInterval(acq::kEcPauseMs);
    connect(&tmrAvg_, &QTimer::timeout, this, &frmECcal::tmrAvg_Timer);
    connect(&tmrRun_, &QTimer::timeout, this, &frmECcal::tmrRun_Timer);
    connect(&tmrPause_, &QTimer::timeout, this, &frmECcal::tmrPause_Timer);
    connect(cmdRun_, &QPushButton::clicked, this, [this] {
        logic_.cmdRun_Click();
        sync();
    });
    connect(cmdCopy_, &QPushButton::clicked, this, [this] { logic_.cmdCopy_Click(); });
    // Comes last because it touches the timers, the Run button, the status label and the results
    // box, which must all exist by then.
    sync();
}

frmECcal::~frmECcal() = default;

// The logic steps first and sync() follows, so a timer that the step switched on or off is started
// or stopped before control returns to the event loop. The other two handlers work the same way.
void frmECcal::tmrAvg_Timer() {
    logic_.tmrAvg_Timer();
    sync();
}

void frmECcal::tmrRun_Timer() {
    logic_.tmrRun_Timer();
    sync();
}

void frmECcal::tmrPause_Timer() {
    logic_.tmrPause_Timer();
    sync();
}

void frmECcal::closeEvent(QCloseEvent* event) {
    // A sequence does not run on behind a closed window; shown again, the window starts afresh.
    logic_.unload();
    // Unloading changes only the logic; this call stops the timers it has switched off.
    sync();
    QWidget::closeEvent(event);
}

void frmECcal::sync() {
    // A timer that is switched on counts from now; one that stays on keeps its count.
    const auto arm = [](QTimer& t, bool on) {
        // Calling start() on a running QTimer begins its interval again. As sync() runs after each
        // tick of any timer, a short timer would otherwise keep putting off a longer one.
        if (on && !t.isActive()) t.start();
        if (!on && t.isActive()) t.stop();
    };
    arm(tmrAvg_, logic_.avgEnabled());
    arm(tmrRun_, logic_.runTimerEnabled());
    arm(tmrPause_, logic_.pauseEnabled());
    cmdRun_->setEnabled(logic_.runButtonEnabled());
    lblStatus_->setText(QString::fromStdString(logic_.status()));
    QPalette p = lblStatus_->palette();
    p.setColor(QPalette::WindowText, display::toQColor(logic_.statusColour()));
    lblStatus_->setPalette(p);
    const QString results = lines(logic_.results());
    // Written only on a real change, because setPlainText resets the cursor and drops a selection
    // the user may have made.
    if (txtResults_->toPlainText() != results) txtResults_->setPlainText(results);
}

// The holder is a QPointer, so it turns null when the owner deletes the window and the next call
// makes a new one. An existing window keeps its first callbacks.
frmECcal& showECTestBlock(QPointer<frmECcal>& holder, fCH& hub, core::Desktop& desktop, QWidget* owner) {
    if (!holder) {
        acq::EcCal::Services s;
        // The callbacks keep a reference to the hub, which must outlive the window.
        s.condRaw = [&hub] { return hub.cDepth().Cond_Raw(); };
        s.scopeName = [&hub] { return hub.cScope().ScopeName(); };
        s.beep = [] { QApplication::beep(); };
        holder = new frmECcal(std::move(s), desktop, owner);
    }
    holder->show();
    holder->raise();
    holder->activateWindow();
    return *holder;
}

}  // namespace app
