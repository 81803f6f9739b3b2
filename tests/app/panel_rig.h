#pragma once
// The control panel's logic on a hub whose serial ports lead nowhere unless a
// simulator is attached, with a scripted prompter, a recording desktop and a
// host that records every call it gets.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/fch.h"
#include "app/app_state.h"
#include "app/control_panel/panel_host.h"
#include "app/control_panel/tab_logic.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/absent_port.h"
#include "support/quiet_panel_host.h"
#include "support/state_wait.h"

namespace apptest {

// Turns the overridden calls that change something into short strings, kept in call order, so a
// test can check both what happened and in which sequence. The strings are the contract with the
// tests: changing a word here changes what they must look for.
class RecordingHost : public testsupport::QuietPanelHost {
  public:
    std::vector<std::string> calls;
    bool spectrometerOK = false;
    bool spectrometerGone = false;

    // Matches the whole string, arguments included: "redraw" does not count "redraw-skip", and an
    // autoscale call is found only with its step, as in "autoscale 1".
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    // Forgets the calls only; the two spectrometer flags and browseFolder keep their values.
    void clear() { calls.clear(); }

    void displayRefresh(bool skip) override { calls.push_back(skip ? "redraw-skip" : "redraw"); }
    void butterflyReload() override { calls.push_back("butterfly"); }
    void calloutAutoScale(int step) override { calls.push_back("autoscale " + std::to_string(step)); }
    void commandUnits(const std::string& d, const std::string& r, const std::string& h) override {
        calls.push_back("units " + d + " " + r + " " + h);
    }
    void graphsSetUnits() override { calls.push_back("graph units"); }
    void hammerReadout(bool on) override { calls.push_back(on ? "hammer on" : "hammer off"); }
    void conductivityReadoutEnabled(bool on) override { calls.push_back(on ? "cond on" : "cond off"); }
    // The cast drops the fraction, so 12.9 is recorded as "cond 12"; tests cannot tell values
    // apart that differ only after the decimal point.
    void readoutCond(float c) override { calls.push_back("cond " + std::to_string(static_cast<int>(c))); }
    // The unnamed float is left out of the record, so a test cannot check it through calls.
    void presFlowReadouts(const std::string& f, const std::string& p, const std::string& d, float) override {
        calls.push_back("presflow " + f + " " + p + " " + d);
    }
    void presFlowFrames(bool on) override { calls.push_back(on ? "pf frames on" : "pf frames off"); }
    void setContinuousLog(bool on) override { calls.push_back(on ? "continuous on" : "continuous off"); }
    void setGpsLog(bool on) override { calls.push_back(on ? "gps log on" : "gps log off"); }
    void clearKeepLastTitle() override { calls.push_back("keep title off"); }
    // Both spectrometer queries answer from the public flags, which a test sets beforehand, and
    // leave no entry in calls.
    bool spectrometerStatusOK() const override { return spectrometerOK; }
    bool spectrometerLost() const override { return spectrometerGone; }
    void loadRawLog(const std::string& p) override { calls.push_back("load " + p); }
    void loadRawLogColor(const std::string& p) override { calls.push_back("load colour " + p); }
    void setInitDir(const std::string& f) override { calls.push_back("init dir " + f); }
    // Kept apart from calls: only the latest folder survives, and clear() does not reset it.
    void setBrowseFolder(const std::string& f) override { browseFolder = f; }
    std::string browseFolder;
    void emulateButtonToggle(int i) override { calls.push_back("emulate " + std::to_string(i)); }
    void specSettingsRefresh(int t) override { calls.push_back("spectrometer " + std::to_string(t)); }
};

// Member order matters: members are built from top to bottom, and the hub and the tab logic take
// the ones above them in their initialisers.
struct PanelRig {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    RecordingHost host;
    app::AppState state;
    fCH hub{settings, prompter};
    std::map<int, QString> devices;  // port number -> pseudo-terminal
    app::TabLogic tab{settings, hub, prompter, desktop, host, state};

    PanelRig() {
        // The map is read at each lookup, so a test can add a pseudo-terminal after the rig is
        // built. Testing count() first keeps operator[] from inserting an empty entry for an
        // unknown port. The lambda holds this, so it is tied to this rig's address.
        hub.setDeviceResolver(
            [this](int n) { return devices.count(n) ? devices[n] : testsupport::absentPort(); });
        state.gGuiReady = true;
    }
    std::string text(const char* name, int index = -1) const { return settings.text("Tab", name, index); }
    void set(const char* name, const std::string& value, int index = -1) {
        settings.setText("Tab", name, index, value);
    }
    bool checked(const char* name, int index = -1) const { return settings.checked("Tab", name, index); }
    // Waits for the Browse tab's looks at its folders and files to answer (they run off this thread).
    bool looked() {
        QElapsedTimer t;
        t.start();
        // Processing events lets deliveries queued for this thread arrive while it waits. Returns
        // true at once when no look is pending, and false once the time limit has passed.
        while (tab.browseLooking()) {
            if (t.elapsed() > testsupport::kStateWaitMs) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

}  // namespace apptest
