// Renders the windows as they open on the screen the program runs on (run it with
// RYN_TEST_SCREEN=1366x768 and QT_SCALE_FACTOR=1.25, or 1920x1080 at 1.5 or 2, to see a laptop's):
// the main window with the example log at its opening size, the graph screen and File Utilities as
// opened from the menus, each drawn on a picture of the screen's free area; and the emulation panel
// inside the main window, as it lies where the desktop places windows itself (natively on Wayland);
// the main window with its command column scrolled to the bottom, File Utilities' JPG/PDF tab, the
// Log Browser, Shortcut Keys, the FTP window, File Utilities' Depth Total tab, a box with a list of
// 45 files and the batch's closing list of 60 pages not written, each with a long name and why.
#include "render_logs.h"
#include "render_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/control_panel/panels_bind.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "app/platform/qt_prompter.h"
#include "display/windows/frm_wave.h"
#include "app/recording/frm_emulate.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "utilities/batch_pages.h"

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
    if (auto* fu = topLevel("frmFileUtilities")) {
        if (auto* tabs = fu->findChild<QTabWidget*>("SSTab1")) tabs->setCurrentIndex(5);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ok = onScreen(*fu, folder + "/file_utilities_jpg_pdf.png") && ok;
        if (auto* tabs = fu->findChild<QTabWidget*>("SSTab1")) tabs->setCurrentIndex(3);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ok = onScreen(*fu, folder + "/file_utilities_depth_total.png") && ok;
        if (auto* refusal = fu->findChild<QWidget*>("Frame14"))
            ok = render::grab(*refusal, folder + "/depth_total_refusals.png") && ok;
        fu->close();
    }
    // The command column scrolled to its bottom rows, with the fit frame shown.
    if (QWidget* fit = ryn.waveWindow().findChild<QWidget*>("fraFit")) fit->show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (auto* rows = ryn.waveWindow().findChild<QScrollArea*>("scrollRows"))
        rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ok = onScreen(ryn.window(), folder + "/main_window_column_bottom.png") && ok;
    for (const char* name : {"frmLogStats", "frmShortcuts", "frmFTP"}) {
        ryn.openers.open(name);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        if (QWidget* w = topLevel(name)) {
            ok = onScreen(*w, folder + "/" + name + ".png") && ok;
            w->close();
        }
    }
    {
        app::QtPrompter boxes(&ryn.window());
        std::string text = "The pages of these logs were not written:";
        for (int i = 1; i <= 45; ++i) text += "\r\nC:/Data/Site A/MW-" + std::to_string(i) + ".lif.raw.bin";
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ok = onScreen(*box, folder + "/long_list_box.png") && ok;
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.info(text, "", core::MessageIcon::Exclamation);
        // The batch's closing list: many pages not written to a folder gone read-only.
        utilities::BatchOutcome outcome;
        const std::string pages =
            "/media/operator/FIELD USB 64GB/Projects/2026 Lakeview Former Dry Cleaner/Day 3 - North Boundary/"
            "JPG pages of the day/MW-";
        for (int i = 1; i <= 60; ++i)
            outcome.notWritten.emplace_back(pages + std::to_string(i) + "_Dauto_Sauto.lif.jpg",
                                            std::strerror(EROFS));
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ok = onScreen(*box, folder + "/batch_closing_list.png") && ok;
                if (auto* list = box->findChild<QScrollArea*>("scrollText")) {
                    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
                    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
                    ok = onScreen(*box, folder + "/batch_closing_list_end.png") && ok;
                }
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.info(utilities::BatchClosingMessage(outcome), "", core::MessageIcon::Exclamation);
    }
    if (app::frmEmulate* e = app::emulationWindow(ryn)) {
        e->loadAndPlace(ryn.commandWindow(), true);
        e->showEmulation();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ok = render::grab(ryn.window(), folder + "/emulation_inside.png") && ok;
    }
    return ok;
}
