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
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace display {

// Fills window's client area with a frameless scroll area holding content; a resizable one
// stretches content to the area's size.
inline QScrollArea* fillWithScrollArea(QWidget* window, QWidget* content, bool resizable) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("scrollContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(resizable);
    content->setObjectName(QStringLiteral("content"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return scroll;
}

// Makes window's client area a scroll area and returns the widget to lay the controls out on.
inline QWidget* scrolledContent(QWidget* window) {
    auto* content = new QWidget;
    fillWithScrollArea(window, content, true);
    return content;
}

// Room a window's frame takes around its client area (title bar and borders).
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 40;

// The smallest screen the program is made for.
inline constexpr int kSmallScreenWidth = 1024;
inline constexpr int kSmallScreenHeight = 768;

// The largest client size a window can have on its screen: the screen's free area (without the
// desktop's panels, in the device-independent pixels of the screen's scale) less the frame.
inline QSize screenFreeRoom(const QWidget* window) {
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    const QSize free = screen != nullptr ? screen->availableGeometry().size() : QSize(kSmallScreenWidth, kSmallScreenHeight);
    return QSize(free.width() - kFrameWidth, free.height() - kFrameHeight);
}

// The largest client size a window opens with: the free area of its screen, at most that of the
// smallest screen, less the frame.
inline QSize screenRoom(const QWidget* window) {
    return screenFreeRoom(window).boundedTo(QSize(kSmallScreenWidth - kFrameWidth, kSmallScreenHeight - kFrameHeight));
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

// Before a window's first showing: puts it in the middle of its screen's free area, so that it opens
// there whole, frame and all, wherever the desktop would have put it.
inline void centreOnScreen(QWidget* window) {
    if (window->isVisible()) return;
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect free = screen->availableGeometry();
    const QSize outer = window->size() + QSize(kFrameWidth, kFrameHeight);
    window->move(free.left() + std::max(0, (free.width() - outer.width()) / 2),
                 free.top() + std::max(0, (free.height() - outer.height()) / 2));
}

// For a window whose controls sit at fixed places over a client area of the size design: puts them on a
// content widget of that size in a scroll area that fills the window, and opens the window at design,
// at most the screen's room (a small screen, or a large one at 125 % or 150 %), never larger than design.
// Where the room is short in one direction, the window takes a scroll bar's breadth more in the other
// when there is room for it, so that one scroll bar reaches everything.
inline void scrollFixedLayout(QWidget* window, QSize design) {
    auto* content = new QWidget;
    for (QObject* o : window->children())
        if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && !w->isWindow()) {
            const bool shown = w->testAttribute(Qt::WA_WState_ExplicitShowHide);
            const bool hidden = w->isHidden();
            w->setParent(content);
            if (shown) w->setHidden(hidden);
        }
    content->setFixedSize(design);
    QScrollArea* scroll = fillWithScrollArea(window, content, false);
    const QSize room = screenRoom(window);
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QSize size = design;
    if (design.height() > room.height()) size.rwidth() += bar;
    if (design.width() > room.width()) size.rheight() += bar;
    window->setMaximumSize(size);
    window->resize(size.boundedTo(room));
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
