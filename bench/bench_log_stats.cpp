// The catalogue statistics over a folder of 120 monthly catalogues (ten systems,
// twelve months) of 200 logs each, all filters on: a scan of the folder and the
// figures, as the window's load does, and the figures with a date range. Counter:
// time per log read (CPU), with its unit prefix. These repeat the figures over
// catalogues already read (the window's later loads); the first load, which
// reads and parses every catalogue, is timed on its own, with the heap memory
// the statistics keep afterwards beside the catalogues' size on disk.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/bench_support.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "utilities/log_stats.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSystems = 10;
constexpr int kMonths = 12;
constexpr int kLogs = 200;

const std::string& catalogueFolder() {
    static const std::string folder = [] {
        const fs::path dir = benchsupport::dataRoot("log_stats") / "log";
        const char* modes[] = {"ZANTO", "Dravlin", "ZANTO", "ZANTO"};
        for (int s = 0; s < kSystems; ++s)
            for (int m = 1; m <= kMonths; ++m) {
                char name[64];
                std::snprintf(name, sizeof name, "UNIT%02d_2008_%02d.lif.log", s, m);
                std::ofstream out(dir / name, std::ios::binary);
                for (int l = 0; l < kLogs; ++l) {
                    char section[512];
                    std::snprintf(section, sizeof section,
                                  "[LIF_%03d]\r\nTime_Start=%d/%d/2008 %d:%02d:00 PM\r\nSite=Bench site %d\r\n"
                                  "Client=Client\r\nMode=%s\r\nEmulate=%s\r\nSignal_MaxValue=12.5\r\n"
                                  "Signal_MaxDepth_Ft=10\r\nSignal_MaxDepth_M=3.048\r\nDepth_Max_Ft=%d.%d\r\n"
                                  "Depth_Max_M=1\r\nRE_Area=1000\r\nBackground_Area=10\r\nLatitude=\r\n"
                                  "Longitude=\r\nCoordSystem=\r\nData_Points=300\r\n",
                                  l, m, 1 + l % 28, 1 + l % 11, l % 60, s, modes[l % 4],
                                  l % 10 == 0 ? "True" : "False", 2 + l % 60, l % 10);
                    out << section;
                }
            }
        return dir.string();
    }();
    return folder;
}

void BM_LogStatsScanAndCompute(benchmark::State& state) {
    const std::string folder = catalogueFolder();
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    core::ScriptedPrompter prompter;
    utilities::logstats::Filters f;
    f.excludeEmulations = true;
    f.dateOn = {state.range(0) != 0, state.range(0) != 0};
    f.dateBound = {"2008-03-15", "2008-10-20"};
    utilities::logstats::LogStats stats;
    for (auto _ : state) {
        const auto names = utilities::logstats::Folder_Scan(folder, false);
        benchmark::DoNotOptimize(utilities::logstats::LogCatalog_Register(names));
        stats.Stats_Compute(folder, names, f, prompter);
        benchmark::DoNotOptimize(stats.figures());
    }
    if (!prompter.messages().empty()) state.SkipWithError(prompter.messages().front().c_str());
    const double logs = static_cast<double>(kSystems * kMonths * kLogs);
    // Seconds per log read, shown with its prefix (us, ms).
    state.counters["per_log"] = benchmark::Counter(logs * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["logs_counted"] = static_cast<double>(stats.all.count);
}
BENCHMARK(BM_LogStatsScanAndCompute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LogStatsFirstLoad(benchmark::State& state) {
    const std::string folder = catalogueFolder();
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    core::ScriptedPrompter prompter;
    utilities::logstats::Filters f;
    f.excludeEmulations = true;
    double onDisk = 0.0;
    for (const auto& entry : fs::directory_iterator(folder)) onDisk += static_cast<double>(entry.file_size());
    double kept = 0.0;
    for (auto _ : state) {
        const std::size_t heapBefore = mallinfo2().uordblks;
        utilities::logstats::LogStats stats;  // nothing read yet
        const auto names = utilities::logstats::Folder_Scan(folder, false);
        stats.Stats_Compute(folder, names, f, prompter);
        benchmark::DoNotOptimize(stats.figures());
        kept = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    }
    if (!prompter.messages().empty()) state.SkipWithError(prompter.messages().front().c_str());
    state.counters["catalogues_MB"] = onDisk / 1e6;
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["kept/on_disk"] = kept / onDisk;
}
BENCHMARK(BM_LogStatsFirstLoad)->Unit(benchmark::kMillisecond);

}  // namespace
