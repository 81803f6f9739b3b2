#pragma once
// Brings a tool window (a top-level window of its own) back in front of the
// main window and gives it the keyboard: after its own file dialogs and
// message boxes, which hand the activation back to their owner, and when its
// menu item is chosen while it is already open.
#include <QWidget>

namespace display {

inline void bringToFront(QWidget* w) {
    if (w == nullptr) return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace display
