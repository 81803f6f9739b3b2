// The RYN program.
#include <QApplication>
#include <QLockFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/frm_a.h"
#include "app/frm_splash.h"
#include "app/program_start.h"
#include "app/start_sequence.h"
#include "app/qt_desktop.h"
#include "app/qt_prompter.h"
#include "core/file_system.h"
#include "core/pinger.h"
#include "core/prompter.h"

namespace {

// First start: the example logs of the program folder go into the data root's
// "example data" folder (each copied under a temporary name, then renamed).
void installExampleData() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::path(core::modTools::GetDataRoot()) / "example data";
    // An existing folder is left as it is, so examples the user deleted do not come back.
    if (fs::exists(target, ec)) return;
    const fs::path source = fs::path(core::modTools::ProgramFolder()) / "data" / "example data";
    if (!fs::is_directory(source, ec)) return;
    fs::create_directories(target, ec);
    if (ec) {
        std::fprintf(stderr, "RYN: cannot create %s: %s\n", target.c_str(), ec.message().c_str());
        return;
    }
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        if (!entry.is_regular_file()) continue;
        const fs::path final = target / entry.path().filename();
        const fs::path part = final.string() + ".part";
        // copy_file returns false on failure; rename returns nothing, so the comma expression
        // tests ec after it. A file gets its final name only once its copy is complete, and a
        // failed copy or rename lets the loop go on to the next file.
        if (!fs::copy_file(entry.path(), part, fs::copy_options::overwrite_existing, ec) ||
            (fs::rename(part, final, ec), ec)) {
            std::fprintf(stderr, "RYN: cannot install %s: %s\n", final.c_str(), ec.message().c_str());
            fs::remove(part, ec);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("RYN");
    // create_directories also makes missing parents, so this can run before the root is created
    // and checked below.
    installExampleData();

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
    // One running program per data root.
    QLockFile lock(QString::fromStdString(app::instanceLockPath()));
    // The lock is a local of main, so it is held until the event loop has ended.
    if (!app::holdInstanceLock(lock)) {
        prompter.info(app::kSecondInstance, "", core::MessageIcon::None);
        return 1;
    }

    // Locals are destroyed in reverse order: start goes before the splash, pinger and application
    // it was given, and those before the prompter.
    app::QtDesktop desktop;
    app::Application ryn(prompter, desktop, options);
    prompter.setOwner(&ryn.window());
    core::SystemPinger pinger;
    app::frmSplash splash;
    app::ProgramStart start(ryn, pinger, &splash);
    // Queued, because quit() has no effect before exec() runs: a close signalled during begin()
    // waits for the event loop.
    QObject::connect(&ryn, &app::Application::closed, &qapp, &QApplication::quit, Qt::QueuedConnection);
    start.begin();
    return QApplication::exec();
}
