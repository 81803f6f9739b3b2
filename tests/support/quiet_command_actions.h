#pragma once
// What the command window's buttons call, doing nothing. The start of the tests' doubles (the
// program's own binding has no such defaults).
#include "app/main_window/command_logic.h"

namespace testsupport {

struct QuietCommandActions : app::CommandActions {
    void acquireReference(int /*index*/) override {}
    void recordStart() override {}
    void recordEnd() override {}
    void openLog(bool /*colour*/) override {}
    void acquireColorReference(int /*index*/) override {}
    void output(int /*kind*/, bool /*shift*/, bool /*ctrl*/) override {}
    void setUpAcquire(bool /*on*/) override {}
};

}  // namespace testsupport
