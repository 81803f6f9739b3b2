/*
 * Ties each widget to one named, indexed value of a settings section through a map that holds the
 * widget as a raw pointer. Binding first enters the widget and shows the stored value, then
 * connects its signal, so filling a widget never writes the store. After that, a user's change
 * goes through the widget's signal into the store, and the store's notification comes back through
 * the listener to the same display routine. Signals are blocked while a widget is filled, which
 * ends that circle.
 */
#include "display/windows/store_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>
#include <cctype>

#include "core/ascii_text.h"
#include "core/settings.h"

namespace display {

StoreBinder::StoreBinder(core::Settings& settings, std::string section)
    : settings_(settings), section_(std::move(section)) {
    // The listener captures this, so the destructor has to unsubscribe it.
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int index,
                                           const std::string& value) {
        if (core::asciiLower(section) != core::asciiLower(section_)) return;
        // A handler run by the same change may have changed the value again: show what the store holds.
        (void)value;
        auto it = bound_.find(key(name, index));
        if (it != bound_.end()) show(it->second);
    });
}

StoreBinder::~StoreBinder() { settings_.unsubscribe(listener_); }

StoreBinder::Key StoreBinder::key(const std::string& name, int index) { return {core::asciiLower(name), index}; }

// Binding a name and index a second time replaces the entry: store changes then show only in the
// later widget, though the earlier one's signal stays connected.
void StoreBinder::add(QWidget* w, const std::string& name, int index, bool log) {
    const Bound& b = bound_[key(name, index)] = {w, name, index, log};
    show(b);
}

QWidget* StoreBinder::widget(const std::string& name, int index) const {
    auto it = bound_.find(key(name, index));
    return it == bound_.end() ? nullptr : it->second.widget;
}

// The log flag is tested first because a log box is also a QPlainTextEdit and would match the
// plain text branch below.
void StoreBinder::show(const Bound& b) {
    QWidget* w = b.widget;
    const std::string v = settings_.text(section_, b.name, b.index);
    const QSignalBlocker block(w);
    if (b.log) {
        showLog(static_cast<QPlainTextEdit*>(w), v);
        return;
    }
    const QString q = QString::fromStdString(v);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Setting equal text would move the cursor to the end, and this runs after each keystroke
        // the box itself has stored.
        if (e->text() != q) e->setText(q);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (p->toPlainText() != q) p->setPlainText(q);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        const int state = v.empty() ? 0 : std::atoi(v.c_str());
        c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        r->setChecked(core::asciiLower(v) == "true");
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(q);
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        // An empty value selects nothing; "2" selects the third entry.
        list->setCurrentIndex(v.empty() ? -1 : std::atoi(v.c_str()));
    }
}

void StoreBinder::showLog(QPlainTextEdit* box, const std::string& value) {
    QString text = QString::fromStdString(value);
    // toPlainText gives bare line feeds, so the prefix test below could not match text that still
    // held CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString shown = box->toPlainText();
    // With "a\n" shown and "a\nb\n" stored, only "b\n" is inserted; a value that was shortened or
    // begins differently replaces the whole text.
    if (!shown.isEmpty() && text.size() > shown.size() && text.startsWith(shown)) {
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else if (text != shown) {
        box->setPlainText(text);
    }
    box->moveCursor(QTextCursor::End);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void StoreBinder::refreshAll() {
    for (const auto& [k, b] : bound_) show(b);
}

void StoreBinder::bind(QLineEdit* box, const std::string& name, int index, LineWrites writes) {
    add(box, name, index);
    auto write = [this, name, index](const QString& t) { settings_.setText(section_, name, index, t.toStdString()); };
    if (writes == LineWrites::OnUserEdit)
        QObject::connect(box, &QLineEdit::textEdited, box, write);
    else
        QObject::connect(box, &QLineEdit::textChanged, box, write);
}

void StoreBinder::bind(QPlainTextEdit* box, const std::string& name, int index, int maxLength) {
    add(box, name, index);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [this, box, name, index, maxLength] {
        QString t = box->toPlainText();
        // A limit of 0 means none. With a limit of 5, "abcdefg" becomes "abcde" in the box before
        // it is stored; the blocker keeps that replacement from running this handler again.
        if (maxLength > 0 && t.size() > maxLength) {
            t.truncate(maxLength);
            const QSignalBlocker block(box);
            box->setPlainText(t);
            box->moveCursor(QTextCursor::End);
        }
        settings_.setText(section_, name, index, t.toStdString());
    });
}

void StoreBinder::bind(QCheckBox* box, const std::string& name, int index) {
    add(box, name, index);
    // clicked is not raised by setCheckState, so only clicks write here, and they store "1" or
    // "0", never the "2" that shows as partially checked.
    QObject::connect(box, &QCheckBox::clicked, box, [this, box, name, index] {
        settings_.setText(section_, name, index, box->isChecked() ? "1" : "0");
    });
}

void StoreBinder::bind(QRadioButton* option, const std::string& name, int index) {
    option->setAutoExclusive(false);  // the store keeps one selected per array
    add(option, name, index);
    QObject::connect(option, &QRadioButton::clicked, option, [this, option, name, index] {
        {
            // With auto-exclusion off, clicking the selected option would clear it, so it is
            // checked again before the store selects it.
            const QSignalBlocker block(option);
            option->setChecked(true);
        }
        settings_.select(section_, name, index);
    });
}

void StoreBinder::bind(QLabel* label, const std::string& name, int index) {
    add(label, name, index);
}

void StoreBinder::bind(QComboBox* list, const std::string& name, int index) {
    add(list, name, index);
    // Clearing the selection stores "-1", which reads back as no selection.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, name, index](int position) {
        settings_.setText(section_, name, index, std::to_string(position));
    });
}

void StoreBinder::bindLog(QPlainTextEdit* box, const std::string& name, int index) { add(box, name, index, true); }

}  // namespace display
