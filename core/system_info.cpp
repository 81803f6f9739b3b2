/*
 * Asks the C library about the machine; the zone functions form a chain, in which the initials are
 * filtered from the abbreviation that localtime_r reports.
 */
#include "core/system_info.h"

#include <unistd.h>

#include <climits>
#include <ctime>

namespace core::modTools {

std::string GetComputerNameCached() {
    static const std::string name = [] {
        char buf[HOST_NAME_MAX + 1] = {};
        // gethostname need not terminate a truncated name, so the last byte of the zeroed buffer
        // is kept back from it.
        if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
        return std::string(buf);
    }();
    return name;
}

std::string GetTimeZoneName() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (::localtime_r(&now, &tm) == nullptr || tm.tm_zone == nullptr) return "Cannot determine current time zone";
    return tm.tm_zone;
}

std::string TimeZoneInitials(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c >= 'A' && c <= 'Z') out.push_back(c);
    return out;
}

std::string GetTimeZoneInitials() { return TimeZoneInitials(GetTimeZoneName()); }

bool InIDE() { return false; }

}  // namespace core::modTools
