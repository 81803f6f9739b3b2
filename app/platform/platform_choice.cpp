/*
 * Picks the platform list to ask Qt for from environment variables and arguments, and turns Qt's
 * fatal message about a platform plugin into one line on the error output. The choice and the
 * message text read the environment through a lookup passed in, so they depend on nothing else
 * outside their arguments. The watch swaps in a message handler for its lifetime; other messages
 * pass on to the handler that was there before.
 */
#include "app/platform/platform_choice.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// A variable set to an empty text counts as not set, so DISPLAY="" does not lead to X11 being
// asked for.
bool isSet(const EnvLookup& env, const char* name) {
    const char* v = env(name);
    return v != nullptr && *v != '\0';
}

std::string valueOr(const EnvLookup& env, const char* name, const char* otherwise) {
    return isSet(env, name) ? std::string(env(name)) : std::string(otherwise);
}

// Qt's handler is a plain function with no object to reach, so the watch's previous_ is copied
// here. Only one watch may live at a time: a second would find watchStart as the previous handler,
// and forwarding would call itself.
QtMessageHandler g_previous = nullptr;

void watchStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt's words when none of the plugins asked for could start on a window system.
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        const std::string line = noWindowSystemMessage([](const char* name) { return std::getenv(name); },
                                                       waylandPluginMissing(message.toStdString()));
        std::fprintf(stderr, "RYN: %s\n", line.c_str());
        std::fflush(stderr);
        // Returning would let Qt abort. _Exit runs no destructors or exit handlers, so nothing
        // touches an application object that is still being built.
        std::_Exit(1);
    }
    if (g_previous != nullptr) g_previous(type, context, message);
    else qt_message_output(type, context, message);
}

}  // namespace

std::string chosenPlatform(const EnvLookup& env, const std::vector<std::string>& arguments) {
    if (isSet(env, "QT_QPA_PLATFORM")) return {};
    for (const std::string& a : arguments)
        if (a == "-platform" || a == "--platform") return {};
    const char* session = env("XDG_SESSION_TYPE");
    const bool wayland = isSet(env, "WAYLAND_DISPLAY") || (session != nullptr && std::string(session) == "wayland");
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 the answer is "xcb;wayland". Without DISPLAY,
    // or in a plain X11 session, Qt's own choice stands.
    if (wayland && isSet(env, "DISPLAY")) return "xcb;wayland";
    return {};
}

bool windowsCannotBePlaced(const std::string& platformName) {
    // A match at position 0 only, so "wayland-egl" counts as well as "wayland".
    return platformName.rfind("wayland", 0) == 0;
}

bool waylandPluginMissing(const std::string& qtMessage) {
    static const std::string listed = "Available platform plugins are: ";
    const std::size_t at = qtMessage.find(listed);
    // Without the list nothing is known about the plugin, so it is not reported as missing.
    if (at == std::string::npos) return false;
    const std::size_t from = at + listed.size();
    std::size_t to = qtMessage.find('\n', from);
    std::string names = qtMessage.substr(from, to == std::string::npos ? std::string::npos : to - from);
    // The list closes with a full stop, which would otherwise stick to the last name and keep it
    // from matching.
    if (!names.empty() && names.back() == '.') names.pop_back();
    std::size_t start = 0;
    // Whole names are compared, so "wayland-egl" alone does not count as "wayland". In "xcb,
    // wayland" the first name spans 0 to 3, the next starts at 5 and matches. After the last name
    // start lies beyond the size, which ends the loop.
    while (start <= names.size()) {
        std::size_t end = names.find(", ", start);
        if (end == std::string::npos) end = names.size();
        if (names.compare(start, end - start, "wayland") == 0) return false;
        start = end + 2;
    }
    return true;
}

std::string noWindowSystemMessage(const EnvLookup& env, bool waylandPluginIsMissing) {
    const std::string x = isSet(env, "DISPLAY") ? "the X display \"" + std::string(env("DISPLAY")) + "\" could not be opened"
                                                : "no X display is named (DISPLAY is not set)";
    const char* session = env("XDG_SESSION_TYPE");
    const bool waylandSession =
        isSet(env, "WAYLAND_DISPLAY") || (session != nullptr && std::string(session) == "wayland");
    // A session known only by XDG_SESSION_TYPE gives no display name; wayland-0 is then named, the
    // usual default.
    const std::string desktop = "the Wayland desktop \"" + valueOr(env, "WAYLAND_DISPLAY", "wayland-0") + "\"";
    const std::string wayland =
        !waylandSession ? "no Wayland desktop is named (WAYLAND_DISPLAY is not set)"
        : waylandPluginIsMissing
            ? desktop + " could not be used either: Qt's Wayland plugin is missing (Debian's package qt6-wayland installs it)"
            : desktop + " could not be opened either";
    return "No window system to show the program on: " + x + ", and " + wayland +
           ". Start RYN from the desktop, or set DISPLAY (or WAYLAND_DISPLAY) to a running one.";
}

WindowSystemStartWatch::WindowSystemStartWatch() : previous_(qInstallMessageHandler(watchStart)) {
    g_previous = previous_;
}

WindowSystemStartWatch::~WindowSystemStartWatch() {
    // The old handler goes back first, so watchStart is no longer installed when its pointer is
    // cleared.
    qInstallMessageHandler(previous_);
    g_previous = nullptr;
}

}  // namespace app
