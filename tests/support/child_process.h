#pragma once
// A program a test starts beside itself (a server, a script, the program itself), started with
// posix_spawn: a test process has threads (Qt's, the instruments' workers), and ThreadSanitizer
// cannot follow QProcess's fork out of a process with threads, while a spawn never runs code of
// this process in the child. The destructor ends the program (SIGKILL) and reaps it, so that no
// test leaves one running, also when it stops at a failed assertion.
//
//   testsupport::ChildProcess server;
//   ASSERT_TRUE(server.start({"python3", "server.py"}, {{"RYN_DATA_ROOT", root}}, /*readOutput=*/true));
//   const std::string port = server.readLine(10000);
//
// The tests start every program this way, a shell command too (run() below), and a test that must
// run code of this program in another process runs itself again in a child (runThisTestInAChild).
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH) with the environment of this process and the given
    // variables set (or, given std::nullopt, taken out). With readOutput its standard output comes
    // to readLine(); its standard error is this process's unless errorTo() named a file for it.
    bool start(const std::vector<std::string>& argv,
               const std::map<std::string, std::optional<std::string>>& environment = {},
               bool readOutput = false);
    // Before start(): its standard error goes to this file (made anew).
    void errorTo(const std::filesystem::path& file) { errorFile_ = file; }

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code once it has ended within the time (-1 for a signal), none if it still runs.
    std::optional<int> waitForExit(int milliseconds);
    // One line of its standard output without the line end; empty when none came within the time.
    std::string readLine(int milliseconds);
    // All of its standard output until it closes it or the time is up.
    std::string readAll(int milliseconds);
    // Ends it with SIGKILL and reaps it.
    void kill();

  private:
    pid_t pid_ = -1;
    std::filesystem::path errorFile_;
    int output_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

// What a shell command writes to its standard output (a tool's report), once it has ended.
std::string run(const std::string& command);

// The test now running, run again alone in a child test program with these variables set in its
// environment; the test tells by them that it is the child, does its part and ends with _exit(code).
// The child's exit code (-1 for a signal), or none when it did not end within the time (it is
// killed then). With output, what it wrote to its standard output.
std::optional<int> runThisTestInAChild(const std::map<std::string, std::optional<std::string>>& environment,
                                       int milliseconds, std::string* output = nullptr);

}  // namespace testsupport
