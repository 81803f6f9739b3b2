#pragma once
// Test helpers for the state of the upper vector register halves on x86: set
// it as a 256-bit routine that returns without clearing it does, and read
// whether it is set (XGETBV with ECX = 1). Where the processor cannot tell,
// inUseKnown() is false and a test skips.
#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace testsupport {

inline bool upperInUseKnown() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx") == 0) return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(0x0d, 1, &a, &b, &c, &d) == 0) return false;
    return (a & 4u) != 0;  // XGETBV with ECX = 1 reports the registers in use
#else
    return false;
#endif
}

// True while the upper halves of YMM0..15 are marked in use on this thread.
inline bool upperInUse() {
#if defined(__x86_64__)
    std::uint32_t lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0;
#else
    return false;
#endif
}

// Leaves a non-zero upper half in YMM15, as Qt's raster fills do.
inline void dirtyUpperHalves() {
#if defined(__x86_64__)
    asm volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
#endif
}

}  // namespace testsupport
