/*
 * Runs the two colour preset routines on one plot scale and one waveform, and checks that fill
 * colours and channel indices move together. The steps share state: the standard preset replaces
 * placeholder fills, and the later choices start from what it left in both objects.
 */
#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/plots/colour_index.h"

#include <gtest/gtest.h>

using namespace display;

namespace {

struct Processor {
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Built from the four members above, which must stay declared before it because members are
    // initialised in declaration order.
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
};

TEST(ColourIndex, StandardAndOldPresetsSetFillsAndMixingTogether) {
    Processor p;
    PlotScale scale;
    scale.gChannelColors = {1, 2, 3, 4};
    Color_SetupIndices(scale, p.wave);
    EXPECT_EQ(scale.gChannelColors, (std::array<int32_t, 4>{0xFF0000, 0x00FF00, 0x0066FF, 0x0000FF}));
    EXPECT_EQ(p.wave.Color_IndexBlue(), 0);
    EXPECT_EQ(p.wave.Color_IndexGreen(), 1);
    EXPECT_EQ(p.wave.Color_IndexOffColor(), 2);
    EXPECT_EQ(p.wave.Color_IndexRed(), 3);

    // Each call asks one question and takes the next queued answer, so the order of these two
    // lines decides which layout comes first.
    core::ScriptedPrompter ask;
    ask.answerBool(true);   // ZANTO
    ask.answerBool(false);  // Dravlin
    Color_OldSchoolChoice(scale, p.wave, ask);
    EXPECT_EQ(scale.gChannelColors[1], 0x00FF00);
    EXPECT_EQ(scale.gChannelColors[2], 0x0000FF);
    // The cast is needed because the literal is above the int32_t maximum.
    EXPECT_EQ(scale.gChannelColors[3], static_cast<int32_t>(0x80000011u));
    EXPECT_EQ(p.wave.Color_IndexGreen(), 1);
    EXPECT_EQ(p.wave.Color_IndexRed(), 2);
    EXPECT_EQ(p.wave.Color_IndexOffColor(), 3);
    Color_OldSchoolChoice(scale, p.wave, ask);  // No swaps red and green in both mappings
    EXPECT_EQ(scale.gChannelColors[1], 0x0000FF);
    EXPECT_EQ(scale.gChannelColors[2], 0x00FF00);
    EXPECT_EQ(p.wave.Color_IndexGreen(), 2);
    EXPECT_EQ(p.wave.Color_IndexRed(), 1);
    ASSERT_EQ(ask.messages().size(), 2u);
    EXPECT_EQ(ask.messages()[0], kOldSchoolQuestion);
}

}  // namespace
