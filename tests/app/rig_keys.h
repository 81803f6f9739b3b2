#pragma once
// A key to the application as the window system delivers it (test programs with QtTest only).
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "app/app_rig.h"

namespace apptest {

// To the window that has the keyboard (the main window when none has), then the events it leads to.
inline void pressKey(MainRig& r, Qt::Key k) {
    QWindow* focus = QGuiApplication::focusWindow();
    QTest::keyClick(focus != nullptr ? focus : r.ryn.window().windowHandle(), k);
    r.settle();
}

}  // namespace apptest
