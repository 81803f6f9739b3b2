// Renders, in HD mode on the screen the program runs on, the main window with the control panel's
// Hardware tab (its "HD" button) and "HD Control" as that button opens it, each drawn where it opened
// on a picture of the screen's free area. Run with RYN_TEST_SCREEN=1024x768, or 1920x1080 and
// QT_SCALE_FACTOR=2 (960 x 540), to see the smallest screens (the render_pngs_hd_* tests do).
#include "render_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "support/absent_port.h"

namespace {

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

RYN_RENDER(hd_screens) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F", "/H"}));
    ryn.hub().setDeviceResolver([](int) { return testsupport::absentPort(); });
    ryn.applyStartSwitches();
    ryn.MyLoad("", false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    bool ok = true;
    if (auto* tabs = ryn.window().findChild<QTabWidget*>("SSTab1")) tabs->setCurrentIndex(5);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ok = onScreen(ryn.window(), folder + "/main_hardware_tab.png") && ok;
    if (auto* b = qobject_cast<QAbstractButton*>(ryn.tabWindow().control("cmdCommHD"))) b->click();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    app::frmHD& hd = ryn.hdWindow();
    hd.appendReply("SetDS 1439\rOK\r\nStat 6\rOK\r\n", true);
    ok = onScreen(hd, folder + "/hd_control.png") && ok;
    return ok;
}
