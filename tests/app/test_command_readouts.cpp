// The live read-outs (texts, the graph-screen mirror, the data-rate clamp) and
// the graph screen (panel layout, units, load and unload).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/app_state.h"
#include "app/main_window/command_logic.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/live_readouts.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/draw/plot_picture.h"
#include "display/plots/log_plot.h"
#include "support/quiet_command_actions.h"

namespace {

using namespace app::readouts;

TEST(LiveReadouts, Texts) {
    // Pins the decimal sign while the test runs, so the expected texts do not depend on the
    // regional settings of the machine.
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    EXPECT_EQ(signalText(9999.96f), "10000.0");  // chosen on the value, not on the rounded text
    // From 10000 up the decimal is dropped. Below it there is one decimal and at least three
    // digits before the sign, so 12.34 gives "012.3".
    EXPECT_EQ(signalText(10000.0f), "10000");
    EXPECT_EQ(signalText(15000.0f), "15000");
    EXPECT_EQ(signalText(12.34f), "012.3");
    EXPECT_EQ(depthText(3.456f), "3.46");
    EXPECT_EQ(depthText(0.0f), "0.00");
    EXPECT_EQ(rateText(0.5f), "0.50");
    EXPECT_EQ(condText(12.34f), "12.3");
    EXPECT_EQ(hammerText(4.0f), "4.0");
    struct Case {
        float in, clamped;
        // 10.0 is clamped as well as 12.5, because the text has room for one digit before the
        // decimal sign. A negative rate becomes zero, and 4.567 passes through unchanged and is
        // rounded only in the text.
        const char* text;
    } cases[] = {{12.5f, 9.99f, "Data Rate: 9.99Hz"}, {10.0f, 9.99f, "Data Rate: 9.99Hz"},
                 {-1.0f, 0.0f, "Data Rate: 0.00Hz"}, {4.567f, 4.567f, "Data Rate: 4.57Hz"}};
    for (auto c : cases) {
        // dataRateText writes the clamped value back through its argument, so it gets a variable
        // of its own and the table entry keeps its input.
        float rate = c.in;
        EXPECT_EQ(dataRateText(rate), c.text) << c.in;
        EXPECT_FLOAT_EQ(rate, c.clamped);  // the caller's variable is clamped too
    }
}

// The member order matters: logic keeps to the members above it, command is built on logic, and
// readouts on command and state. Members are built from top to bottom and destroyed in reverse.
struct ReadoutRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    app::AppState state;
    core::Modes modes;
    testsupport::QuietCommandActions actions;
    app::CommandLogic logic{actions, settings, prompter, state, modes};
    app::frmCommand command{logic};
    app::LiveReadouts readouts{command, state};
};

// The read-outs follow the operator's decimal sign; the patterns and the switch of
// the signal at 10000 stay the same.
TEST(LiveReadouts, FollowTheRegionalDecimalSign) {
    struct Case {
        const char* name;
        // Plain function pointers taking the value by copy. dataRateText changes its argument and
        // so does not fit this type; it is checked separately after the loop.
        std::string (*text)(float);
        float value;
        const char *us, *german;
    } cases[] = {{"depth", depthText, 3.456f, "3.46", "3,46"},     {"depth", depthText, 0.0f, "0.00", "0,00"},
                 {"signal", signalText, 12.34f, "012.3", "012,3"}, {"signal", signalText, 9999.96f, "10000.0", "10000,0"},
                 {"signal", signalText, 15000.0f, "15000", "15000"}, {"rate", rateText, 0.5f, "0.50", "0,50"},
                 {"cond", condText, 12.34f, "12.3", "12,3"},       {"hammer", hammerText, 4.0f, "4.0", "4,0"}};
    for (const auto& c : cases) {
        {
            // The inner block ends the US convention before the German one starts, so the two
            // never overlap.
            core::ScopedRegionalConvention us(core::RegionalConvention::us());
            EXPECT_EQ(c.text(c.value), c.us) << c.name << " " << c.value;
        }
        core::ScopedRegionalConvention german(core::RegionalConvention::german());
        EXPECT_EQ(c.text(c.value), c.german) << c.name << " " << c.value;
    }
    float rate = 4.567f;
    {
        core::ScopedRegionalConvention german(core::RegionalConvention::german());
        EXPECT_EQ(dataRateText(rate), "Data Rate: 4,57Hz");
        // The boxes show what the functions give, on the graph screen too.
        ReadoutRig r;
        app::frmGraphs graphs(r.modes, r.state);
        r.readouts.setGraphs(&graphs);
        r.readouts.Readout_Depth(12.345f);
        EXPECT_EQ(r.command.txtCurrDepth()->text(), "12,35");
        EXPECT_EQ(graphs.txtCurrDepth()->text(), "12,35");
        graphs.close();
    }
}

// The boxes are compared as text, so a mirror that formatted the same number in its own way would
// fail here.
TEST(LiveReadouts, TheGraphScreenMirrorsTheSameCharactersOnlyWhileLoaded) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    ReadoutRig r;
    r.readouts.Readout_Signal(9999.96f);
    EXPECT_EQ(r.command.txtFluorPercentRE()->text(), "10000.0");
    {
        app::frmGraphs graphs(r.modes, r.state);
        // Building the window is enough to set the flag; it has not been shown yet.
        EXPECT_TRUE(r.state.gGraphsShown);
        EXPECT_EQ(graphs.txtSignal()->text(), "0.00");  // opened later: the design text until the next write
        r.readouts.setGraphs(&graphs);
        r.readouts.Readout_Depth(12.345f);
        r.readouts.Readout_Signal(15000.0f);
        r.readouts.Readout_Rate(1.5f);
        r.readouts.Readout_Cond(7.25f);
        r.readouts.Readout_Hammer(3.0f);
        const std::pair<QLineEdit*, QLineEdit*> pairs[] = {
            {r.command.txtCurrDepth(), graphs.txtCurrDepth()}, {r.command.txtFluorPercentRE(), graphs.txtSignal()},
            {r.command.txtRate(), graphs.txtRate()},           {r.command.txtCond(), graphs.txtCond()},
            {r.command.txtHammer(), graphs.txtHammer()}};
        for (auto [box, mirror] : pairs) EXPECT_EQ(box->text(), mirror->text()) << box->objectName().toStdString();
        EXPECT_EQ(graphs.txtSignal()->text(), "15000");
        graphs.close();
        EXPECT_FALSE(r.state.gGraphsShown);
        // The read-outs still hold the pointer to the closed window, so it is the closed state and
        // not a missing pointer that keeps 20.00 out of the mirror.
        r.readouts.Readout_Depth(20.0f);
        EXPECT_EQ(graphs.txtCurrDepth()->text(), "12.35");  // closed: only the command window changes
        EXPECT_EQ(r.command.txtCurrDepth()->text(), "20.00");
        // Loading again puts the boxes back to their design text, so the old 12.35 is gone, and
        // sets the flag again.
        graphs.Form_Load();
        EXPECT_TRUE(r.state.gGraphsShown);
        EXPECT_EQ(graphs.txtCurrDepth()->text(), "0.00");
        // The rig outlives this block, so the pointer is taken back before the window is
        // destroyed.
        r.readouts.setGraphs(nullptr);
    }
    // The window was loaded again and not closed a second time, so here its destruction has
    // cleared the flag.
    EXPECT_FALSE(r.state.gGraphsShown);
}

TEST(GraphScreen, PanelsShareTheWidthByUnits) {
    // Standard mode, conductivity off, only Rate ticked: three units, signal two, rate one.
    const int width = 15600, height = 10950;
    auto g = app::graphLayout(width, height, true, true, false, 0, false);
    // Worked through: 15600 - 4500 - 225 + 120 = 10995, and a third of it is 3665 twips. The
    // signal panel is then 7330 wide, and the rate panel starts at 4500 + 7330 + 75 = 11905.
    const int w = static_cast<int>(std::nearbyint((width - 4500 - 75 * 3 + 120) / 3.0));
    EXPECT_EQ(g.unitWidth, w);
    EXPECT_EQ(g.panels[0].width, 2 * w);
    EXPECT_EQ(g.panels[0].height, height - 420 - 420);
    EXPECT_TRUE(g.panels[3].visible);
    EXPECT_EQ(g.panels[3].left, 4500 + 2 * w + 75);
    EXPECT_EQ(g.panels[3].width, w);
    for (int i : {1, 2, 4}) EXPECT_FALSE(g.panels[static_cast<size_t>(i)].visible) << i;
    // The panel height is 10950 - 840 = 10110, and 1.1 times that gives 11121.
    EXPECT_EQ(g.scaleVHeight, static_cast<int>(std::nearbyint(1.1 * (height - 840))));

    // Ticking Cond on a log without conductivity changes nothing.
    auto same = app::graphLayout(width, height, true, true, true, 0, false);
    EXPECT_EQ(same.unitWidth, g.unitWidth);
    EXPECT_FALSE(same.panels[4].visible);

    // Dravlin with conductivity: six units, the panels follow each other 75 twips apart.
    auto all = app::graphLayout(width, height, true, true, true, 1, true);
    // x is the left edge expected for the next panel. It starts behind the double-width signal
    // panel and moves on by one unit and one gap each time.
    int x = 4500 + 2 * all.unitWidth + 75;
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(all.panels[static_cast<size_t>(i)].visible);
        EXPECT_EQ(all.panels[static_cast<size_t>(i)].left, x) << i;
        x += all.unitWidth + 75;
    }
    // Rate unticked: conductivity moves into its place.
    auto noRate = app::graphLayout(width, height, false, false, true, 1, true);
    EXPECT_FALSE(noRate.panels[3].visible);
    // The unit width is read from this layout, since it changes with the number of panels shown.
    EXPECT_EQ(noRate.panels[4].left, 4500 + 2 * noRate.unitWidth + 75);
}

TEST(GraphScreen, LoadUnitsKeysAndSurfaces) {
    app::AppState state;
    core::Modes modes;
    // Set before the window is built, because the unit labels are checked straight after
    // construction.
    modes.gMetric = true;
    app::frmGraphs graphs(modes, state);
    EXPECT_EQ(graphs.windowTitle(), "RYN Graphs");
    EXPECT_TRUE(graphs.isWindow());
    EXPECT_TRUE(graphs.chkPlot(0)->isHidden());  // no scatter and fluorescence in standard mode
    EXPECT_FALSE(graphs.chkPlot(0)->isChecked());
    // Shown as "Scat & Fluor": Qt's "&&" is one "&", with no key letter marked.
    EXPECT_EQ(graphs.chkPlot(0)->text(), "Scat && Fluor");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<QLabel*>(graphs.control(QString("lblUnit_Depth(%1)").arg(i)))->text(), "m");
    EXPECT_EQ(qobject_cast<QLabel*>(graphs.control("lblUnit_Rate"))->text(), "cm/s");
    EXPECT_EQ(qobject_cast<QLabel*>(graphs.control("lblUnit_Hammer"))->text(), "hmr/cm");

    int menu = 0;
    graphs.graphsMenuAction = [&] { ++menu; };
    // The key is sent straight to the window, which has not been shown yet; Ctrl+G must call the
    // assigned action exactly once.
    QTest::keyClick(&graphs, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(menu, 1);

    graphs.show();
    graphs.resize(1040, 730);
    graphs.chkPlot(1)->setChecked(false);  // rate off: only the signal log
    // isHidden tells whether the panel itself was hidden, whatever the state of its parent window.
    EXPECT_TRUE(graphs.picPlot(3).isHidden());
    EXPECT_TRUE(graphs.picPlot(4).isHidden());  // no conductivity in the log
    graphs.chkPlot(1)->setChecked(true);
    EXPECT_FALSE(graphs.picPlot(3).isHidden());
    // The signal panel takes two units of the width and the rate panel one.
    EXPECT_GT(graphs.picPlot(0).width(), graphs.picPlot(3).width());

    display::LogPlotSurfaces surfaces;
    graphs.addSurfaces(surfaces);
    EXPECT_TRUE(surfaces.graphsShown);
    // The surfaces point at the window's own canvases and do not copy them, so they are usable
    // only as long as the window exists.
    EXPECT_EQ(surfaces.graphPlot[0], &graphs.picPlot(0).canvas());
    EXPECT_NE(surfaces.graphScaleV, nullptr);
}

}  // namespace
