#pragma once
// Binds widgets to values of the settings store, both ways: an edit or click of
// the widget writes the store, and a change of the store from anywhere shows in
// the widget (without raising the widget's own signals again). Check boxes hold
// "0"/"1", option buttons "True"/"False" (one selected per array), text boxes
// their text, labels their caption, combo boxes the selected position.

#include <QObject>
#include <map>
#include <string>
#include <tuple>
#include <vector>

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

namespace app {

class StoreBinder {
  public:
    StoreBinder(core::Settings& settings, std::string section);
    ~StoreBinder();
    StoreBinder(const StoreBinder&) = delete;
    StoreBinder& operator=(const StoreBinder&) = delete;

    void bind(QLineEdit* box, const std::string& name, int index = -1);
    void bind(QPlainTextEdit* box, const std::string& name, int index = -1, int maxLength = 0);
    void bind(QCheckBox* box, const std::string& name, int index = -1);
    void bind(QRadioButton* option, const std::string& name, int index);
    void bind(QLabel* label, const std::string& name, int index = -1);
    void bind(QComboBox* list, const std::string& name, int index = -1);

    // The widget bound to a control, or null.
    QWidget* widget(const std::string& name, int index = -1) const;
    // Shows the store's value in every bound widget.
    void refreshAll();

  private:
    using Key = std::tuple<std::string, int>;  // lower-case name, index
    static Key key(const std::string& name, int index);
    void show(QWidget* w, const std::string& value);
    std::string value(const std::string& name, int index) const;

    core::Settings& settings_;
    std::string section_;
    std::map<Key, QWidget*> widgets_;
    std::map<Key, std::pair<std::string, int>> names_;
    int listener_ = 0;
};

}  // namespace app
