#pragma once
// The one table through which the main menu opens the windows that other parts
// of the program provide: a window name ("frmFileUtilities", "frmAbout", ...)
// to the function that shows it. The argument is the item's own number (the tab
// of the file utilities, 0 otherwise). A menu item whose window has no opener
// is disabled; binding one enables it.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app {

class Openers {
  public:
    using Opener = std::function<void(int argument)>;

    // Binds (or, with an empty function, unbinds) the opener of a window.
    void bind(const std::string& window, Opener opener);
    bool has(const std::string& window) const;
    // Runs the window's opener; false when it has none.
    bool open(const std::string& window, int argument = 0) const;
    // Called with the window's name after every bind.
    void onChange(std::function<void(const std::string&)> listener) { listeners_.push_back(std::move(listener)); }

  private:
    std::map<std::string, Opener> openers_;
    std::vector<std::function<void(const std::string&)>> listeners_;
};

}  // namespace app
