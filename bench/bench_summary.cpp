// The log summary over 100, 500 and 2,000 distinct full-length logs (10,001 x
// 500, about 20 MB each) against a Python script that reads the same header
// keys, in interleaved rounds. Each log is a file of its own, so that every
// header read is a read of its own pages (warm in the page cache, as after
// copying a day's logs), not the same pages served again. Both sides read the
// header only: each file holds the log's text part and the first and last
// 64 KiB of its block, with a hole between that neither side reads.
// Our summary runs in a fresh process of its own (ryn_summary_once), as the
// script does, so that nothing this program did before (its heap as other
// benchmarks left it) is counted for or against it; each side times its own
// work, process start-up left out. A second fresh process opens a log before
// its summary, as the program may have done: its summary should cost the same.
// Counters: medians of our wall and CPU time (fresh, and after an open) and of
// the script's, and their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/open_session.h"
#include "logfiles/example_log.h"

namespace {

namespace fs = std::filesystem;

const fs::path& summaryLog() {
    static const fs::path path = [] {
        const fs::path p = benchsupport::dataRoot("summary") / "Sum_000.lif.raw.bin";
        OpenSession w;
        modFileIO::FillExampleLog(w.ctx, w.wave, 10001, 500);
        std::string name = p.string();
        if (!modFileIO::SaveRaw_LIF(w.ctx, name)) std::abort();
        return p;
    }();
    return path;
}

// ryn_summary_once (built beside this program) with the given arguments: the
// CPU and wall seconds of its summary, or nothing when it failed.
std::optional<std::pair<double, double>> runSummaryOnce(const std::string& args) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec).parent_path() / "ryn_summary_once";
    if (ec || !fs::exists(exe)) return std::nullopt;
    return benchsupport::readCpuWall("'" + exe.string() + "' " + args);
}

void BM_SummaryAgainstPython(benchmark::State& state) {
    const fs::path& log = summaryLog();
    const int logs = static_cast<int>(state.range(0));
    const fs::path folder = log.parent_path() / ("logs" + std::to_string(logs));
    std::string list;
    fs::create_directories(folder);
    std::string bytes;
    {
        std::ifstream in(log, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The text part (to the line that ends it) and 64 KiB of the block.
    constexpr std::size_t kEnd = std::size_t{64} << 10;
    const std::size_t text = bytes.find("Binary Appended");
    const std::size_t head = std::min(bytes.size(), (text == std::string::npos ? 0 : text) + kEnd);
    const std::size_t tail = std::min(bytes.size() - head, kEnd);
    for (int i = 1; i <= logs; ++i) {
        const fs::path name = folder / ("Sum_" + std::to_string(i) + ".lif.raw.bin");
        if (!fs::exists(name)) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool written =
                fd >= 0 && ::pwrite(fd, bytes.data(), head, 0) == static_cast<ssize_t>(head) &&
                ::pwrite(fd, bytes.data() + bytes.size() - tail, tail,
                         static_cast<off_t>(bytes.size() - tail)) == static_cast<ssize_t>(tail);
            if (fd >= 0) ::close(fd);
            if (!written) {
                state.SkipWithError(("cannot write the logs: " + name.string()).c_str());
                return;
            }
        }
        list += name.string() + "\r\n";
    }
    const fs::path listFile = folder / "list.txt";
    std::ofstream(listFile, std::ios::binary) << list;
    const std::string out = (folder / "Summary.lif.sum.txt").string();
    const std::string peerOut = (folder / "peer.txt").string();
    const std::string args = "'" + listFile.string() + "' '" + out + "'";
    std::vector<double> wall, cpu, openedWall, openedCpu, peerWall, peerCpu;
    for (auto _ : state) {
        const auto fresh = runSummaryOnce(args);
        const auto opened = runSummaryOnce("--after-open '" + log.string() + "' " + args);
        if (!fresh || !opened) {
            state.SkipWithError("ryn_summary_once failed or is not built");
            break;
        }
        cpu.push_back(fresh->first);
        wall.push_back(fresh->second);
        openedCpu.push_back(opened->first);
        openedWall.push_back(opened->second);
        state.SetIterationTime(fresh->second);
        const auto peer = benchsupport::runPythonPeer("summary_headers.py", "'" + listFile.string() + "' '" + peerOut + "'");
        if (!peer) {
            state.SkipWithError("python3 is not installed");
            break;
        }
        peerCpu.push_back(peer->first);
        peerWall.push_back(peer->second);
    }
    state.counters["ryn_wall_ms"] = 1e3 * benchsupport::median(wall);
    state.counters["ryn_cpu_ms"] = 1e3 * benchsupport::median(cpu);
    state.counters["after_open_cpu_ms"] = 1e3 * benchsupport::median(openedCpu);
    state.counters["python_wall_ms"] = 1e3 * benchsupport::median(peerWall);
    state.counters["python_cpu_ms"] = 1e3 * benchsupport::median(peerCpu);
    state.counters["ryn/python_wall"] = benchsupport::median(wall) / benchsupport::median(peerWall);
    state.counters["ryn/python_cpu"] = benchsupport::median(cpu) / benchsupport::median(peerCpu);
    state.counters["fresh/after_open_cpu"] = benchsupport::median(cpu) / benchsupport::median(openedCpu);
}
BENCHMARK(BM_SummaryAgainstPython)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
