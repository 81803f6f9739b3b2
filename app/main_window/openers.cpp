/*
 * Keeps functions in a table by window name, so that a caller can open a window, or ask whether it
 * can be opened, knowing just its name; listeners hear of each bind and unbind.
 */
#include "app/main_window/openers.h"

namespace app {

void Openers::bind(const std::string& window, Opener opener) {
    if (opener)
        openers_[window] = std::move(opener);
    else
        openers_.erase(window);
    // Told after the table has changed, so a listener that calls has() gets the new answer.
    for (const auto& listener : listeners_) listener(window);
}

bool Openers::has(const std::string& window) const { return openers_.count(window) != 0; }

bool Openers::open(const std::string& window, int argument) const {
    const auto it = openers_.find(window);
    if (it == openers_.end()) return false;
    // A copy: the opener may rebind itself.
    const Opener opener = it->second;
    opener(argument);
    return true;
}

}  // namespace app
