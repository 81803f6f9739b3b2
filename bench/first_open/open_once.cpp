// One open of a stored log in a fresh process, for timing the whole process
// beside the read floor and `cat` of the same file (bench/first-open):
//   ryn_open_once --write <path> [points]   writes the example log of that
//                                  many points (10,001 unless given) x 500
//   ryn_open_once [--fit] <path>   opens it once (decay fitting on with --fit)
//                                  and ends without taking the open log apart
//   ryn_open_once --start-up       ends at once: the process start-up alone
//   ryn_open_once --dump <file> <path>  opens it and writes what the open
//                                  yields (tables, waveforms, header fields)
//                                  to file, for comparing two builds byte for byte
// Exits 0 when the log was written or loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "bench/open_session.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"

namespace {

// The bytes of every table and waveform the open fills, and the header fields
// it reads, each behind a tag and its length.
bool dump(const OpenSession& s, const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    auto put = [&](const char* tag, const void* p, std::size_t n) {
        const auto len = static_cast<std::uint64_t>(n);
        std::fwrite(tag, 1, std::strlen(tag) + 1, f);
        std::fwrite(&len, sizeof len, 1, f);
        if (n > 0) std::fwrite(p, 1, n, f);
    };
    auto table = [&](const char* tag, const core::PointTable<float>& t) { put(tag, t.data(), t.size() * sizeof(float)); };
    auto wave = [&](const char* tag, const std::vector<float>& w) { put(tag, w.data(), w.size() * sizeof(float)); };
    auto text = [&](const char* tag, const std::string& t) { put(tag, t.data(), t.size()); };
    auto number = [&](const char* tag, auto v) { put(tag, &v, sizeof v); };
    const auto& a = s.ctx.arrays;
    table("data", a.gDataTable);
    table("channels", a.gChannelTable);
    table("waves", a.gWaveMatrix);
    table("blows", a.gBlowTable);
    table("presflow", a.gPresFlowTable);
    table("callouts", a.gCalloutWaves);
    wave("re", a.gREWave);
    wave("blank", a.gBlankWave);
    wave("baseline", a.gBaselineWave);
    const std::vector<char> cut(a.gPointCut.begin(), a.gPointCut.end());
    put("cut", cut.data(), cut.size());
    const auto& d = s.ctx.data;
    number("points", d.DataPoints());
    number("samples", d.WavePoints());
    number("sets", d.DataSets());
    number("deltax", d.Wave_DeltaX());
    number("rate", d.Rate_Max());
    number("blow", d.Blow_Max());
    number("cond", d.Cond_Max());
    number("re_area", d.RE_Area());
    number("blank_area", d.Blank_Area());
    number("signal_max", d.Signal_MaxValue());
    number("depth_max", d.Depth_Max_Ft());
    number("metric", d.Metric());
    for (const auto& [tag, t] : {std::pair{"zone", &d.TimeZone()}, {"site", &d.Site()}, {"client", &d.Client()},
                                 {"job", &d.JobNumber()}, {"mode", &d.mode()}, {"unit", &d.RYN_Unit()},
                                 {"operator", &d.Operator()}, {"note", &d.Note()}, {"version", &d.Version()}})
        text(tag, *t);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool write = false, fit = false;
    std::string path, dumpFile;
    std::int32_t points = 10001;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--start-up") == 0)
            std::_Exit(0);
        else if (std::strcmp(argv[i], "--write") == 0)
            write = true;
        else if (std::strcmp(argv[i], "--fit") == 0)
            fit = true;
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dumpFile = argv[++i];
        else if (write && !path.empty())
            points = static_cast<std::int32_t>(std::strtol(argv[i], nullptr, 10));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: ryn_open_once [--write | --fit] <log.lif.raw.bin>\n");
        return 2;
    }
    OpenSession s;
    if (write) {
        modFileIO::FillExampleLog(s.ctx, s.wave, points, 500);
        if (!modFileIO::SaveRaw_LIF(s.ctx, path)) {
            std::fprintf(stderr, "ryn_open_once: %s\n", s.ctx.lastError.c_str());
            return 1;
        }
        return 0;
    }
    s.modes.gLifetimeOn = fit;
    bool quiet = false, plan = false;
    std::string exportPath;
    if (modFileIO::LoadRawLog(s.ctx, s.svc, path, quiet, exportPath, plan) != modFileIO::kLoadDone) {
        std::fprintf(stderr, "ryn_open_once: %s\n", s.ctx.lastError.c_str());
        return 1;
    }
    if (!dumpFile.empty() && !dump(s, dumpFile)) {
        std::fprintf(stderr, "ryn_open_once: cannot write %s\n", dumpFile.c_str());
        return 1;
    }
    // The open ends here. In the program the log now stays open; its tables
    // are not taken apart one by one for the exit (the system takes the
    // memory back at once), so the time of that is not counted as the open's.
    std::fflush(nullptr);
    std::_Exit(0);
}
