#pragma once
// The PC's address on the instrument network. The oscilloscope, the HD board and
// the electronics unit sit on a private network on which this PC must hold
// 192.168.250.251; at start the PC's own addresses are listed and, when none is
// the expected one, the operator is told which address to set. The check never
// stops the start.

#include <string>
#include <vector>

namespace core {
class Prompter;
}

namespace app {

// The address the PC must hold: a stored setting (section "Network") with this default.
inline constexpr const char* kExpectedAddress = "192.168.250.251";
inline constexpr const char* kPcAddressName = "PCAddress";

// The PC's interface addresses, joined by ","; empty when there are none. Read from the network
// interfaces the system reports (no program is run and no file written); IPv6 addresses lose their
// scope suffix.
std::string GetIPAddresses();

// The message for an address list that holds neither the expected address nor its IPv4-mapped
// form (as substrings, letter case counting); empty when one entry holds either.
std::string addressCheckMessage(const std::string& addressList,
                                const std::string& expected = kExpectedAddress);

// Lists the addresses and shows the message above when there is one (critical icon, OK).
void CheckIPAddress(core::Prompter& prompter, const std::string& addressList,
                    const std::string& expected = kExpectedAddress);

}  // namespace app
