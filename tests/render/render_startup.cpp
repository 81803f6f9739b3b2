// Renders the start: the splash window (standard and colour picture, with a
// stage's status line), then the main window reached through the start sequence
// in viewer mode with the example log, its log information and GPS tabs, the
// colour and HD-board layouts of the panels, and colour mode started on the
// simulated spectrometer (its name marked on the Info tab).
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "app/start/frm_splash.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/mod_gui.h"
#include "app/start/program_start.h"
#include "app/control_panel/tab_logic.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "instruments/gps/cryn_gps.h"
#include "render_logs.h"
#include "render_registry.h"

namespace {

using apptest::kExampleLog;
using render::grab;

// No instrument is reachable while rendering.
struct NoPinger : core::Pinger {
    bool ping(const std::string&) override { return false; }
};

// A viewer-mode start through the stages to the main window.
struct Started {
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    NoPinger pinger;
    app::Application ryn;
    app::ProgramStart start;
    explicit Started(const std::vector<std::string>& args)
        : ryn(prompter, desktop, app::parseCommandLine(args)), start(ryn, pinger) {
        start.begin();
        for (int i = 0; i < 30 && !start.handedOver(); ++i) start.sequence().tick();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QWidget& tabPage(const char* name) {
        QTabWidget* tabs = ryn.tabWindow().SSTab1();
        for (int i = 0; tabs != nullptr && i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String(name)) tabs->setCurrentIndex(i);
        return ryn.tabWindow();
    }
};

}  // namespace

RYN_RENDER(startup) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = true;
    {
        app::frmSplash splash;
        splash.setVersion(3, 1, 12);
        splash.setStatus("Initializing scope...");
        splash.show();
        ok = grab(splash, folder + "/splash.png") && ok;
        splash.setColourPicture(true);
        splash.showFceCredit(true);
        splash.setStatus("Initializing spectrometer...");
        ok = grab(splash, folder + "/splash_colour.png") && ok;
    }
    {
        Started s({"/F", kExampleLog});
        ok = grab(s.ryn.window(), folder + "/main_after_start.png") && ok;
        modGUI::InfoPanel_Show(s.ryn.tab());
        ok = grab(s.tabPage("Info"), folder + "/panel_info.png") && ok;
        // No receiver on its port: the zero position, its UTM and the None circle.
        modGUI::GPS_ShowStatus(s.ryn.tab());
        ok = grab(s.tabPage("GPS"), folder + "/panel_gps_no_receiver.png") && ok;
        // A GPS fix (quality 1, 8 satellites: GPS and 3D filled).
        s.ryn.hub().cGPS().OnComm("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
        modGUI::GPS_ShowStatus(s.ryn.tab());
        ok = grab(s.tabPage("GPS"), folder + "/panel_gps.png") && ok;
    }
    {
        Started s({"/F", "/C"});
        ok = grab(s.ryn.window(), folder + "/main_colour.png") && ok;
        ok = grab(s.tabPage("Hardware"), folder + "/panel_hardware_colour.png") && ok;
    }
    {
        // Colour mode on the simulated spectrometer chosen in the options file: its name is marked.
        const std::filesystem::path options = modIni::OptionsPath();
        std::filesystem::create_directories(options.parent_path());
        std::ofstream(options) << "[Spectrometer]\r\nSimulated=1\r\n";
        Started s({"/C"});
        modGUI::InfoPanel_Show(s.ryn.tab());
        ok = grab(s.tabPage("Info"), folder + "/panel_info_colour_simulated.png") && ok;
        ok = grab(s.tabPage("Hardware"), folder + "/panel_hardware_colour_simulated.png") && ok;
        std::filesystem::remove(options);
    }
    {
        Started s({"/F", "/H"});
        ok = grab(s.ryn.window(), folder + "/main_hd.png") && ok;
        ok = grab(s.tabPage("Hardware"), folder + "/panel_hardware_hd.png") && ok;
    }
    return ok;
}
