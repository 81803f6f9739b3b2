#pragma once

// The one settings store of the program. Every stored control of the option
// windows is declared once (section, position, name, index, default); windows
// bind their widgets to the store, everything else reads the store.
//
// A section is the window's name without its first three letters ("frmTab"
// gives "Tab"). Values are kept as text, exactly as the options file holds them:
// check boxes "0"/"1"/"2", option buttons "True"/"False", combo boxes the
// selected index, text boxes their text.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One stored control. index is -1 for a control that is not part of an array.
struct ControlDecl {
    std::string section;
    int position = 0;
    std::string name;
    int index = -1;
    std::string defaultValue;
};

class Settings {
public:
    using Listener = std::function<void(const std::string& section, const std::string& name, int index,
                                        const std::string& value)>;

    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Takes every declaration and value of other (its listeners stay its own): a copy that another
    // thread may read while this store goes on changing.
    void copyValuesOf(const Settings& other);

    // Declaration table. Declaring a control twice replaces the earlier entry.
    void declare(const ControlDecl& decl);
    void declare(std::string section, int position, std::string name, int index, std::string defaultValue);
    // The declared controls of one section, in position order (index order within a position).
    std::vector<ControlDecl> controls(std::string_view section) const;
    std::vector<std::string> sections() const;
    std::optional<ControlDecl> declaration(std::string_view section, std::string_view name, int index = -1) const;
    // Declares a control only when no declaration exists yet, so a window that
    // declares its controls with their real positions is never overridden by the
    // design defaults that headless readers declare. Returns true when it declared.
    bool declareDefault(std::string section, int position, std::string name, int index, std::string defaultValue);

    // Raw text access. A value never set reads as its declared default, or "".
    std::string text(std::string_view section, std::string_view name, int index = -1) const;
    bool has(std::string_view section, std::string_view name, int index = -1) const;
    void setText(std::string_view section, std::string_view name, const std::string& value);
    void setText(std::string_view section, std::string_view name, int index, const std::string& value);

    // Typed views.
    int checkState(std::string_view section, std::string_view name, int index = -1) const;  // 0, 1, 2
    bool checked(std::string_view section, std::string_view name, int index = -1) const;   // state 1
    void setChecked(std::string_view section, std::string_view name, bool on, int index = -1);
    void setCheckState(std::string_view section, std::string_view name, int state, int index = -1);

    bool selected(std::string_view section, std::string_view name, int index) const;  // option "True"
    // Selects one element of an option-button array and clears the others that are declared or set.
    void select(std::string_view section, std::string_view name, int index);
    // Index of the selected element of an option array, or -1.
    int selectedIndex(std::string_view section, std::string_view name) const;

    // Numbers read from a text value: "." or "," decimal accepted; bad or empty text gives fallback.
    // A number out of the result's range (an int's for integer(), a finite double for number())
    // reads as the control's declared default, or fallback when that is no such number either.
    double number(std::string_view section, std::string_view name, double fallback = 0.0, int index = -1) const;
    int integer(std::string_view section, std::string_view name, int fallback = 0, int index = -1) const;

    // Grows with every change of a value, a declaration or a cleared section, so
    // a reader that keeps values it read can tell when to read them again.
    std::uint64_t revision() const { return revision_; }

    // Listeners are told of every change of a value (not of a set to the same text).
    int subscribe(Listener listener);
    void unsubscribe(int id);

    // Every value that was set, by section; for writers of the options file.
    std::map<std::string, std::string> values(std::string_view section) const;
    void clearSection(std::string_view section);

private:
    std::uint64_t revision_ = 0;
    struct Key {
        std::string section;  // lower case
        std::string name;     // lower case
        int index;
        bool operator<(const Key& o) const;
    };
    static Key makeKey(std::string_view section, std::string_view name, int index);
    void notify(const std::string& section, const std::string& name, int index, const std::string& value);

    std::map<Key, ControlDecl> decls_;
    std::map<Key, std::string> values_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// Builds the key text "name" or "name,index" used in values().
std::string controlKey(std::string_view name, int index);

}  // namespace core
