#pragma once
// Joins two raw LIF logs of one hole: log A (the shallower part) followed by
// log B (the deeper part), B's depths moved down to continue A. A's header is
// kept, the per-point lists and the waveform blocks are joined, and the
// statistics that depend on the joint are recomputed. The joined log goes next
// to A as "<A title>_<B title>.lif.raw.bin".

#include <optional>
#include <string>
#include <utility>

namespace utilities {

struct StitchResult {
    bool ok = false;
    std::string message;     // why the stitch was refused (shown to the user)
    std::string outputPath;  // the joined log
    // The figures of the "Stats" frame as plain number text: first and last
    // depth of A, of B and of the joined log.
    std::string aMin, aMax, bMin, bMax, joinedMin, joinedMax;
};

// The joined log's path for A and B (A's folder).
std::string StitchOutputPath(const std::string& a, const std::string& b);

// The first and the last depth of a log's DEPTH list as plain number text, or
// nullopt when it cannot be read.
std::optional<std::pair<std::string, std::string>> StitchDepthRange(const std::string& path);

// Both inputs are checked before anything is written (readable raw logs with
// their marker line, a DEPTH list of Data_Points + 1 numbers, a block that fits
// the file, equal Wave_Points). The joined log is written under a temporary
// name and renamed over any earlier one only when complete; on failure there
// is no new output and `message` says why. A and B are only read.
StitchResult StitchLogs(const std::string& a, const std::string& b, const std::string& offsetText);

}  // namespace utilities
