/*
 * Reads an example curve from a text file and records a timed capture of the pot voltage to
 * compare with it. load fills the example that plotExample draws; cmdRecord_Click arms a capture,
 * and Timer1_Timer then adds one sample per call until the sample limit or stop ends it. Both
 * curves leave through segment as seconds and volts, and nothing is drawn while no sink is set.
 * potPlotPosition turns such a point into plot coordinates.
 */
#include "acquisition/pot_check.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

#include "core/prompter.h"
#include "core/regional.h"
#include "instruments/depth/cryn_depth.h"

namespace acq {

namespace {

// Far more than 300 lines of "time,volts": a larger file is read only this far.
constexpr std::size_t kMaxExampleBytes = 1 << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Succeeds only when the whole trimmed text is one finite number; otherwise out keeps its old
// value. from_chars ignores the locale, so the decimal sign is a point on any system.
bool parseNumber(std::string_view s, float& out) {
    s = trim(s);
    // from_chars refuses a leading plus sign, so "+1.5" must lose it first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    float v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Without the check on end, "2.5V" would pass as 2.5. from_chars also accepts "inf" and "nan",
    // which have no place on the plot.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseLine(std::string_view line, PotPoint& p) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    return parseNumber(line.substr(0, comma), p.time) && parseNumber(line.substr(comma + 1), p.volts);
}

}  // namespace

std::string potInstructions() {
    return "Using the probe or hand, pull as much string out from pot as you can, hit record, slowly lower "
           "during 30 second recording.\r\n\r\nCompare your string pot output with the example.\r\n\r\n"
           "The plots will not be identical, nor will your slope be perfect. However, your string pot should not "
           "have significant spikes.";
}

PotExample readPotExample(const std::string& path) {
    PotExample r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "The string pot example " + path + " could not be opened; the check shows no example.";
        return r;
    }
    std::string text(kMaxExampleBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));

    std::int32_t lines = 0, garbled = 0;
    std::string_view rest(text);
    // Blank and garbled lines count towards the limit too: a heading followed by 300 good lines
    // yields 299 points and an error.
    while (lines < kPotExamplePoints && !rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        ++lines;
        PotPoint p;
        if (parseLine(line, p))
            r.points.push_back(p);
        else
            ++garbled;
    }
    if (static_cast<std::int32_t>(r.points.size()) < kPotExamplePoints) {
        r.error = "The string pot example " + path + " holds " + std::to_string(r.points.size()) + " of " +
                  std::to_string(kPotExamplePoints) + " points";
        if (garbled > 0)
            r.error += " (" + std::to_string(garbled) + (garbled == 1 ? " line is" : " lines are") +
                       " not a time and a voltage)";
        r.error += "; the check shows the points read.";
    }
    return r;
}

// Volts are subtracted from the height because y grows downwards: on a 600 by 200 area, 15 s and
// 2.75 V land at (300, 100). Values beyond the axes are not clamped.
PotPlotXY potPlotPosition(PotPoint p, float plotWidth, float plotHeight) {
    return {static_cast<float>(p.time / kPotXMax * plotWidth),
            static_cast<float>(plotHeight - p.volts / kPotYMax * plotHeight)};
}

void PotCheck::load(const std::string& programFolder) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    PotExample ex = readPotExample(folder + kPotExampleFile);
    example_ = std::move(ex.points);
    exampleError_ = std::move(ex.error);
    if (!exampleError_.empty()) prompter_.info(exampleError_, kPotCaption, core::MessageIcon::Exclamation);
}

void PotCheck::plotExample() const {
    for (std::size_t i = 1; i < example_.size(); ++i) segment(example_[i - 1], example_[i], kPotExampleColour);
}

void PotCheck::plotCapture() const {
    for (std::size_t n = 2; n < capture_.size(); ++n) segment(capture_[n - 1], capture_[n], kPotCaptureColour);
}

bool PotCheck::cmdRecord_Click() {
    if (capturing_) return false;  // the button is disabled while capturing
    // A refused start returns before anything is cleared, so the previous capture stays.
    if (depth_.DepthMode() != 1 || !depth_.StatusOK()) {
        prompter_.info(kPotCannotRecord, "", core::MessageIcon::None);
        return false;
    }
    sampleIndex_ = 0;
    capture_.clear();
    capture_.reserve(kPotSampleLimit + 1);
    capturing_ = true;
    return true;
}

void PotCheck::Timer1_Timer() {
    if (!capturing_) return;
    const float v = depth_.RawDec();
    const std::int32_t n = sampleIndex_;
    // The time comes from the sample number, not from a clock: sample 10 is placed at 1.0 s even
    // if the timer ran late.
    capture_.push_back({static_cast<float>(kPotIntervalMs / 1000.0 * n), v});
    rawDepthText_ = core::regional::formatNumber(v, "#0.000");
    // As the check has always drawn it: the first segment (sample 0 to 1) is left out.
    if (n > 1) segment(capture_[static_cast<std::size_t>(n - 1)], capture_[static_cast<std::size_t>(n)],
                       kPotCaptureColour);
    // Tested after the sample is stored, so number 300 is kept and a full capture has 301 points,
    // from 0 to 30 s.
    if (n >= kPotSampleLimit) capturing_ = false;
    ++sampleIndex_;
}

}  // namespace acq
