#include "app/platform/platform_choice.h"

namespace app {

namespace {

bool isSet(const EnvLookup& env, const char* name) {
    const char* v = env(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

std::string chosenPlatform(const EnvLookup& env, const std::vector<std::string>& arguments) {
    if (isSet(env, "QT_QPA_PLATFORM")) return {};
    for (const std::string& a : arguments)
        if (a == "-platform" || a == "--platform") return {};
    const char* session = env("XDG_SESSION_TYPE");
    const bool wayland = isSet(env, "WAYLAND_DISPLAY") || (session != nullptr && std::string(session) == "wayland");
    if (wayland && isSet(env, "DISPLAY")) return "xcb";
    return {};
}

bool windowsCannotBePlaced(const std::string& platformName) {
    return platformName.rfind("wayland", 0) == 0;
}

}  // namespace app
