#pragma once
// The program's command line: each argument that starts with "/" and matches a
// switch of the table (letter case ignored) is a switch; the other argument is
// the log path, which is never searched for switches.

#include <set>
#include <string>
#include <vector>

namespace app {

struct StartOptions {
    std::set<std::string> switches;  // upper case, without values: "/H", "/C", "/O2", "/RE", ...
    std::string reValue, sValue, yValue;  // the three characters after "/RE", "/S" and "/Y"
    std::string logPath;
    std::vector<std::string> arguments;  // as given, for a restart

    bool has(const std::string& name) const { return switches.count(name) != 0; }
    // Colour mode: "/C", or a path whose name holds "CLR.RAW.BIN" in any case.
    bool colorMode() const;
    // Viewer mode: "/F" or a log path.
    bool fileMode() const { return has("/F") || !logPath.empty(); }
};

StartOptions parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace app
