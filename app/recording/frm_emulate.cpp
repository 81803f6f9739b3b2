#include "app/recording/frm_emulate.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHideEvent>
#include <QMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>

#include "acquisition/emulate_logic.h"
#include "app/main_window/frm_command.h"
#include "app/platform/platform_choice.h"
#include "display/windows/window_fit.h"
#include "instruments/depth/cryn_depth.h"

namespace app {

namespace {

// Qt keys to the key codes the logic takes; 0 for a key it ignores.
int keyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_F3:
            return acq::kKeyF3;
        case Qt::Key_F4:
            return acq::kKeyF4;
        case Qt::Key_Space:
            return acq::kKeySpace;
        default:
            return 0;
    }
}

// Whether Space typed into w is text: an editable line, text box, spin box or combo box (or a part of
// one, such as a combo box's line). A read-only box takes no text.
bool takesText(const QWidget* w) {
    for (; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
        if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    }
    return false;
}

}  // namespace

frmEmulate::frmEmulate(acq::EmulateLogic& logic, cRYN_Depth& depth, frmCommand* command, QWidget* owner)
    : QWidget(owner, Qt::Tool), logic_(logic), depth_(depth), command_(command) {
    setObjectName("frmEmulate");
    setWindowTitle(acq::kEmulateCaption);
    QFont f("Tahoma");
    f.setPointSizeF(8.0);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);

    const char* captions[2] = {"Play", "Pause"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(captions[i], this);
        b->setObjectName(QString("cmdEmulate(%1)").arg(i));
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdEmulate_Click(i); });
        buttons_[static_cast<size_t>(i)] = b;
    }
    auto* label1 = new QLabel(acq::kEmulateCountCaption, this);
    label1->setObjectName("Label1");
    count_ = new QLabel(this);
    count_->setObjectName("lblEmulate_Count");
    fixed_ = new QLabel(this);
    fixed_->setObjectName("lblEmulate_Fixed");
    auto* keys = new QLabel(acq::kEmulateKeysCaption, this);
    keys->setObjectName("lblEmulate");

    // Laid out from the font: the buttons on one spot at the left (the visible one names what a press
    // does), the count caption, count and period beside them, the keys below; the window as wide as its
    // title bar needs to show the caption whole.
    const QFontMetrics fm(font());
    constexpr int margin = 6;
    const int row = fm.height() + 1;
    int buttonWidth = 64;
    for (QPushButton* b : buttons_) buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    const int buttonHeight = std::max(40, 3 * row);
    const int labelLeft = margin + buttonWidth + 8;
    const int labelWidth =
        std::max({66, fm.horizontalAdvance(acq::kEmulateCountCaption), fm.horizontalAdvance("0000 per")});
    for (QPushButton* b : buttons_) b->setGeometry(margin, margin, buttonWidth, buttonHeight);
    label1->setGeometry(labelLeft, margin - 2, labelWidth, row);
    count_->setGeometry(labelLeft, margin - 2 + row, labelWidth, row);
    fixed_->setGeometry(labelLeft, margin - 2 + 2 * row, labelWidth, row);
    const int keysTop = margin + buttonHeight + 6;
    const int keysWidth = fm.horizontalAdvance(acq::kEmulateKeysCaption) + fm.averageCharWidth();
    keys->setGeometry(margin, keysTop, keysWidth, row);
    const int width =
        std::max({labelLeft + labelWidth + margin, 2 * margin + keysWidth, display::titleFitWidth(this)});
    setFixedSize(width, keysTop + row + margin);

    // Space anywhere in the program while a push runs: see pushKeyFilter.
    qApp->installEventFilter(this);
    if (command_ != nullptr)
        logic_.setEndLog([this] { return pushRunning(); }, [this] { command_->cmdRecordLog_Click(1); });
    sync();
}

frmEmulate::~frmEmulate() = default;

void frmEmulate::sync() {
    syncing_ = true;
    buttons_[0]->setVisible(logic_.playVisible());
    buttons_[1]->setVisible(logic_.pauseVisible());
    for (int i = 0; i < 2; ++i) buttons_[static_cast<size_t>(i)]->setEnabled(logic_.buttonEnabled(i));
    count_->setText(QString::fromStdString(logic_.countText()));
    fixed_->setText(QString::fromStdString(logic_.fixedText()));
    syncing_ = false;
}

void frmEmulate::cmdEmulate_Click(int index) {
    logic_.click(index);
    sync();
}

void frmEmulate::pauseMenu() {
    cmdEmulate_Click(depth_.EmulatePause() ? 0 : 1);
}

void frmEmulate::showEmulation() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
}

void frmEmulate::emulationLabels(const std::string& fixed, const std::string& count) {
    logic_.setFixed(fixed);
    logic_.setCount(count);
    sync();
}

void frmEmulate::emulationCount(const std::string& count) {
    logic_.setCount(count);
    count_->setText(QString::fromStdString(count));
}

void frmEmulate::pressEmulatePause(const std::function<void()>& /*toggle*/) {
    cmdEmulate_Click(1);
}

void frmEmulate::loadAndPlace(QWidget& commandWindow) {
    loadAndPlace(commandWindow, windowsCannotBePlaced(QGuiApplication::platformName().toStdString()));
}

void frmEmulate::loadAndPlace(QWidget& commandWindow, bool inside) {
    QWidget* jpg = commandWindow.findChild<QWidget*>("cmdPrint(0)");
    if (QWidget* client = commandWindow.parentWidget(); inside && client != nullptr) {
        if (isWindow() || parentWidget() != client) setParent(client, Qt::Widget);
        setAutoFillBackground(true);  // a panel of its own over the windows beside it
        move(jpg != nullptr ? jpg->mapTo(client, QPoint(0, 0)) : commandWindow.pos());
        hide();
        raise();
        return;
    }
    // Placed by its frame, hidden: the window is shown once, when the push starts (a window shown and
    // hidden at once, then shown again, could stay unmapped under some window managers).
    QWidget* main = commandWindow.window();
    const QMargins margins = frameMargins(*main);
    // The panel the push is run from: a mode's panel standing over the command window's lower half
    // (oxygen, water table), else the command window.
    QWidget* panel = &commandWindow;
    if (QWidget* client = commandWindow.parentWidget(); client != nullptr)
        for (const char* name : {"frmO2", "frmWTM"})
            if (QWidget* p = client->findChild<QWidget*>(name); p != nullptr && p->isVisibleTo(main) &&
                                                                p->findChild<QWidget*>("cmdPrint(0)") != nullptr)
                panel = p;
    if (panel != &commandWindow) jpg = panel->findChild<QWidget*>("cmdPrint(0)");
    const QRect anchor = jpg != nullptr ? QRect(jpg->mapToGlobal(QPoint(0, 0)), jpg->size())
                                        : QRect(commandWindow.mapToGlobal(QPoint(0, 0)), QSize(1, 1));
    QRect room(main->mapToGlobal(QPoint(0, 0)), main->size());
    if (QScreen* screen = main->screen(); screen != nullptr) room &= screen->availableGeometry();
    // Kept clear: the Record and End buttons and the live read-outs.
    std::vector<QRect> keepClear;
    for (QWidget* holder : {static_cast<QWidget*>(&commandWindow), panel})
        for (QWidget* w : holder->findChildren<QWidget*>()) {
            const bool needed = w->objectName().startsWith(QLatin1String("cmdRecordLog(")) ||
                                (qobject_cast<QLineEdit*>(w) != nullptr && w->objectName().startsWith("txt"));
            // What the panel covers of the command window is not seen.
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            const bool covered = holder != panel && QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()).contains(r);
            if (needed && !covered && w->isVisibleTo(main)) keepClear.push_back(r);
        }
    const QSize outer(width() + margins.left() + margins.right(), height() + margins.top() + margins.bottom());
    const QRect frame = emulateFramePlace(outer, anchor, room, keepClear);
    setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), size()));
    hide();
}

QMargins frmEmulate::frameMargins(const QWidget& main) {
    // The frame the window manager draws around the main window, or around this window where it has
    // been seen larger: a tool window's is seldom larger than the main window's.
    const auto around = [](const QWidget& w) {
        const QRect outer = w.frameGeometry(), inner = w.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    const QMargins m = around(main);
    return QMargins(std::max({m.left(), seenMargins_.left(), 0}), std::max({m.top(), seenMargins_.top(), 0}),
                    std::max({m.right(), seenMargins_.right(), 0}), std::max({m.bottom(), seenMargins_.bottom(), 0}));
}

void frmEmulate::noteFrame() {
    if (!isWindow() || !isVisible()) return;
    const QRect outer = frameGeometry(), inner = geometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    if (!m.isNull()) seenMargins_ = m;
}

void frmEmulate::moveEvent(QMoveEvent* event) {
    noteFrame();
    QWidget::moveEvent(event);
}

void frmEmulate::hideEvent(QHideEvent* event) {
    noteFrame();
    QWidget::hideEvent(event);
}

QRect emulateFramePlace(QSize frame, const QRect& anchor, const QRect& room, const std::vector<QRect>& keepClear) {
    // Kept inside room, as far as room holds it: the left and top edges win where it is too small.
    const auto within = [&](QPoint p) {
        p.setX(std::max(room.left(), std::min(p.x(), room.right() + 1 - frame.width())));
        p.setY(std::max(room.top(), std::min(p.y(), room.bottom() + 1 - frame.height())));
        return QRect(p, frame);
    };
    const auto clear = [&](const QRect& r) {
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect& k) { return r.intersects(k); });
    };
    // Over the anchor first, then below the controls it would cover (over the waveform plot, which
    // the push needs least), then beside or above them.
    std::vector<QPoint> tries{anchor.topLeft(), QPoint(anchor.right() + 1 - frame.width(), anchor.top())};
    for (const QRect& k : keepClear) tries.emplace_back(anchor.left(), k.bottom() + 1);
    for (const QRect& k : keepClear) {
        tries.emplace_back(k.left() - frame.width(), anchor.top());
        tries.emplace_back(k.right() + 1, anchor.top());
        tries.emplace_back(anchor.left(), k.top() - frame.height());
    }
    for (const QPoint& p : tries)
        if (const QRect r = within(p); clear(r)) return r;
    return within(anchor.topLeft());
}

bool frmEmulate::pushRunning() const {
    if (command_ == nullptr) return false;
    QWidget* end = command_->control("cmdRecordLog(1)");
    return end != nullptr && end->isVisibleTo(command_) && end->isEnabled();
}

bool frmEmulate::pushKeyFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    // A box or dialog (the zero-depth question among them) takes its Space as usual, and so does a box
    // being typed in (the log's notes, its site name): a space there is text, also where the box
    // leaves its key release to the widgets around it.
    if (QApplication::activeModalWidget() != nullptr || qobject_cast<QDialog*>(target->window()) != nullptr ||
        takesText(QApplication::focusWidget()) || !pushRunning())
        return false;
    // Only F3 or a click ends a push: Space never presses an End button, wherever the focus has gone.
    // With the emulated depth it acquires and pauses, as this window says, whatever has the focus.
    const bool onEnd = target->objectName() == QLatin1String("cmdRecordLog(1)");
    if (!isVisible()) return onEnd;
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) keyUp(Qt::Key_Space, true);
    return true;
}

bool frmEmulate::eventFilter(QObject* watched, QEvent* event) {
    if (pushKeyFilter(watched, event)) return true;
    int index = -1;
    for (int i = 0; i < 2; ++i)
        if (watched == buttons_[static_cast<size_t>(i)]) index = i;
    if (index < 0) return QWidget::eventFilter(watched, event);
    // F3 and F4 on a button as on the window; Space on a button is its own click.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
        keyUp(static_cast<QKeyEvent*>(event)->key(), false);
    if (syncing_) return QWidget::eventFilter(watched, event);
    QWidget* b = buttons_[static_cast<size_t>(index)];
    if (event->type() == QEvent::EnabledChange) {
        logic_.setButtonEnabled(index, !b->testAttribute(Qt::WA_ForceDisabled));
    } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        // The display states show the play button (and hide the pause button) when a log starts
        // or stops: the emulated depth is paused then, so the pair goes back to play.
        const bool playWanted = (index == 0) == (event->type() == QEvent::ShowToParent);
        if (playWanted && logic_.pauseVisible()) {
            const bool was = logic_.buttonEnabled(1);
            logic_.setButtonEnabled(1, true);
            logic_.click(1);
            logic_.setButtonEnabled(1, was);
        }
        QMetaObject::invokeMethod(
            this, [this] { sync(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void frmEmulate::keyReleaseEvent(QKeyEvent* event) {
    if (keyCode(event->key()) != 0) {
        keyUp(event->key(), true);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void frmEmulate::keyUp(int qtKey, bool onWindow) {
    const int code = keyCode(qtKey);
    if (code == 0) return;
    logic_.keyUp(code, onWindow);
    sync();
}

}  // namespace app
