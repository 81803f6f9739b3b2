// The serial-port set-up: rows loaded from the hub's ports, applied back on
// close, and the Retry/Cancel question for a refused value.
#include "acquisition/comm_setup.h"

#include <gtest/gtest.h>

#include "acquisition/fch.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/io/serial_port.h"
#include "sim/pty_device.h"

namespace {

using acquisition::CommSetup;
using acquisition::kCommSection;

struct Rig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    sim::PtyDevice dev;
    CommSetup window{hub, settings, prompter};
    Rig() {
        hub.setDeviceResolver([this](int) { return dev.slaveName(); });
    }
    void set(const char* name, int row, const std::string& value) {
        settings.setText(kCommSection, name, row, value);
    }
};

TEST(CommSetup, LoadShowsTheHubPortsAndCloseAppliesOnlyDifferences) {
    Rig r;
    EXPECT_EQ(r.settings.text(kCommSection, "txtSetting", 2), "9600,n,8,1");  // design text of the window
    ASSERT_TRUE(r.hub.Comm(0).setPortOpen(true)) << r.hub.Comm(0).lastError().toStdString();
    r.window.Show();
    ASSERT_TRUE(r.window.loaded());
    const char* settings[] = {"115200,n,8,1", "9600,n,8,1", "4800,n,8,1", "9600,n,8,1"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.settings.integer(kCommSection, "cmbCommPort", -2, i), 4 + i);
        EXPECT_EQ(r.settings.integer(kCommSection, "cmbHandshaking", -2, i), 0);
        EXPECT_EQ(r.settings.text(kCommSection, "txtSetting", i), settings[i]);
    }

    // Edits: GPS on port 9 at 9600, display with RTS/CTS.
    r.set("cmbCommPort", 2, "8");
    r.set("txtSetting", 2, "9600,n,8,1");
    r.set("cmbHandshaking", 1, "2");
    std::array<int, 4> shown{};
    r.window.setShowPorts([&](const std::array<int, 4>& ports) { shown = ports; });
    r.window.CloseBox();
    EXPECT_EQ(shown, (std::array<int, 4>{5, 6, 9, 8}));
    EXPECT_FALSE(r.window.loaded());
    EXPECT_TRUE(r.prompter.messages().empty());
    EXPECT_EQ(r.hub.Comm(2).commPort(), 9);
    EXPECT_EQ(r.hub.Comm(2).settings(), "9600,n,8,1");
    EXPECT_EQ(r.hub.Comm(1).handshaking(), 2);
    EXPECT_TRUE(r.hub.Comm(0).portOpen());   // reopened
    EXPECT_FALSE(r.hub.Comm(2).portOpen());  // was closed: stays closed
    EXPECT_EQ(r.hub.Comm(0).commPort(), 5);

    // A port number outside 1..16 shows no selection.
    r.hub.Comm(3).setCommPort(20);
    r.window.Show();
    EXPECT_EQ(r.settings.integer(kCommSection, "cmbCommPort", -2, 3), -1);
}

TEST(CommSetup, RefusedValuesAskRetryOrCancel) {
    Rig r;
    r.window.Show();
    r.set("txtSetting", 0, "fast,n,8,1");
    r.set("cmbHandshaking", 1, "7");
    r.set("cmbCommPort", 3, "10");
    r.prompter.answerBool(false);  // Cancel: skip the settings text of row 0
    r.prompter.answerBool(true);   // Retry on the handshaking of row 1
    bool shown = false;
    r.window.setShowPorts([&](const std::array<int, 4>&) { shown = true; });
    ASSERT_TRUE(r.hub.Comm(0).setPortOpen(true)) << r.hub.Comm(0).lastError().toStdString();
    r.window.CloseBox();
    const auto msgs = r.prompter.messages();
    ASSERT_EQ(msgs.size(), 2u);
    for (const auto& rec : r.prompter.records()) EXPECT_EQ(rec.kind, core::ScriptedPrompter::Kind::RetryCancel);
    EXPECT_EQ(msgs[0],
              "Invalid property on Comm Setup form\nCheck the following property: Depth - Settings\n"
              "Retry to edit Comm Setup, Cancel to abort this property change");
    EXPECT_EQ(msgs[1],
              "Invalid property on Comm Setup form\nCheck the following property: Display - Handshaking\n"
              "Retry to edit Comm Setup, Cancel to abort this property change");
    EXPECT_EQ(r.hub.Comm(0).settings(), "115200,n,8,1");
    // Retry stops at once but opens again the ports that were open on entry.
    EXPECT_TRUE(r.hub.Comm(0).portOpen());
    EXPECT_FALSE(r.hub.Comm(1).portOpen());
    EXPECT_EQ(r.hub.Comm(3).commPort(), 8);  // row 3 not reached
    EXPECT_FALSE(shown);
    // The window stays loaded with the operator's entries.
    EXPECT_TRUE(r.window.loaded());
    r.window.Show();
    EXPECT_EQ(r.settings.text(kCommSection, "txtSetting", 0), "fast,n,8,1");
}

}  // namespace
