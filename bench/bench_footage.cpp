// Footage statistics over 1,000 raw logs, each a real header followed by a
// 16 MB waveform block that is a hole in a sparse file and the length trailer:
// only the text parts are read. Counters: milliseconds per log, and the bytes
// the process read per log (from /proc/self/io, so a run that read the blocks
// would show 16 MB here).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/open_session.h"
#include "logfiles/example_log.h"
#include "utilities/footage.h"

namespace {

// The benchmark builds its set of files once, then times one footage calculation over the whole
// set in each iteration. Elapsed time and the growth of the process's read counter are summed over
// the iterations, then divided by the logs handled. The files must exist before the timed loop
// starts, or creating them would count as footage work.
constexpr int kLogs = 1000;
constexpr std::int64_t kBlockBytes = std::int64_t{16} << 20;

// Takes the rchar figure, which counts bytes returned by read calls even when the page cache
// supplied them, so a warm cache cannot hide a full read. Gives 0 if the file cannot be opened or
// has no such entry.
std::int64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// The logs, written once: the example log's text part, its depth and day varied per log.
const std::vector<std::string>& sparseLogs() {
    // The static local runs the builder on the first call only; later calls return the same paths
    // without touching the disk.
    static const std::vector<std::string> paths = [] {
        const auto dir = benchsupport::dataRoot("footage");
        OpenSession s;
        modFileIO::FillExampleLog(s.ctx, s.wave, 41, 200);
        std::string sample = (dir / "sample.lif.raw.bin").string();
        if (!modFileIO::SaveRaw_LIF(s.ctx, sample)) std::abort();
        std::ifstream in(sample, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string marker = "DATA=Binary Appended\r\n";
        const auto end = bytes.find(marker);
        if (end == std::string::npos) std::abort();
        // Keeps the text through the marker's line end, dropping the sample's own waveform and
        // trailer.
        const std::string text = bytes.substr(0, end + marker.size());
        const auto depthAt = text.find("Depth_Max_Ft=");
        const auto depthEnd = text.find("\r\n", depthAt);
        const auto startAt = text.find("Time_Start=");
        const auto startEnd = text.find("\r\n", startAt);
        if (depthAt == std::string::npos || startAt == std::string::npos) std::abort();

        std::vector<std::string> out;
        for (int i = 0; i < kLogs; ++i) {
            // Splices new values between the untouched stretches of text, which relies on the
            // depth key standing before the time key. For i = 40 the depth is 2 + 3 = 5, written
            // 5.5, and the day is 10 + 0 = 10.
            std::string t = text.substr(0, depthAt) + "Depth_Max_Ft=" + std::to_string(2 + i % 37) + ".5" +
                            text.substr(depthEnd, startAt - depthEnd) + "Time_Start=2026-04-" +
                            std::to_string(10 + i % 20) + " 09:15:00" + text.substr(startEnd);
            const std::string path = (dir / ("L" + std::to_string(i) + ".lif.raw.bin")).string();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            const auto length = static_cast<std::int32_t>(t.size());
            // The text length alone, low byte first: 1500 is stored as DC 05 00 00.
            unsigned char trailer[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                        static_cast<unsigned char>(length >> 16),
                                        static_cast<unsigned char>(length >> 24)};
            // Extending with ftruncate leaves the block unwritten, and pwrite then puts the
            // trailer just past it.
            if (::write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size()) ||
                ::ftruncate(fd, static_cast<off_t>(t.size()) + kBlockBytes) != 0 ||
                ::pwrite(fd, trailer, 4, static_cast<off_t>(t.size()) + kBlockBytes) != 4)
                std::abort();
            ::close(fd);
            out.push_back(path);
        }
        return out;
    }();
    return paths;
}

void BM_FootageOfSparseLogs(benchmark::State& state) {
    const auto& logs = sparseLogs();
    double ms = 0;
    std::int64_t read = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        // Sampled outside the two clock readings, so reading the counter adds nothing to the time.
        const auto before = bytesRead();
        const auto t0 = std::chrono::steady_clock::now();
        const auto run = utilities::Footage_Calculate(logs, 4.0f);
        const auto t1 = std::chrono::steady_clock::now();
        read += bytesRead() - before;
        if (!run.ok || run.stats.logs != kLogs) state.SkipWithError("footage failed");
        benchmark::DoNotOptimize(run.stats.total);
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++runs;
    }
    if (runs > 0) {
        // Five iterations of 1,000 logs divide the sums by 5,000.
        state.counters["ms_per_log"] = ms / static_cast<double>(runs * kLogs);
        state.counters["bytes_read_per_log"] = static_cast<double>(read) / static_cast<double>(runs * kLogs);
    }
    state.counters["logs"] = kLogs;
}
BENCHMARK(BM_FootageOfSparseLogs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
