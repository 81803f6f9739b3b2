// The catalogue statistics over a folder of 120 monthly catalogues (ten systems,
// twelve months) of 200 logs each, all filters on: a scan of the folder and the
// figures, as the window's load does, and the figures with a date range. Counter:
// time per log read (CPU), with its unit prefix. These repeat the figures over
// catalogues already read (the window's later loads); the first load, which
// reads and parses every catalogue, is timed on its own, with the heap memory
// the statistics keep afterwards beside the catalogues' size on disk.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <vector>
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

// A folder of monthly catalogues of `logs` logs each for `systems` systems over
// `months` months (from January 2008 on).
std::string writeCatalogues(const char* name, int systems, int months, int logs) {
    const fs::path dir = benchsupport::dataRoot(name) / "log";
    const char* modes[] = {"ZANTO", "Dravlin", "ZANTO", "ZANTO"};
    for (int s = 0; s < systems; ++s)
        for (int n = 0; n < months; ++n) {
            const int m = 1 + n % 12;
            char file[64];
            std::snprintf(file, sizeof file, "UNIT%02d_%04d_%02d.lif.log", s, 2008 + n / 12, m);
            std::ofstream out(dir / file, std::ios::binary);
            for (int l = 0; l < logs; ++l) {
                char section[512];
                std::snprintf(section, sizeof section,
                              "[LIF_%03d]\r\nTime_Start=%d/%d/%d %d:%02d:00 PM\r\nSite=Bench site %d\r\n"
                              "Client=Client\r\nMode=%s\r\nEmulate=%s\r\nSignal_MaxValue=12.5\r\n"
                              "Signal_MaxDepth_Ft=10\r\nSignal_MaxDepth_M=3.048\r\nDepth_Max_Ft=%d.%d\r\n"
                              "Depth_Max_M=1\r\nRE_Area=1000\r\nBackground_Area=10\r\nLatitude=\r\n"
                              "Longitude=\r\nCoordSystem=\r\nData_Points=300\r\n",
                              l, m, 1 + l % 28, 2008 + n / 12, 1 + l % 11, l % 60, s, modes[l % 4],
                              l % 10 == 0 ? "True" : "False", 2 + l % 60, l % 10);
                out << section;
            }
        }
    return dir.string();
}

const std::string& catalogueFolder() {
    static const std::string folder = writeCatalogues("log_stats", kSystems, kMonths, kLogs);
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

namespace {

// The first load of 96,000 logs (20 systems, 24 months, 200 logs a catalogue)
// against a recount in Python (`peers/catalogue_stats.py`: read each
// catalogue, take the sections' keys, filter and sum), in interleaved rounds:
// CPU of the whole process here (a fresh statistics object, so every
// catalogue is read and parsed), CPU of the recount's work there (interpreter
// start excluded). Arg 0: no date range; 1: a date range (every start date
// read). Counters: the medians, `ryn/python_cpu`, and the heap the statistics
// keep beside the catalogues' size on disk.
void BM_LogStatsAgainstPython(benchmark::State& state) {
    static const std::string folder = writeCatalogues("log_stats_python", 20, 24, 200);
    const bool dated = state.range(0) != 0;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    core::ScriptedPrompter prompter;
    utilities::logstats::Filters f;
    f.excludeEmulations = true;
    f.dateOn = {dated, dated};
    f.dateBound = {"2008-03-15", "2009-10-20"};
    double onDisk = 0.0;
    for (const auto& entry : fs::directory_iterator(folder)) onDisk += static_cast<double>(entry.file_size());
    const std::string args = "'" + folder + "' 4 " + (dated ? f.dateBound[0] + " " + f.dateBound[1] : "- -");
    std::vector<double> ours, theirs;
    double kept = 0.0, counted = 0.0;
    for (auto _ : state) {
        const std::size_t heapBefore = mallinfo2().uordblks;
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = benchsupport::processCpuSeconds();
        {
            utilities::logstats::LogStats stats;
            const auto names = utilities::logstats::Folder_Scan(folder, false);
            stats.Stats_Compute(folder, names, f, prompter);
            benchmark::DoNotOptimize(stats.figures());
            kept = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
            counted = stats.all.count;
        }
        ours.push_back(benchsupport::processCpuSeconds() - cpu);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        const auto peer = benchsupport::runPythonPeer("catalogue_stats.py", args);
        if (!peer) {
            state.SkipWithError("python3 cannot be run");
            break;
        }
        theirs.push_back(peer->first);
    }
    if (!prompter.messages().empty()) state.SkipWithError(prompter.messages().front().c_str());
    using benchsupport::median;
    state.counters["ryn_cpu_ms"] = 1e3 * median(ours);
    state.counters["python_cpu_ms"] = 1e3 * median(theirs);
    state.counters["ryn/python_cpu"] = median(ours) / median(theirs);
    state.counters["logs_counted"] = counted;
    state.counters["catalogues_MB"] = onDisk / 1e6;
    state.counters["kept/on_disk"] = kept / onDisk;
}
BENCHMARK(BM_LogStatsAgainstPython)->Arg(0)->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
