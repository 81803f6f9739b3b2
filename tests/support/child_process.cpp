/*
 * Runs another program for a test, with a changed environment and, if asked, its standard output
 * on a pipe. Both readers work against a deadline and share one buffer of unread text, so they can
 * be mixed. The exit is collected once and remembered, and the later checks rely on that record.
 * The two free functions read all output before waiting for the exit, since a child blocked on a
 * full pipe would never finish.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace testsupport {

// kill() also waits for the child, so no zombie is left behind.
ChildProcess::~ChildProcess() {
    kill();
    if (output_ >= 0) ::close(output_);
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         bool readOutput) {
    // The process id stays set after the child ends, so an object that has started a child cannot
    // start another.
    if (argv.empty() || pid_ > 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Inherited entries named in the map are left out here. A name with a value is added back
        // below, and one without a value stays unset for the child.
        if (!environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (value) env.push_back(name + "=" + *value);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int ends[2] = {-1, -1};
    if (readOutput) {
        // Close-on-exec keeps the child from holding the pipe's original ends; the copy made on
        // its standard output stays open.
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    }
    if (!errorFile_.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed = ::posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or reading would never see the end of the output.
    if (readOutput) {
        ::close(ends[1]);
        output_ = ends[0];
    }
    if (failed != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // An exit code is kept as it is, so exit 3 gives 3; a child ended by a signal gives -1.
    status_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

// Checks every 10 ms. On a timeout it returns nothing and the child keeps running.
std::optional<int> ChildProcess::waitForExit(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (running()) {
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

// Returns the line without its line feed. A complete line already buffered is returned even when
// the time is up; on a timeout or end of output the result is empty and an unfinished line stays
// buffered for a later call.
std::string ChildProcess::readLine(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0) return {};
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return {};  // it closed its output
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Starts with whatever readLine() left over and, on a timeout, returns what has come so far.
std::string ChildProcess::readAll(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (output_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) break;  // it closed its output
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string all;
    all.swap(pending_);
    return all;
}

void ChildProcess::kill() {
    // Once the exit has been collected, the system may give the number to another process, so no
    // signal is sent.
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = -1;
}

// The shell's exit status is not reported, and a shell that cannot be started gives an empty
// string.
std::string run(const std::string& command) {
    ChildProcess shell;
    if (!shell.start({"sh", "-c", command}, {}, /*readOutput=*/true)) return {};
    std::string out = shell.readAll(300000);
    shell.waitForExit(300000);
    return out;
}

// The child runs the same test again, so the test must tell from the environment that it is the
// child, or it would start another in turn. The result is empty on a timeout and -1 if the child
// could not be started or died by a signal.
std::optional<int> runThisTestInAChild(const std::map<std::string, std::optional<std::string>>& environment,
                                       int milliseconds, std::string* output) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return -1;
    ChildProcess child;
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || !child.start({self, filter}, environment, /*readOutput=*/true)) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string said = child.readAll(milliseconds);
    // Reading and waiting share one limit: of 5000 ms, a read that took 4200 leaves 800 for the
    // exit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const std::optional<int> status =
        child.waitForExit(static_cast<int>(std::max<long long>(left.count(), 0)));
    if (output != nullptr) *output = said;
    return status;
}

}  // namespace testsupport
