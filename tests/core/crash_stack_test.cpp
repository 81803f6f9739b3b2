// A test program that crashes writes the test and the crashing thread's stack to its error output
// (support/crash_stack.h), also when the crash has broken the heap. Each crash happens in a child
// test program, run alone.
#include "support/crash_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CRASH_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASH_TEST_SANITIZED 1
#endif

namespace {

[[gnu::noinline]] void writeThroughABadPointer() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] void giveUp() {
    std::abort();
}

// Every small allocation this thread makes from here on reads unmapped memory: each size class's
// free list is led to address 0x10, as a write through a dangling pointer may leave it.
[[gnu::noinline]] void breakTheHeap() {
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    for (std::size_t k = 0; k < 64; ++k) {
        const std::size_t size = 16 * k + 9;
        void* a = allocate(size);
        void* b = allocate(size);
        release(b);
        release(a);
        // The freed chunk's first word links it to the next; the link is kept scrambled with its
        // own address.
        auto* link = static_cast<std::uintptr_t*>(a);
        *link = (reinterpret_cast<std::uintptr_t>(link) >> 12) ^ std::uintptr_t{0x10};
        allocate(size);
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CrashStack, ACrashPrintsTheTestAndItsStack) {
    if (const char* how = std::getenv("RYN_CRASH_AS")) {
        const std::string crash = how;
        if (crash == "bad pointer") writeThroughABadPointer();
        if (crash == "abort") giveUp();
        if (crash == "bad pointer on another thread") std::thread(writeThroughABadPointer).join();
        if (crash == "bad pointer with the heap broken") {
            breakTheHeap();
            writeThroughABadPointer();
        }
        std::_Exit(3);
    }
#ifdef CRASH_TEST_SANITIZED
    GTEST_SKIP() << "under a sanitizer the sanitizer writes the stack";
#endif
    struct Case {
        const char* crash;
        const char* signal;
        const char* where;  // a function the named stack holds
    };
    const Case cases[] = {
        {"bad pointer", "Segmentation fault (signal 11) at address 0x0", "writeThroughABadPointer"},
        {"abort", "Aborted (signal 6)", "giveUp"},
        {"bad pointer on another thread", "Segmentation fault (signal 11)", "writeThroughABadPointer"},
        {"bad pointer with the heap broken", "Segmentation fault (signal 11)", "writeThroughABadPointer"},
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crash);
        testsupport::TempDir dir;
        const std::string errors = dir.file("stderr");
        testsupport::ChildProcess child;
        child.errorTo(errors);
        ASSERT_TRUE(child.start({self, "--gtest_filter=CrashStack.ACrashPrintsTheTestAndItsStack"},
                                {{"RYN_CRASH_AS", c.crash}}, /*readOutput=*/true));
        child.readAll(120000);
        ASSERT_EQ(child.waitForExit(120000), -1);  // ended by the signal
        const std::string said = readAll(errors);
        EXPECT_NE(said.find("*** CrashStack.ACrashPrintsTheTestAndItsStack: " + std::string(c.signal)),
                  std::string::npos)
            << said;
        const auto stack = said.find("; its stack:\n  #0 ");
        ASSERT_NE(stack, std::string::npos) << said;
        // The frames with their module and offset, then their names.
        EXPECT_NE(said.find("  #1 ", stack), std::string::npos) << said;
        const auto named = said.find("  named:\n", stack);
        ASSERT_NE(named, std::string::npos) << said;
        EXPECT_NE(said.find(c.where, named), std::string::npos) << said;
        EXPECT_NE(said.find("crash_stack_test.cpp:", named), std::string::npos) << said;
    }
}

}  // namespace
