// One open of a stored log in a fresh process, for timing the whole process
// against `cat` of the same file (bench/first-open):
//   ryn_open_once --write <path>   writes the 10,001 x 500 example log
//   ryn_open_once --write-aligned <path>   the same with a key line added to
//                                  its header, so that its block starts on a
//                                  float boundary (and is read through a view)
//   ryn_open_once [--fit] <path>   opens it once (decay fitting on with --fit)
//                                  and ends without taking the open log apart
// Exits 0 when the log was loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/channel_fits.h"
#include "analysis/decay_fit_service.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "bench/open_session.h"

namespace {

// Adds a key line before the marker line of the log at path so that its block
// starts on a float boundary, and sets the trailer to match.
bool alignBlock(const std::string& path) {
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, 499, 10000);
    if (block.status != logfiles::OrdinaryBlock::Status::Ok) return false;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string pad = "Pad=\r\n";
    while ((block.textLength + static_cast<std::int64_t>(pad.size())) % 4 != 0) pad.insert(4, "x");
    bytes.insert(static_cast<size_t>(block.textLength) - logfiles::kDataMarkerLine.size(), pad);
    unsigned char trailer[4];
    logfiles::writeInt32LE(trailer, static_cast<std::int32_t>(block.textLength + static_cast<std::int64_t>(pad.size())));
    bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(trailer), 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    bool write = false, fit = false, aligned = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0)
            write = true;
        else if (std::strcmp(argv[i], "--write-aligned") == 0)
            write = aligned = true;
        else if (std::strcmp(argv[i], "--fit") == 0)
            fit = true;
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: ryn_open_once [--write | --write-aligned | --fit] <log.lif.raw.bin>\n");
        return 2;
    }
    OpenSession s;
    if (write) {
        modFileIO::FillExampleLog(s.ctx, s.wave, 10001, 500);
        if (!modFileIO::SaveRaw_LIF(s.ctx, path)) {
            std::fprintf(stderr, "ryn_open_once: %s\n", s.ctx.lastError.c_str());
            return 1;
        }
        if (aligned && !alignBlock(path)) {
            std::fprintf(stderr, "ryn_open_once: the block of %s cannot be moved\n", path.c_str());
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
