#pragma once
// Set-up shared by the benchmarks: a data root per benchmark file inside one
// temporary folder for the whole run (removed when the program ends), and the
// Qt application object.
#include <QApplication>
#include <QCoreApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace benchsupport
