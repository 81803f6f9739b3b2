#pragma once
// A home folder of the test program's own: what Qt and the desktop's libraries keep for the user
// (the file dialogs' history in ~/.config/QtProject.conf, caches, the runtime folder) goes there,
// never into the home of the user who runs the tests. Call before the application is made.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace testsupport {

inline void usePrivateHome(const std::string& folder) {
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/.local/state").c_str(), 1);
    const std::string runtime = folder + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace testsupport
