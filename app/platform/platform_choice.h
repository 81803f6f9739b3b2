#pragma once
// Which of Qt's window-system plugins the program asks for at its start.
//
// A Wayland client cannot place its own windows: the NNLS and butterfly windows
// lie over the log display beside the settings panel, the depth emulation
// window over the command window's JPG button, and under Wayland the desktop
// puts them where it likes (over the Scaling tab, over the live read-outs).
// Where the desktop also runs an X server for X11 programs (XWayland), the
// program runs there, and its windows keep their places. A platform the user
// chose (QT_QPA_PLATFORM, or -platform on the command line) is kept.
#include <functional>
#include <string>
#include <vector>

namespace app {

// The value of an environment variable, or nothing when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The plugin to ask for ("xcb"), or "" to leave Qt's own choice. arguments are the command line's,
// the program's name first or not.
std::string chosenPlatform(const EnvLookup& env, const std::vector<std::string>& arguments);

// Whether the windows run natively on Wayland (the platform Qt started on), where they cannot be placed.
bool windowsCannotBePlaced(const std::string& platformName);

}  // namespace app
