#include "crash_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RYN_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RYN_TEST_SANITIZED 1
#endif

namespace testsupport {
#ifndef RYN_TEST_SANITIZED
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void say(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%zx", static_cast<std::size_t>(value));
    return text;
}

// The program's own frames, one addr2line for all of them (it reads the debug information once).
void nameOwnFrames(const char* program, const std::vector<std::string>& addresses) {
    if (addresses.empty()) return;
    std::vector<std::string> args{"addr2line", "-C", "-f", "-i", "-p", "-a", "-e", program};
    args.insert(args.end(), addresses.begin(), addresses.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "addr2line", nullptr, nullptr, argv.data(), environ) != 0) {
        say("  (addr2line could not be started: the offsets above are the program's)\n");
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

void onCrash(int signal, siginfo_t* info, void* context) {
    std::string head = "\n*** ";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        head += std::string(test->test_suite_name()) + "." + test->name() + ": ";
    head += std::string(strsignal(signal)) + " (signal " + std::to_string(signal) + ")";
    if (signal == SIGSEGV || signal == SIGBUS)
        head += " at address " + hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    head += " in thread " + std::to_string(::syscall(SYS_gettid)) + " of process " +
            std::to_string(::getpid()) + "; its stack:\n";
    say(head);

    void* frames[64];
    const int count = ::backtrace(frames, 64);
    Dl_info self{};
    ::dladdr(reinterpret_cast<void*>(&onCrash), &self);
    // The stack starts at the instruction that failed, past this handler and the signal's return.
    std::uintptr_t failed = 0;
#if defined(__x86_64__)
    failed = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
    int first = 1;
    for (int i = 1; i < count; ++i)
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == failed) first = i;
    std::vector<std::string> own;
    for (int i = first; i < count; ++i) {
        // A return address points after its call: one byte back lies inside the calling line.
        const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
        const std::uintptr_t address = pc == failed ? pc : pc - 1;
        Dl_info where{};
        std::string line = "  #" + std::to_string(i - first) + " ";
        if (::dladdr(reinterpret_cast<void*>(address), &where) == 0 || where.dli_fname == nullptr) {
            say(line + hex(address) + "\n");
            continue;
        }
        const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(where.dli_fbase);
        const char* slash = std::strrchr(where.dli_fname, '/');
        line += std::string(slash ? slash + 1 : where.dli_fname) + " +" + hex(offset);
        if (where.dli_fbase == self.dli_fbase) {
            own.push_back(hex(offset));
        } else if (where.dli_sname != nullptr) {
            int status = -1;
            char* readable = abi::__cxa_demangle(where.dli_sname, nullptr, nullptr, &status);
            line += std::string(" ") + (status == 0 ? readable : where.dli_sname) + " + " +
                    hex(address - reinterpret_cast<std::uintptr_t>(where.dli_saddr));
            std::free(readable);
        }
        say(line + "\n");
    }
    if (!own.empty()) {
        say("  the program's own frames:\n");
        nameOwnFrames(self.dli_fname, own);
    }
    // The handler was reset as it ran: the signal now ends the process as it would have.
    ::raise(signal);
}

}  // namespace
#endif

void printStackOnCrash() {
#ifndef RYN_TEST_SANITIZED
    // backtrace() loads its unwinder on its first call, which is no place for a crash.
    void* warmUp[1];
    ::backtrace(warmUp, 1);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    // A stack of its own for the handler, so that a thread's overflowed stack still gets its trace.
    static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, nullptr);
#endif
}

}  // namespace testsupport
