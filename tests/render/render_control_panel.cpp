// Renders the control panel's six tabs, the collapsed panel, "Comm Setup" and
// "HD Control" to PNG files, with the read-outs of a rig in the field; and the Browse tab on a
// folder whose disk does not answer.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "acquisition/comm_setup.h"
#include "acquisition/fch.h"
#include "app/app_state.h"
#include "app/control_panel/frm_comm.h"
#include "app/control_panel/frm_hd.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/panel_host.h"
#include "app/control_panel/tab_logic.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "render_registry.h"
#include "support/absent_port.h"
#include "support/held_io.h"
#include "support/quiet_panel_host.h"

namespace {

// QWidget::grab() paints the widget and its children into a pixmap, so no screenshot is needed. A
// failed write is reported and returned, which lets the caller go on with the other pictures.
bool save(QWidget& w, const QString& path) {
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// Runs the events until done (the Browse tab reads its folder on threads of its own).
template <typename F>
bool until(F done) {
    // Events have to run while waiting, because results of the reading threads may be delivered
    // through the event loop. The limit is 20 seconds.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met in the last round still counts and a
    // time-out gives false. done is therefore called repeatedly and should change nothing.
    return done();
}

}  // namespace

// The settings, hub and tab logic are shared by all the windows here. The steps build on each
// other: the folder is read, the read-outs are filled in, the six tabs and the collapsed panel are
// saved, and the Browse tab is then taken again with its disk held. The two device windows come
// last.
RYN_RENDER(control_panel) {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    testsupport::QuietPanelHost host;
    app::AppState state;
    fCH hub(settings, prompter);
    // Whatever port number is asked for, the hub gets the absent port, so the pictures do not
    // depend on the instruments of the machine.
    hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
    app::TabLogic logic(settings, hub, prompter, desktop, host, state);
    state.gGuiReady = true;

    // A folder of logs with a page image for the Browse tab.
    QTemporaryDir logs;
    for (const char* d : {"Site A", "Site B", "Other"}) QDir(logs.path()).mkdir(d);
    // Opening for writing creates each log and the destructor closes it; nothing is written, so
    // they are empty files.
    for (const char* f : {"MW-01.lif.raw.bin", "MW-02.lif.raw.bin", "MW-03.lif.raw.bin", "SB-7.clr.raw.bin"}) {
        QFile file(logs.path() + "/" + f);
        file.open(QIODevice::WriteOnly);
    }
    // Stripes of changing length stand for a plot. Row 100 is 140 pixels long and row 180 only 40;
    // the longest, 219, ends at x 418, well inside the 850 of the page, as setPixel needs.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 100; y < 1000; ++y)
        for (int x = 200; x < 200 + (y % 180) + 40; ++x) page.setPixel(x, y, qRgb(60, 90 + y % 120, 170));
    // Shares the stem MW-02.lif with the log shown below, which is how the two belong together.
    page.save(logs.path() + "/MW-02.lif.jpg", "JPG");

    app::frmTab panel(logic);
    modIni::AdvOptions_DefaultOptionButtons(settings);  // as the options pass leaves them
    for (const char* frame : {"fraConductivity", "fraPresFlow", "fraMode"}) panel.showFrame(frame, true);
    settings.setText("Tab", "txtComm_Scope", "LAN");
    logic.FileBrowser_ShowFile((logs.path() + "/MW-02.lif.raw.bin").toStdString());
    // The folder is read on other threads, so the click on the list below has to wait until the
    // reading has settled.
    bool ok = until([&] { return !logic.browseLooking() && logic.browseSettled(); });
    (void)until([&] { return logic.drivesRead(); });  // else the mount table's list
    logic.FilList_Click(1);
    // The wait stands before ok in the expression, so it runs even if the first one timed out.
    ok = until([&] { return !logic.browseLooking(); }) && ok;

    // Read-outs of a receiver with a differential fix and of a log on screen.
    const std::pair<const char*, const char*> readouts[] = {
        {"txtGPS_UTC", "183512"},          {"txtGPS_TimeElapsed", "00:00:01"},
        {"txtGPS_NumSats", "9"},           {"txtGPS_HDOP", "0.9"},
        {"txtGPS_DGPSAge", "4"},           {"txtGPS_BaseStationID", "0112"},
        {"txtGPS_Alt", "1789.4"},          {"txtGPS_Geoidal", "153.9"},
        {"txtGPS_Latitude", "35 15.000 N"}, {"txtGPS_Longitude", "120 30.000 W"},
        {"txtGPS_LatitudeDec", "35.25000"}, {"txtGPS_LongitudeDec", "-120.50000"},
        {"txtGPS_East", "726108.9"},       {"txtGPS_North", "3903580.1"},
        {"txtGPS_Zone", "10"},             {"txtGPS_NS", "N"},
        {"txtInfo_SiteName", "Depot 4 north lot"}, {"txtInfo_ClientName", "Harbor Fuels"},
        {"txtInfo_JobNumber", "24-117"},   {"txtInfo_Operator", "J. Ortiz"},
        {"txtInfo_RYNUnit", "Color_USB4F01234 (simulated)"},     {"txtInfo_LogNotes", "Refusal expected near 30 ft."},
        {"txtInfo_AcquireDateSt", "2026-12-11"}, {"txtInfo_AcquireTimeSt", "14:02:51"},
        {"txtInfo_SiteNameSt", "Depot 4 north lot"}, {"txtInfo_ClientNameSt", "Harbor Fuels"},
        {"txtInfo_JobNumberSt", "24-117"}, {"txtInfo_OperatorSt", "J. Ortiz"},
        {"txtInfo_RYNUnitSt", "Color_USB4F01234"},   {"txtInfo_CoordSystemSt", "WGS-84"},
        {"txtInfo_ElevationSt", "1789.4"}, {"txtInfo_LongitudeSt", "-120.50000"},
        {"txtInfo_LatitudeSt", "35.25000"}, {"txtInfo_LogNotesSt", "MW-02, push to 31.2 ft"},
        {"lblInfo_VersionSt", "Version 4.2.0"}};
    // The depth choice and the timer run before the read-outs are written, so anything they put
    // into the same fields is replaced by the values above.
    logic.optDepthType_Click(0);
    logic.tmrUpdate_Timer();
    for (const auto& [name, value] : readouts) settings.setText("Tab", name, value);
    settings.setText("Tab", "txtRawDepth", 1, "2.500");
    settings.setText("Tab", "txtRawDepth", 2, "117");
    const char* cutoffs[] = {"31.5", "58.0", "92.5"};
    for (int i = 0; i < 3; ++i) settings.setText("Tab", "txtCutOffTime", i, cutoffs[i]);

    const int height = 1020;
    panel.resize(panel.width(), height);
    panel.show();
    const char* names[] = {"browse", "gps", "info", "depth", "scaling", "hardware"};
    // For each tab the logic is switched first, the height set again so that the pictures match,
    // and the panel synced before it is grabbed. Tab 1, for example, gives tab1_gps.png. The &=
    // keeps saving after a failure.
    for (int t = 0; t < 6; ++t) {
        logic.setCurrentTab(t);
        panel.resize(panel.width(), height);
        panel.sync();
        ok &= save(panel, QString("%1/tab%2_%3.png").arg(folder).arg(t).arg(names[t]));
    }
    // Collapsed for one picture only; the panel is opened again because the Browse tab is rendered
    // once more below.
    logic.TabPanel_Toggle(1);
    ok &= save(panel, folder + "/panel_collapsed.png");
    logic.TabPanel_Toggle(0);

    // The folder's disk stops answering and the operator clicks another log: told after the limit.
    {
        logic.setCurrentTab(0);
        // A short limit keeps the render from waiting out the normal one, which is put back at the
        // end of this scope.
        logic.setLookLimit(300);
        testsupport::HeldIo disk(logs.path().toStdString());
        // Reads must be held before the click, or the folder could answer in time and the notice
        // would not appear.
        disk.hold(testsupport::IoCalls::reads());
        logic.FilList_Click(2);
        ok &= until([&] { return logic.browseNotice() != app::TabLogic::kReading; });
        panel.sync();
        ok &= save(panel, folder + "/tab0_browse_not_answering.png");
        // Lets the held reads finish. The wait after it keeps disk alive until the Browse tab has
        // stopped looking.
        disk.answer(testsupport::IoCalls::reads());
        ok &= until([&] { return !logic.browseLooking(); });
        logic.setLookLimit(app::TabLogic::kLookLimitMs);
    }

    acquisition::CommSetup setup(hub, settings, prompter);
    app::frmComm comm(setup, settings);
    comm.showWindow();
    ok &= save(comm, folder + "/comm_setup.png");

    app::frmHD hd(hub, prompter);
    // With no instrument on the port, the text is handed straight to the window: the command, a
    // carriage return and the answer.
    hd.appendReply("SetICF 2563\rOK\r\n", true);
    hd.show();
    ok &= save(hd, folder + "/hd_control.png");
    return ok;
}
