/*
 * Checks a store of option controls, each found by section and name in any letter case. A
 * declaration gives the section, position, name, element index (-1 where the control is not part
 * of an array) and default text. Text put in with setText is read back as a number, an integer or
 * a check state, and text that cannot be read so yields a default. Each test builds its own
 * Settings, so nothing carries over between tests.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_locale.h"

namespace {


TEST(Settings, DeclaredDefaultsAndCaseInsensitiveNames) {
    core::Settings s;
    s.declare("AdvOptions", 12, "txtDelayTime", -1, "50");
    s.declare("AdvOptions", 13, "chkReplay", -1, "0");
    EXPECT_EQ(s.text("advoptions", "TXTDELAYTIME"), "50");
    EXPECT_DOUBLE_EQ(s.number("AdvOptions", "txtDelayTime"), 50.0);
    EXPECT_FALSE(s.checked("AdvOptions", "chkReplay"));
    s.setChecked("AdvOptions", "chkreplay", true);
    EXPECT_TRUE(s.checked("AdvOptions", "chkReplay"));
    EXPECT_EQ(s.text("Tab", "unknown"), "");
    // An undeclared control has no default of its own: its text is empty and the caller's 7 comes
    // back.
    EXPECT_EQ(s.integer("Tab", "unknown", 7), 7);
}

TEST(Settings, NumbersAcceptCommaOrPoint) {
    core::Settings s;
    s.setText("WaveMath", "txtAvgInterval", "0,25");
    EXPECT_DOUBLE_EQ(s.number("WaveMath", "txtAvgInterval"), 0.25);
    s.setText("WaveMath", "txtAvgInterval", "garbage");
    EXPECT_DOUBLE_EQ(s.number("WaveMath", "txtAvgInterval", -1.0), -1.0);
}

TEST(Settings, NumbersReadTheSameUnderAGermanProcessLocale) {
    // With a German numeric locale the C library's parsing takes the comma as decimal sign and
    // stops at the point, so "0.25" would read as 0. The scope must be in force before the reads
    // below.
    testsupport::ScopedNumericLocale german;
    ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale: scripts/install-deps generates it";
    core::Settings s;
    for (const char* text : {"0,25", "0.25", " 0.25 "}) {
        s.setText("WaveMath", "txtAvgInterval", text);
        EXPECT_DOUBLE_EQ(s.number("WaveMath", "txtAvgInterval"), 0.25) << text;
    }
    s.setText("Serial", "cmbCommPort", "7.9");
    // The fraction is cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(s.integer("Serial", "cmbCommPort"), 7);
}

TEST(Settings, NumbersNoIntHoldsReadAsTheDefault) {
    // An options file edited by hand, or written by another program.
    core::Settings s;
    s.declare("Serial", 3, "cmbCommPort", -1, "2");
    s.declare("AdvOptions", 13, "chkReplay", -1, "1");
    s.declare("AdvOptions", 12, "txtDelayTime", -1, "50");
    // 2147483648 is one past the largest int, 1e999 overflows even a double, and -1e30 is a finite
    // double that no int holds.
    const char* outOfRange[] = {"99999999999", "-99999999999", "2147483648", "1e999", "nan", "inf", "-1e30"};
    for (const char* text : outOfRange) {
        SCOPED_TRACE(text);
        s.setText("Serial", "cmbCommPort", text);
        // The declared default 2 wins over the caller's -1, which serves only controls without a
        // declaration.
        EXPECT_EQ(s.integer("Serial", "cmbCommPort", -1), 2);
        s.setText("AdvOptions", "chkReplay", text);
        EXPECT_EQ(s.checkState("AdvOptions", "chkReplay"), 1);
        EXPECT_TRUE(s.checked("AdvOptions", "chkReplay"));
        s.setText("Tab", "undeclared", text);
        EXPECT_EQ(s.integer("Tab", "undeclared", 7), 7);
    }
    for (const char* text : {"1e999", "nan", "-inf"}) {
        s.setText("AdvOptions", "txtDelayTime", text);
        EXPECT_DOUBLE_EQ(s.number("AdvOptions", "txtDelayTime", -1.0), 50.0) << text;
    }
    // In range: whole part as before; the edges of an int.
    s.setText("Serial", "cmbCommPort", "2147483647");
    EXPECT_EQ(s.integer("Serial", "cmbCommPort"), 2147483647);
    // The whole part decides whether the number fits: -2147483648.9 lies below the smallest int,
    // yet cutting the fraction leaves exactly that int.
    s.setText("Serial", "cmbCommPort", "-2147483648,9");
    EXPECT_EQ(s.integer("Serial", "cmbCommPort"), -2147483647 - 1);
    s.setText("Serial", "cmbCommPort", "7,9");
    EXPECT_EQ(s.integer("Serial", "cmbCommPort"), 7);
}

TEST(Settings, OptionArraySelectsOneElement) {
    core::Settings s;
    // The five elements share one name and position and differ by index; element 1 alone starts as
    // True.
    for (int i = 0; i < 5; ++i) s.declare("Tab", 40, "optDepthType", i, i == 1 ? "True" : "False");
    EXPECT_EQ(s.selectedIndex("Tab", "optDepthType"), 1);
    s.select("Tab", "optDepthType", 3);
    EXPECT_EQ(s.selectedIndex("Tab", "optDepthType"), 3);
    // Selecting element 3 has to clear element 1, as one element at a time is selected.
    EXPECT_FALSE(s.selected("Tab", "optDepthType", 1));
}

TEST(Settings, ListenersHearChangesOnly) {
    core::Settings s;
    s.declare("Tab", 1, "chkGPS_Log", -1, "0");
    std::vector<std::string> heard;
    int id = s.subscribe([&](const std::string& sec, const std::string& name, int, const std::string& v) {
        heard.push_back(sec + "/" + name + "=" + v);
    });
    s.setText("tab", "chkgps_log", "0");  // same as the default: no change
    s.setText("tab", "chkgps_log", "1");
    s.setText("tab", "chkgps_log", "1");
    s.unsubscribe(id);
    s.setText("tab", "chkgps_log", "0");
    ASSERT_EQ(heard.size(), 1u);
    // The listener is given the names as declared, not in the lower case the caller used.
    EXPECT_EQ(heard[0], "Tab/chkGPS_Log=1");
}

TEST(Settings, ControlsComeInPositionOrder) {
    core::Settings s;
    // Declared out of order on purpose: the list goes by position, then by element index, so 2/0,
    // 2/1, 5/-1.
    s.declare("Tab", 5, "txtB", -1, "");
    s.declare("Tab", 2, "optA", 1, "False");
    s.declare("Tab", 2, "optA", 0, "True");
    auto c = s.controls("tab");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].name, "optA");
    EXPECT_EQ(c[0].index, 0);
    EXPECT_EQ(c[2].name, "txtB");
}

}  // namespace
