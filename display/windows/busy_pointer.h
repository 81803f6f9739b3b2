#pragma once
// The hourglass the program shows while it works (the "busy" mouse pointer).
//
// Where Qt draws the pointer itself, natively on Wayland, a themed hourglass is animated by Qt's
// Wayland client from a frame callback of the pointer's surface. In Qt 6.4 that callback frees itself
// while it runs when the next frame is already due (the window thread held a frame long or more: a
// log being saved, a reference read, keys pressed in a box), and the program dies inside the Wayland
// client library. There the hourglass is a still picture of our own, which Qt sends as one buffer
// with no frame callback. Elsewhere (X11, where the server animates it) it is the theme's.

#include <QCursor>
#include <QString>

namespace display {

// The busy pointer for the platform the program runs on: the theme's `themed` (the hourglass, or
// the arrow with it), or the still hourglass.
QCursor busyPointer(Qt::CursorShape themed = Qt::WaitCursor);
// The same for a Qt platform name ("xcb", "wayland", "wayland-egl", "offscreen", ...).
QCursor busyPointerFor(const QString& platformName, Qt::CursorShape themed = Qt::WaitCursor);
// Whether Qt animates themed pointers on that platform itself, in the window thread.
bool pointerAnimatedByClient(const QString& platformName);
// The still hourglass: a bitmap pointer, its hot spot in its middle.
QCursor stillHourglass();

}  // namespace display
