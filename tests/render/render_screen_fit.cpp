// Renders the windows as they open on the screen the program runs on (run it with
// RYN_TEST_SCREEN=1366x768 and QT_SCALE_FACTOR=1.25, or 1920x1080 at 1.5 or 2, to see a laptop's):
// the main window with the example log at its opening size, the graph screen and File Utilities as
// opened from the menus, each drawn on a picture of the screen's free area; and the emulation panel
// inside the main window, as it lies where the desktop places windows itself (natively on Wayland).
#include "render_logs.h"
#include "render_registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "app/recording/frm_emulate.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"

namespace {

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

// The window where it opened on a grey picture of the screen's free area, at the screen's scale.
bool onScreen(QWidget& w, const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen->availableGeometry();
    const double ratio = screen->devicePixelRatio();
    QImage shot(free.size() * ratio, QImage::Format_RGB32);
    shot.setDevicePixelRatio(ratio);
    shot.fill(QColor(90, 90, 100));
    QPainter p(&shot);
    const QPoint at = w.pos() - free.topLeft();
    p.fillRect(QRect(at, w.size() + QSize(0, 24)), QColor(40, 60, 120));  // where the title bar goes
    p.drawPixmap(at + QPoint(0, 24), w.grab());
    p.end();
    return shot.save(path, "PNG");
}

}  // namespace

RYN_RENDER(screen_fit) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", apptest::kExampleLog}));
    ryn.applyStartSwitches();
    ryn.MyLoad(apptest::kExampleLog, false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    bool ok = onScreen(ryn.window(), folder + "/main_window.png");
    ok = render::grab(ryn.window(), folder + "/main_window_client.png") && ok;
    ryn.menu().trigger("mnuWin_Graphs");
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (ryn.graphs() != nullptr) ok = onScreen(*ryn.graphs(), folder + "/graph_screen.png") && ok;
    ryn.openers.open("frmFileUtilities", 0);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (QWidget* fu = topLevel("frmFileUtilities")) ok = onScreen(*fu, folder + "/file_utilities.png") && ok;
    if (app::frmEmulate* e = app::emulationWindow(ryn)) {
        e->loadAndPlace(ryn.commandWindow(), true);
        e->showEmulation();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ok = render::grab(ryn.window(), folder + "/emulation_inside.png") && ok;
    }
    return ok;
}
