#pragma once
// Binds widgets to values of the settings store, both ways: an edit or click of
// the widget writes the store, and a change of the store from anywhere shows in
// the widget (without raising the widget's own signals again). Check boxes hold
// "0"/"1", option buttons "True"/"False" (one selected per array), text boxes
// their text, labels their caption, combo boxes the selected position. A log
// box only shows its value: CR LF line ends as lines, the end kept in view.

#include <QObject>
#include <map>
#include <string>
#include <tuple>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace core {
class Settings;
}

namespace display {

class StoreBinder {
  public:
    // When a line edit writes the store: on every change of its text, or only
    // when the user edits it (a program's setText then leaves the store alone).
    enum class LineWrites { OnChange, OnUserEdit };

    StoreBinder(core::Settings& settings, std::string section);
    ~StoreBinder();
    StoreBinder(const StoreBinder&) = delete;
    StoreBinder& operator=(const StoreBinder&) = delete;

    void bind(QLineEdit* box, const std::string& name, int index = -1, LineWrites writes = LineWrites::OnChange);
    void bind(QPlainTextEdit* box, const std::string& name, int index = -1, int maxLength = 0);
    void bind(QCheckBox* box, const std::string& name, int index = -1);
    void bind(QRadioButton* option, const std::string& name, int index);
    void bind(QLabel* label, const std::string& name, int index = -1);
    void bind(QComboBox* list, const std::string& name, int index = -1);
    // A growing log shown in the box and never written back: a new value that
    // extends the shown text only appends its tail.
    void bindLog(QPlainTextEdit* box, const std::string& name, int index = -1);

    // The widget bound to a control, or null.
    QWidget* widget(const std::string& name, int index = -1) const;
    // Shows the store's value in every bound widget.
    void refreshAll();

  private:
    using Key = std::tuple<std::string, int>;  // lower-case name, index
    struct Bound {
        QWidget* widget = nullptr;
        std::string name;  // as bound
        int index = -1;
        bool log = false;
    };
    static Key key(const std::string& name, int index);
    void add(QWidget* w, const std::string& name, int index, bool log = false);
    void show(const Bound& b);
    static void showLog(QPlainTextEdit* box, const std::string& value);

    core::Settings& settings_;
    std::string section_;
    std::map<Key, Bound> bound_;
    int listener_ = 0;
};

}  // namespace display
