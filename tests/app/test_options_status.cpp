// The hardware status window: the colours and read-outs of the network check and
// the A/D loop (unit off, emulation, metric string length, depth failure, dead
// A/D board), the loops kept apart by their busy flags, a running log left
// alone by the check, the driver field, and the window on its timers with the
// pings run beside the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "acquisition/fch.h"
#include "app/application.h"
#include "app/start/frm_status.h"
#include "app/start/status_logic.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/io/serial_port.h"
#include "instruments/scope/cryn_scope.h"
#include "support/temp_dir.h"

namespace {

using app::StatusLogic;
using C = StatusLogic::Colour;

// The instrument chain as the tests set it; pings never leave the process.
struct FakeSources : app::StatusSources {
    bool scope = true, scopeAnswers = true, unitAnswers = true;
    bool recording = false;
    bool depthStatus = true;
    int mode = 1;
    float rawFt = 2.0f;
    bool metricUnits = false;
    bool display = true;
    std::string cond = "1.234", depth = "5.678", hammer = "42";
    bool condOn = true, blowsOn = true;

    std::mutex m;
    std::vector<std::string> pinged;
    int displayInits = 0, depthRefreshes = 0;
    // Run inside the re-opening of the display's port and the depth refresh (as the port waits do).
    std::function<void()> whileDisplayInit, whileDepthRefresh;
    // Holds every ping until it is let go.
    std::atomic<bool> holdPings{false};

    bool scopeOK() override { return scope; }
    // Two loopback addresses standing for the oscilloscope's and the unit's: this
    // double answers the pings itself and records them; nothing is sent.
    std::string scopeAddress() override { return "127.0.0.2"; }
    std::string unitAddress() override { return "127.0.0.3"; }
    bool ping(const std::string& address) override {
        while (holdPings) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> lock(m);
        pinged.push_back(address);
        return address == "127.0.0.2" ? scopeAnswers : unitAnswers;
    }
    bool acquiring() override { return recording; }
    void displayInit() override {
        ++displayInits;
        if (whileDisplayInit) whileDisplayInit();
    }
    void depthPanelRefresh() override {
        ++depthRefreshes;
        if (whileDepthRefresh) whileDepthRefresh();
    }
    void processEvents() override {}
    bool depthOK() override { return depthStatus; }
    int depthMode() override { return mode; }
    float depthRawFt() override { return rawFt; }
    bool metric() override { return metricUnits; }
    bool displayOK() override { return display; }
    std::string rawCond() override { return cond; }
    std::string rawDepth() override { return depth; }
    std::string rawHammer() override { return hammer; }
    bool conductivityLogged() override { return condOn; }
    bool blowCountsLogged() override { return blowsOn; }
};

struct StatusRig {
    FakeSources src;
    StatusLogic logic{src};
    StatusRig() { logic.Form_Load("3.1.12", StatusLogic::kNoDriverFile); }
    void both() {
        ASSERT_TRUE(logic.CheckNetwork());
        ASSERT_TRUE(logic.ADLoop());
    }
    C colour(int i) const { return logic.circle(i).colour; }
};

TEST(StatusLogic, BeforeTheFirstCheckDevicesAreHollowAndTheLegendShows) {
    StatusRig r;
    for (int i = 0; i <= StatusLogic::kPC; ++i) EXPECT_FALSE(r.logic.circle(i).filled) << i;
    EXPECT_FALSE(r.logic.circle(StatusLogic::kLegendUnknown).filled);
    EXPECT_EQ(r.colour(StatusLogic::kLegendWorking), C::Green);
    EXPECT_EQ(r.colour(StatusLogic::kLegendFailure), C::Red);
    EXPECT_EQ(r.colour(StatusLogic::kLegendProblem), C::Yellow);
    for (int i = StatusLogic::kLegendWorking; i <= StatusLogic::kLegendProblem; ++i)
        EXPECT_TRUE(r.logic.circle(i).filled);
    EXPECT_EQ(r.logic.txtVer_DM, "Error: *.INF");
    EXPECT_EQ(r.logic.txtVer_RYN, "3.1.12");

    // The network check fills only its own circles, the A/D loop its own; nothing tests 6 and 9.
    r.logic.CheckNetwork();
    for (int i : {0, 1, 2, 10}) EXPECT_TRUE(r.logic.circle(i).filled) << i;
    for (int i : {3, 4, 5, 7, 8}) EXPECT_FALSE(r.logic.circle(i).filled) << i;
    r.logic.ADLoop();
    for (int i : {3, 4, 5, 7, 8}) EXPECT_TRUE(r.logic.circle(i).filled) << i;
    for (int i : {6, 9}) EXPECT_FALSE(r.logic.circle(i).filled) << i;
}

TEST(StatusLogic, NetworkCheckColours) {
    struct Case {
        const char* name;
        bool scope, scopeAnswers, unitAnswers;
        C lan, scopeCircle, pc, unitLan;
        const char *scp, *ed;
    };
    const Case cases[] = {
        {"all well", true, true, true, C::Green, C::Green, C::Green, C::Green, "OK", "OK"},
        {"scope silent on the LAN", true, false, true, C::Red, C::Grey, C::Green, C::Green, "Failed", "OK"},
        {"scope not set up but answering", false, true, true, C::Green, C::Red, C::Green, C::Green, "OK", "OK"},
        {"nothing answers", false, false, false, C::Red, C::Grey, C::Yellow, C::Red, "Failed", "Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig r;
        r.src.scope = c.scope;
        r.src.scopeAnswers = c.scopeAnswers;
        r.src.unitAnswers = c.unitAnswers;
        ASSERT_TRUE(r.logic.CheckNetwork());
        EXPECT_EQ(r.colour(StatusLogic::kLanScope), c.lan);
        EXPECT_EQ(r.colour(StatusLogic::kScope), c.scopeCircle);
        EXPECT_EQ(r.colour(StatusLogic::kPC), c.pc);
        EXPECT_EQ(r.colour(StatusLogic::kLanUnit), c.unitLan);
        EXPECT_EQ(r.logic.txtNet_Scp, c.scp);
        EXPECT_EQ(r.logic.txtNet_ED, c.ed);
        EXPECT_EQ(r.src.pinged, (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
    }
}

TEST(StatusLogic, ADLoopReadoutsAndColours) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    struct Case {
        const char* name;
        std::function<void(FakeSources&)> set;
        const char *string, *ec, *hammer;
        C ad, serial, server, serialDisplay, display;
    };
    const Case cases[] = {
        {"all well, feet", [](FakeSources&) {}, "6.000", "1.234", "42", C::Green, C::Green, C::Green, C::Green,
         C::Green},
        // 8 ft of string less 2 ft out, in metres.
        {"metric", [](FakeSources& s) { s.metricUnits = true; }, "1.829", "1.234", "42", C::Green, C::Green,
         C::Green, C::Green, C::Green},
        {"unit off, boxes ticked",
         [](FakeSources& s) {
             s.unitAnswers = false;
             s.display = false;
         },
         "Error: Ping", "Error: Ping", "Error: Ping", C::Grey, C::Grey, C::Grey, C::Grey, C::Grey},
        {"unit off, boxes unticked",
         [](FakeSources& s) {
             s.unitAnswers = false;
             s.display = false;
             s.condOn = s.blowsOn = false;
         },
         "Error: Ping", "Off", "Off", C::Grey, C::Grey, C::Grey, C::Grey, C::Grey},
        // Emulation greys the depth chain; the answering display turns the device server green again.
        {"emulation", [](FakeSources& s) { s.mode = 0; }, "Emulation", "1.234", "42", C::Grey, C::Grey, C::Green,
         C::Green, C::Green},
        {"another depth source",
         [](FakeSources& s) {
             s.mode = 2;
             s.display = false;
         },
         "Check depth mode", "1.234", "42", C::Grey, C::Grey, C::Grey, C::Red, C::Red},
        {"depth interface silent",
         [](FakeSources& s) {
             s.depthStatus = false;
             s.display = false;
         },
         "Error: Comm", "Error: Comm", "Error: Comm", C::Grey, C::Red, C::Red, C::Red, C::Red},
        {"depth interface silent, display answers", [](FakeSources& s) { s.depthStatus = false; }, "Error: Comm",
         "Error: Comm", "Error: Comm", C::Grey, C::Red, C::Green, C::Green, C::Green},
        // A/D board gives nothing: the string reads 0.000 and its board is red.
        {"dead A/D board", [](FakeSources& s) { s.depth = "0.000"; }, "0.000", "1.234", "42", C::Red, C::Green,
         C::Green, C::Green, C::Green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig r;
        c.set(r.src);
        r.both();
        EXPECT_EQ(r.logic.txtAD_String, c.string);
        EXPECT_EQ(r.logic.txtAD_EC, c.ec);
        EXPECT_EQ(r.logic.txtAD_Hammer, c.hammer);
        EXPECT_EQ(r.colour(StatusLogic::kADBoard), c.ad);
        EXPECT_EQ(r.colour(StatusLogic::kSerialAD), c.serial);
        EXPECT_EQ(r.colour(StatusLogic::kDeviceServer), c.server);
        EXPECT_EQ(r.colour(StatusLogic::kSerialDisplay), c.serialDisplay);
        EXPECT_EQ(r.colour(StatusLogic::kDisplay), c.display);
    }
}

TEST(StatusLogic, RecordingLogKeepsItsPortsWhilePingsAndColoursGoOn) {
    StatusRig r;
    r.logic.CheckNetwork();
    EXPECT_EQ(r.src.displayInits, 1);
    EXPECT_EQ(r.src.depthRefreshes, 1);

    r.src.recording = true;
    r.src.unitAnswers = false;
    r.src.pinged.clear();
    ASSERT_TRUE(r.logic.CheckNetwork());
    EXPECT_EQ(r.src.displayInits, 1);  // neither port re-opened under the log
    EXPECT_EQ(r.src.depthRefreshes, 1);
    EXPECT_EQ(r.src.pinged.size(), 2u);
    EXPECT_EQ(r.logic.txtNet_ED, "Failed");
    EXPECT_EQ(r.colour(StatusLogic::kLanUnit), C::Red);
    ASSERT_TRUE(r.logic.ADLoop());
    EXPECT_EQ(r.logic.txtAD_String, "Error: Ping");

    r.src.recording = false;  // the log ended: the next check re-opens them again
    r.logic.CheckNetwork();
    EXPECT_EQ(r.src.displayInits, 2);
    EXPECT_EQ(r.src.depthRefreshes, 2);
}

TEST(StatusLogic, BusyFlagsKeepTheLoopsApart) {
    StatusRig r;
    ASSERT_TRUE(r.logic.beginNetworkCheck());
    EXPECT_TRUE(r.logic.networkBusy());
    EXPECT_FALSE(r.logic.beginNetworkCheck());  // one check at a time
    EXPECT_FALSE(r.logic.CheckNetwork());
    EXPECT_FALSE(r.logic.ADLoop());  // returns at once while the check runs
    EXPECT_EQ(r.logic.txtAD_String, "");
    r.logic.finishNetworkCheck(true, true);
    EXPECT_FALSE(r.logic.networkBusy());
    EXPECT_TRUE(r.logic.ADLoop());
    EXPECT_FALSE(r.logic.adBusy());
}

TEST(StatusLogic, DriverFileVersion) {
    testsupport::TempDir dir;
    const auto write = [&](const char* name, const char* text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    };
    EXPECT_EQ(app::DriverVersionText(""), "Error: *.INF");
    EXPECT_EQ(app::DriverVersionText(dir.file("missing.inf")), "Error: *.INF");
    EXPECT_EQ(app::DriverVersionText(write("a.inf", "[Version]\r\nSignature=x\r\nDriverVer=07/12/2019,4.11.0.0\r\n")),
              "4.11.0.0");
    EXPECT_EQ(app::DriverVersionText(write("b.inf", "[version]\r\nDriverVer=\r\n")), "Error: *.INF");
    EXPECT_EQ(app::DriverVersionText(write("c.inf", "[version]\r\nDriverVer=4.11\r\n")), "Error: *.INF");
}

// Runs events until the window's network check ends (five seconds at most).
void waitForCheck(app::frmStatus& w) {
    QElapsedTimer t;
    t.start();
    while (w.logic().networkBusy() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window: the first check at opening runs its pings beside the event loop,
// the A/D loop keeps off until it ends, then both timers run.
TEST(StatusWindow, OpensWithOneCheckAndRunsTheLoops) {
    FakeSources src;
    src.unitAnswers = false;
    src.condOn = false;
    QPointer<app::frmStatus> w = new app::frmStatus(src, "", nullptr);
    EXPECT_EQ(w->windowTitle(), "Status");
    EXPECT_EQ(w->field("txtVer_DM")->text(), "Error: *.INF");
    EXPECT_EQ(w->field("txtVer_RYN")->text().toStdString(), app::programVersionText());
    EXPECT_EQ(w->Timer1().interval(), 1000);
    EXPECT_EQ(w->Timer2().interval(), 10000);
    EXPECT_TRUE(w->Timer1().isActive());
    EXPECT_TRUE(w->Timer2().isActive());

    w->Timer1_Timer();  // the check still pings: the A/D loop waits
    waitForCheck(*w);
    ASSERT_FALSE(w->logic().networkBusy());
    EXPECT_EQ(w->field("txtNet_Scp")->text(), "OK");
    EXPECT_EQ(w->field("txtNet_ED")->text(), "Failed");
    EXPECT_EQ(src.displayInits, 1);

    w->Timer1_Timer();
    EXPECT_EQ(w->field("txtAD_String")->text(), "Error: Ping");
    EXPECT_EQ(w->field("txtAD_EC")->text(), "Off");
    EXPECT_EQ(w->field("txtAD_Hammer")->text(), "Error: Ping");
    EXPECT_TRUE(w->field("txtAD_String")->isReadOnly());
    EXPECT_EQ(w->field("txtAD_String")->toolTip(), "Length of string pulled from pot");

    // Closing unloads the window and ends both loops.
    w->show();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The operator's close arrives while the event loop runs for about `ms` (as a port's wait runs it).
void closeDuringWait(QWidget* w, int ms = 60) {
    QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Closed while one of its own loops is under way (a port re-opened, the depth refreshed, the pings
// out), and with its timers due: the window goes once that loop is over, nothing of it runs after,
// and the check's last steps still run on a live window.
TEST(StatusWindow, ClosedWhileItsLoopsRunItGoesAfterThem) {
    enum class When { DisplayInit, DepthRefresh, Pings, TimersDue };
    for (const When when : {When::DisplayInit, When::DepthRefresh, When::Pings, When::TimersDue}) {
        SCOPED_TRACE(static_cast<int>(when));
        FakeSources src;
        src.holdPings = when == When::Pings;
        QPointer<app::frmStatus> w = new app::frmStatus(src, "", nullptr);
        w->show();
        bool closedInside = false;
        const auto closeNow = [&] {
            if (closedInside || w.isNull()) return;
            closedInside = true;
            closeDuringWait(w);
        };
        if (when == When::DisplayInit) src.whileDisplayInit = closeNow;
        if (when == When::DepthRefresh) src.whileDepthRefresh = closeNow;
        std::thread letGo;
        if (when == When::Pings) {
            // The pings end a while after the close (the window waits for them as it goes).
            letGo = std::thread([&src] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                src.holdPings = false;
            });
            closeDuringWait(w);
        }
        if (when == When::TimersDue) {
            waitForCheck(*w);
            w->Timer1().setInterval(1);
            w->Timer2().setInterval(1);
            closeDuringWait(w, 5);
        }
        QElapsedTimer t;
        t.start();
        while (!w.isNull() && t.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(closedInside || when == When::Pings || when == When::TimersDue);
        // Nothing of the window runs after it went.
        const int inits = src.displayInits;
        const auto ended = QDeadlineTimer(100);
        while (!ended.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(src.displayInits, inits);
        if (letGo.joinable()) letGo.join();
    }
}

// A pinger that answers every address it is given, from any thread.
struct FakePinger : core::Pinger {
    std::mutex m;
    std::vector<std::string> asked;
    bool ping(const std::string& address) override {
        std::lock_guard<std::mutex> lock(m);
        asked.push_back(address);
        return true;
    }
};

// The program's sources on the real hub and control panel: the addresses and
// read-outs come from the settings, and under a running log the check leaves
// the remote display's port alone.
TEST(StatusWindow, OnTheHubARunningLogKeepsTheDisplayPort) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
    FakePinger pinger;
    app::HubStatusSources src(ryn.hub(), ryn.settings, ryn.tab(), pinger);

    EXPECT_EQ(src.unitAddress(), "192.168.250.250");
    EXPECT_EQ(src.scopeAddress(), "192.168.250.252");
    ryn.settings.setText(instruments::kScopeSettingsSection, instruments::kScopeResourceName,
                         "TCPIP::127.0.0.1::5025::SOCKET");
    ryn.settings.setText("Network", app::kUnitHostName, "127.0.0.2");
    ryn.settings.setText("Tab", "txtRawCond", 0, "0.512");
    ryn.settings.setText("Tab", "txtRawDepth", 2, "17");
    ryn.settings.setCheckState("Tab", "chkConductivity", 1);
    EXPECT_EQ(src.rawCond(), "0.512");
    EXPECT_EQ(src.rawHammer(), "17");
    EXPECT_TRUE(src.conductivityLogged());

    // A port number with no device behind it: the re-init shows in the display's port.
    auto& port = ryn.hub().Comm(fCH::kCommDisplay);
    ASSERT_TRUE(port.setCommPort(99));
    QPointer<app::frmStatus> w = new app::frmStatus(src, "", nullptr);
    waitForCheck(*w);
    EXPECT_EQ(ryn.hub().cDisplay().CommPort(), 99);
    EXPECT_EQ(pinger.asked, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(w->field("txtNet_ED")->text(), "OK");

    ryn.hub().modes.gAcquiring = true;
    ASSERT_TRUE(port.setCommPort(98));
    w->Timer2_Timer();
    waitForCheck(*w);
    EXPECT_EQ(ryn.hub().cDisplay().CommPort(), 99);  // not re-opened under the log
    EXPECT_EQ(pinger.asked.size(), 4u);               // the pings went on
    w->Timer1_Timer();  // no depth interface in the viewer: the ticked conductivity shows why
    EXPECT_EQ(w->field("txtAD_String")->text(), "Error: Comm");
    EXPECT_EQ(w->field("txtAD_EC")->text(), "Error: Comm");
    ryn.hub().modes.gAcquiring = false;
    delete w.data();
}

}  // namespace
