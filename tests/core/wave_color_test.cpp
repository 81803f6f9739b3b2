#include "core/wave_color.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace {

using core::modColor::RGB;

// The display's default mapping: blue = channel 1, green = channel 2, red =
// channel 4, channel 3 as off-colour RGB(255, 102, 0).
class WaveColorTest : public ::testing::Test {
  protected:
    WaveColorTest() : wave(modes, arrays, settings, prompter) {
        wave.Color_IndexBlue(0);
        wave.Color_IndexGreen(1);
        wave.Color_IndexOffColor(2);
        wave.Color_IndexRed(3);
        wave.SetupColor(RGB(255, 102, 0));
    }
    std::int32_t color(std::array<float, 4> s, bool noRedDamp = false) {
        std::int32_t inv = -1;
        return wave.Wave_CalcColor(s, inv, noRedDamp, false);
    }

    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave;
};

TEST_F(WaveColorTest, OffColorMixAndRedDamping) {
    EXPECT_EQ(wave.Color_OffColor_G(), 102);
    EXPECT_EQ(wave.Color_OffColor(), 0);
    // R = 255/357 x 0.75, G = 102/357, B = 0 before scaling.
    EXPECT_EQ(color({0, 0, 1, 0}), RGB(255, 136, 0));
    EXPECT_EQ(color({0, 0, 1, 0}, true), RGB(255, 102, 0));
    EXPECT_EQ(color({0, 0, 0, 0}), 0);
    // A negative channel value yields 0 in its part.
    EXPECT_EQ(color({-1.0f, 0.5f, 0, 1}), RGB(255, 170, 0));

    // The Dravlin red limit suppresses the damping as well.
    wave.DVredlimit(true);
    wave.NormalizeByScatter(true);
    EXPECT_EQ(color({0, 0, 1, 0}), RGB(255, 102, 0));
    wave.DVredlimit(false);

    // A negative off-colour switches the mix off, and with it the damping;
    // 0.5 / 1 x 255 = 127.5 rounds to the even 128.
    wave.SetupColor(-1);
    EXPECT_EQ(wave.Color_OffColor_R(), 255);  // parts kept
    EXPECT_EQ(color({0, 0.5f, 0, 1}), RGB(255, 128, 0));
    EXPECT_EQ(color({0, 0, 1, 0}), 0);
    // A colour whose parts sum to 0 leaves the shares as they were.
    wave.SetupColor(0);
    EXPECT_TRUE(wave.colorMapping().sharesOff());
}

TEST(WaveColor, PartsRoundHalvesToEven) {
    core::ColorMapping m;
    m.red = 3;
    m.green = 1;
    // Green = g / 30 x 255: 8.5, 25.5, 127.5, 42.5.
    struct Case {
        float g;
        std::int32_t expected;
    };
    for (const Case& c : {Case{1, 8}, Case{3, 26}, Case{15, 128}, Case{5, 42}}) {
        std::array<float, 4> s{0, c.g, 0, 30};
        EXPECT_EQ(core::modColor::GetGreen(core::channelColors(s, m, false).color), c.expected) << c.g;
    }
}

TEST(WaveColor, InvertedColourUsesTheFluorescenceChannelsOnly) {
    core::ColorMapping m;  // whatever the mapping, no off-colour and no damping
    m.blue = 3;
    m.setOffColor(RGB(255, 102, 0));
    std::array<float, 4> s{0.2f, 0.5f, 1.0f, 0.25f};
    EXPECT_EQ(core::channelColors(s, m, true).inverted, RGB(128, 255, 64));
    std::array<float, 4> zero{};
    EXPECT_EQ(core::channelColors(zero, m, true).inverted, 0);
}

TEST(WaveColor, DamagedInputsAndBadIndices) {
    core::ColorMapping m;
    m.green = 1;
    std::array<float, 4> s{std::nanf(""), 1.0f, INFINITY, 0};
    const auto c = core::channelColors(s, m, false);
    EXPECT_GE(c.color, 0);
    EXPECT_LE(c.color, 0xFFFFFF);
    m.red = 4;
    EXPECT_THROW(core::channelColors(s, m, false), std::out_of_range);

    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave(modes, arrays, settings, prompter);
    EXPECT_THROW(wave.Color_IndexRed(-1), std::out_of_range);
    EXPECT_THROW(wave.Color_IndexOffColor(4), std::out_of_range);
}

TEST(ModColor, BytesAndHexText) {
    const std::int32_t c = RGB(255, 102, 0);
    EXPECT_EQ(core::modColor::GetRed(c), 255);
    EXPECT_EQ(core::modColor::GetGreen(c), 102);
    EXPECT_EQ(core::modColor::GetBlue(c), 0);
    EXPECT_EQ(core::modColor::ColorToHexRGB(c), "FF6600");
    EXPECT_EQ(core::modColor::ColorToHexRGB(255), "FF0000");
    EXPECT_EQ(core::modColor::ColorToHexRGB(16711680), "0000FF");
    EXPECT_EQ(core::modColor::ColorToHexRGB(RGB(1, 2, 3)), "010203");
}

}  // namespace
