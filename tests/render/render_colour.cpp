// Renders the "Color Conversion" window (as opened, after RGB 255, 255, 255 and
// after a notation that is not in the table) and the column of a colour log
// recorded on the simulated spectrometer: references, then a push through
// twenty soils.
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/color_adapter.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "acquisition/spectrometer_settings.h"
#include "app/options/frm_color_conv.h"
#include "core/color_waveform.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_sim_backend.h"
#include "render_registry.h"
#include "support/absent_port.h"
#include "support/quiet_hub_ui.h"

namespace {

const std::string kTables = std::string(RYN_PROGRAM_DATA_DIR) + "/lib";
// At five steps to a soil these 100 steps make twenty soils, so a change here or to the divisor in
// PushUi changes how much of the column is filled.
constexpr int kSteps = 100;

// The windows of a push: the End button is pressed after the last step; the soil changes every
// five steps.
struct PushUi : testsupport::QuietHubUi {
    // Both pointers are borrowed. rec stays null until the recorder exists, because the recorder
    // itself is built with this object.
    acq::Recorder* rec = nullptr;
    instruments::OceanSimBackend* sim = nullptr;
    // The recorder's progress arrives here as text and must begin with a number, since std::stoi
    // throws otherwise. Integer division holds a soil for five counts: 4 gives soil step 0, 5
    // gives 1 and 100 gives 20.
    void emulationCount(const std::string& c) override {
        const int stored = std::stoi(c);
        sim->soilStep = stored / 5;
        if (stored == kSteps && rec != nullptr) rec->RequestStop();
    }
};

// Records a whole push into a temporary data folder, plots it from the hub's arrays and saves the
// form with its picture. Start-up, references, recording, writing and plotting each end the
// function with false when they fail.
bool renderLogColumn(const QString& folder) {
    QTemporaryDir root;
    const QByteArray previous = qgetenv("RYN_DATA_ROOT");
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    bool ok = false;
    {
        // The objects of this scope are gone before the temporary folder is removed, which happens
        // only when root ends at return.
        core::Settings settings;
        core::ScriptedPrompter prompter;
        fCH hub(settings, prompter);
        hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
        hub.cColorWave().Init(kTables);
        auto backend = std::make_unique<instruments::OceanSimBackend>();
        backend->busyScale = 0.0;
        // Taken before the move, which leaves backend null. The hub's spectrometer owns the
        // simulator from then on, and sim steers what it sees.
        auto* sim = backend.get();
        hub.cOcean().setBackend(std::move(backend));
        acq::ColorFileHooks hooks(hub);
        modFileIO::Context files(hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks);
        PushUi ui;
        ui.sim = sim;
        acq::SpecSettings spec(hub, files, settings, prompter, ui);
        acq::ColorAdapter adapter(hub);
        if (!acq::ColorStartup(hub, files, spec, prompter)) return false;
        using T = instruments::OceanSimBackend::Target;
        // Each reference index is paired with the target the simulator has to show for it. The
        // target is set before the reading, or the reference would be taken from the one before.
        const std::pair<std::int16_t, T> refs[] = {{0, T::WhiteStandard}, {2, T::Black}, {1, T::WhiteTile}, {5, T::MidTile}};
        for (auto [index, target] : refs) {
            sim->target = target;
            if (!spec.AcquireColorReference(index)) return false;
        }
        // The loop leaves the mid tile in view, so the soil has to be put back before the push.
        sim->target = T::Soil;
        hub.modes.gColorMode = true;
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();
        const std::string path = (root.path() + "/PUSH1.clr.raw.bin").toStdString();
        // Answers the choice of a file without a dialog: it fills in the path and returns 1. The
        // path is captured by reference and so must outlive recordFiles.
        acq::StreamRecordFiles recordFiles(files, hub.cWave(), [&](modFileIO::ChosenLog& c) {
            c.path = path;
            return 1;
        });
        acq::Recorder rec(hub, files, settings, prompter, ui, recordFiles);
        rec.gFirstPushDone = true;
        rec.setColorDevices(&adapter);
        // Set before the start, so that the count of 100 finds a recorder to stop.
        ui.rec = &rec;
        if (!rec.RecordLog_Start()) return false;
        // The plot below reads the arrays the recording fills, so the push must have ended first.
        // PushUi's request at the last step is what ends it.
        rec.waitForEnd();
        if (!rec.lastWriteOk()) return false;

        display::declareLogPlotControls(settings);
        display::DrawLayer layer(&settings);
        display::LogPlotState state;
        display::LogPlotter plotter(layer, settings, state);
        display::Canvas form(display::SurfaceKind::Picture, 560, 900), picture(display::SurfaceKind::Picture, 420, 820);
        display::LogPlotSurfaces sf;
        // The pane takes top before left, while the QPointF below takes x first, so 450 and 1500
        // change places there.
        sf.main = {&picture, &form, 450, 1500};
        const auto figures = display::figuresOf(hub.cData());
        if (!plotter.Log_PlotAll(hub.arrays, hub.modes, figures, sf)) return false;
        QImage out = form.image().copy();
        QPainter p(&out);
        p.drawImage(QPointF(1500 / display::kTwipsPerPixel, 450 / display::kTwipsPerPixel), picture.image());
        p.end();
        ok = out.save(folder + "/colour_log_column.png");
    }
    // qgetenv gives an empty array for a variable that was not set, so an empty one is removed
    // again instead of being set to nothing.
    if (previous.isEmpty()) {
        qunsetenv("RYN_DATA_ROOT");
    } else {
        qputenv("RYN_DATA_ROOT", previous);
    }
    return ok;
}

}  // namespace

RYN_RENDER(colour) {
    core::ScriptedPrompter prompter;
    frmColorConv w(prompter, kTables);
    w.show();
    io::pauseMs(0);
    bool ok = w.grab().save(folder + "/color_conv_open.png");
    for (auto* e : w.txtRGB) e->setText(QStringLiteral("255"));
    w.cmdConvert[3]->click();
    ok = w.grab().save(folder + "/color_conv_rgb255.png") && ok;
    // Only the first box changes; the other two keep what they held after the RGB conversion.
    w.txtMunsell[0]->setText(QStringLiteral("5yr"));
    w.cmdConvert[2]->click();
    ok = w.grab().save(folder + "/color_conv_not_in_table.png") && ok;
    w.txtMunsell[0]->setText(QStringLiteral("5YR"));
    w.txtMunsell[1]->setText(QStringLiteral("5"));
    w.txtMunsell[2]->setText(QStringLiteral("6"));
    w.cmdConvert[2]->click();
    ok = w.grab().save(folder + "/color_conv_5YR_5_6.png") && ok;
    // The log column comes first in the chain, so it is rendered even when a window picture
    // failed. The messages checked are those of the conversion window, as the column has a
    // prompter of its own.
    return renderLogColumn(folder) && ok && prompter.messages().empty();
}
