#pragma once
// The application as the program starts it, offscreen: a scripted prompter, a
// recording desktop, the command line's switches applied and no saved options
// file (every test shares one data root). The example log ships with the
// program's data.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/desktop.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"

namespace apptest {

inline const std::string kExampleLog =
    std::string(RYN_PROGRAM_DATA_DIR) + "/example data/Example_001.lif.raw.bin";

// Runs the event loop until done() holds; done()'s last answer. Its bound (two minutes) is no wait
// a busy machine reaches: it only ends a test that is broken (a count of rounds was reached in well
// under a second by an idle event loop while a thread of its own still listed a folder).
template <typename F>
bool runUntil(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 120000) QCoreApplication::processEvents();
    return done();
}

struct MainRig {
    // Every rig starts without a saved options file (the test program shares one data root).
    static bool noOptions() {
        std::filesystem::remove(modIni::OptionsPath());
        return true;
    }
    bool fresh = noOptions();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn;
    explicit MainRig(std::vector<std::string> args = {"/F"}) : ryn(prompter, desktop, app::parseCommandLine(args)) {
        ryn.applyStartSwitches();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The command window's button of that object name.
    QAbstractButton* commandButton(const char* name) {
        return ryn.commandWindow().findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    int messages(const std::string& text) const {
        int n = 0;
        for (const auto& m : prompter.messages()) n += m == text;
        return n;
    }
};

}  // namespace apptest
