#pragma once
// Small builders shared by the option windows: stored controls named as the
// options file names them ("name" or "name(index)") and bound to the store, and
// word-wrapped notes. The binder is the window's StoreBinder.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "display/windows/window_fit.h"

namespace app::widgets {

inline QString controlName(const char* name, int index = -1) {
    return index < 0 ? QString::fromLatin1(name) : QStringLiteral("%1(%2)").arg(name).arg(index);
}

template <class Binder>
QCheckBox* box(QWidget* parent, Binder& binder, const char* name, const QString& caption, int index = -1) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(controlName(name, index));
    binder.bind(b, name, index);
    return b;
}

template <class Binder>
QLineEdit* edit(QWidget* parent, Binder& binder, const char* name, int width, int index = -1) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(controlName(name, index));
    e->setFixedWidth(width);
    binder.bind(e, name, index);
    return e;
}

// A wrapped note. Given a width, it is tall enough for its lines at that width plus margin
// pixels (a grid alone may squeeze it).
inline QLabel* note(QWidget* parent, const QString& text, int width = 0, int margin = 4) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (width > 0)
        l->setMinimumHeight(
            l->fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() + margin);
    return l;
}

// The window's controls in two columns of a fixed width on a scrolled content widget, so that
// every wrapped note has the height it needs; on a small screen the window keeps its size and
// scrolls. Returns the left and the right column's layouts.
inline std::pair<QVBoxLayout*, QVBoxLayout*> twoColumns(QWidget* window, int columnWidth) {
    QWidget* content = display::scrolledContent(window);
    auto* columns = new QHBoxLayout(content);
    auto* leftColumn = new QWidget(content);
    auto* rightColumn = new QWidget(content);
    for (QWidget* c : {leftColumn, rightColumn}) {
        c->setFixedWidth(columnWidth);
        columns->addWidget(c, 0, Qt::AlignTop);
    }
    auto* left = new QVBoxLayout(leftColumn);
    auto* right = new QVBoxLayout(rightColumn);
    left->setContentsMargins(0, 0, 0, 0);
    right->setContentsMargins(0, 0, 0, 0);
    return {left, right};
}

}  // namespace app::widgets
