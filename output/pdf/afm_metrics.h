#pragma once
// Character widths from Adobe Font Metrics (".afm") files, read once per file
// and kept for later look-ups.

#include <array>
#include <map>
#include <memory>
#include <string>

namespace output::pdf {

// Widths in thousandths of the font size, indexed by character code (0..255).
// Codes outside the file's first..last encoded code are 0.
struct AfmWidths {
    std::array<int, 256> width{};
};

// Reads the widths of an AFM text: the character metrics from the line after
// "StartCharMetrics" up to the line holding "EndCharMetrics" or the first
// unencoded character ("-1 ;"); each line "C code ; WX width ; ..." gives the
// width of its code, rounded down.
AfmWidths parseAfmWidths(const std::string& text);

class AfmCache {
public:
    // The widths of the metric file at path; throws std::runtime_error when the
    // file cannot be read.
    const AfmWidths& widths(const std::string& path);

private:
    std::map<std::string, std::unique_ptr<AfmWidths>> cache_;
};

}  // namespace output::pdf
