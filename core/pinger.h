#pragma once
// Reachability checks of instrument addresses.
//
// Every ping goes through a Pinger. SystemPinger runs the system's `ping` with an
// argument vector (never a shell) and only after the address has been validated
// as a literal IPv4 or IPv6 address; tests use a fake Pinger.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class Pinger {
public:
    virtual ~Pinger() = default;
    // True when the host answers one echo request within the time-out.
    virtual bool ping(const std::string& address) = 0;
};

// A dotted IPv4 address of four decimal parts 0..255 (no leading zeros, no blanks).
bool isValidIPv4(std::string_view address);
// isValidIPv4, or an IPv6 literal.
bool isValidIpAddress(std::string_view address);

// Runs argv[0] (looked up in PATH) with the given arguments, no shell, standard
// streams to /dev/null. Returns its exit status, or -1 when it could not be
// started, ended by a signal, or was stopped after timeoutMs.
int runProgram(const std::vector<std::string>& argv, int timeoutMs);

class SystemPinger : public Pinger {
public:
    using Runner = std::function<int(const std::vector<std::string>& argv, int timeoutMs)>;

    explicit SystemPinger(int timeoutMs = 1000, Runner runner = runProgram);
    // False at once for an address that is not a literal IP address.
    bool ping(const std::string& address) override;
    // The argument vector used for a valid address.
    std::vector<std::string> arguments(const std::string& address) const;

private:
    int timeoutMs_;
    Runner runner_;
};

namespace modTools {

// True when the host answers a ping (false for an invalid address).
bool PingHost(Pinger& pinger, std::string_view address);

// "::ffff:" + the four bytes of a dotted IPv4 address in upper-case hex, as two
// groups of four digits: 192.168.250.251 gives ::ffff:C0A8:FAFB.
// std::invalid_argument for a part that is not a number from 0 to 255.
std::string IPv4ToMappedIPv6(std::string_view address);

}  // namespace modTools
}  // namespace core
