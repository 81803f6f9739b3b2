#pragma once
// The program's command line, read by a pure function.
//
// The log path is the argument that names a log: one ending in ".raw.bin"
// (letter case ignored), or, failing that, the first argument that names an
// existing file. A path is never searched for switches, so a folder such as
// "/home/Hal/Field" changes nothing. The other arguments are joined with blanks,
// " /O" is appended, and every switch is found anywhere in that upper-cased
// line; "/RE", "/S" and "/Y" take their value from the three characters that
// follow them (so "/S016", "/S 16" and "/S" "16" all choose 16).

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app {

struct StartOptions {
    std::set<std::string> switches;       // upper case, without values: "/H", "/C", "/O2", "/RE", ...
    std::string reValue, sValue, yValue;  // the three characters after "/RE", "/S" and "/Y" ("" when none)
    // The list entries the value switches choose (-1: none chosen). A value that is not a number is
    // ignored: "/S" and "/Y" then tick nothing; "/RE" still switches the RE rules on.
    int reyIndex = -1, averageIndex = -1, yScaleIndex = -1;
    std::string logPath;
    std::string line;                    // the switch line as matched (upper case, " /O" appended)
    std::vector<std::string> arguments;  // as given, for a restart

    bool has(const std::string& name) const { return switches.count(name) != 0; }
    // Colour mode: "/C", or a path whose name holds "CLR.RAW.BIN" in any case.
    bool colorMode() const;
    // Viewer mode: "/F" or a log path.
    bool fileMode() const { return has("/F") || !logPath.empty(); }
};

// The item values of the waveform-processing lists the value switches select from.
inline constexpr std::array<int, 8> kAverageItems{2, 4, 8, 16, 32, 64, 128, 256};
inline constexpr std::array<int, 10> kScaleItems{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

// isFile tells whether an argument names a file (the file system when empty).
StartOptions parseCommandLine(const std::vector<std::string>& arguments,
                              const std::function<bool(const std::string&)>& isFile = {});

}  // namespace app
