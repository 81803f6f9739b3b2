// The program's start: the command line, the stage machine on a fake host and
// pinger (nothing leaves the machine), the address check, and the whole start
// of the real application in viewer mode through to the options file at close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "acquisition/comm_setup.h"
#include "acquisition/reference.h"
#include "app/start/address_check.h"
#include "app/application.h"
#include "app/start/command_line.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/live_readouts.h"
#include "app/start/program_start.h"
#include "app/start/start_sequence.h"
#include "core/desktop.h"
#include "core/file_system.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/scoped_locale.h"

namespace {

// ---------------------------------------------------------------- command line

struct LineCase {
    std::vector<std::string> args;
    std::set<std::string> switches;  // exactly these
    std::string path;
    int rey = -1, average = -1, yscale = -1;
};

TEST(CommandLine, SwitchesValuesAndThePath) {
    const std::string raw = "/home/Fred/Site H/Hole 3.lif.raw.bin";
    const LineCase cases[] = {
        {{}, {}, ""},
        {{"/F"}, {"/F"}, ""},
        {{"/f", "/h"}, {"/F", "/H"}, ""},
        {{"/F/H"}, {"/F", "/H"}, ""},
        {{"/T", "/U"}, {"/T", "/U"}, ""},
        {{"/O2", "/C"}, {"/O2", "/C"}, ""},
        // A path is never searched: its folders start with switch letters.
        {{raw}, {}, raw},
        {{"/PF", raw, "/E"}, {"/PF", "/E"}, raw},
        {{"/Fred/old.clr.RAW.BIN"}, {}, "/Fred/old.clr.RAW.BIN"},
        // "/RE": at the very end no value; 050 chooses 50; 50 and a blank is dropped.
        {{"/RE"}, {"/RE"}, ""},
        {{"/RE050"}, {"/RE"}, "", 5},
        {{"/re050", "/F"}, {"/RE", "/F"}, "", 5},
        {{"/RE50"}, {"/RE"}, ""},
        {{"/RE5/0"}, {"/RE"}, ""},
        // "/S" and "/Y": three characters, blanks around the digits allowed.
        {{"/S016"}, {"/S"}, "", -1, 3},
        {{"/S 16"}, {"/S"}, "", -1, 3},
        {{"/S", "16"}, {"/S"}, "", -1, 3},
        {{"/S16"}, {"/S"}, "", -1, 3},
        {{"/S256"}, {"/S"}, "", -1, 7},
        {{"/S017"}, {"/S"}, "", -1, -1},  // no such entry
        {{"/SAB"}, {"/S"}, "", -1, -1},   // not a number: ignored
        {{"/S"}, {"/S"}, "", -1, -1},     // " /O" follows: not a number
        {{"/Y010", "/S064"}, {"/Y", "/S"}, "", -1, 5, 3},
        {{"/Y1000"}, {"/Y"}, "", -1, -1, 6},  // three characters only: 100
    };
    for (const LineCase& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        const app::StartOptions o = app::parseCommandLine(c.args, [](const std::string&) { return false; });
        EXPECT_EQ(o.switches, c.switches);
        EXPECT_EQ(o.logPath, c.path);
        EXPECT_EQ(o.reyIndex, c.rey);
        EXPECT_EQ(o.averageIndex, c.average);
        EXPECT_EQ(o.yScaleIndex, c.yscale);
    }
}

TEST(CommandLine, AFileNamedWithoutTheRawEndingIsThePathAndChoosesViewerMode) {
    const std::string file = "/srv/Hal/Caps/site.fvd";
    const auto o = app::parseCommandLine({"/G", file}, [&](const std::string& a) { return a == file; });
    EXPECT_EQ(o.logPath, file);
    EXPECT_EQ(o.switches, (std::set<std::string>{"/G"}));
    EXPECT_TRUE(o.fileMode());
    EXPECT_FALSE(o.colorMode());
    EXPECT_TRUE(app::parseCommandLine({"/home/x/a.CLR.raw.bin"}).colorMode());
    EXPECT_FALSE(app::parseCommandLine({"/L"}).fileMode());
}

// Endings and resource names are ASCII: under a Turkish locale, where toupper('i') is
// 'i', a colour log still chooses colour mode and a lower-case resource still names its host.
TEST(CommandLine, LetterCaseUnderATurkishLocale) {
    testsupport::ScopedCaseLocale ctype(testsupport::kTurkish);
    ASSERT_TRUE(ctype.active());
    EXPECT_TRUE(app::parseCommandLine({"/home/x/P1.clr.raw.bin"}).colorMode());
    EXPECT_EQ(app::parseCommandLine({"/f", "/home/x/P1.lif.raw.bin"}).logPath, "/home/x/P1.lif.raw.bin");
    EXPECT_EQ(app::resourceHost("tcpip::192.168.250.252::instr"), "192.168.250.252");
}

// ---------------------------------------------------------------- stages

struct FakePinger : core::Pinger {
    std::set<std::string> up;
    std::vector<std::string> asked;
    bool ping(const std::string& address) override {
        asked.push_back(address);
        return up.count(address) != 0;
    }
};

struct FakeHost : app::StartHost {
    std::vector<std::string> calls, statuses, enabled;
    bool scopeOk = true, oceanOk = true, hdOk = true;
    std::string address = "TCPIP::192.168.250.252::INSTR";
    std::string addressList = "192.168.250.251";
    std::function<void()> duringScope, duringDisplay;
    void status(const std::string& t) override { statuses.push_back(t); }
    void scopeInit(std::string& r) override {
        calls.push_back("scope " + r);
        if (duringScope) duringScope();
    }
    bool scopeStatusOK() override { return scopeOk; }
    std::string scopeAddress() override { return address; }
    void scopeConnection(const std::string& t) override { calls.push_back("connection " + t); }
    bool spectrometerInit() override {
        calls.push_back("spectrometer");
        return oceanOk;
    }
    void colourReferences() override { calls.push_back("references"); }
    bool hdInit() override {
        calls.push_back("hd");
        return hdOk;
    }
    void waveDeltaXOne() override { calls.push_back("deltaX"); }
    void displayInit() override {
        calls.push_back("display");
        if (duringDisplay) duringDisplay();
    }
    void gpsInit() override { calls.push_back("gps"); }
    std::string addresses() override {
        calls.push_back("addresses");
        return addressList;
    }
    void enable(const std::string& w, const std::string& c) override { enabled.push_back(w + "." + c); }
};

struct StageRig {
    FakeHost host;
    FakePinger pinger;
    core::ScriptedPrompter prompter;
    app::StartPlan plan;
    std::vector<bool> handOvers;  // escaped flags
    int handOverTick = -1;
    std::unique_ptr<app::StartSequence> seq;
    StageRig() {
        plan.scopeDirect = plan.scopeResource = "TCPIP::192.168.250.252::INSTR";
        plan.scopeHost = "192.168.250.252";
        plan.hdHost = "192.168.250.253";
        pinger.up = {"192.168.250.252", "192.168.250.253"};
    }
    app::StartSequence& make() {
        seq = std::make_unique<app::StartSequence>(host, pinger, prompter, plan, [this](bool escaped) {
            handOvers.push_back(escaped);
            handOverTick = seq->ticks();
        });
        seq->start();
        return *seq;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) seq->tick();
    }
    bool called(const std::string& c) const {
        return std::find(host.calls.begin(), host.calls.end(), c) != host.calls.end();
    }
};

TEST(StartStages, OneStagePerTickAndTheHandOverAtTickSeven) {
    StageRig r;
    r.make();
    EXPECT_EQ(r.host.statuses, std::vector<std::string>{"Finding instrument..."});
    EXPECT_TRUE(r.host.calls.empty());
    r.ticks(1);
    EXPECT_EQ(r.host.calls,
              (std::vector<std::string>{"scope TCPIP::192.168.250.252::INSTR", "connection LAN"}));
    EXPECT_EQ(r.host.enabled, std::vector<std::string>{"frmCommand.cmdAcquireWave(0)"});
    r.ticks(1);
    EXPECT_TRUE(r.called("addresses"));
    EXPECT_FALSE(r.called("display"));
    r.ticks(2);
    EXPECT_TRUE(r.called("display"));
    EXPECT_TRUE(r.called("gps"));
    r.ticks(2);  // tick 6: stage 5 has run, the hand-over waits
    EXPECT_EQ(r.seq->stagesRun(), 5);
    EXPECT_TRUE(r.handOvers.empty());
    r.ticks(1);
    ASSERT_EQ(r.handOvers, std::vector<bool>{false});
    EXPECT_EQ(r.seq->ticks(), app::StartSequence::kHandedOver);
    r.ticks(5);  // later ticks do nothing
    EXPECT_EQ(r.handOvers.size(), 1u);
    EXPECT_EQ(r.host.statuses,
              (std::vector<std::string>{"Finding instrument...", "Initializing scope...",
                                        "Initializing depth...", "Initializing display...",
                                        "Initializing GPS...", "Completing Program Load..."}));
    EXPECT_TRUE(r.prompter.messages().empty());  // the PC holds the expected address
}

TEST(StartStages, EscDuringStageOneHandsOverWhenTheStageReturnsAndSkipsTheRest) {
    StageRig r;
    app::StartSequence& s = r.make();
    // The oscilloscope's wait lets two ticks and the Esc key through.
    r.host.duringScope = [&] {
        s.tick();
        s.escape();
        s.tick();
        EXPECT_TRUE(r.handOvers.empty());  // not inside the device's wait
    };
    r.ticks(1);
    ASSERT_EQ(r.handOvers, std::vector<bool>{true});
    EXPECT_FALSE(r.called("addresses"));
    r.ticks(10);
    EXPECT_FALSE(r.called("display"));
    EXPECT_FALSE(r.called("gps"));
    EXPECT_EQ(r.handOvers.size(), 1u);

    // Esc while waiting for a tick hands over at once.
    StageRig w;
    w.make();
    w.seq->escape();
    EXPECT_EQ(w.handOvers, std::vector<bool>{true});
    EXPECT_TRUE(w.host.calls.empty());
}

TEST(StartStages, MoreThanFiftyTicksInStageOneSkipTheOthers) {
    StageRig r;
    app::StartSequence& s = r.make();
    r.host.duringScope = [&] {
        for (int i = 0; i < 50; ++i) s.tick();
    };
    r.ticks(1);  // stage 1 ends at tick 51
    EXPECT_EQ(r.handOvers, std::vector<bool>{false});
    EXPECT_FALSE(r.called("addresses"));
    EXPECT_FALSE(r.called("display"));
    EXPECT_EQ(r.seq->stagesRun(), 1);

    // At exactly 50 the next stages still run.
    StageRig k;
    app::StartSequence& t = k.make();
    k.host.duringScope = [&] {
        for (int i = 0; i < 49; ++i) t.tick();
    };
    k.ticks(1);
    EXPECT_TRUE(k.called("gps"));
    EXPECT_EQ(k.handOvers, std::vector<bool>{false});
}

TEST(StartStages, AStageThatThrowsSkipsTheRestAndTheHandOverStillWaitsForTickSeven) {
    StageRig r;
    r.make();
    r.host.duringDisplay = [] { throw std::runtime_error("port 3 refused"); };
    r.ticks(3);
    EXPECT_EQ(r.seq->failure(), "port 3 refused");
    EXPECT_EQ(r.seq->nextStage(), 6);
    r.ticks(3);
    EXPECT_FALSE(r.called("gps"));
    EXPECT_TRUE(r.handOvers.empty());
    r.ticks(1);
    EXPECT_EQ(r.handOvers, std::vector<bool>{false});
    EXPECT_EQ(r.handOverTick, 99);
}

TEST(StartStages, UnansweredPingsLeaveTheInstrumentsAloneAndTheirButtonsDisabled) {
    StageRig r;
    r.pinger.up.clear();
    r.make();
    r.ticks(7);
    EXPECT_FALSE(r.called("scope TCPIP::192.168.250.252::INSTR"));
    r.host.scopeOk = false;
    EXPECT_EQ(r.prompter.messages().front(), "Scope not found at expected IP: 192.168.250.252");
    EXPECT_EQ(r.handOvers, std::vector<bool>{false});

    // HD mode: no board, the message, no buttons, and the sample step is still set.
    StageRig h;
    h.plan.scope = false;
    h.plan.hd = true;
    h.pinger.up.clear();
    h.make();
    h.ticks(1);
    EXPECT_EQ(h.host.calls, std::vector<std::string>{"deltaX"});
    EXPECT_TRUE(h.host.enabled.empty());
    EXPECT_EQ(h.prompter.messages(),
              std::vector<std::string>{"HD Board not found at expected IP: 192.168.250.253"});
    EXPECT_EQ(h.pinger.asked, std::vector<std::string>{"192.168.250.253"});

    // A board that answers but fails its Init enables nothing either.
    StageRig f;
    f.plan.scope = false;
    f.plan.hd = true;
    f.host.hdOk = false;
    f.make();
    f.ticks(1);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"hd", "deltaX"}));
    EXPECT_TRUE(f.host.enabled.empty());
}

TEST(StartStages, ScopeFallbackSpectrometerAndBoardEnableTheirButtons) {
    StageRig g;  // "/G" asked for the gateway; the scope settled on it
    g.plan.scopeResource = app::scopeGatewayResource(g.plan.scopeDirect);
    g.host.address = g.plan.scopeResource;
    g.make();
    g.ticks(1);
    EXPECT_TRUE(g.called("scope TCPIP::192.168.250.252::gpib0,2::INSTR"));
    EXPECT_TRUE(g.called("connection GPIB"));
    // A socket resource has no gateway form: with or without "/G" it is the direct link.
    for (bool gateway : {false, true}) {
        StageRig s;
        s.plan.scopeDirect = "TCPIP::127.0.0.1::5025::SOCKET";
        s.plan.scopeResource = gateway ? app::scopeGatewayResource(s.plan.scopeDirect) : s.plan.scopeDirect;
        s.host.address = s.plan.scopeResource;
        s.make();
        s.ticks(1);
        EXPECT_TRUE(s.called("connection LAN")) << gateway;
        EXPECT_FALSE(s.called("connection GPIB")) << gateway;
    }
    // A gateway resource set as the scope's own address is reached through GPIB.
    StageRig d;
    d.plan.scopeDirect = d.plan.scopeResource = "TCPIP::192.168.250.252::gpib0,2::INSTR";
    d.host.address = d.plan.scopeResource;
    d.make();
    d.ticks(1);
    EXPECT_TRUE(d.called("connection GPIB"));

    StageRig c;  // colour mode: the references are read whatever the spectrometer's status
    c.plan.scope = false;
    c.plan.colour = true;
    c.host.oceanOk = false;
    c.make();
    c.ticks(1);
    EXPECT_EQ(c.host.calls, (std::vector<std::string>{"spectrometer", "references"}));
    EXPECT_TRUE(c.host.enabled.empty());
    EXPECT_TRUE(c.pinger.asked.empty());
    StageRig o;
    o.plan.scope = false;
    o.plan.colour = true;
    o.make();
    o.ticks(1);
    EXPECT_EQ(o.host.enabled,
              (std::vector<std::string>{"frmCommand.cmdRecordLog(0)", "frmCommand.cmdAcquireColorRef",
                                        "frmTab.cmdAcquireColorRef", "frmTab.cmdSpecSettings_Refresh",
                                        "frmTab.cmdSpecSettings_Auto"}));

    StageRig h;
    h.plan.scope = false;
    h.plan.hd = true;
    h.make();
    h.ticks(1);
    EXPECT_EQ(h.host.enabled,
              (std::vector<std::string>{"frmCommand.cmdAcquireWave(0)", "frmCommand.cmdAcquireWave(1)"}));
}

TEST(StartStages, ViewerModeTouchesNoInstrumentAndOnlyWaitsForTickSeven) {
    StageRig r;
    r.plan.acquisition = false;
    r.make();
    r.ticks(6);
    EXPECT_TRUE(r.handOvers.empty());
    r.ticks(1);
    EXPECT_EQ(r.handOvers, std::vector<bool>{false});
    EXPECT_TRUE(r.host.calls.empty());
    EXPECT_TRUE(r.host.statuses.empty());
    EXPECT_TRUE(r.pinger.asked.empty());
}

TEST(StartStages, ResourcesAndTheirHost) {
    EXPECT_EQ(app::scopeGatewayResource("TCPIP::10.1.2.3::INSTR"), "TCPIP::10.1.2.3::gpib0,2::INSTR");
    EXPECT_EQ(app::scopeGatewayResource("TCPIP::10.1.2.3::gpib0,2::INSTR"),
              "TCPIP::10.1.2.3::gpib0,2::INSTR");
    EXPECT_EQ(app::scopeGatewayResource("TCPIP::127.0.0.1::5025::SOCKET"), "TCPIP::127.0.0.1::5025::SOCKET");
    EXPECT_EQ(app::resourceHost("TCPIP::192.168.250.252::gpib0,2::INSTR"), "192.168.250.252");
    EXPECT_EQ(app::resourceHost("USB0::1::INSTR"), "");
}

// ---------------------------------------------------------------- address check

TEST(AddressCheck, SubstringMatchesAndTheListedAddresses) {
    EXPECT_EQ(app::addressCheckMessage("10.0.0.5,192.168.250.251(Preferred)"), "");
    EXPECT_EQ(app::addressCheckMessage("fe80::1,::ffff:C0A8:FAFB"), "");
    EXPECT_EQ(app::addressCheckMessage("::ffff:c0a8:fafb"),
              "Check IP address.\rShould be set to: 192.168.250.251\r\rUse IP_Zorbel to change easily\r\r"
              "Current IP(s):\r::ffff:c0a8:fafb");
    // Empty entries are not listed; an empty list lists nothing.
    EXPECT_EQ(app::addressCheckMessage("10.0.0.5,,fe80::1"),
              "Check IP address.\rShould be set to: 192.168.250.251\r\rUse IP_Zorbel to change easily\r\r"
              "Current IP(s):\r10.0.0.5\rfe80::1");
    EXPECT_EQ(app::addressCheckMessage(""),
              "Check IP address.\rShould be set to: 192.168.250.251\r\rUse IP_Zorbel to change easily\r\r"
              "Current IP(s):");
    core::ScriptedPrompter p;
    app::CheckIPAddress(p, "192.168.250.2510");  // a substring test, as the address tool's lines need
    EXPECT_TRUE(p.messages().empty());
    app::CheckIPAddress(p, "127.0.0.1");
    ASSERT_EQ(p.records().size(), 1u);
    EXPECT_EQ(p.records()[0].kind, core::ScriptedPrompter::Kind::Info);
}

TEST(AddressCheck, ThePcAddressesComeFromItsInterfaces) {
    const std::string list = app::GetIPAddresses();
    EXPECT_NE(("," + list + ",").find(",127.0.0.1,"), std::string::npos) << list;
    EXPECT_EQ(list.find('%'), std::string::npos);  // no scope suffix
    EXPECT_NE(list.back(), ',');
}

// ---------------------------------------------------------------- the whole start

// The value of a stored control in the options file ("position,name[,index]" keys), "" when absent.
std::string optionValue(const std::string& section, const std::string& name) {
    std::ifstream in(modIni::OptionsPath());
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (current != section || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const size_t comma = key.find(',');
        if (comma != std::string::npos && key.substr(comma + 1) == name) return line.substr(eq + 1);
    }
    return {};
}

struct ProgramRig {
    static bool noOptions() {
        std::filesystem::remove(modIni::OptionsPath());
        return true;
    }
    bool fresh = noOptions();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    FakePinger pinger;
    app::Application ryn;
    app::ProgramStart start;
    explicit ProgramRig(std::vector<std::string> args)
        : ryn(prompter, desktop, app::parseCommandLine(args)), start(ryn, pinger) {}
    void ticks(int n) {
        for (int i = 0; i < n; ++i) start.sequence().tick();
    }
};

TEST(ProgramStart, ViewerRunReachesTheMainWindowWithoutAPingAndSavesTheForcedValues) {
    ProgramRig r({"/F"});
    r.start.begin();
    // First start: the notice names the data root's images folder, once.
    ASSERT_FALSE(r.prompter.messages().empty());
    EXPECT_NE(r.prompter.messages()[0].find(core::modTools::GetDataRoot() + "/images/logo_zanto.bmp"),
              std::string::npos);
    // Comm Setup was loaded before the first options pass: the GPS row keeps the hub's line.
    EXPECT_EQ(r.ryn.settings.text(acquisition::kCommSection, "txtSetting", 2), "4800,n,8,1");
    EXPECT_FALSE(r.ryn.gAcquisitionMode);
    EXPECT_FALSE(r.ryn.window().menu("mnuTrouble")->menuAction()->isVisible());
    r.ticks(6);
    EXPECT_FALSE(r.ryn.window().isVisible());
    r.ticks(1);
    EXPECT_TRUE(r.start.handedOver());
    EXPECT_TRUE(r.ryn.window().isVisible());
    EXPECT_EQ(r.ryn.window().windowTitle().toStdString(), "Rynprobe | Morvek Technologies");
    EXPECT_TRUE(r.pinger.asked.empty());
    EXPECT_TRUE(r.start.statusTexts().empty());
    EXPECT_FALSE(r.ryn.tab().tmrUpdate.isActive());  // viewer mode starts no panel timer

    // Values the options file must never carry into the next run.
    r.ryn.settings.setCheckState("Tab", "chkAutoEnd", 1);
    r.ryn.settings.setCheckState("Tab", "chkContinuous", 1);
    r.ryn.window().close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(modIni::OptionsPath()));
    EXPECT_EQ(optionValue("Tab", "chkAutoEnd"), "0");
    EXPECT_EQ(optionValue("Tab", "chkContinuous"), "0");
    EXPECT_EQ(optionValue("Tab", "chkPellarin"), "0");
    EXPECT_EQ(optionValue("Comm", "txtSetting,2"), "4800,n,8,1");

    // The next start shows no notice.
    core::ScriptedPrompter again;
    core::cInifile ini;
    EXPECT_FALSE(app::showFirstStartNotice(ini, again));
    EXPECT_TRUE(again.messages().empty());
}

TEST(ProgramStart, AcquisitionSwitchesReachTheRecorderAndTheOptions) {
    ProgramRig r({"/S016", "/Y010", "/RE020", "/L"});
    r.pinger.up.clear();  // no instrument anywhere: only messages
    r.start.begin();
    EXPECT_TRUE(r.ryn.gAcquisitionMode);
    EXPECT_EQ(r.ryn.recorder().gScopeAverages, 16);
    EXPECT_EQ(r.ryn.recorder().gREVScale, 20);
    EXPECT_TRUE(r.ryn.recorder().gScopeUnlock);
    EXPECT_EQ(r.ryn.settings.text("WaveMath", "cboAverage"), "3");
    EXPECT_TRUE(r.ryn.settings.checked("WaveMath", "chkAverage"));
    EXPECT_EQ(r.ryn.settings.text("WaveMath", "cboYScale"), "3");
    EXPECT_TRUE(r.ryn.settings.checked("WaveMath", "chkReRules"));
    EXPECT_TRUE(r.ryn.window().menu("mnuTrouble")->menuAction()->isVisible());
    r.ticks(1);
    EXPECT_EQ(r.pinger.asked, std::vector<std::string>{"192.168.250.252"});
    EXPECT_TRUE(r.prompter.saw("Scope not found at expected IP: 192.168.250.252"));
    // Esc hands over before the display and GPS stages.
    r.start.sequence().escape();
    EXPECT_TRUE(r.start.handedOver());
    EXPECT_TRUE(r.ryn.window().isVisible());
    EXPECT_TRUE(r.ryn.tab().tmrUpdate.isActive());
    // No oscilloscope: neither reference nor Record can be pressed, by button or by key.
    for (const char* b : {"cmdAcquireWave(0)", "cmdAcquireWave(1)", "cmdRecordLog(0)"})
        EXPECT_FALSE(r.ryn.commandButtonEnabled(b)) << b;
    r.ryn.tab().tmrUpdate.stop();
    r.ryn.tab().tmrDisplayTime.stop();
    r.ryn.tab().tmrDepthCheck.stop();
}

// Without a value switch the recorder keeps what the options file's boxes chose, so that the
// ticked custom averaging and RE scale are the values the scope gets.
TEST(ProgramStart, WithoutValueSwitchesTheRecorderFollowsTheOptionsFile) {
    ProgramRig r({"/L"});
    {
        std::filesystem::create_directories(std::filesystem::path(modIni::OptionsPath()).parent_path());
        std::ofstream out(modIni::OptionsPath(), std::ios::binary);
        out << "[WaveMath]\r\n18,chkAverage=1\r\n19,cboAverage=3\r\n22,chkREy=1\r\n23,cboREy=3\r\n";
    }
    r.pinger.up.clear();
    r.start.begin();
    ASSERT_TRUE(r.ryn.gAcquisitionMode);
    EXPECT_TRUE(r.ryn.settings.checked("WaveMath", "chkAverage"));
    EXPECT_EQ(r.ryn.recorder().gScopeAverages, 16);
    EXPECT_EQ(r.ryn.recorder().gREVScale, 10);
    EXPECT_EQ(r.ryn.references().gWaveYScale, 5);  // its box stays unticked: the standard floor
    std::filesystem::remove(modIni::OptionsPath());
}

// A log named on the command line: a viewer run. No trouble-shooting menu, no instrument button,
// and the read-outs show the log's last point once it is open.
TEST(ProgramStart, ALogOnTheCommandLineOpensAViewerWithoutInstrumentButtons) {
    const std::string example = std::string(RYN_PROGRAM_DATA_DIR) + "/example data/Example_001.lif.raw.bin";
    ProgramRig r({example});
    r.start.begin();
    ASSERT_FALSE(r.ryn.gAcquisitionMode);
    EXPECT_FALSE(r.ryn.window().menu("mnuTrouble")->menuAction()->isVisible());
    r.ticks(7);
    ASSERT_TRUE(r.start.handedOver());
    ASSERT_EQ(r.ryn.hub().cData().File_Title_NoExt(), "Example_001") << r.prompter.lastMessage();
    EXPECT_FALSE(r.ryn.window().menu("mnuTrouble")->menuAction()->isVisible());
    for (const char* b : {"cmdAcquireWave(0)", "cmdAcquireWave(1)", "cmdRecordLog(0)", "cmdAcquireColorRef(0)",
                          "cmdAcquireColorRef(3)"})
        EXPECT_FALSE(r.ryn.commandButtonEnabled(b)) << b;
    const auto& table = r.ryn.hub().arrays.gDataTable;
    const std::int32_t last = table.pointCount() - 1;
    ASSERT_GT(last, 0);
    auto readout = [&](const char* name) {
        auto* box = r.ryn.commandWindow().findChild<QLineEdit*>(name);
        return box == nullptr ? std::string() : box->text().toStdString();
    };
    EXPECT_EQ(readout("txtCurrDepth"), app::readouts::depthText(table(0, last)));
    EXPECT_EQ(readout("txtFluorPercentRE"), app::readouts::signalText(table(1, last)));
    EXPECT_NE(readout("txtCurrDepth"), "0.00");
    r.ryn.window().close();
    QCoreApplication::processEvents();
    std::filesystem::remove(modIni::OptionsPath());
}

}  // namespace
