/*
 * Ties widgets to the values of one settings section, in both directions. An edit goes from the
 * widget's signal into the store, whose notification comes back through the listener and show() to
 * the widget bound to that name and index. show() blocks the widget's signals, which keeps this
 * round trip from looping. Each bind() enters the widget in widgets_ and the name's original
 * spelling in names_, both under the same lower-case key.
 */
#include "app/store_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cctype>

#include "core/ascii_text.h"
#include "core/settings.h"

namespace app {

StoreBinder::StoreBinder(core::Settings& settings, std::string section)
    : settings_(settings), section_(std::move(section)) {
    listener_ = settings_.subscribe([this](const std::string& section, const std::string& name, int index,
                                           const std::string& value) {
        if (core::asciiLower(section) != core::asciiLower(section_)) return;
        // A handler run by the same change may have changed the value again: show what the store holds.
        (void)value;
        auto it = widgets_.find(key(name, index));
        if (it != widgets_.end()) show(it->second, settings_.text(section_, name, index));
    });
}

// The listener captures this binder, so it must not outlive it.
StoreBinder::~StoreBinder() { settings_.unsubscribe(listener_); }

// Names match without regard to case: "txtDepth" and "TXTDEPTH" are one binding.
StoreBinder::Key StoreBinder::key(const std::string& name, int index) { return {core::asciiLower(name), index}; }

std::string StoreBinder::value(const std::string& name, int index) const {
    return settings_.text(section_, name, index);
}

// Null when nothing is bound there; value() needs no widget and asks the store directly.
QWidget* StoreBinder::widget(const std::string& name, int index) const {
    auto it = widgets_.find(key(name, index));
    return it == widgets_.end() ? nullptr : it->second;
}

void StoreBinder::show(QWidget* w, const std::string& v) {
    const QSignalBlocker block(w);
    const QString q = QString::fromStdString(v);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Setting equal text would still move the cursor to the end, so the echo of the user's own
        // typing is skipped.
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
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
        // The store holds the position, not the entry's text: "2" selects the third entry, empty
        // selects none.
        b->setCurrentIndex(v.empty() ? -1 : std::atoi(v.c_str()));
    }
}

void StoreBinder::refreshAll() {
    for (const auto& [k, w] : widgets_) {
        const auto& [name, index] = names_[k];
        show(w, value(name, index));
    }
}

// Binding a second widget to the same name and index takes the first one's place: the first still
// writes to the store but no longer follows it. The connection ends with the box, yet its handler
// uses this binder, which must therefore live as long as the box can signal.
void StoreBinder::bind(QLineEdit* box, const std::string& name, int index) {
    widgets_[key(name, index)] = box;
    names_[key(name, index)] = {name, index};
    show(box, value(name, index));
    QObject::connect(box, &QLineEdit::textChanged, box, [this, name, index](const QString& t) {
        settings_.setText(section_, name, index, t.toStdString());
    });
}

void StoreBinder::bind(QPlainTextEdit* box, const std::string& name, int index, int maxLength) {
    widgets_[key(name, index)] = box;
    names_[key(name, index)] = {name, index};
    show(box, value(name, index));
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [this, box, name, index, maxLength] {
        QString t = box->toPlainText();
        // The limit cuts the end of the whole text, wherever the typing was: with 5, "abcdefg"
        // becomes "abcde". Zero or less means no limit. A longer stored text is shown whole until
        // the first edit.
        if (maxLength > 0 && t.size() > maxLength) {
            t.truncate(maxLength);
            // Keeps setPlainText from running this handler again; the cursor is then moved because
            // the new text puts it at the start.
            const QSignalBlocker block(box);
            box->setPlainText(t);
            box->moveCursor(QTextCursor::End);
        }
        settings_.setText(section_, name, index, t.toStdString());
    });
}

void StoreBinder::bind(QCheckBox* box, const std::string& name, int index) {
    widgets_[key(name, index)] = box;
    names_[key(name, index)] = {name, index};
    show(box, value(name, index));
    // clicked, unlike toggled, does not fire when code changes the state.
    QObject::connect(box, &QCheckBox::clicked, box, [this, box, name, index] {
        settings_.setText(section_, name, index, box->isChecked() ? "1" : "0");
    });
}

void StoreBinder::bind(QRadioButton* option, const std::string& name, int index) {
    option->setAutoExclusive(false);  // the store keeps one selected per array
    widgets_[key(name, index)] = option;
    names_[key(name, index)] = {name, index};
    show(option, value(name, index));
    // With auto-exclusion off, clicking a selected option would switch it off, so it is set again
    // before the store is told.
    QObject::connect(option, &QRadioButton::clicked, option, [this, option, name, index] {
        {
            const QSignalBlocker block(option);
            option->setChecked(true);
        }
        settings_.select(section_, name, index);
    });
}

// Labels have no edits to report, so they only follow the store.
void StoreBinder::bind(QLabel* label, const std::string& name, int index) {
    widgets_[key(name, index)] = label;
    names_[key(name, index)] = {name, index};
    show(label, value(name, index));
}

void StoreBinder::bind(QComboBox* list, const std::string& name, int index) {
    widgets_[key(name, index)] = list;
    names_[key(name, index)] = {name, index};
    show(list, value(name, index));
    // This signal also fires when code changes the position, such as filling an empty list, so
    // fill the list before binding it or the stored position may be overwritten.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, name, index](int position) {
        settings_.setText(section_, name, index, std::to_string(position));
    });
}

}  // namespace app
