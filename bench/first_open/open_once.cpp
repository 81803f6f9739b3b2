// One open of a stored log in a fresh process, for timing the whole process
// beside the read floor and `cat` of the same file (bench/first-open):
//   ryn_open_once --write <path> [points]   writes the example log of that
//                                  many points (10,001 unless given) x 500
//   ryn_open_once [--fit] <path>   opens it once (decay fitting on with --fit)
//                                  and ends without taking the open log apart
//   ryn_open_once --start-up       ends at once: the process start-up alone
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

int main(int argc, char** argv) {
    bool write = false, fit = false;
    std::string path;
    std::int32_t points = 10001;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--start-up") == 0)
            std::_Exit(0);
        else if (std::strcmp(argv[i], "--write") == 0)
            write = true;
        else if (std::strcmp(argv[i], "--fit") == 0)
            fit = true;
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
    // The open ends here. In the program the log now stays open; its tables
    // are not taken apart one by one for the exit (the system takes the
    // memory back at once), so the time of that is not counted as the open's.
    std::fflush(nullptr);
    std::_Exit(0);
}
