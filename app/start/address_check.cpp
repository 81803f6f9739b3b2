/*
 * Collects the machine's interface addresses into one comma-joined string, looks for the expected
 * address in such a string and reports a mismatch through the prompter. The text is built apart
 * from its display, and an empty text means that nothing is shown.
 */
#include "app/start/address_check.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include "core/pinger.h"
#include "core/prompter.h"

namespace app {

std::string GetIPAddresses() {
    std::string list;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        QHostAddress plain = a;
        plain.setScopeId(QString());
        if (!list.empty()) list += ',';
        list += plain.toString().toStdString();
    }
    return list;
}

std::string addressCheckMessage(const std::string& addressList, const std::string& expected) {
    const std::string mapped = core::modTools::IPv4ToMappedIPv6(expected);
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        const size_t comma = addressList.find(',', start);
        entries.push_back(
            addressList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Tested after the push, so the last entry is kept too: "a,b" gives "a" and "b", and an
        // empty list gives one empty entry.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (const std::string& e : entries)
        if (e.find(expected) != std::string::npos || e.find(mapped) != std::string::npos) return {};
    std::string text = "Check IP address.\rShould be set to: " + expected +
                       "\r\rUse IP_Zorbel to change easily\r\r" + "Current IP(s):";
    // Empty entries are skipped, so without addresses the message ends at "Current IP(s):".
    for (const std::string& e : entries)
        if (!e.empty()) text += "\r" + e;
    return text;
}

void CheckIPAddress(core::Prompter& prompter, const std::string& addressList, const std::string& expected) {
    const std::string text = addressCheckMessage(addressList, expected);
    if (!text.empty()) prompter.info(text, "", core::MessageIcon::Critical);
}

}  // namespace app
