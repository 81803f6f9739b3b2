#pragma once
// Set-up shared by the benchmarks: a data root per benchmark file inside one
// temporary folder for the whole run (removed when the program ends), and the
// Qt application object.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// <temp>/ryn-bench-<pid>/<name>, with its "log" folder for the log catalogue,
// made the data root; returns the folder.
inline std::filesystem::path dataRoot(const std::string& name) {
    struct RunFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ryn-bench-" + std::to_string(::getpid()));
        ~RunFolder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const RunFolder run;
    const std::filesystem::path folder = run.path / name;
    std::filesystem::create_directories(folder / "log");
    setenv("RYN_DATA_ROOT", folder.c_str(), 1);
    return folder;
}

// The application object (offscreen unless a platform is set), made on first
// use: a widget application, so that every benchmark can show windows. It is
// never destroyed: taken down among the statics at exit, after windows were
// shown, it crashed the program once the figures were printed.
inline bool widgetApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "ryn_bench";
        static char* argv[] = {name, nullptr};
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

inline void qtApp() { widgetApp(); }

// The application object as the running program has it when it fits: made,
// and a page drawn on the calling thread the way the windows draw before any
// fit. Qt's raster fills leave the processor's vector state as they leave it
// in the program, so what the fits meet here is what they meet there.
inline void programApp() {
    widgetApp();
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(10, 10, 200, 100, Qt::blue);
    painter.drawLine(0, 0, 399, 299);
}

// CPU seconds of the whole process so far (every thread).
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds of the calling thread so far.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Runs a command that prints its own CPU and wall seconds ("cpu wall"), and
// returns them, or nothing when it failed or printed something else.
inline std::optional<std::pair<double, double>> readCpuWall(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    double cpu = 0.0, wall = 0.0;
    const int got = std::fscanf(pipe, "%lf %lf", &cpu, &wall);
    while (std::fgetc(pipe) != EOF) {
    }
    if (::pclose(pipe) != 0 || got != 2) return std::nullopt;
    return std::make_pair(cpu, wall);
}

// A peer script of bench/peers run with the given arguments by the system's
// Python (where scripts/install-deps --bench puts scipy; $RYN_BENCH_PYTHON
// chooses another); the two numbers it prints (CPU and wall seconds of its own
// work), or nothing when Python or the modules it needs are missing.
inline std::optional<std::pair<double, double>> runPythonPeer(const std::string& script, const std::string& args) {
    std::string python = "python3";
    if (const char* chosen = std::getenv("RYN_BENCH_PYTHON"); chosen != nullptr && *chosen != '\0')
        python = chosen;
    else if (::access("/usr/bin/python3", X_OK) == 0)
        python = "/usr/bin/python3";
    const std::string command =
        "'" + python + "' '" RYN_SOURCE_DIR "/bench/peers/" + script + "' " + args + " 2>/dev/null";
    return readCpuWall(command);
}

// Peak resident set size of the process since the last resetPeakRss(), in MB.
inline double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

inline void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace benchsupport
