#pragma once
// Tool windows: the program's windows that open beside the main window (the
// file utilities, the analysis windows, the option and status windows, the
// recovery and transfer windows, the page preview). Each is a top-level
// window of its own, made with the window that opens it as parent and the
// flags below, so that it belongs to that window: the window manager keeps it
// above its owner (on X11 the transient-for hint, which Qt writes only for
// dialog-type windows), a file dialog or message box closing over it leaves
// it in front, and it goes with the owner when that is minimised.
#include <QWidget>

namespace display {

// A tool window that can be resized, minimised and maximised.
inline constexpr Qt::WindowFlags kToolWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
// A tool window with a title and a close box only.
inline constexpr Qt::WindowFlags kFixedToolWindow =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Shows a tool window again in front of the others with the keyboard, restored
// when it was minimised: when its menu item is chosen while it is open.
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
