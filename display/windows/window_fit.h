#pragma once
// Option and tool windows on small screens: the window's controls sit on a
// content widget in a scroll area that fills the window, and the window opens
// at its design size, never larger than the screen's free area nor than a
// 1024 x 768 screen's. Where the
// controls need more room the scroll bars reach them; nothing runs off the
// screen.
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace display {

// Makes window's client area a scroll area and returns the widget to lay the controls out on.
inline QWidget* scrolledContent(QWidget* window) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("scrollContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("content"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

// Room a window's frame takes around its client area (title bar and borders).
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 40;

// The smallest screen the program is made for.
inline constexpr int kSmallScreenWidth = 1024;
inline constexpr int kSmallScreenHeight = 768;

// The largest client size a window opens with: the free area of its screen, at most that of the
// smallest screen, less the frame.
inline QSize screenRoom(const QWidget* window) {
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    QSize free(kSmallScreenWidth, kSmallScreenHeight);
    if (screen != nullptr) free = free.boundedTo(screen->availableGeometry().size());
    return QSize(free.width() - kFrameWidth, free.height() - kFrameHeight);
}

// Sizes the window to design (its client size), or to its contents' size when design is empty, bounded
// by the screen's free area.
inline void fitToScreen(QWidget* window, QSize design = QSize()) {
    if (!design.isValid() || design.isEmpty()) {
        design = window->sizeHint();
        if (auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("scrollContent"));
            scroll && scroll->widget())
            design = scroll->widget()->sizeHint() + QSize(2, 2);
    }
    window->resize(design.boundedTo(screenRoom(window)));
}

// The narrowest client width at which a window manager's title bar shows the window's caption whole:
// the caption in a bold face of the desktop's font, the frame's icon and its three buttons (each about
// as wide as the bar is high) and a margin of two characters on each side.
inline int titleFitWidth(const QWidget* window) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    const QFontMetrics fm(font);
    const int bar = fm.height() + fm.averageCharWidth();
    return fm.horizontalAdvance(window->windowTitle()) + 4 * bar + 4 * fm.averageCharWidth();
}

}  // namespace display
