// Renders the zero-depth question (with and without the dye note), the progress
// window during a reprocessing, the external-data window (LIF and colour mode,
// after the import filled its file fields), the plot history, the hardware
// status (all working; the electronics unit off; emulation while recording),
// the generic log information, the About box, the shortcut list (LIF and colour), the
// waveform-processing options and the advanced options.
#include "render_registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "app/options/frm_about.h"
#include "app/options/frm_generic.h"
#include "app/options/frm_shortcuts.h"
#include "app/start/frm_status.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"

#include "app/recording/baseline.h"
#include "app/options/frm_adv_options.h"
#include "app/options/frm_extra_plot.h"
#include "app/options/frm_plot_choice.h"
#include "app/options/frm_progress.h"
#include "app/options/frm_wave_math.h"
#include "app/control_panel/frm_zero_depth.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"

namespace {

// Events are processed between show and grab so that the picture has the finished layout. The
// callers join the result with "&=", which does not short-circuit, so every picture is tried even
// after one has failed.
bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// An instrument chain for the status pictures; nothing is pinged.
struct ChainState : app::StatusSources {
    // The defaults describe a chain where everything answers and nothing records; each picture
    // changes only the members it needs.
    bool unitOn = true, depthAnswers = true, displayAnswers = true, recording = false;
    int mode = 1;
    bool scopeOK() override { return true; }
    std::string scopeAddress() override { return "scope"; }
    std::string unitAddress() override { return "unit"; }
    // The two addresses are plain marks that tell the targets apart: "scope" always answers, any
    // other address only while unitOn is set. With the unit off, ping("scope") is still true and
    // ping("unit") is false.
    bool ping(const std::string& address) override { return address == "scope" || unitOn; }
    bool acquiring() override { return recording; }
    void displayInit() override {}
    void depthPanelRefresh() override {}
    // Does nothing, so the window's logic cannot pump events through its source; the loop in
    // saveStatus does that.
    void processEvents() override {}
    bool depthOK() override { return depthAnswers; }
    int depthMode() override { return mode; }
    // The same depth as the text "3.750" of rawDepth; change both together so that the picture
    // does not contradict itself.
    float depthRawFt() override { return 3.75f; }
    bool metric() override { return false; }
    bool displayOK() override { return displayAnswers; }
    std::string rawCond() override { return "2.481"; }
    std::string rawDepth() override { return "3.750"; }
    std::string rawHammer() override { return "117"; }
    bool conductivityLogged() override { return true; }
    bool blowCountsLogged() override { return false; }
};

// Takes one picture of the given chain in a window of its own. The chain is held by reference and
// read while the window lives, so it must not change before this returns.
bool saveStatus(ChainState& chain, const QString& path) {
    app::frmStatus w(chain, "", nullptr);
    QElapsedTimer t;
    // Event processing lets the network check finish, in slices of at most 20 ms. After 5 seconds
    // the wait is given up without an error and the picture shows whatever state was reached.
    t.start();
    while (w.logic().networkBusy() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Both timers are stopped so that no tick changes the window during the save, whose event
    // processing could deliver one. One tick is then made by hand, to bring the display up to the
    // state the check ended in.
    w.Timer1().stop();
    w.Timer2().stop();
    w.Timer1_Timer();
    return save(w, path);
}

}  // namespace

RYN_RENDER(options) {
    bool ok = true;
    {
        app::frmZeroDepth q(false, [](acq::ZeroAnswer) {}, nullptr);
        // Replaced before save shows the window, so that the render makes no sound.
        q.beep = [] {};
        ok &= save(q, folder + "/frmZeroDepth.png");
    }
    {
        app::frmZeroDepth q(true, [](acq::ZeroAnswer) {}, nullptr);
        q.beep = [] {};
        ok &= save(q, folder + "/frmZeroDepth_presflow.png");
    }
    {
        app::frmProgress p(nullptr);
        p.progressShow();
        // Fixed texts stand in for a running job; no processing takes place.
        p.progressInfo("Computing Individual Channel Decay");
        p.progressText("1234 of 2816");
        ok &= save(p, folder + "/frmProgress.png");
    }
    for (bool colour : {false, true}) {
        // The import callback is empty, so the fields below are set directly, by name, as an
        // import would leave them.
        app::frmExtraPlot w(colour, [](const std::string&) {}, nullptr);
        w.field("txtFile")->setText("/home/field/data/site 12/conductivity_B07.txt");
        w.field("txtCols")->setText("6");
        w.field("txtHeader")->setText("2");
        w.field("txtTitle")->setText("Conductivity");
        ok &= save(w, folder + (colour ? "/frmExtraPlot_colour.png" : "/frmExtraPlot.png"));
    }
    {
        app::frmPlotChoice w([](int) {}, [] {}, nullptr);
        // Each row is name, time and note separated by tabs, the name padded to ten characters.
        // The second row ends in a tab to show an entry with an empty note.
        w.fill({"PLOT_1    \t3/2/2026 9:14:02 AM\tfirst look",
                "PLOT_2    \t3/2/2026 10:40:51 AM\t",
                "PLOT_3    \t3/3/2026 2:05:33 PM\tfor the report"},
               2);
        ok &= save(w, folder + "/frmPlotChoice.png");
    }
    {
        ChainState chain;
        ok &= saveStatus(chain, folder + "/frmStatus.png");
        chain.unitOn = false;
        chain.displayAnswers = false;
        ok &= saveStatus(chain, folder + "/frmStatus_unit_off.png");
        // A fresh chain switches the unit and the display on again; without it the emulation
        // picture would also show them failing.
        chain = ChainState{};
        chain.mode = 0;
        chain.recording = true;
        ok &= saveStatus(chain, folder + "/frmStatus_emulation.png");
    }
    {
        core::Settings settings;
        // The controls are declared in the settings before the window is built on them.
        app::declareGenericControls(settings);
        app::frmGeneric w(settings, nullptr);
        ok &= save(w, folder + "/frmGeneric.png");
    }
    {
        core::ScriptedPrompter prompter;
        auto* w = new app::frmAbout(app::SysInfoLauncher(prompter), nullptr);
        // The window is deleted within the block, while the prompter given to its launcher still
        // exists.
        ok &= save(*w, folder + "/frmAbout.png");
        delete w;
    }
    for (bool colour : {false, true}) {
        app::frmShortcuts w(colour, nullptr);
        ok &= save(w, folder + (colour ? "/frmShortcuts_colour.png" : "/frmShortcuts.png"));
    }
    {
        // The processing options with a log that has a baseline, valley summing and a custom scale on.
        core::Settings settings;
        // The objects refer to one another, so the order of declaration counts: the waveform needs
        // the modes and arrays, the logic needs the waveform, the baseline needs the files and the
        // logic, and the window needs both logics. They are destroyed in reverse, the window
        // first.
        core::Modes modes;
        core::LogArrays arrays;
        core::ScriptedPrompter prompter;
        core::cRYN_Waveform wave(modes, arrays, settings, prompter);
        core::cRYN_Data data;
        modFileIO::FileIOHooks hooks;
        modFileIO::Context files(data, arrays, modes, settings, prompter, hooks);
        app::WaveMathLogic logic(settings, modes, wave);
        app::BaselineLogic baseline(files, logic);
        app::frmWaveMath w(logic, baseline);
        // The options are changed after the window exists, so the picture also depends on the
        // window following its settings.
        settings.setCheckState("WaveMath", "chkAverage", 1);
        settings.setText("WaveMath", "cboAverage", "7");
        settings.setCheckState("WaveMath", "chkValley", 1);
        baseline.Baseline_Toggle(true, true);
        ok &= save(w, folder + "/frmWaveMath.png");
    }
    {
        // The advanced options as loaded, then with the rate column off (hammer rate disabled).
        core::Settings settings;
        core::ScriptedPrompter prompter;
        app::AdvOptionsLogic logic(settings, prompter);
        app::frmAdvOptions w(logic);
        ok &= save(w, folder + "/frmAdvOptions.png");
        // The same window is used again without being rebuilt, so a difference from the first
        // picture shows that it took over the changed settings.
        settings.setCheckState("AdvOptions", "chk2nd_Plot_Rate", 0);
        settings.setText("AdvOptions", "txtQuality", "10");
        ok &= save(w, folder + "/frmAdvOptions_rate_off.png");
    }
    return ok;
}
