#pragma once
// Naming without a GPS fix or a window: position 0, the clock of the machine. The start of the
// tests' doubles (the program's own binding has no such defaults).
#include "core/regional.h"
#include "logfiles/log_naming.h"

namespace testsupport {

struct QuietNamingHooks : modFileIO::NamingHooks {
    float latitudeDec() override { return 0.0f; }
    float longitudeDec() override { return 0.0f; }
    core::DateTime now() override { return core::localNow(); }
    void Caption_Set() override {}
};

}  // namespace testsupport
