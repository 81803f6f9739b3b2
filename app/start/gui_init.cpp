/*
 * Runs set-up statements so that one failing does not stop the rest, and works out two optional
 * start values.
 */
#include "app/start/gui_init.h"

#include <algorithm>
#include <exception>

#include "core/number_text.h"

namespace app {

// Only std::exception is passed over; anything else thrown goes on to the caller.
void SetupSteps::run(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception&) {
        ++failures_;
    }
}

std::optional<float> setupDelay(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    const float v = static_cast<float>(core::leadingNumber(t));
    if (v == 0.0f) return std::nullopt;
    return v;
}

std::optional<float> setupReScale(bool reScaleTicked, bool zanto, bool dravlin, int gREVScale) {
    // A gREVScale of 50 gives 0.05.
    if (reScaleTicked) return static_cast<float>(gREVScale) / 1000.0f;
    std::optional<float> v;
    if (zanto) v = 0.05f;
    if (dravlin) v = 0.02f;
    return v;
}

}  // namespace app
