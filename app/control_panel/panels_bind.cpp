/*
 * Ties the emulation and replay tool windows to the application's window hooks. One ToolWindows
 * object, a child of the main window, holds both logics and guarded pointers to both windows. It
 * is stored nowhere else: tools() finds it again by object name, and the accessors go through that
 * lookup, so they give null until bindEmulationAndReplay has run. The hooks capture the raw object
 * pointer and must not be called once the main window is gone.
 */
#include "app/control_panel/panels_bind.h"

#include <QObject>
#include <QPointer>
#include <memory>

#include "acquisition/emulate_logic.h"
#include "acquisition/replay_logic.h"
#include "app/application.h"
#include "app/main_window/display_states.h"
#include "app/main_window/frm_a.h"
#include "app/recording/frm_emulate.h"
#include "app/recording/frm_replay.h"
#include "instruments/depth/cryn_depth.h"
#include "logfiles/log_open.h"

namespace app {

namespace {

// Owned by the main window, so that the tool windows and their logic go with it.
class ToolWindows : public QObject {
  public:
    // The replay logic gets lambdas in place of values, so the lifetime mode is read when it asks
    // and not frozen at binding time.
    ToolWindows(Application& app, QObject* parent)
        : QObject(parent),
          emulate(app.hub().cDepth()),
          replay(
              app.settings, [&app] { return app.hub().modes.gLifetimeOn; },
              [&app] { app.openServices().display.progressShow(); }) {
        // This name is the key tools() searches for; change both together, or every lookup fails.
        setObjectName(QStringLiteral("ryn_tool_windows"));
        emulateWindow = new frmEmulate(emulate, app.hub().cDepth(), app.commandForm(), &app.window());
    }
    acq::EmulateLogic emulate;
    acq::ReplayLogic replay;
    // Guarded pointers turn null when their window is deleted, which is why the hooks test the
    // emulation window on each call.
    QPointer<frmEmulate> emulateWindow;
    QPointer<frmReplay> replayWindow;
};

ToolWindows* tools(Application& app) {
    return app.window().findChild<ToolWindows*>(QStringLiteral("ryn_tool_windows"),
                                                Qt::FindDirectChildrenOnly);
}

}  // namespace

void bindEmulationAndReplay(Application& app) {
    // The object's existence marks the binding as done, so a second call neither makes a second
    // set of windows nor touches the hooks.
    if (tools(app) != nullptr) return;
    auto* t = new ToolWindows(app, &app.window());
    WindowHooks& w = app.windows;
    // Hooks that were set beforehand are kept; only empty ones are filled.
    if (!w.showEmulation)
        w.showEmulation = [t] {
            if (t->emulateWindow) t->emulateWindow->showEmulation();
        };
    if (!w.emulateClick)
        w.emulateClick = [t](int index) {
            if (t->emulateWindow) t->emulateWindow->cmdEmulate_Click(index);
        };
    if (!w.emulationLabels)
        w.emulationLabels = [t](const std::string& fixed, const std::string& count) {
            if (t->emulateWindow) t->emulateWindow->emulationLabels(fixed, count);
        };
    if (!w.emulationCount)
        w.emulationCount = [t](const std::string& count) {
            if (t->emulateWindow) t->emulateWindow->emulationCount(count);
        };
    if (!w.pressEmulatePause)
        w.pressEmulatePause = [t](const std::function<void()>& toggle) {
            if (t->emulateWindow) t->emulateWindow->pressEmulatePause(toggle);
        };
    if (!w.replayShow)
        w.replayShow = [t, &app] {
            app::replayShow(t->replayWindow, t->replay, &app.window(), &app.commandWindow());
        };
}

// Does nothing before binding, when there is no object to hold a replay window.
void unloadReplayWindow(Application& app) {
    if (ToolWindows* t = tools(app)) replayUnload(t->replayWindow);
}

frmEmulate* emulationWindow(Application& app) {
    ToolWindows* t = tools(app);
    // Null has two causes here: nothing bound yet, or the window already deleted.
    return t == nullptr ? nullptr : t->emulateWindow.data();
}

acq::EmulateLogic* emulationLogic(Application& app) {
    ToolWindows* t = tools(app);
    // The pointer leads into the ToolWindows object, so callers must not keep it beyond the main
    // window.
    return t == nullptr ? nullptr : &t->emulate;
}

acq::ReplayLogic* replayLogic(Application& app) {
    ToolWindows* t = tools(app);
    return t == nullptr ? nullptr : &t->replay;
}

void Application::bindEmulationWindows() {
    // Binding has to come first, because emulationWindow() would otherwise return null and a null
    // window would be registered.
    bindEmulationAndReplay(*this);
    // The display states start and stop the emulation window's buttons by name.
    controls_->addWindow("frmEmulate", emulationWindow(*this));
}

}  // namespace app
