#pragma once
// The program against the oscilloscope simulator on 127.0.0.1 with emulated
// depth: the simulator answers with a reference-emitter response whose front
// lies at sample 40 of a 400-point record, the references are taken as F1 and
// F2 take them (the background from a dark record), and the pushed response's
// height follows a made-up layering of the ground.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>
#include <string>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/reference.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"
#include "sim/scope_sim.h"

namespace apptest {

// The oscilloscope's waits without their pauses: pending events still run.
class NoPauseClock final : public instruments::ScopeClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override { QCoreApplication::processEvents(); }
};

struct PushSim {
    sim::ScopeSim sim;
    NoPauseClock clock;
    QTimer layers;

    // Connects the program's oscilloscope to the simulator and the depth to the emulation.
    void connect(app::Application& ryn) {
        sim.xIncrement = "5.0E-10";
        sim.horizontalDelay = "2.0E-8";
        sim.yMult = "1.0E-4";
        sim.reModel = true;
        sim.reAmplitude = 9000.0;
        fCH& hub = ryn.hub();
        hub.cScope().setClock(&clock);
        std::string resource = sim.resource();
        hub.cScope().Init(resource);
        sim.settle();
        sim.horizontalDelay = "2.0E-8";
        sim.placeReFront(41.5);
        hub.cDepth().Init_Emulate(false);
    }
    // Before the RE: the emitter's full response. Before the background: a dark record.
    void emitter() {
        sim.reModel = true;
        sim.reAmplitude = 9000.0;
    }
    void dark() {
        sim.reModel = false;
        sim.curve.assign(400, 0);
    }
    // The pushed response: its height follows the depth (two layers in a weaker ground).
    void push(app::Application& ryn) {
        sim.reModel = true;
        layers.setInterval(5);
        QObject::connect(&layers, &QTimer::timeout, &layers, [this, &ryn] {
            const double d = ryn.hub().cDepth().Depth_Current_Ft();
            const double layer = std::exp(-std::pow((d - 2.0) / 0.6, 2)) + 0.6 * std::exp(-std::pow((d - 4.5) / 0.4, 2));
            sim.reAmplitude = 9000.0 * (0.08 + 0.9 * layer);
        });
        layers.start();
    }
};

// The main window with no log, its oscilloscope on the simulator and the depth emulated, the
// RE button enabled as the start's oscilloscope stage does when the oscilloscope answered: ready
// for the references and a push. Questions are answered Yes unless a test says otherwise.
struct PushReadyRig : MainRig {
    PushSim push;
    QTemporaryDir folder;
    PushReadyRig() : MainRig(std::vector<std::string>{}) {
        ryn.MyLoad("", false);
        push.connect(ryn);
        ryn.commandWindow().findChild<QWidget*>("cmdAcquireWave(0)")->setEnabled(ryn.hub().cScope().StatusOK());
        prompter.setDefaultBool(true);
        ryn.window().activateWindow();
        QCoreApplication::processEvents();
    }
};

// Runs the events until done() holds or timeoutMs have passed (waiting for events between looks):
// whether done() holds.
inline bool runWithin(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The program with no log, pushing at once against the simulator's pulse train with the depth
// emulated and playing, as after a first push with fresh references.
struct QuickPush {
    sim::ScopeSim sim;
    NoPauseClock clock;
    acq::Recorder& ready(app::Application& ryn) {
        ryn.MyLoad("", false);
        sim.curve = sim::ScopeSim::syntheticPulseTrain();
        fCH& hub = ryn.hub();
        hub.cScope().setClock(&clock);
        std::string resource = sim.resource();
        hub.cScope().Init(resource);
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();
        acq::Recorder& rec = ryn.recorder();
        rec.gFirstPushDone = rec.gREFresh = true;
        return rec;
    }
};

}  // namespace apptest
