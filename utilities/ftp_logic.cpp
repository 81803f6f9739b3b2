/*
 * Turns what the user typed or picked for an FTP upload into addresses, folder names, log lines
 * and captions. The free functions keep no state; BulkList holds the queue of files, read through
 * localPath and shortened by popFront, and CaptionAnimation counts timer ticks.
 */
#include "utilities/ftp_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/ascii_text.h"
#include "core/number_text.h"

namespace utilities::ftp {

std::string HostUrl(std::string_view txtHost) {
    if (core::asciiLower(txtHost.substr(0, 6)) == "ftp://") return std::string(txtHost);
    return "ftp://" + std::string(txtHost);
}

std::optional<int> Port(std::string_view txtPort) {
    const double r = std::nearbyint(core::leadingNumber(txtPort));
    // Tested after rounding: 65535.4 passes as 65535, 65535.6 does not. The negated form also
    // turns away NaN, which fails both comparisons.
    if (!(r >= 0.0 && r <= 65535.0)) return std::nullopt;
    return static_cast<int>(r);
}

std::vector<std::string> RemoteDirLevels(std::string_view remotePath) {
    std::vector<std::string> levels;
    std::string built;
    std::string_view rest = remotePath;
    while (true) {
        const auto back = rest.find('\\');
        const auto slash = rest.find('/');
        // A backslash wins even when a slash stands before it: "a/b\c" gives the single level
        // "/a/b". What follows the last separator is the file name and makes no level.
        const auto cut = back != std::string_view::npos ? back : slash;
        if (cut == std::string_view::npos) break;
        built += "/";
        built += rest.substr(0, cut);
        levels.push_back(built);
        rest = rest.substr(cut + 1);
    }
    return levels;
}

std::string UploadFolder(const core::DateTime& now, std::string_view computerName) {
    char day[16];
    // Zero padding keeps the day at eight digits: month 3, day 7 ends in "0307".
    std::snprintf(day, sizeof day, "%04d%02d%02d", now.year, now.month, now.day);
    return "Data/" + std::string(day) + "-" + std::string(computerName);
}

std::string StateLine(int state, long code, std::string_view text) {
    switch (state) {
    case kNone: return "None";
    case kResolvingHost: return "Resolving Host";
    case kHostResolved: return "Host Resolved";
    case kConnecting: return "Connecting";
    case kConnected: return "Connected";
    case kRequesting: return "Requesting";
    case kRequestSent: return "Request Sent";
    case kReceivingResponse: return "Receiving Response";
    case kResponseReceived: return "Response Received";
    case kDisconnecting: return "Disconnecting";
    case kDisconnected: return "Disconnected";
    case kError: return "Error:     " + std::to_string(code) + "\r\n    " + std::string(text);
    case kResponseCompleted: return std::string(text);
    default: return "State = " + std::to_string(state);
    }
}

void BulkList::add(const std::vector<std::string>& picked) {
    // A folder without names also leaves the list unchanged.
    if (picked.size() < 2) return;
    folder_ = picked[0];
    names_.assign(picked.begin() + 1, picked.end());
    std::sort(names_.begin(), names_.end());
}

void BulkList::clear() {
    folder_.clear();
    names_.clear();
}

// An index past the end throws std::out_of_range.
std::string BulkList::localPath(std::size_t i) const {
    const std::string& name = names_.at(i);
    if (!name.empty() && name.front() == '/') return name;  // from another folder than the first
    return folder_ + "/" + name;
}

std::string BulkList::text() const {
    std::string t;
    for (std::size_t i = 0; i < names_.size(); ++i) t += localPath(i) + "\r\n";
    return t;
}

void BulkList::popFront() {
    if (!names_.empty()) names_.erase(names_.begin());
}

// Counting from 0, the first eleven ticks never stop, so even a short upload shows the caption for
// about two seconds. Dots follow the counter modulo 5: 0 gives one, 4 gives five, 5 gives one
// again. Wrapping to 11 keeps the counter above 10, so a finished upload can still stop at once.
CaptionAnimation::Tick CaptionAnimation::tick(bool done) {
    Tick t;
    if (done && counter_ > 10) {
        t.stop = true;
        counter_ = 0;
    }
    t.caption = "FTP" + std::string(static_cast<std::size_t>(counter_ % 5) + 1, '.');
    // A long upload must not run the 16-bit counter over: it goes on from 11.
    counter_ = static_cast<std::int16_t>(counter_ < 32767 ? counter_ + 1 : 11);
    return t;
}

}  // namespace utilities::ftp
