// The RYN program.
#include <QApplication>
#include <QLockFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/start/command_line.h"
#include "app/start/example_data.h"
#include "app/main_window/frm_a.h"
#include "app/start/frm_splash.h"
#include "app/start/program_start.h"
#include "app/start/start_sequence.h"
#include "app/platform/font_language.h"
#include "app/platform/platform_choice.h"
#include "app/platform/qt_desktop.h"
#include "app/platform/qt_prompter.h"
#include "core/file_system.h"
#include "core/pinger.h"
#include "core/process_end.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/vector_state.h"
#include "logfiles/file_io.h"

namespace {

// The program from its start to the close of its last window; every device, lock and window is let
// go when it returns.
int runProgram(int argc, char** argv) {
    // On a Wayland desktop that also runs X11 programs, on X11: there the windows keep their places.
    const std::string platform =
        app::chosenPlatform([](const char* name) { return std::getenv(name); }, std::vector<std::string>(argv, argv + argc));
    if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    app::chooseFacesForEnglish();
    // Where no window system can be opened, a line that says so, not Qt's abort.
    auto watch = std::make_unique<app::WindowSystemStartWatch>();
    QApplication qapp(argc, argv);
    watch.reset();
    // The platform's start-up may leave the upper vector registers in use;
    // threads started from here on begin clean.
    core::clearUpperVectorState();
    // The application object applied the environment's locale to the C library.
    core::useFixedNumberLocale();
    QApplication::setApplicationName("RYN");
    std::string exampleError;
    if (!app::installExampleData(core::modTools::ProgramFolder() + "/data", core::modTools::GetDataRoot(), exampleError))
        std::fprintf(stderr, "RYN: %s\n", exampleError.c_str());

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const app::StartOptions options = app::parseCommandLine(arguments);

    app::QtPrompter prompter;
    // The data root holds every log and setting: without it nothing can be kept.
    const std::string root = core::modTools::GetDataRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        prompter.info("The data folder cannot be created:\r\n" + root + "\r\n" + ec.message(), "",
                      core::MessageIcon::Exclamation);
        return 1;
    }
    // Its own folders, the log catalogues' among them, exist from the first start on.
    std::string missing;
    for (const std::string& line : modFileIO::CreateDataFolders(root)) missing += "\r\n" + line;
    if (!missing.empty())
        prompter.info("These data folders cannot be created:" + missing, "", core::MessageIcon::Exclamation);
    // One running program per data root.
    QLockFile lock(QString::fromStdString(app::instanceLockPath()));
    if (!app::holdInstanceLock(lock, prompter)) return 1;

    app::QtDesktop desktop;
    app::Application ryn(prompter, desktop, options);
    prompter.setOwner(&ryn.window());
    core::SystemPinger pinger;
    app::frmSplash splash;
    app::ProgramStart start(ryn, pinger, &splash);
    QObject::connect(&ryn, &app::Application::closed, &qapp, &QApplication::quit, Qt::QueuedConnection);
    start.begin();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const int code = runProgram(argc, argv);
    // A disk that does not answer may still hold work left to it: the process ends all the same.
    core::EndProcess(code);
}
