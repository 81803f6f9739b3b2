#include "app/main_window/command_gate_filter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

namespace app {

namespace {

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// The plot's keys that move its cursor through the log shown.
bool isScrollKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

}  // namespace

CommandGateFilter::CommandGateFilter(const CommandGate& gate, QWidget& mainWindow, QObject* parent)
    : QObject(parent), gate_(gate), main_(&mainWindow) {
    noteTimer_.setSingleShot(true);
    noteTimer_.setInterval(kNoteMs);
    connect(&noteTimer_, &QTimer::timeout, this, [this] {
        if (!note_.isNull()) note_->hide();
    });
}

QLabel* CommandGateFilter::note() const {
    return !note_.isNull() && note_->isVisible() ? note_.data() : nullptr;
}

void CommandGateFilter::tell(const std::string& why, QWidget* near) {
    lastTold_ = why;
    ++told_;
    QWidget* at = near != nullptr ? near : main_.data();
    if (at == nullptr || main_.isNull()) return;
    if (note_.isNull()) {
        // A window of the tool-tip kind: it takes no focus and no click, and the desktop places it
        // where it is put. (QToolTip's own tip goes at the release of the button that was refused.)
        note_ = new QLabel(main_.data(), Qt::ToolTip);
        note_->setObjectName(QStringLiteral("msgCommandRefused"));
        note_->setForegroundRole(QPalette::ToolTipText);
        note_->setBackgroundRole(QPalette::ToolTipBase);
        note_->setAutoFillBackground(true);
        note_->setFrameStyle(QFrame::Box | QFrame::Plain);
        note_->setMargin(4);
    }
    note_->setText(QString::fromStdString(why));
    note_->adjustSize();
    note_->move(at->mapToGlobal(at->rect().center()) - QPoint(note_->width() / 2, -8));
    note_->show();
    note_->raise();
    noteTimer_.start();
}

bool CommandGateFilter::inMainMenu(QWidget* w) const {
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p == main_) return true;
        if (qobject_cast<QMenu*>(p) == nullptr && qobject_cast<QMenuBar*>(p) == nullptr) return false;
    }
    return false;
}

bool CommandGateFilter::passes(QWidget* target, QEvent* event) const {
    QWidget* window = target->window();
    if (window->property(CommandGate::kTakesInput).toBool()) return true;
    // A question the wait asks (or any modal dialog shown over it) is answered as always.
    if (window->windowModality() != Qt::NonModal) return true;
    if (const auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isModal())
        return true;
    if ((qobject_cast<QMenuBar*>(target) != nullptr || qobject_cast<QMenu*>(target) != nullptr) &&
        inMainMenu(target))
        return true;
    if (qobject_cast<QScrollBar*>(target) != nullptr || qobject_cast<QTabBar*>(target) != nullptr)
        return true;
    // The wheel scrolls; over a box or slider it would change a setting.
    if (event->type() == QEvent::Wheel)
        return qobject_cast<QComboBox*>(target) == nullptr &&
               qobject_cast<QAbstractSpinBox*>(target) == nullptr &&
               (qobject_cast<QAbstractSlider*>(target) == nullptr ||
                qobject_cast<QScrollBar*>(target) != nullptr);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isModifier(key)) return true;
        if (isScrollKey(key) && target->objectName() == QLatin1String("picPlot")) return true;
    }
    return false;
}

bool CommandGateFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Wheel:
        case QEvent::Shortcut:  // a button's mnemonic; the menu's keys reach their items, judged there
            break;
        default:
            return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || !watched->isWidgetType()) return false;
    const std::string why = gate_.refusal();
    if (why.empty() || passes(target, event)) return false;
    if (event->type() == QEvent::Drop)
        event->ignore();
    else
        event->accept();
    tell(why, target->isWindow() ? nullptr : target);
    return true;
}

}  // namespace app
