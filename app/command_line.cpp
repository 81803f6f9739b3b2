/*
 * Turns the argument list into a StartOptions by matching upper-cased copies against the switch
 * tables, and takes the first argument left over as the log path.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {
std::string upper(std::string s) {
    // Taking unsigned char keeps bytes above 127 from reaching toupper as negative values, which
    // is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}
}  // namespace

bool StartOptions::colorMode() const {
    // The whole path is searched, so a folder name can match too.
    return has("/C") || upper(logPath).find("CLR.RAW.BIN") != std::string::npos;
}

StartOptions parseCommandLine(const std::vector<std::string>& arguments) {
    StartOptions o;
    o.arguments = arguments;
    static const char* plain[] = {"/H", "/C", "/O2", "/W", "/T", "/U", "/M", "/E", "/F", "/L", "/G", "/PF"};
    for (const std::string& arg : arguments) {
        const std::string u = upper(arg);
        bool matched = false;
        if (!u.empty() && u[0] == '/') {
            for (const char* s : plain) {
                if (u == s) {
                    o.switches.insert(s);
                    matched = true;
                }
            }
            // Value switches: the switch and three characters.
            struct Valued {
                const char* name;
                std::string* value;
            };
            for (const Valued v : {Valued{"/RE", &o.reValue}, Valued{"/S", &o.sValue}, Valued{"/Y", &o.yValue}}) {
                const std::string n = v.name;
                // The length must fit exactly: "/S250" stores "250", while "/S25" matches nothing.
                // The value is cut from arg, so its letter case survives.
                if (!matched && u.size() == n.size() + 3 && u.compare(0, n.size(), n) == 0) {
                    o.switches.insert(n);
                    *v.value = arg.substr(n.size());
                    matched = true;
                }
            }
        }
        // An unmatched "/data" is dropped as an unknown switch, but "/tmp/a" has a second slash
        // and counts as a path.
        if (!matched && o.logPath.empty() && !(u.size() > 1 && u[0] == '/' && u.find('/', 1) == std::string::npos &&
                                               u.size() <= 6))
            o.logPath = arg;
    }
    return o;
}

}  // namespace app
