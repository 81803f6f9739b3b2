// INI access on a raw-log-shaped file of about 20 MB: a text header of the usual
// sections with 10,001-point DATA lists, then a 500 x 10,001 waveform block and
// the length trailer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "core/number_text.h"

namespace {

constexpr int kSamples = 500;
constexpr int kPoints = 10001;

struct RawLogFile {
    std::string path;
    std::vector<std::pair<std::string, std::string>> keys;  // section, key: the 100 keys read

    RawLogFile() {
        path = (std::filesystem::temp_directory_path() / ("ryn-bench-" + std::to_string(::getpid()) + ".lif.raw.bin"))
                   .string();
        std::string text;
        auto section = [&](const std::string& name, int count) {
            text += "[" + name + "]\r\n";
            for (int i = 0; i < count; ++i) {
                const std::string key = name + "_Key_" + std::to_string(i);
                text += key + "=" + std::to_string(i * 1.25) + "\r\n";
                if (keys.size() < 100 && i % 2 == 0) keys.emplace_back(name, key);
            }
        };
        section("INFO", 60);
        section("STATS", 40);
        section("GPS", 20);
        section("DATA_INFO", 60);
        std::vector<float> depth(kPoints), rate(kPoints), re(kSamples);
        for (int i = 0; i < kPoints; ++i) {
            depth[static_cast<size_t>(i)] = static_cast<float>(i) * 0.05f;
            rate[static_cast<size_t>(i)] = 0.8f + static_cast<float>(i % 7) * 0.01f;
        }
        for (int s = 0; s < kSamples; ++s) re[static_cast<size_t>(s)] = static_cast<float>(s % 50) * 3.5f;
        text += "[DATA]\r\nRE=" + core::modTools::FormatList(re, 2) + "\r\nBLANK= \r\nRATE=" +
                core::modTools::FormatList(rate, 2) + "\r\nDEPTH=" + core::modTools::FormatList(depth, 3) +
                "\r\nCOND=" + core::modTools::FormatList(rate, 2) + "\r\nDATA=Binary Appended\r\n";
        keys.resize(96);
        keys.emplace_back("DATA", "RE");
        keys.emplace_back("DATA", "DEPTH");
        keys.emplace_back("DATA", "RATE");
        keys.emplace_back("info", "info_key_0");

        std::ofstream out(path, std::ios::binary);
        out << text;
        std::vector<float> block(static_cast<size_t>(kSamples) * kPoints);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i % 4096) * 0.25f;
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
        const std::int32_t n = static_cast<std::int32_t>(text.size());
        out.write(reinterpret_cast<const char*>(&n), 4);
    }
    ~RawLogFile() { std::remove(path.c_str()); }
};

const RawLogFile& rawLog() {
    static const RawLogFile file;
    return file;
}

std::size_t readKeys(core::cInifile& ini) {
    std::size_t total = 0;
    for (const auto& [section, key] : rawLog().keys) {
        ini.setSection(section);
        ini.setKey(key);
        total += ini.value().size();
    }
    return total;
}

// 100 reads through one object: the text part is parsed once and kept while the file is unchanged.
void BM_Ini_Read100Keys(benchmark::State& state) {
    core::cInifile ini;
    ini.setPath(rawLog().path);
    for (auto _ : state) benchmark::DoNotOptimize(readKeys(ini));
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(rawLog().path)) / 1e6;
}
BENCHMARK(BM_Ini_Read100Keys)->Unit(benchmark::kMillisecond);

// 100 reads through a fresh object each time: includes reading and parsing the text part.
void BM_Ini_Read100Keys_Fresh(benchmark::State& state) {
    for (auto _ : state) {
        core::cInifile ini;
        ini.setPath(rawLog().path);
        benchmark::DoNotOptimize(readKeys(ini));
    }
}
BENCHMARK(BM_Ini_Read100Keys_Fresh)->Unit(benchmark::kMillisecond);

// One key edit: the whole file is rewritten through a temporary file (binary block copied) and renamed.
void BM_Ini_EditOneKey(benchmark::State& state) {
    core::cInifile ini;
    ini.setPath(rawLog().path);
    ini.setSection("INFO");
    ini.setKey("Notes");
    int i = 0;
    for (auto _ : state) {
        ini.setValue(i++ % 2 ? "Edited notes" : "Edited notes, a little longer");
        if (!ini.Success()) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_Ini_EditOneKey)->Unit(benchmark::kMillisecond);

// Ten edits collected and written once.
void BM_Ini_TenEditsOneWrite(benchmark::State& state) {
    core::cInifile ini;
    ini.setPath(rawLog().path);
    ini.setSection("STATS");
    int round = 0;
    for (auto _ : state) {
        ini.BeginUpdate();
        for (int k = 0; k < 10; ++k) {
            ini.setKey("STATS_Key_" + std::to_string(k));
            ini.setValue(std::to_string(round * 10 + k));
        }
        if (!ini.EndUpdate()) state.SkipWithError("write failed");
        ++round;
    }
}
BENCHMARK(BM_Ini_TenEditsOneWrite)->Unit(benchmark::kMillisecond);

}  // namespace
