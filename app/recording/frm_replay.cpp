#include "app/recording/frm_replay.h"

#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "acquisition/emulate_logic.h"
#include "acquisition/replay_logic.h"
#include "app/main_window/command_gate.h"
#include "app/options/frm_adv_options.h"
#include "core/settings.h"
#include "display/windows/window_fit.h"

namespace app {

namespace {
constexpr int kTwips = 15;
}

frmReplay::frmReplay(acq::ReplayLogic& logic, QWidget* owner) : QWidget(owner, Qt::Tool), logic_(logic) {
    setObjectName("frmReplay");
    // Play, Pause and Stop are what the operator has of the replay while its log is being opened.
    setProperty(CommandGate::kTakesInput, true);
    setWindowTitle(acq::kReplayCaption);
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    const int w = acq::kReplayButtonWidth / kTwips, h = acq::kReplayButtonHeight / kTwips;
    // Design places: Play and Stop side by side; Pause takes Play's place at load.
    logic_.setButtonPosition(acq::kReplayPlay, 60, 60);
    logic_.setButtonPosition(acq::kReplayPause, 60 + acq::kReplayButtonWidth + 60, 60);
    logic_.setButtonPosition(acq::kReplayStop, 60 + acq::kReplayButtonWidth + 60, 60);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromStdString(acq::ReplayLogic::caption(i)), this);
        b->setObjectName(QString("cmdReplay(%1)").arg(i));
        b->setToolTip(QString::fromStdString(acq::ReplayLogic::tip(i)));
        b->resize(w, h);
        b->setFocusPolicy(Qt::NoFocus);  // the space bar goes to the window
        connect(b, &QPushButton::clicked, this, [this, i] { cmdReplay_Click(i); });
        buttons_[static_cast<size_t>(i)] = b;
    }
    // At least as wide as the title bar needs to show the caption whole; the buttons stay centred.
    const int design = (60 + 2 * acq::kReplayButtonWidth + 120) / kTwips;
    const int width = std::max(design, display::titleFitWidth(this));
    inset_ = (width - design) / 2;
    setFixedSize(width, (acq::kReplayButtonHeight + 120) / kTwips);
    Form_Load();
}

frmReplay::~frmReplay() = default;

void frmReplay::Form_Load() {
    logic_.load();
    sync();
}

void frmReplay::sync() {
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = buttons_[static_cast<size_t>(i)];
        b->move(inset_ + logic_.buttonLeft(i) / kTwips, logic_.buttonTop(i) / kTwips);
        b->setVisible(logic_.visible(i));
        b->setEnabled(logic_.enabled(i));
    }
}

void frmReplay::showBelow(QWidget* commandWindow) {
    if (commandWindow != nullptr) {
        QWidget* record = commandWindow->findChild<QWidget*>("cmdRecordLog(0)");
        const QRect r = record != nullptr ? record->geometry() : QRect();
        const QPoint origin = commandWindow->mapToGlobal(QPoint(0, 0));
        const auto p = acq::replayPlacement(0, origin.x() * kTwips, origin.y() * kTwips, r.x() * kTwips,
                                            r.y() * kTwips, r.height() * kTwips);
        move(p.left / kTwips, p.top / kTwips);
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
}

void frmReplay::cmdReplay_Click(int index) {
    logic_.click(index);
    sync();
}

void frmReplay::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        logic_.keyUp(acq::kKeySpace);
        sync();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

frmReplay* replayShow(QPointer<frmReplay>& window, acq::ReplayLogic& logic, QWidget* owner,
                      QWidget* commandWindow) {
    if (window.isNull()) window = new frmReplay(logic, owner);
    window->showBelow(commandWindow);
    return window;
}

void replayUnload(QPointer<frmReplay>& window) {
    if (window.isNull()) return;
    // Unloaded once the loader's call has returned (a button of the window may be on the stack).
    window->hide();
    window->deleteLater();
    window = nullptr;
}

void Replay_End(core::Settings& settings, QPointer<frmReplay>& window) {
    acq::declareReplayControls(settings);
    AdvOptionsLogic::Replay_End(settings, [&window] { replayUnload(window); });
}

}  // namespace app
