// Colour mode's computation with the shipped tables: one spectrum through
// Process_Wave, the reprocessing of a full colour log (10,001 spectra), and the
// Munsell search, indexed and as a plain scan of every row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/color_waveform.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "tests/support/quiet_open_display.h"

namespace {

// The shipped tables: data/lib of the source tree, found from this file or from the program
// (a build folder inside the source tree).
std::string tables() {
    namespace fs = std::filesystem;
    // The error_code keeps these lookups from throwing. If the link cannot be read, exe stays
    // empty and its candidate root below is simply the current directory.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The first root that holds xyY.csv wins. The program is taken to lie two folders deep in the
    // tree: <root>/build/bench/prog gives <root> after three parent_path steps.
    for (const fs::path& root : {fs::path(__FILE__).parent_path().parent_path(), exe.parent_path().parent_path().parent_path(),
                                 fs::current_path(ec)}) {
        if (fs::exists(root / "data" / "lib" / "xyY.csv")) return (root / "data" / "lib").string();
    }
    // Nothing was found, so this relative path goes out unchecked; the benchmarks notice through
    // ready() or the result of Init.
    return "data/lib";
}

// A soil spectrum in counts per second, one of a run of soils by index.
std::vector<float> soil(int k) {
    std::vector<float> s(131);
    for (int b = 0; b < 131; ++b) {
        const double nm = 350.0 + 5.0 * b;
        // A bell-shaped lamp with its peak of 540,000 counts at 640 nm; the bands run from 350 nm
        // (b = 0) to 1000 nm (b = 130).
        const double lamp = 540.0 * std::exp(-std::pow((nm - 640.0) / 260.0, 2.0)) * 1000.0;
        // Reflectance is a base plus a slope that starts at 380 nm and stops growing at 980 nm.
        // For k = 3 the base is 0.088 and the slope 0.16, so 780 nm gives 0.248. The remainders by
        // 7 and 5 repeat together only after 35 soils.
        const double r = 0.07 + 0.006 * (k % 7) + (0.10 + 0.02 * (k % 5)) * std::clamp((nm - 380.0) / 400.0, 0.0, 1.5);
        s[static_cast<std::size_t>(b)] = static_cast<float>(r * lamp);
    }
    return s;
}

// Lets the log reprocessing drive the colour computation through its ColorProcessor interface;
// each call goes straight to c, and the integer argument of Process_Wave is dropped.
struct Colour : modFileIO::ColorProcessor {
    core::cRYN_ColorWaveform c;
    void Process_Wave(std::span<float> w, std::int32_t) override { c.Process_Wave(w); }
    std::int32_t RGB_Color() const override { return c.RGB_Color(); }
    float XYZ_x() const override { return c.XYZ_x(); }
    float XYZ_y() const override { return c.XYZ_y(); }
    float XYZ_z() const override { return c.XYZ_z(); }
};

struct Log {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    modFileIO::FileIOHooks hooks;
    // Built from the members above, so it has to stay declared after them.
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    Colour colour;
    Log() {
        modFileIO::declareOpenLogControls(settings);
        modes.gColorMode = true;
        colour.c.Init(tables());
        // Only the address is handed over here; the reference spectra are put into arrays further
        // down, before the first spectrum is processed.
        colour.c.setReferences(&arrays);
        arrays.allocateForRecording(3, 130, false, true);
        std::vector<float> cal(131), black(131);
        for (int b = 0; b < 131; ++b) {
            const double nm = 350.0 + 5.0 * b;
            // The white reference is 0.99 of the lamp curve used in soil(), and the black one 2%
            // of that. Change the lamp in both places, or the soils no longer match their
            // references.
            cal[static_cast<std::size_t>(b)] =
                static_cast<float>(0.99 * 540.0 * std::exp(-std::pow((nm - 640.0) / 260.0, 2.0)) * 1000.0);
            black[static_cast<std::size_t>(b)] = cal[static_cast<std::size_t>(b)] * 0.02f;
        }
        arrays.gColorRefCal = cal;
        arrays.gColorRefBlack = black;
        for (int p = 0; p < arrays.gWaveMatrix.pointCount(); ++p) {
            // Each soil fills 50 neighbouring points: points 0 to 49 hold soil 0, point 50 starts
            // soil 1, and the run begins again at point 1750. The copy writes 131 values, so a
            // matrix row must have at least that many.
            const auto s = soil(p / 50);
            std::copy(s.begin(), s.end(), arrays.gWaveMatrix.point(p).begin());
        }
    }
};

void BM_ProcessWave(benchmark::State& state) {
    Log log;
    // SkipWithError does not leave the function; it makes the timed loop below end without a
    // single pass.
    if (!log.colour.c.ready()) state.SkipWithError(log.colour.c.lastError().c_str());
    const auto s = soil(3);
    for (auto _ : state) {
        log.colour.c.Process_Wave(s);
        benchmark::DoNotOptimize(log.colour.c.RGB_Color());
    }
}
BENCHMARK(BM_ProcessWave)->Unit(benchmark::kMicrosecond);

void BM_ReprocessColourLog(benchmark::State& state) {
    Log log;
    if (!log.colour.c.ready()) state.SkipWithError(log.colour.c.lastError().c_str());
    testsupport::QuietOpenDisplay display;
    core::cRYN_Waveform wave(log.modes, log.arrays, log.settings, log.prompter);
    modFileIO::OpenServices svc(wave, display);
    svc.color = &log.colour;
    // One iteration is the whole log, so the reported time is per log and not per spectrum.
    for (auto _ : state) modFileIO::Reprocess_AllWaves_Color(log.ctx, svc);
    state.counters["points"] = log.arrays.gWaveMatrix.pointCount();
}
BENCHMARK(BM_ReprocessColourLog)->Unit(benchmark::kMillisecond);

// Common body of the two searches. The fixed seed gives both the same 1024 points, so their times
// can be compared.
void munsell(benchmark::State& state, bool indexed) {
    core::cRYN_ColorWaveform c;
    if (!c.Init(tables())) state.SkipWithError(c.lastError().c_str());
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> xy(0.2f, 0.5f), Y(0.5f, 60.0f);
    std::vector<std::array<float, 3>> points(1024);
    // A braced list is evaluated from left to right, which fixes the order of the draws as x, y,
    // Y.
    for (auto& p : points) p = {xy(gen), xy(gen), Y(gen)};
    std::string h, v, ch;
    std::size_t i = 0;
    for (auto _ : state) {
        // Wraps round: iteration 1024 takes point 0 again.
        const auto& p = points[i++ % points.size()];
        if (indexed) {
            c.xyY_Munsell(p[0], p[1], p[2], h, v, ch);
        } else {
            c.xyY_Munsell_Scan(p[0], p[1], p[2], h, v, ch);
        }
        benchmark::DoNotOptimize(h.data());
    }
}
void BM_MunsellIndexed(benchmark::State& state) { munsell(state, true); }
void BM_MunsellScan(benchmark::State& state) { munsell(state, false); }
BENCHMARK(BM_MunsellIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MunsellScan)->Unit(benchmark::kMicrosecond);

}  // namespace
