/*
 * Reads the character widths of a font from AFM text and keeps them per file. AfmCache::widths
 * loads a file on first request, parseAfmWidths walks its metrics section line by line, and later
 * requests for the same path get the stored table. Lines that cannot be parsed are skipped rather
 * than reported; only a file that cannot be opened raises an error.
 */
#include "output/pdf/afm_metrics.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/number_text.h"

namespace output::pdf {

namespace {

std::vector<std::string> splitSpaces(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string field;
    while (in >> field) out.push_back(field);
    return out;
}

// Code and width of one metrics line; false when the line does not have them.
bool parseMetricLine(const std::string& line, long& code, double& width) {
    // From "C 65 ; WX 722 ; N A ;" come code 65 and width 722. Only the position of the fields
    // counts; the keywords are not checked.
    const std::size_t first = line.find(';');
    if (first == std::string::npos) return false;
    const std::size_t second = line.find(';', first + 1);
    const std::vector<std::string> a = splitSpaces(line.substr(0, first));
    const std::vector<std::string> b =
        splitSpaces(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    if (a.size() < 2 || b.size() < 2) return false;
    char* end = nullptr;
    code = std::strtol(a[1].c_str(), &end, 10);
    if (end == a[1].c_str()) return false;
    const auto w = core::numberPrefix(b[1]);
    width = w.value_or(0.0);
    // A width no font has (or not a number at all) marks a damaged line.
    return w && width >= -100000.0 && width <= 100000.0;
}

}  // namespace

AfmWidths parseAfmWidths(const std::string& text) {
    AfmWidths result;
    std::array<int, 256> raw{};
    bool inMetrics = false;
    bool started = false;
    long firstCode = 0;
    long lastCode = 0;
    long previousCode = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("StartCharMetrics") != std::string::npos) {
            inMetrics = true;
            continue;
        }
        if (!inMetrics) continue;
        // Unencoded glyphs have code -1, and the first of them ends the reading like the end
        // marker does. lastCode is set only here, so text with neither leaves it at 0 and no width
        // is copied below.
        if (line.find("EndCharMetrics") != std::string::npos || line.find("-1 ;") != std::string::npos) {
            lastCode = previousCode;
            break;
        }
        long code = 0;
        double width = 0;
        if (!parseMetricLine(line, code, width)) continue;
        if (!started) {
            firstCode = code;
            started = true;
        }
        // Widths are rounded down, 277.8 to 277. A code outside 1 to 255 is not stored but still
        // counts as the previous code.
        if (code >= 1 && code <= 255) raw[static_cast<std::size_t>(code)] = static_cast<int>(std::floor(width));
        previousCode = code;
    }
    for (long c = 1; c <= 255; ++c) {
        // A code inside the range without a usable line gets the 0 from raw.
        if (c >= firstCode && c <= lastCode) result.width[static_cast<std::size_t>(c)] = raw[static_cast<std::size_t>(c)];
    }
    return result;
}

const AfmWidths& AfmCache::widths(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return *it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Font metric file not found: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    auto widths = std::make_unique<AfmWidths>(parseAfmWidths(text.str()));
    // The table lives on the heap, so the reference stays good when the map grows. It is taken
    // before the move, which empties the pointer.
    const AfmWidths& ref = *widths;
    cache_.emplace(path, std::move(widths));
    return ref;
}

}  // namespace output::pdf
