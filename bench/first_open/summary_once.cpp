// One log summary in a fresh process, for BM_SummaryAgainstPython: the
// summary of the logs listed in a file, timed from within like the Python
// peer (process start-up not counted):
//   ryn_summary_once [--after-open <log>] <list file> <summary file>
// With --after-open a log is opened first (as when the file tools run in the
// program after a log was open), and only the summary is timed.
// Prints the CPU and wall seconds of the summary; exits 0 when every listed
// log made a row.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/open_session.h"
#include "core/scripted_prompter.h"
#include "logfiles/log_open.h"
#include "utilities/summary.h"

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    std::string openFirst, listPath, outPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--after-open") == 0 && i + 1 < argc)
            openFirst = argv[++i];
        else if (listPath.empty())
            listPath = argv[i];
        else
            outPath = argv[i];
    }
    if (listPath.empty() || outPath.empty()) {
        std::fprintf(stderr, "usage: ryn_summary_once [--after-open <log>] <list file> <summary file>\n");
        return 2;
    }
    OpenSession s;
    if (!openFirst.empty()) {
        bool quiet = false, plan = false;
        std::string exportPath;
        if (modFileIO::LoadRawLog(s.ctx, s.svc, openFirst, quiet, exportPath, plan) != modFileIO::kLoadDone) {
            std::fprintf(stderr, "ryn_summary_once: %s\n", s.ctx.lastError.c_str());
            return 1;
        }
    }
    std::ifstream in(listPath, std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = list.find('\n', at)) != std::string::npos; ++at) ++lines;

    utilities::SummaryOptions options;
    options.area = true;
    options.totals = true;
    core::ScriptedPrompter prompter;
    const double c0 = processCpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    const auto r = utilities::Summary_Write(list, options, outPath, prompter);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const double cpu = processCpuSeconds() - c0;
    if (!r.written || static_cast<std::size_t>(r.rows) != lines) {
        std::fprintf(stderr, "ryn_summary_once: %s\n",
                     r.leftOut.empty() ? "summary not written"
                                       : (r.leftOut[0].first + ": " + r.leftOut[0].second).c_str());
        return 1;
    }
    std::printf("%.6f %.6f\n", cpu, wall);
    std::fflush(nullptr);
    std::_Exit(0);
}
