#include "app/start/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "core/ascii_text.h"

namespace app {

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Longest names first, so that "/RE" is not read as something shorter.
constexpr std::array<std::string_view, 15> kSwitches{"/RE", "/O2", "/PF", "/H", "/C", "/W", "/T", "/U",
                                                     "/M",  "/E",  "/F",  "/L", "/G", "/S", "/Y"};

// A value of up to three characters: digits with blanks around them. -1 when it is not a number.
int valueOf(const std::string& v) {
    size_t a = v.find_first_not_of(' ');
    if (a == std::string::npos) return -1;
    size_t b = v.find_last_not_of(' ');
    int n = 0;
    for (size_t i = a; i <= b; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i]))) return -1;
        n = n * 10 + (v[i] - '0');
    }
    return n;
}

template <size_t N>
int indexOf(const std::array<int, N>& items, int value) {
    if (value < 0) return -1;
    const auto it = std::find(items.begin(), items.end(), value);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

}  // namespace

bool StartOptions::colorMode() const {
    return has("/C") || core::asciiUpper(logPath).find("CLR.RAW.BIN") != std::string::npos;
}

StartOptions parseCommandLine(const std::vector<std::string>& arguments,
                              const std::function<bool(const std::string&)>& isFile) {
    StartOptions o;
    o.arguments = arguments;

    // The log path: a raw log by its ending first, else the first argument that names a file.
    const auto names = [&](const std::string& a) {
        if (isFile) return isFile(a);
        std::error_code ec;
        return std::filesystem::is_regular_file(a, ec);
    };
    for (const std::string& arg : arguments)
        if (o.logPath.empty() && endsWith(core::asciiUpper(arg), ".RAW.BIN")) o.logPath = arg;
    for (const std::string& arg : arguments)
        if (o.logPath.empty() && !arg.empty() && names(arg)) o.logPath = arg;

    // Every other argument is searched for switches.
    std::string line;
    bool pathSkipped = false;
    for (const std::string& arg : arguments) {
        if (!pathSkipped && !o.logPath.empty() && arg == o.logPath) {
            pathSkipped = true;
            continue;
        }
        if (!line.empty()) line += ' ';
        line += core::asciiUpper(arg);
    }
    line += " /O";
    o.line = line;

    for (std::string_view s : kSwitches)
        if (line.find(s) != std::string::npos) o.switches.insert(std::string(s));

    // "/RE": the value is read only when the line runs past it by more than three characters, and
    // is dropped when it holds a "/" or a blank.
    if (const size_t p = line.find("/RE"); p != std::string::npos) {
        if (line.size() > p + 6) {
            o.reValue = line.substr(p + 3, 3);
            if (o.reValue.find_first_of("/ ") == std::string::npos)
                o.reyIndex = indexOf(kScaleItems, valueOf(o.reValue));
        }
    }
    if (const size_t p = line.find("/S"); p != std::string::npos) {
        o.sValue = line.substr(p + 2, 3);
        o.averageIndex = indexOf(kAverageItems, valueOf(o.sValue));
    }
    if (const size_t p = line.find("/Y"); p != std::string::npos) {
        o.yValue = line.substr(p + 2, 3);
        o.yScaleIndex = indexOf(kScaleItems, valueOf(o.yValue));
    }
    return o;
}

}  // namespace app
