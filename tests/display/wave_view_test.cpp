// The waveform window's content: ranges, figures, HD panel, references.
#include "cursor_fixture.h"

#include <gtest/gtest.h>

#include "core/regional.h"

using namespace display;
using cursortest::Log;

namespace {

TEST(WaveView, ScaleFloors) {
    struct Case {
        int mode;
        bool dravlin;
        const char* max;
        float waveMax, expectMax;
        const char* written;
    };
    const Case cases[] = {
        {3, false, "3", 0, 10, "10"}, {3, true, "3", 0, 5, "5"},  {3, false, "250", 0, 250, "250"},
        {0, false, "3", 2, 10, "3"},  {0, true, "3", 2, 5, "3"},  {0, false, "3", 100, 110, "3"},
    };
    for (const Case& c : cases) {
        std::string max = c.max;
        const WaveRange r = waveScale(c.mode, c.waveMax, 0, 0, "0", max, c.dravlin);
        EXPECT_FLOAT_EQ(r.max, c.expectMax) << c.mode << c.max;
        EXPECT_EQ(max, c.written);
    }
    // The window writes the raised maximum back into the control panel.
    Log log;
    log.settings.select("Tab", "optWaveformScale", 3);
    log.settings.setText("Tab", "txtCalloutMin", "-2");
    log.settings.setText("Tab", "txtCalloutMax", "3");
    log.pickPoint(10);
    EXPECT_EQ(log.settings.text("Tab", "txtCalloutMax"), "10");
    EXPECT_EQ(log.scale.gWaveMin, -2);
    EXPECT_EQ(log.scale.gWaveMax, 10);
}

TEST(WaveView, FiguresStandardAndDravlin) {
    Log log;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the figures' decimal sign
    log.arrays.gWave.assign(200, 0);
    log.arrays.gChannelRow = {100, 50, 30, 20};
    log.arrays.gDataRow = {0, 0, 0x00FF00, 0};
    log.view.Wave_Plot(false);
    const auto& s = log.view.state;
    EXPECT_EQ(s.txtpVs[0], "100");
    EXPECT_EQ(s.txtpVs[4], "200");
    EXPECT_EQ(s.txtpVs[5], "50.0%");
    EXPECT_EQ(s.txtColor, "00FF00");
    log.modes.gProcessMode = core::kProcessDravlin;
    log.view.Wave_Plot(false);
    EXPECT_EQ(s.txtpVs[5], "1.0");  // F/S
    EXPECT_EQ(s.txtpVs[6], "50.0%");
    log.arrays.gChannelRow[0] = 0;
    log.view.Wave_Plot(false);
    EXPECT_EQ(s.txtpVs[5], "0.0");
    // The figures are screen texts: the operator's decimal sign.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    log.modes.gProcessMode = core::kProcessStandard;
    log.arrays.gChannelRow = {100, 50, 30, 20};
    log.view.Wave_Plot(false);
    EXPECT_EQ(s.txtpVs[0], "100");
    EXPECT_EQ(s.txtpVs[5], "50,0%");
    EXPECT_EQ(s.txtpVs[6], "25,0%");
}

// Before anything is computed the window shows the state's first texts: zero figures in the
// operator's decimal sign, like those written later.
TEST(WaveView, FirstFiguresFollowTheRegionalDecimalSign) {
    for (const auto& [convention, zero] :
         {std::pair{core::RegionalConvention::us(), "0.0"}, std::pair{core::RegionalConvention::german(), "0,0"}}) {
        core::ScopedRegionalConvention pinned(convention);
        const WaveViewState s;
        EXPECT_EQ(s.lblSignal, zero);
        EXPECT_EQ(s.txtpVs[5], std::string(zero) + "%");
        EXPECT_EQ(s.txtpVs[8], std::string(zero) + "%");
        EXPECT_EQ(s.txtXYZ, (std::array<std::string, 3>{zero, zero, zero}));
        EXPECT_EQ(s.txtMunsell[3], zero);
        EXPECT_EQ(s.txtpVs[0], "0");
    }
}

TEST(WaveView, HDBarsNeverVanish) {
    EXPECT_EQ(waveBarHeight(500, 100), 3165);
    EXPECT_EQ(waveBarHeight(0.01f, 100), 30);
    EXPECT_EQ(waveBarHeight(-5, 100), 30);
    EXPECT_EQ(waveBarHeight(50, 100), 1582);  // 1582.5, halves to even
    Log log;
    log.modes.gHDMode = true;
    log.settings.select("Tab", "optWaveformScale", 3);
    log.settings.setText("Tab", "txtCalloutMax", "100");
    log.arrays.gChannelRow = {500, 0, 50, 1};
    log.view.Wave_Plot(false);
    EXPECT_EQ(log.view.state.barHeight, (std::array<int, 4>{3165, 30, 1582, 32}));
    EXPECT_EQ(log.view.state.barTop[0], 60);
    EXPECT_EQ(log.view.state.txtInt[12], "-");  // no integration time
    EXPECT_EQ(log.view.state.txtInt[4], "-");
}

TEST(WaveView, ReflectanceIsPlottedFromACopy) {
    const std::vector<float> cal{100, 0, 50};
    EXPECT_EQ(reflectance(std::vector<float>{50, 7, 50, 9}, cal), (std::vector<float>{50, 0, 100, 0}));
    Log log;
    log.modes.gColorMode = true;
    log.settings.setChecked("Tab", "chkColor_PlotReflect", true);
    log.arrays.gColorRefCal = cal;
    log.arrays.gWave = {50, 7, 50, 9};
    log.view.Wave_Plot(false);
    EXPECT_EQ(log.arrays.gWave, (std::vector<float>{50, 7, 50, 9}));
    EXPECT_EQ(log.view.state.plotted, (std::vector<float>{50, 0, 100, 0}));
    EXPECT_EQ(log.scale.gWaveMax, 110);
}

TEST(WaveView, ReferencesBecomeThePendingPick) {
    Log log;
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the ratio's decimal sign
    log.data.mode("Dravlin");
    log.view.Wave_PlotREorBlank(0);
    EXPECT_EQ(log.pick.gCalloutRangeText[0], "-666");
    EXPECT_EQ(log.pick.gCursorRange[1], -666);
    EXPECT_EQ(log.arrays.gWave, log.arrays.gREWave);
    EXPECT_TRUE(log.view.state.txtRatioVisible);
    EXPECT_EQ(log.view.state.txtRatio, "Ratio (F/S): " + core::formatNumber(log.wave.RE_Ratio(), "#0.0"));
    log.view.Wave_Plot(false);
    EXPECT_FALSE(log.view.state.txtRatioVisible);
    log.view.Wave_PlotREorBlank(1);
    EXPECT_EQ(log.pick.gCalloutRangeText[1], "-999");
    // Before any log arrays exist only a beep.
    Log none;
    none.arrays.gWave.clear();
    none.view.Wave_PlotREorBlank(0);
    EXPECT_EQ(none.host.beeps, 1);
    EXPECT_TRUE(none.pick.gCalloutRangeText[0].empty());
}

}  // namespace

// Waveforms are coloured by the boundaries of the RE in use. While a log records
// its record still holds none (or the last log's), so the live waveform must not
// take them from there.
TEST(WaveView, ChannelColoursFollowTheProcessorsBoundaries) {
    Log log;
    const std::array<int32_t, 3> processor{log.wave.Cutoff_lIndex(0), log.wave.Cutoff_lIndex(1),
                                           log.wave.Cutoff_lIndex(2)};
    ASSERT_GT(processor[0], 0);
    for (int i = 0; i < 3; ++i) log.data.Cutoff_Index(i, 0);
    EXPECT_EQ(log.view.boundaries(), processor);
    EXPECT_EQ(log.callouts.boundaries(), processor);
}
