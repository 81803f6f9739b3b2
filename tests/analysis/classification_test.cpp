// Point classification: chart coordinates, coefficient modes, and the RE,
// lifetime and chart cutoffs with their equality and combination rules.

#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/classification.h"
#include "core/settings.h"

using analysis::Classification;
using analysis::kClassificationSection;

namespace {

struct Dot {
    float x, y;
    int32_t index, color;
    bool cut;
};

class RecordingChart : public analysis::ClassChart {
public:
    void PlotClassPoint(float x, float y, int32_t index, int32_t color, bool cut) override {
        dots.push_back({x, y, index, color, cut});
    }
    void optMode_Click(int index) override { modeClicks.push_back(index); }
    bool isShown() const override { return shown; }
    void MyClear() override { dots.clear(); }
    void showLogTitle(const std::string& t) override { title = t; }
    std::vector<Dot> dots;
    bool shown = true;
    std::string title;
    std::vector<int> modeClicks;
};

class ClassificationTest : public ::testing::Test {
protected:
    ClassificationTest() : cls(settings, &chart) {
        analysis::declareClassificationControls(settings);
        settings.select(kClassificationSection, "optMode", 0);  // ZANTO preset
    }
    void set(const char* name, const std::string& value) { settings.setText(kClassificationSection, name, value); }
    void select(const char* name, int index) { settings.select(kClassificationSection, name, index); }
    void tick(const char* name) { settings.setChecked(kClassificationSection, name, true); }

    // One point with equal lifetimes: f = A / sum A.
    analysis::ClassifyOutcome classify(std::array<float, 4> a, float tau, float tauAvg = 5, float signal = 50,
                                       int32_t index = 3) {
        return cls.MyClassify(a, {tau, tau, tau, tau}, tauAvg, signal, index, 0x123456, cut);
    }

    core::Settings settings;
    RecordingChart chart;
    Classification cls;
    std::vector<bool> cut = std::vector<bool>(10, false);
};

}  // namespace

TEST_F(ClassificationTest, DesignDefaults) {
    core::Settings fresh;
    analysis::declareClassificationControls(fresh);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optMode"), 3);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optCutoff_RE"), 1);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optCutoff_Tau"), 0);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optCutXYLogic"), 0);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optCutX"), 1);
    EXPECT_EQ(fresh.selectedIndex(kClassificationSection, "optCutY"), 0);
    EXPECT_FALSE(fresh.checked(kClassificationSection, "chkCutoffX"));
    EXPECT_EQ(fresh.text(kClassificationSection, "txtCutoff"), "0");
    // With the defaults nothing is cut unless the signal or lifetime is negative.
    Classification c(fresh);
    std::vector<bool> flags(3, false);
    c.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, 0, 0, 0, flags);
    EXPECT_FALSE(flags[0]);
    c.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, -0.5f, 1, 0, flags);
    EXPECT_TRUE(flags[1]);
}

TEST_F(ClassificationTest, WorkedExampleWithPresetZero) {
    const auto out = cls.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, 50, 4, 0xABCDEF, cut);
    ASSERT_TRUE(out.plotted);
    EXPECT_FLOAT_EQ(out.X, 0.5f);
    EXPECT_FLOAT_EQ(out.Y, 0.125f);
    ASSERT_EQ(chart.dots.size(), 1u);
    EXPECT_EQ(chart.dots[0].index, 4);
    EXPECT_EQ(chart.dots[0].color, 0xABCDEF);
    EXPECT_FALSE(chart.dots[0].cut);
}

TEST_F(ClassificationTest, SharesWeightAmplitudeTimesLifetime) {
    // Channel 3 holds all of the decay area when only its amplitude is non-zero:
    // X = CoefX(3) + offset, Y = CoefY(3) T(3) + offset.
    const auto out = cls.MyClassify({0, 0, 0, 2}, {1, 9, 9, 4}, 4, 50, 0, 0, cut);
    EXPECT_FLOAT_EQ(out.X, 6.0f);
    EXPECT_FLOAT_EQ(out.Y, 0.35f * 4);
    // Equal amplitudes, unequal lifetimes: shares follow A x T (1:2:3:4).
    const auto mixed = cls.MyClassify({1, 1, 1, 1}, {1, 2, 3, 4}, 2.5f, 50, 1, 0, cut);
    EXPECT_NEAR(mixed.X, (-7 * 1 - 1 * 2 + 4 * 3 + 6 * 4) / 10.0, 1e-6);
    EXPECT_NEAR(mixed.Y, (-0.25 * 1 * 1 - 0.2 * 2 * 2 + 0.35 * 3 * 3 + 0.35 * 4 * 4) / 10.0, 1e-6);
}

TEST_F(ClassificationTest, CoefficientModes) {
    struct Case {
        const char* what;
        int option;
        int32_t processMode;
        float x, y;  // for A = (1,1,1,1), T = 2
    };
    const Case cases[] = {
        {"ZANTO", 0, 1, 0.5f, 0.125f},
        {"Dravlin", 1, 0, (0 - 10 + 2 + 15) / 4.0f - 3, 0.9f * 2 * 0.75f - 4.5f},
        {"Custom", 2, 1, 0.5f, 0.7f * 2 - 5},
        {"As Acquired, standard log", 3, 0, 0.5f, 0.125f},
        {"As Acquired, Dravlin log", 3, 1, (0 - 10 + 2 + 15) / 4.0f - 3, 0.9f * 2 * 0.75f - 4.5f},
    };
    for (const Case& c : cases) {
        select("optMode", c.option);
        chart.modeClicks.clear();
        cls.MyMode(c.processMode);
        EXPECT_EQ(chart.modeClicks, c.option == 3 ? std::vector<int>{3} : std::vector<int>{}) << c.what;
        const auto out = classify({1, 1, 1, 1}, 2);
        EXPECT_NEAR(out.X, c.x, 1e-6) << c.what;
        EXPECT_NEAR(out.Y, c.y, 1e-6) << c.what;
    }
    // A process mode other than 0 or 1 keeps the last log's mode.
    cls.MyMode(7);
    EXPECT_EQ(cls.LogMode, 1);
    // Switching to Custom uses the custom set for the same log; edited
    // coefficients act at once, "Defaults" restores them.
    select("optMode", 2);
    cls.CustomX = {1, 1, 1, 1, 1};
    EXPECT_NEAR(classify({1, 1, 1, 1}, 2).X, 2.0f, 1e-6);
    cls.ResetCustomCoefficients();
    EXPECT_NEAR(classify({1, 1, 1, 1}, 2).X, 0.5f, 1e-6);
}

TEST_F(ClassificationTest, ValuesEqualToACutoffNeverCut) {
    // Worked example: X = 0.5, Y = 0.125, TauAvg 2, signal 50; the chart
    // cutoffs are set to the point's own single-precision coordinates.
    const auto first = cls.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, 50, 5, 0, cut);
    set("txtCutoff_X", QString::number(double(first.X), 'g', 9).toStdString());
    set("txtCutoff_Y", QString::number(double(first.Y), 'g', 9).toStdString());
    set("txtCutoff", "50");
    set("txtCutoffTau", "2");
    tick("chkCutoffX");
    tick("chkCutoffY");
    select("optCutXYLogic", 1);
    for (int side = 0; side < 2; ++side) {
        select("optCutX", side);
        select("optCutY", side);
        const auto out = cls.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, 50, 5, 0, cut);
        EXPECT_TRUE(out.plotted);
        EXPECT_FALSE(cut[5]) << "side " << side;
    }
}

TEST_F(ClassificationTest, ReAndLifetimeCutoffActions) {
    struct Case {
        const char* what;
        float signal, tauAvg;
        int reAction, tauAction;  // 0 "No color fill", 1 "No plot && No fill"
        bool cutFlag, plotted;
    };
    const Case cases[] = {
        {"above both", 60, 8, 1, 1, false, true},
        {"RE cut, no colour fill", 40, 8, 0, 1, true, true},
        {"RE cut, no plot", 40, 8, 1, 0, true, false},
        {"lifetime cut, no colour fill", 60, 4, 1, 0, true, true},
        {"lifetime cut, no plot", 60, 4, 0, 1, true, false},
        {"both cut, only one says no plot", 40, 4, 0, 1, true, false},
    };
    set("txtCutoff", "50");
    set("txtCutoffTau", "5.0 ns");  // leading number
    // Chart cutoffs that would cut every plotted point: a point that is not
    // plotted never reaches them.
    tick("chkCutoffX");
    set("txtCutoff_X", "-100");
    for (const Case& c : cases) {
        select("optCutoff_RE", c.reAction);
        select("optCutoff_Tau", c.tauAction);
        cut.assign(10, false);
        chart.dots.clear();
        const auto out = classify({1, 1, 1, 1}, 2, c.tauAvg, c.signal, 2);
        EXPECT_EQ(out.plotted, c.plotted) << c.what;
        EXPECT_EQ(chart.dots.size(), c.plotted ? 1u : 0u) << c.what;
        if (c.plotted) {
            EXPECT_TRUE(chart.dots[0].cut) << c.what << ": the X cutoff cuts every plotted point";
        } else {
            EXPECT_EQ(cut[2], c.cutFlag) << c.what;
        }
    }
}

TEST_F(ClassificationTest, ChartCutoffCombinations) {
    // Worked example point: X = 0.5, Y = 0.125.
    struct Case {
        const char* what;
        bool useX, useY;
        int logic;  // 0 And, 1 Or
        float cutX;
        int sideX;  // 0 Left (X < cutX), 1 Right
        float cutY;
        int sideY;  // 0 Below (Y < cutY), 1 Above
        bool cut;
    };
    const Case cases[] = {
        {"nothing ticked", false, false, 0, 9, 0, 9, 0, false},
        {"And: both past", true, true, 0, 1, 0, 1, 0, true},
        {"And: only X past", true, true, 0, 1, 0, 0, 0, false},
        {"And: only Y ticked decides alone", false, true, 0, 9, 1, 1, 0, true},
        {"And: only X ticked decides alone", true, false, 0, 1, 0, -5, 1, true},
        {"Or: only Y past", true, true, 1, 0, 0, 1, 0, true},
        {"Or: neither past", true, true, 1, 0, 0, 0, 0, false},
        {"Right of the cutoff", true, false, 1, 0.4f, 1, 0, 0, true},
        {"Above the cutoff", false, true, 1, 0, 0, 0.1f, 1, true},
        {"Left side not past", true, false, 1, 0.4f, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        settings.setChecked(kClassificationSection, "chkCutoffX", c.useX);
        settings.setChecked(kClassificationSection, "chkCutoffY", c.useY);
        select("optCutXYLogic", c.logic);
        set("txtCutoff_X", QString::number(c.cutX, 'f', 6).toStdString());
        set("txtCutoff_Y", QString::number(c.cutY, 'f', 6).toStdString());
        select("optCutX", c.sideX);
        select("optCutY", c.sideY);
        cut.assign(10, false);
        chart.dots.clear();
        const auto out = cls.MyClassify({1, 1, 1, 1}, {2, 2, 2, 2}, 2, 50, 7, 0, cut);
        EXPECT_TRUE(out.plotted) << c.what;
        EXPECT_EQ(cut[7], c.cut) << c.what;
        ASSERT_EQ(chart.dots.size(), 1u);
        EXPECT_EQ(chart.dots[0].cut, c.cut) << c.what;
    }
}

TEST_F(ClassificationTest, FlagsAreOnlyEverSet) {
    cut[3] = true;  // cut earlier in this reprocessing
    const auto out = classify({1, 1, 1, 1}, 2);
    EXPECT_TRUE(out.plotted);
    EXPECT_TRUE(cut[3]);
    EXPECT_TRUE(chart.dots.back().cut);  // drawn white whatever set the flag
}

TEST_F(ClassificationTest, PointsWithoutDecayAreaOrOutsideTheTable) {
    // No decay area: no shares and no chart position, but no failure either.
    EXPECT_FALSE(cls.MyClassify({0, 0, 0, 0}, {5, 5, 5, 5}, 5, 50, 1, 0, cut).plotted);
    EXPECT_FALSE(cls.MyClassify({1, -1, 0, 0}, {5, 5, 5, 5}, 5, 50, 1, 0, cut).plotted);
    EXPECT_TRUE(chart.dots.empty());
    // An index outside the flag table is classified and plotted, and sets nothing.
    set("txtCutoff", "100");
    select("optCutoff_RE", 0);
    EXPECT_TRUE(classify({1, 1, 1, 1}, 2, 5, 50, 10).plotted);
    EXPECT_TRUE(classify({1, 1, 1, 1}, 2, 5, 50, -1).plotted);
    EXPECT_EQ(cut, std::vector<bool>(10, false));
}

// The boxes are read once for a run of points, and again after any change of
// the store: a typed cutoff, a cleared section, a new default.
TEST_F(ClassificationTest, BoxesAreReadAgainAfterTheStoreChanges) {
    set("txtCutoff", "50");
    select("optCutoff_RE", 1);
    EXPECT_FALSE(classify({1, 1, 1, 1}, 2, 8, 40).plotted);
    settings.clearSection(kClassificationSection);
    settings.select(kClassificationSection, "optMode", 0);
    EXPECT_TRUE(classify({1, 1, 1, 1}, 2, 8, 40).plotted) << "cutoff back at its default 0";
    settings.declare(kClassificationSection, 100, "txtCutoff", -1, "45");
    EXPECT_FALSE(classify({1, 1, 1, 1}, 2, 8, 40).plotted) << "the new default cuts again";
}
