#pragma once
// Facts about the machine: its name, the time zone, and whether this is a
// development run.

#include <string>
#include <string_view>

namespace core::modTools {

// The host name, read once and kept for the life of the process.
std::string GetComputerNameCached();

// The abbreviation of the current local time zone ("PST", "CEST", "UTC"), or
// "Cannot determine current time zone".
std::string GetTimeZoneName();
// The upper-case letters A..Z of GetTimeZoneName, in order.
std::string GetTimeZoneInitials();
// The upper-case letters A..Z of a name ("Pacific Standard Time" gives "PST").
std::string TimeZoneInitials(std::string_view name);

// Development runs are not told apart from others: always false.
bool InIDE();

}  // namespace core::modTools
