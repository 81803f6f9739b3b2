#pragma once
// Which of Qt's window-system plugins the program asks for at its start.
//
// A Wayland client cannot place its own windows: the NNLS and butterfly windows
// lie over the log display beside the settings panel, the depth emulation
// window over the command window's JPG button, and under Wayland the desktop
// puts them where it likes (over the Scaling tab, over the live read-outs).
// Where the desktop also runs an X server for X11 programs (XWayland), the
// program runs there, and its windows keep their places; where that X server
// cannot be reached, it runs on Wayland. A platform the user chose
// (QT_QPA_PLATFORM, or -platform on the command line) is kept.
#include <functional>
#include <string>
#include <vector>

#include <QtGlobal>

namespace app {

// The value of an environment variable, or nothing when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The plugins to ask for, in Qt's list form ("xcb;wayland": X11, else Wayland), or "" to leave Qt's
// own choice. arguments are the command line's, the program's name first or not.
std::string chosenPlatform(const EnvLookup& env, const std::vector<std::string>& arguments);

// Whether the windows run natively on Wayland (the platform Qt started on), where they cannot be placed.
bool windowsCannotBePlaced(const std::string& platformName);

// Whether Qt's words on giving up (its fatal message) list the platform plugins it found, and Qt's
// Wayland plugin is not among them.
bool waylandPluginMissing(const std::string& qtMessage);

// What the program says when no window system can be reached: the X display and the Wayland
// desktop it looked for, and what to do; on a Wayland desktop without Qt's Wayland plugin, that the
// plugin is missing and the package that brings it.
std::string noWindowSystemMessage(const EnvLookup& env, bool waylandPluginIsMissing = false);

// While it lives (around the application object's construction): where Qt finds no window system
// it can start on, which would end the program with an abort, the program says so in a line on the
// error output instead and ends with the exit code 1.
class WindowSystemStartWatch {
  public:
    WindowSystemStartWatch();
    ~WindowSystemStartWatch();
    WindowSystemStartWatch(const WindowSystemStartWatch&) = delete;
    WindowSystemStartWatch& operator=(const WindowSystemStartWatch&) = delete;

  private:
    QtMessageHandler previous_;
};

}  // namespace app
