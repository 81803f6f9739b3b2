// Renders the oxygen window after an oxygen push recorded on the sensor
// simulator, and the wavelength-series window connected to the monochromator
// simulator, to PNG files.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "app/field_checks/frm_o2.h"
#include "app/field_checks/frm_wtm.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "instruments/acton/cryn_acton.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "instruments/o2/cryn_o2.h"
#include "logfiles/file_io.h"
#include "render_registry.h"
#include "sim/acton_sim.h"
#include "support/absent_port.h"
#include "support/quiet_hub_ui.h"

namespace {

// Shows the window and lets pending events run first, so that layout and painting are done before
// the grab. The window stays visible afterwards. Callers put this call ahead of "&& ok" so that an
// earlier failure does not skip a later picture.
bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// Answers the recorder's file questions without a dialog: the choice is always 1 and the path is
// the one set beforehand. The hub pointer is not owned and starts null, so it must be set before
// the recorder can call keepRawLog.
struct Files : acq::RecordFiles {
    fCH* hub = nullptr;
    std::string path;
    std::int32_t chooseRawLog() override { return 1; }
    std::string chosenRawLog() const override { return path; }
    void keepRawLog() override { hub->cData().File_FullPath(path); }
};

}  // namespace

RYN_RENDER(o2_wtm) {
    bool ok = true;
    QTemporaryDir dir;
    {
        core::Settings settings;
        core::ScriptedPrompter prompter;
        fCH hub(settings, prompter);
        // Every device number resolves to the absent port, so no real instrument is opened; the
        // readings come from feed and the depth from its emulation.
        hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
        hub.modes.gO2Mode = true;
        acq::HubFileHooks hooks(hub);
        modFileIO::Context files(hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks);
        testsupport::QuietHubUi ui;
        Files recFiles;
        recFiles.hub = &hub;
        recFiles.path = dir.filePath("O2_001.o2.raw.bin").toStdString();
        acq::Recorder rec(hub, files, settings, prompter, ui, recFiles);
        rec.gFirstPushDone = true;
        rec.o2PassPauseMs = 0;
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();

        // The callbacks hold the recorder by reference, so the window must not outlive it; this is
        // why the window is deleted at the end of the block.
        app::O2Window::Services s;
        s.recordStart = [&rec] { rec.RecordLogO2_Start(); };
        s.requestStop = [&rec] { rec.RequestStop(); };
        QPointer<app::frmO2> holder;
        app::frmO2& w = app::openO2Window(holder, s, nullptr);
        w.place(QRect(0, 0, 300, 228), 116);  // the command window at its design size
        w.move(0, 0);
        rec.setOxygenButtons(&w.logic());
        ok = save(w, folder + "/frmO2_idle.png") && ok;
        rec.RecordLogO2_Start();
        // A push through a layer with less oxygen: readings every 0.1 ft.
        for (int i = 0; i < 40; ++i) {
            // The O value falls by 30 a reading from 2090 to 1340 at i = 25, then rises by a net
            // 15 a reading, to 1355 at i = 26 and 1550 at i = 39. The lowest point therefore lies
            // inside the push and not at its end.
            const int oxygen = 2090 - 30 * i + (i > 25 ? 45 * (i - 25) : 0);
            hub.cO2().feed("A" + QByteArray::number(41250 - 120 * i) + ";P" + QByteArray::number(2480 + 7 * i) +
                           ";T1875;O" + QByteArray::number(oxygen) + ";E0\r\n");
            io::pauseMs(5);
        }
        ok = save(w, folder + "/frmO2_recording.png") && ok;
        // The order matters: the stop is only a request, and lastWriteOk tells about this push
        // only after waitForEnd has returned.
        rec.RequestStop();
        rec.waitForEnd();
        w.logic().setLogInMemory(rec.lastWriteOk());
        if (!rec.lastWriteOk()) std::fprintf(stderr, "oxygen log not written: %s\n", prompter.lastMessage().c_str());
        // If the log was not written, the save is not reached and there is no picture after the
        // push.
        ok = rec.lastWriteOk() && save(w, folder + "/frmO2_after_push.png") && ok;
        delete holder.data();
    }
    {
        core::Settings settings;
        core::ScriptedPrompter prompter;
        fCH hub(settings, prompter);
        sim::ActonSim mono;
        const QString device = mono.slaveName();
        // All device numbers lead to the simulator's terminal. The lambda keeps its own copy of
        // the name.
        hub.setDeviceResolver([device](int) { return device; });
        hub.cActon().setCommandPauseMs(0);
        app::frmWTM w(hub.cActon(), settings, {});
        w.resize(230, 310);
        ok = save(w, folder + "/frmWTM_connected.png") && ok;
        // No series is run for this picture; the window's logic is only told to show the recording
        // state.
        w.logic().showRecording(true);
        ok = save(w, folder + "/frmWTM_recording.png") && ok;
    }
    return ok;
}
