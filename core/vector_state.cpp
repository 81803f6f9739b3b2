#include "core/vector_state.h"

namespace core {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The processor has 256-bit vectors and the system saves them (otherwise the
// instruction below would fault).
bool avxUsable() {
    static const bool usable = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return usable;
}

}  // namespace

void clearUpperVectorState() noexcept {
    // Keeps the low 128 bits of every register, so no value the compiler holds
    // in one is touched.
    if (avxUsable()) asm volatile("vzeroupper");
}

#else

void clearUpperVectorState() noexcept {}

#endif

}  // namespace core
