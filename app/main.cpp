// The RYN program.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/log_open.h"

namespace {

// First start: the example logs of the program folder go into the data root's
// "example data" folder (each copied under a temporary name, then renamed).
void installExampleData() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::path(core::modTools::GetDataRoot()) / "example data";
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
        if (!fs::copy_file(entry.path(), part, fs::copy_options::overwrite_existing, ec) ||
            (fs::rename(part, final, ec), ec)) {
            std::fprintf(stderr, "RYN: cannot install %s: %s\n", final.c_str(), ec.message().c_str());
            fs::remove(part, ec);
        }
    }
}

// Windows are not wired yet: the loader's waits run the event loop.
class EventLoopDisplay : public modFileIO::OpenDisplay {
public:
    void wait(std::int32_t ms) override {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("RYN");
    installExampleData();

    core::Settings settings;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::ScriptedPrompter prompter;
    core::declareWaveformControls(settings);
    modFileIO::declareFileIOControls(settings);
    modFileIO::declareOpenLogControls(settings);
    core::cRYN_Waveform wave(modes, arrays, settings, prompter);
    modFileIO::ProcessorHooks hooks(wave);
    modFileIO::Context ctx(data, arrays, modes, settings, prompter, hooks);
    EventLoopDisplay display;
    modFileIO::OpenServices services(wave, display);

    QString status = "RYN";
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        if (!core::modTools::WildcardMatch("?*.raw.bin", path)) continue;
        bool quiet = false, plan = false;
        std::string exportPath;
        const int result = modFileIO::LoadRawLog(ctx, services, path, quiet, exportPath, plan);
        for (const std::string& m : prompter.messages()) std::fprintf(stderr, "RYN: %s\n", m.c_str());
        if (result == modFileIO::kLoadDone) {
            status = QString::fromStdString(data.File_Title() + ": " + std::to_string(data.DataPoints() + 1) +
                                            " points, largest signal " +
                                            core::formatNumber(data.Signal_MaxValue(), "#0.0") + " %RE");
            std::fprintf(stderr, "RYN: opened %s\n", status.toStdString().c_str());
        }
        break;
    }

    QMainWindow window;
    window.setWindowTitle("RYN");
    window.resize(1024, 715);
    window.setCentralWidget(new QLabel(status));
    window.show();
    return app.exec();
}
