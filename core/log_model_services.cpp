/*
 * Backs the clock interface with the machine's local time and time-zone initials.
 */
#include "core/log_model_services.h"

#include "core/system_info.h"

namespace core {

DateTime SystemLogClock::now() const {
    return localNow();
}

std::string SystemLogClock::timeZoneInitials() const {
    return modTools::GetTimeZoneInitials();
}

}  // namespace core
