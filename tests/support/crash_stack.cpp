#include "crash_stack.h"

#include <execinfo.h>
#include <fcntl.h>
#include <setjmp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The handler runs in a process that may be broken anywhere: its heap, the locks of the loader or
// of stdio. So it allocates nothing, takes no lock and calls only what a signal handler may (plus
// backtrace(), loaded beforehand, and posix_spawn() once the raw stack is out); every text is put
// together in fixed buffers here.

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "Segmentation fault";
        case SIGBUS: return "Bus error";
        case SIGFPE: return "Floating point exception";
        case SIGILL: return "Illegal instruction";
        case SIGABRT: return "Aborted";
        default: return "Signal";
    }
}

// One line of output, written with one write() when it is full or done.
class Line {
  public:
    Line& operator<<(const char* text) {
        while (*text != '\0') put(*text++);
        return *this;
    }
    Line& number(std::uintptr_t value, unsigned base = 10) {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        if (base == 16) *this << "0x";
        while (n > 0) put(digits[--n]);
        return *this;
    }
    Line& hex(std::uintptr_t value) { return number(value, 16); }
    void flush() {
        for (std::size_t done = 0; done < used_;) {
            const ssize_t n = ::write(STDERR_FILENO, text_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }
    ~Line() { flush(); }

  private:
    void put(char c) {
        if (used_ == sizeof text_) flush();
        text_[used_++] = c;
    }
    char text_[512];
    std::size_t used_ = 0;
};

// The test running, kept by a listener between tests (gtest's own record is behind a lock).
char runningTest[512];

class RunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::size_t n = 0;
        for (const char* part : {test.test_suite_name(), ".", test.name()})
            for (const char* c = part; *c != '\0' && n + 1 < sizeof runningTest; ++c) runningTest[n++] = *c;
        runningTest[n] = '\0';
    }
    void OnTestEnd(const ::testing::TestInfo&) override { runningTest[0] = '\0'; }
};

// The mappings of the process (/proc/self/maps), read as the crash is handled: the module and
// the offset into it of each frame.
struct Module {
    std::uintptr_t start = 0, end = 0, base = 0;
    char path[256] = {};
};
Module modules[1024];
int moduleCount = 0;

std::uintptr_t parseHex(const char*& p) {
    std::uintptr_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
        else return value;
    }
}

// One line of the maps: "start-end perms offset dev inode   path".
void addMapping(const char* line) {
    const char* p = line;
    const std::uintptr_t start = parseHex(p);
    if (*p++ != '-') return;
    const std::uintptr_t end = parseHex(p);
    while (*p == ' ') ++p;
    while (*p != ' ' && *p != '\0') ++p;  // permissions
    while (*p == ' ') ++p;
    const std::uintptr_t offset = parseHex(p);
    for (int field = 0; field < 2; ++field) {  // device, inode
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    while (*p == ' ') ++p;
    if (*p != '/') return;  // anonymous memory, the stack, [vdso]: no file to name a frame by
    // The module's base is where its first mapping (offset 0) lies; the later ones follow it.
    Module* last = moduleCount > 0 ? &modules[moduleCount - 1] : nullptr;
    const bool same = last != nullptr && std::strncmp(last->path, p, sizeof last->path - 1) == 0;
    if (moduleCount == static_cast<int>(std::size(modules))) return;
    Module& m = modules[moduleCount++];
    m.start = start;
    m.end = end;
    m.base = same && offset != 0 ? last->base : start - offset;
    std::size_t n = 0;
    for (; p[n] != '\0' && p[n] != '\n' && n + 1 < sizeof m.path; ++n) m.path[n] = p[n];
    m.path[n] = '\0';
}

void readModules() {
    moduleCount = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    static char buffer[8192];
    static char line[1024];
    std::size_t used = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof line) line[used++] = buffer[i];
                continue;
            }
            line[used] = '\0';
            addMapping(line);
            used = 0;
        }
    }
    ::close(fd);
}

const Module* moduleOf(std::uintptr_t address) {
    for (int i = 0; i < moduleCount; ++i)
        if (address >= modules[i].start && address < modules[i].end) return &modules[i];
    return nullptr;
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Names the frames of one module with addr2line: function, and for the program itself file and
// line. It writes to this process's error output with the rest.
void nameFrames(const Module& module, const std::uintptr_t* addresses, int count) {
    static char numbers[64][24];
    static char* argv[80];
    int argc = 0;
    static char a0[] = "addr2line", a1[] = "-C", a2[] = "-f", a3[] = "-i", a4[] = "-p", a5[] = "-a", a6[] = "-e";
    for (char* a : {a0, a1, a2, a3, a4, a5, a6}) argv[argc++] = a;
    static char path[256];
    std::memcpy(path, module.path, sizeof path);
    argv[argc++] = path;
    for (int i = 0; i < count && i < 64; ++i) {
        char* text = numbers[i];
        std::uintptr_t value = addresses[i];
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value != 0);
        int k = 0;
        text[k++] = '0';
        text[k++] = 'x';
        while (n > 0) text[k++] = digits[--n];
        text[k] = '\0';
        argv[argc++] = text;
    }
    argv[argc] = nullptr;
    // The child's standard output is this process's error output.
    const int savedOut = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, "addr2line", nullptr, nullptr, argv, environ);
    if (savedOut >= 0) {
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedOut);
    }
    if (started != 0) {
        Line() << "  (addr2line could not be started: the offsets above are the names)\n";
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

constexpr int kMaxFrames = 128;
void* frames[kMaxFrames];
std::atomic<long> handlingThread{0};
sigjmp_buf walkFailed;
volatile sig_atomic_t walking = 0;

void endWith(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void onCrash(int signal, siginfo_t* info, void* context) {
    const long self = ::syscall(SYS_gettid);
    long none = 0;
    if (!handlingThread.compare_exchange_strong(none, self)) {
        // A fault inside this handler: the walk of the stack went wrong; the rest goes on without it.
        if (none == self && walking) {
            walking = 0;
            ::siglongjmp(walkFailed, 1);
        }
        if (none == self) endWith(signal);
        // Another thread crashed meanwhile: the first one's report ends the process.
        for (;;) ::pause();
    }
    {
        Line head;
        head << "\n*** ";
        if (runningTest[0] != '\0') head << runningTest << ": ";
        head << signalName(signal) << " (signal ";
        head.number(static_cast<std::uintptr_t>(signal)) << ")";
        if (signal == SIGSEGV || signal == SIGBUS) {
            head << " at address ";
            head.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        }
        head << " in thread ";
        head.number(static_cast<std::uintptr_t>(self)) << " of process ";
        head.number(static_cast<std::uintptr_t>(::getpid())) << "; its stack:\n";
    }
    // The instruction that failed, before anything else can go wrong.
    std::uintptr_t failed = 0;
#if defined(__x86_64__)
    failed = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    failed = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    readModules();

    // The walk writes each frame as it finds it: what it found before a fault is kept.
    for (void*& f : frames) f = nullptr;
    int count = 0;
    if (sigsetjmp(walkFailed, 1) == 0) {
        walking = 1;
        count = ::backtrace(frames, kMaxFrames);
        walking = 0;
    } else {
        while (count < kMaxFrames && frames[count] != nullptr) ++count;
        Line line;
        line << "  (the walk of the stack failed after ";
        line.number(static_cast<std::uintptr_t>(count)) << " frames)\n";
    }
    // The stack starts at the instruction that failed, past this handler and the signal's return;
    // where the walk did not come to it, with that instruction and what the walk found.
    static std::uintptr_t pcs[kMaxFrames + 1];
    int pcCount = 0;
    int first = -1;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == failed) first = i;
    if (first < 0) {
        if (failed != 0) pcs[pcCount++] = failed;
        first = count > 0 ? 1 : 0;  // past this handler
    }
    for (int i = first; i < count && pcCount < kMaxFrames; ++i)
        pcs[pcCount++] = reinterpret_cast<std::uintptr_t>(frames[i]);

    // Every frame: the module and the offset into it (what addr2line -e <module> takes).
    static std::uintptr_t offsets[kMaxFrames + 1];
    static const Module* owners[kMaxFrames + 1];
    for (int i = 0; i < pcCount; ++i) {
        // A return address points after its call: one byte back lies inside the calling line.
        const std::uintptr_t address = pcs[i] == failed ? pcs[i] : pcs[i] - 1;
        const Module* m = moduleOf(address);
        owners[i] = m;
        offsets[i] = m != nullptr ? address - m->base : address;
        Line line;
        line << "  #";
        line.number(static_cast<std::uintptr_t>(i)) << " ";
        if (m == nullptr) {
            line.hex(address) << "\n";
            continue;
        }
        line << baseName(m->path) << " +";
        line.hex(offsets[i]) << "\n";
    }
    // Then their names, module by module, in the order the stack first comes to each.
    Line() << "  named:\n";
    static bool named[kMaxFrames + 1];
    for (int i = 0; i < pcCount; ++i) named[i] = owners[i] == nullptr;
    for (int i = 0; i < pcCount; ++i) {
        if (named[i]) continue;
        static std::uintptr_t batch[64];
        int n = 0;
        for (int k = i; k < pcCount; ++k) {
            if (named[k] || std::strcmp(owners[k]->path, owners[i]->path) != 0 || n == 64) continue;
            batch[n++] = offsets[k];
            named[k] = true;
        }
        Line() << "  in " << owners[i]->path << ":\n";
        nameFrames(*owners[i], batch, n);
    }
    // The signal now ends the process as it would have.
    endWith(signal);
}

}  // namespace
#endif

void printStackOnCrash() {
#ifndef RYN_TEST_SANITIZED
    // backtrace() loads its unwinder on its first call, which is no place for a crash.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    // SA_NODEFER: a fault inside the handler comes back to it, which then goes on without the walk.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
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
