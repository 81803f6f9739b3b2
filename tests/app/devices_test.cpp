// The control panel against the simulators: the depth board on a pseudo-terminal
// (string pot, Apply, read-outs and lamps), the GPS receiver (Transfer), the rear
// display (Re-Init, contrast) and the HD board (Set ICF, replies).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <algorithm>
#include "instruments/io/serial_port.h"
#include <QPushButton>

#include "acquisition/quick_hd_clock.h"
#include "app/control_panel/frm_hd.h"
#include "core/regional.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/gps/cryn_gps.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/io/event_wait.h"
#include "panel_rig.h"
#include "sim/depth_board_sim.h"
#include "sim/display_sim.h"
#include "sim/gps_sim.h"
#include "sim/hd_sim.h"

namespace {

using apptest::PanelRig;
using app::TabLogic;

// Runs the string pot from choosing the source to the lit lamp, then through one Apply. The
// simulator answers only when the test sends for it, so each step waits for the board's command or
// status before going on. The update tick is called by hand, and the lamps are judged straight
// after it.
TEST(PanelDevices, StringPotAppliedFromThePanelLightsItsLampAtTheNextTick) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PanelRig r;
    sim::BoardSim board;
    // Must come before the depth type is selected: the selection opens Comm(0), and the assertion
    // on portOpen below relies on the simulator's terminal already standing in slot 5.
    r.devices[5] = board.slaveName();
    r.hub.cDepth().setCommandPauseMs(1);
    // Set ahead of the selection as well, since the calibration of 10 is expected in Int_CalVal as
    // soon as the source has been chosen.
    r.set("txtUniMeasCal", "10");
    r.settings.select("Tab", "optDepthType", 1);
    EXPECT_EQ(r.text("lblHardware", 1), "Depth - Pot");
    ASSERT_TRUE(r.hub.Comm(0).portOpen()) << r.hub.Comm(0).lastError().toStdString();
    EXPECT_FLOAT_EQ(r.hub.cDepth().Int_CalVal(), 10.0f);
    ASSERT_TRUE(io::waitUntil([&] { return board.commands().contains("M"); }, 3000));

    board.send("U2800\rN00000075\r");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cDepth().StatusOK(); }, 3000));
    r.tab.tmrUpdate_Timer();
    EXPECT_TRUE(r.tab.lampSolid(1));
    EXPECT_EQ(r.tab.lampColour(1), TabLogic::kLampGreen);
    EXPECT_FALSE(r.tab.lampSolid(4));
    EXPECT_EQ(r.text("txtRawDepth", 0), "U2800");
    EXPECT_EQ(r.text("txtRawDepth", 1), "2.500");
    // The N reply is hexadecimal: 00000075 is 7 * 16 + 5 = 117.
    EXPECT_EQ(r.text("txtRawDepth", 2), "117");

    // Apply re-initialises the board and checks it again 3 seconds later.
    board.clearCommands();
    r.tab.cmdDepth_Refresh_Click();
    EXPECT_TRUE(r.tab.tmrDepthCheck.isActive());
    r.tab.tmrUpdate_Timer();
    // The lamp goes out at the first tick after Apply, because the earlier good status no longer
    // counts until the board has replied again.
    EXPECT_FALSE(r.tab.lampSolid(1));
    // The command record was emptied before Apply, so this M can only come from the new
    // initialisation.
    ASSERT_TRUE(io::waitUntil([&] { return board.commands().contains("M"); }, 3000));
    board.send("U2801\r");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cDepth().StatusOK(); }, 3000));
    r.tab.tmrUpdate_Timer();
    EXPECT_TRUE(r.tab.lampSolid(1));
}

TEST(PanelDevices, DepthCheckRetriesAHardwareSourceThreeTimes) {
    PanelRig r;
    r.settings.select("Tab", "optDepthType", 2);  // AD4 on a port that leads nowhere
    int inits = 0;
    // The handler is called directly instead of waiting for real timeouts. The first pass runs
    // whatever the timer's state; later ones run only while the handler has left the timer active.
    // Passes 0, 1 and 2 count three tries and pass 3 breaks out. The bound of 5 keeps endless
    // retrying from hanging the test; it would show as a count of 5.
    for (int tick = 0; tick < 5; ++tick) {
        if (!r.tab.tmrDepthCheck.isActive() && tick > 0) break;
        r.tab.tmrDepthCheck_Timer();
        ++inits;
    }
    EXPECT_EQ(inits, 3);
    EXPECT_FALSE(r.tab.tmrDepthCheck.isActive());
    EXPECT_FALSE(r.tab.depthTypeBusy());
}

TEST(PanelDevices, GpsFixIntoTheInfoTab) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PanelRig r;
    sim::GpsSim gps;
    r.devices[7] = gps.slaveName();
    r.hub.cGPS().Init(7);
    ASSERT_TRUE(r.hub.cGPS().PortOpen()) << r.hub.Comm(2).lastError().toStdString();
    // Position fields are degrees and minutes: 4530.000,S is 45 + 30/60 = 45.5 south, shown as
    // -45.5, and 12030.000,W becomes -120.5. The 2 after the W is the fix quality that lights
    // circle 2 below.
    gps.sendSentence("GPGGA,183512,4530.000,S,12030.000,W,2,09,0.9,545.4,M,46.9,M,4,0112");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cGPS().QualityIndicator() != 0; }, 3000));

    r.settings.select("Tab", "optGPS_Clip", 1);
    r.tab.cmdTransferGPS_Click();
    EXPECT_EQ(r.text("txtInfo_Latitude"), "-45.50000");
    EXPECT_EQ(r.text("txtInfo_Longitude"), "-120.50000");
    EXPECT_EQ(r.text("txtInfo_CoordSystem"), "WGS-84");
    // 545.4 m / 0.3048 = 1789.37 ft.
    EXPECT_EQ(r.text("txtInfo_Elevation"), "1789.37");  // feet
    r.settings.select("Tab", "optGPS_Clip", 0);
    // With both options changed, the next transfer takes the latitude text as the receiver object
    // gives it and leaves the elevation in metres.
    r.settings.select("Tab", "optDepthUnits", 1);
    r.tab.cmdTransferGPS_Click();
    EXPECT_EQ(r.text("txtInfo_Latitude"), r.hub.cGPS().Latitude());
    EXPECT_EQ(r.text("txtInfo_Elevation"), "545.4");

    r.tab.tmrUpdate_Timer();
    EXPECT_TRUE(r.tab.lampSolid(3));
    EXPECT_EQ(r.tab.fixLamp(2), TabLogic::kLampGreen);  // DGPS
    EXPECT_EQ(r.text("txtGPS_UTC"), "183512");
    EXPECT_EQ(r.text("txtGPS_NumSats"), "9");
    EXPECT_EQ(r.text("txtGPS_LatitudeDec"), "-45.5");  // a plain number text
    EXPECT_EQ(r.text("txtGPS_LongitudeDec"), "-120.5");
    EXPECT_EQ(r.text("txtGPS_NS"), "S");

    // Quality 0 with empty position fields: the next transfer must replace the old latitude and
    // also clear the coordinate system left by the earlier one.
    gps.sendSentence("GPGGA,183513,,,,,0,00,,,M,,M,,");
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cGPS().QualityIndicator() == 0; }, 3000));
    r.tab.GPS_TransferToHeader();
    EXPECT_EQ(r.text("txtInfo_Latitude"), "No Fix");
    EXPECT_EQ(r.text("txtInfo_CoordSystem"), "");
}

// No receiver on its port: the panel still shows what the receiver object holds, the None
// circle and the UTM position of latitude and longitude 0.
TEST(PanelDevices, GpsPanelWithoutAReceiverShowsTheZeroPosition) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PanelRig r;
    // Old text is put in first, so the zeros expected below prove that the boxes were really
    // written.
    for (const char* n : {"txtGPS_NumSats", "txtGPS_LatitudeDec", "txtGPS_East", "txtGPS_Zone", "txtGPS_NS"})
        r.set(n, "stale");
    ASSERT_FALSE(r.hub.cGPS().StatusOK());
    r.tab.GPS_ShowStatus();
    EXPECT_EQ(r.text("txtGPS_NumSats"), "0");
    EXPECT_EQ(r.text("txtGPS_LatitudeDec"), "0");
    EXPECT_EQ(r.text("txtGPS_LongitudeDec"), "0");
    // Longitude 0 lies in zone 31, whose central meridian is 3 degrees east, so the easting falls
    // 333978.6 m short of the false 500000.
    EXPECT_EQ(r.text("txtGPS_East"), "166021.4");
    EXPECT_EQ(r.text("txtGPS_North"), "0.0");
    EXPECT_EQ(r.text("txtGPS_Zone"), "31");
    EXPECT_EQ(r.text("txtGPS_NS"), "N");
    EXPECT_EQ(r.tab.fixLamp(0), TabLogic::kLampRed);
    // Only one circle may carry a colour; the other four must report -1.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(r.tab.fixLamp(i), -1) << i;
}

TEST(PanelDevices, DisplayReInitAndContrast) {
    PanelRig r;
    sim::DisplaySim display;
    r.devices[6] = display.slaveName();
    r.tab.cmdDisplayContrast_Click();  // no display: no question
    EXPECT_TRUE(r.prompter.records().empty());
    r.tab.cmdDisplayInit_Click();
    ASSERT_TRUE(r.hub.Comm(1).portOpen());
    display.pressKey('x');
    ASSERT_TRUE(io::waitUntil([&] { return r.hub.cDisplay().StatusOK(); }, 3000));
    r.tab.tmrUpdate_Timer();
    EXPECT_TRUE(r.tab.lampSolid(2));

    struct Case {
        const char* answer;
        int16_t contrast;
    };
    // The cases share one display and their order matters: the three after the first must leave
    // the contrast at 7, and the closing 3 shows that it can still change.
    for (const Case c : {Case{"7", 7}, Case{"7.5", 7}, Case{"bright", 7}, Case{"", 7}, Case{"3", 3}}) {
        r.prompter.answerText(std::string(c.answer));
        r.tab.cmdDisplayContrast_Click();
        EXPECT_EQ(r.hub.cDisplay().contrast(), c.contrast) << c.answer;
    }
    EXPECT_EQ(r.prompter.records().back().text, "Contrast setting (0-10)");
    EXPECT_EQ(r.prompter.records().back().title, "Contrast");
    // The box offers the contrast in force before the answer, so the last question, answered with
    // 3, still started from 7.
    EXPECT_EQ(r.prompter.records().back().initial, "7");
}

TEST(PanelDevices, HdControlSetsIcfAndShowsTheBoardsReplies) {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    acqtest::QuickHdClock clock;
    // The hub is given a pointer to the clock, so the clock is declared first and outlives it.
    fCH hub(settings, prompter, &clock);
    sim::HdSim board;
    instruments::declareHdControls(settings);
    settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
    const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
    // The order of the names must match the simulator's port numbering; the ports have to be in
    // the settings before Init connects.
    for (int i = 0; i < 4; ++i) settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
    hub.cHD().Init();
    // Index 3 is the HDPortCommand entry of the list above.
    ASSERT_TRUE(board.connected(3));
    app::frmHD hd(hub, prompter);
    // Drops whatever Init sent, so the SetICF found below comes from the click.
    board.clearCommands();
    hd.cmdICF_Set()->click();
    auto sent = [&] {
        const auto& c = board.commands();
        return std::find(c.begin(), c.end(), "SetICF 2563") != c.end();
    };
    ASSERT_TRUE(io::waitUntil(sent, 3000));
    // A second wait, because the board having the command does not mean its reply has reached the
    // text box yet.
    ASSERT_TRUE(io::waitUntil([&] { return hd.txtRet()->toPlainText().contains("SetICF 2563"); }, 3000));
}

}  // namespace
