// Renders windows and pictures of RYN to PNG files for a look by eye:
//   render_pngs <folder> [name...]
// Each registration writes into <folder>/<name>/; with names, only those run.
#include "render_registry.h"
#include "app/platform/font_language.h"
#include "support/test_screen.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace render {
namespace {
std::vector<std::pair<const char*, RenderFunction>>& registry() {
    static std::vector<std::pair<const char*, RenderFunction>> all;
    return all;
}
}  // namespace

Registration::Registration(const char* name, RenderFunction function) { registry().emplace_back(name, function); }

}  // namespace render

int main(int argc, char** argv) {
    QTemporaryDir screenDir;
    testsupport::useTestScreen(screenDir.path().toStdString());
    // The program's start chooses its faces as for English (app/platform/font_language.h).
    app::chooseFacesForEnglish();
    // Simulators listen on 127.0.0.1; nothing here may reach any other host.
    setenv("RYN_LOOPBACK_ONLY", "1", 1);
    // A private, empty data root for the whole run: pictures that save a log or a setting
    // never reach the user's own.
    QTemporaryDir dataRoot;
    if (!dataRoot.isValid()) {
        std::fprintf(stderr, "render_pngs: no temporary folder for the data root\n");
        return 1;
    }
    setenv("RYN_DATA_ROOT", dataRoot.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pngs");
    bool ok = true;
    for (const auto& [name, function] : render::registry()) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], name) == 0;
        if (!wanted) continue;
        const QString sub = folder + "/" + QString::fromLatin1(name);
        QDir().mkpath(sub);
        // A picture that gives up early may leave the data root pointing at its
        // own temporary folder, already gone: every picture starts from the same.
        const QByteArray root = qgetenv("RYN_DATA_ROOT");
        const bool hadRoot = qEnvironmentVariableIsSet("RYN_DATA_ROOT");
        const bool done = function(sub);
        if (hadRoot) {
            qputenv("RYN_DATA_ROOT", root);
        } else {
            qunsetenv("RYN_DATA_ROOT");
        }
        std::printf("%s: %s\n", done ? "written" : "FAILED", sub.toLocal8Bit().constData());
        ok = ok && done;
    }
    return ok ? 0 : 1;
}
