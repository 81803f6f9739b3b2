// The analysis exports on large inputs: the full-waveform CSV of a 10,001 x 400
// log, the basis-waveform fit with four slots on the same log, and a 3-D
// export of 100 borings of 5,000 rows each (streamed through its temporary file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/nnls/nnls.h"
#include "analysis/slab3d/slab3d.h"
#include "analysis/wave_slab.h"
#include "bench/bench_support.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "logfiles/log_open.h"

namespace {

constexpr int kPoints = 10001;
constexpr int kSamples = 400;

double shape(int i, double centre, double width, double tail) {
    const double x = (i - centre) / width;
    return 100.0 * std::exp(-0.5 * x * x) + (i > centre ? 25.0 * std::exp(-(i - centre) / tail) : 0.0);
}

struct BigLog {
    core::cRYN_Data data;
    core::LogArrays arrays;
    nnls::BasisSlots basis;
    explicit BigLog(const std::filesystem::path& folder) {
        data.File_FullPath((folder / "BIG.lif.raw.bin").string());
        data.DataPoints(kPoints - 1);
        data.WavePoints(kSamples - 1);
        data.Wave_DeltaX(0.4e-9f);
        arrays.gDataTable.assign(4, kPoints, 0.0f);
        arrays.gWaveMatrix.assign(kSamples, kPoints, 0.0f);
        arrays.gREWave.assign(kSamples, 0.0f);
        arrays.gBlankWave.assign(kSamples, 0.0f);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i) basis.BasisWave[k][i] = shape(i, 50 + 25 * k, 5 + 4 * k, 10 + 20 * k);
            basis.BasisPath[k] = "/basis/" + std::to_string(k) + ".lif.wav.txt";
            basis.name[k] = "b" + std::to_string(k);
        }
        for (int p = 0; p < kPoints; ++p) {
            arrays.gDataTable(0, p) = 0.02f * static_cast<float>(p);
            arrays.gDataTable(1, p) = 5.0f + static_cast<float>(p % 97);
            for (int i = 0; i < kSamples; ++i) {
                double v = 0.3 * std::sin(0.37 * i + p);
                for (int k = 0; k < 4; ++k) v += (0.1 + 0.2 * ((p + 13 * k) % 7)) * basis.BasisWave[k][i];
                arrays.gWaveMatrix(i, p) = static_cast<float>(v);
            }
        }
        for (int i = 0; i < kSamples; ++i) arrays.gREWave[i] = static_cast<float>(shape(i, 40, 4, 8));
    }
};

BigLog& bigLog() {
    static BigLog log(benchsupport::dataRoot("nnls"));
    return log;
}

void BM_WaveSlabCsv(benchmark::State& state) {
    BigLog& log = bigLog();
    const std::string target = (std::filesystem::path(log.data.File_FullPath()).parent_path() / "BIG.lif.wvs.csv").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = waveslab::WaveSlabText(log.data, log.arrays, 1.5f);
        std::string error;
        if (!modFileIO::WriteTextFile(target, text, error)) state.SkipWithError(error.c_str());
        bytes = text.size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WaveSlabCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NNLSFourSlots(benchmark::State& state) {
    BigLog& log = bigLog();
    core::ScriptedPrompter prompter;
    nnls::Options options;
    options.baseline = true;
    for (auto _ : state) {
        nnls::NNLSResults results;
        if (nnls::RunNNLS(log.data, log.arrays, log.basis, options, results, prompter) != nnls::RunResult::Done)
            state.SkipWithError("run failed");
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_NNLSFourSlots)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The same fits against scipy.optimize.nnls on the same prepared basis and
// waveforms (baseline taken off), in interleaved pairs: our run (CPU of every
// thread), then scipy's fits of every point (CPU of its fits alone).
void BM_NNLSAgainstScipy(benchmark::State& state) {
    BigLog& log = bigLog();
    nnls::Options options;
    options.baseline = true;
    const nnls::Wave base = nnls::CalcBaseline(log.data, log.arrays);
    const std::string problem =
        (std::filesystem::path(log.data.File_FullPath()).parent_path() / "nnls-problem.bin").string();
    {
        std::ofstream out(problem, std::ios::binary);
        const std::int32_t head[3] = {kPoints, nnls::kFitRows, nnls::kSlots};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        for (int k = 0; k < nnls::kSlots; ++k)
            for (int i = 0; i < nnls::kFitRows; ++i) {
                const double v = log.basis.BasisWave[k][i] - base[i];
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
        for (int p = 0; p < kPoints; ++p)
            for (int i = 0; i < nnls::kFitRows; ++i) {
                const double v = static_cast<double>(log.arrays.gWaveMatrix(i, p)) - base[i];
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
    }
    core::ScriptedPrompter prompter;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        nnls::NNLSResults results;
        const double cpu = benchsupport::processCpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        if (nnls::RunNNLS(log.data, log.arrays, log.basis, options, results, prompter) != nnls::RunResult::Done)
            state.SkipWithError("run failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        ours.push_back(benchsupport::processCpuSeconds() - cpu);
        const auto peer = benchsupport::runPythonPeer("nnls_scipy.py", "'" + problem + "'");
        if (!peer) {
            state.SkipWithError("python3 with scipy is not installed (scripts/install-deps --bench)");
            break;
        }
        theirs.push_back(peer->first);
    }
    state.counters["ryn_cpu_ms"] = 1e3 * benchsupport::median(ours);
    state.counters["scipy_cpu_ms"] = 1e3 * benchsupport::median(theirs);
    state.counters["scipy/ryn_cpu"] = benchsupport::median(theirs) / benchsupport::median(ours);
}
BENCHMARK(BM_NNLSAgainstScipy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_Slab3DHundredBorings(benchmark::State& state) {
    const auto folder = benchsupport::dataRoot("slab3d");
    slab3d::BoringSet set;
    set.gSlabFiles.push_back((folder / "logs").string());
    std::filesystem::create_directories(folder / "logs");
    for (int b = 0; b < 100; ++b) {
        const std::string name = "B" + std::to_string(b) + ".lif.dat.txt";
        std::ofstream out(folder / "logs" / name, std::ios::binary);
        for (int r = 0; r < 5000; ++r) out << 0.01 * r << "\t" << (r * 7 + b) % 300 * 0.5 << "\r\n";
        set.add(name, "B" + std::to_string(b), 1000.0 + b * 3.5, 2000.0 - b, 10.0, 0.0);
    }
    slab3d::SlabOptions o;
    o.filenamePrompt = false;
    o.outputPath = (folder / "out").string();
    core::ScriptedPrompter prompter;
    std::int32_t rows = 0;
    for (auto _ : state) {
        const auto r = slab3d::ExportSlabCSV(set, o, "bench", o.outputPath, false, 10, 1, false, false, 0, prompter,
                                             core::DateTime{2026, 1, 1, 0, 0, 0});
        if (!r.written) state.SkipWithError("not written");
        rows = r.rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Slab3DHundredBorings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
