/*
 * Checks address texts, runs the system's ping as a child process and turns its exit code into a
 * yes or no. PingHost validates the address and calls a Pinger; SystemPinger checks it again, asks
 * outboundAllowed, builds the argument list and hands it to its runner. runProgram starts a
 * program with a time limit, and IPv4ToMappedIPv6 stands apart as a pure text conversion.
 */
#include "core/pinger.h"

#include "core/network_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; runProgram passes it on so the child gets the same
// environment.
extern char** environ;

namespace core {

bool isValidIPv4(std::string_view address) {
    int parts = 0;
    size_t pos = 0;
    while (true) {
        size_t end = address.find('.', pos);
        const std::string_view part = address.substr(pos, end == std::string_view::npos ? address.npos : end - pos);
        // Three digits at most keep v below 1000, so it cannot overflow. Leading zeros are refused
        // because some parsers read "010" as octal.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        int v = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v > 255) return false;
        ++parts;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parts == 4;
}

bool isValidIpAddress(std::string_view address) {
    if (isValidIPv4(address)) return true;
    // 45 characters is the longest text form of an IPv6 address, one with an IPv4 tail.
    if (address.empty() || address.size() > 45) return false;
    const std::string s(address);
    in6_addr a6{};
    return ::inet_pton(AF_INET6, s.c_str(), &a6) == 1;
}

// Returns the exit code, or -1 for an empty argv, a failed start or wait, a timeout, or an end by
// signal.
int runProgram(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn; the
    // list must end with a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        // A child past its deadline is killed and then waited for, so that no zombie remains.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SystemPinger::SystemPinger(int timeoutMs, Runner runner) : timeoutMs_(timeoutMs), runner_(std::move(runner)) {}

std::vector<std::string> SystemPinger::arguments(const std::string& address) const {
    // Rounds up to whole seconds, at least one: 1500 ms gives (1500 + 999) / 1000 = 2.
    const int seconds = std::max(1, (timeoutMs_ + 999) / 1000);
    std::vector<std::string> argv{"ping", "-n", "-q", "-c", "1", "-W", std::to_string(seconds)};
    if (!isValidIPv4(address)) argv.push_back("-6");
    argv.push_back(address);
    return argv;
}

bool SystemPinger::ping(const std::string& address) {
    if (!isValidIpAddress(address) || !outboundAllowed(address)) return false;
    // The program's own limit a little beyond ping's, in case ping hangs on resolution.
    return runner_(arguments(address), timeoutMs_ + 1000) == 0;
}

namespace modTools {

bool PingHost(Pinger& pinger, std::string_view address) {
    if (!isValidIpAddress(address)) return false;
    // An exception from any Pinger counts as no answer.
    try {
        return pinger.ping(std::string(address));
    } catch (...) {
        return false;
    }
}

std::string IPv4ToMappedIPv6(std::string_view address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    size_t pos = 0;
    int parts = 0;
    while (true) {
        const size_t end = address.find('.', pos);
        const std::string_view part = address.substr(pos, end == std::string_view::npos ? address.npos : end - pos);
        if (part.empty() || part.size() > 3) throw std::invalid_argument("IPv4ToMappedIPv6: bad part");
        int v = 0;
        for (char c : part) {
            if (c < '0' || c > '9') throw std::invalid_argument("IPv4ToMappedIPv6: bad part");
            v = v * 10 + (c - '0');
        }
        if (v > 255) throw std::invalid_argument("IPv4ToMappedIPv6: part above 255");
        hex.push_back(digits[v >> 4]);
        hex.push_back(digits[v & 15]);
        ++parts;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    // Four parts give exactly eight hex digits, which the two substr calls below need.
    if (parts != 4) throw std::invalid_argument("IPv4ToMappedIPv6: not four parts");
    return "::ffff:" + hex.substr(0, 4) + ":" + hex.substr(4);
}

}  // namespace modTools
}  // namespace core
