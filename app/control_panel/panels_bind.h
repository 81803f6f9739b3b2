#pragma once
// The emulation and replay tool windows bound to the application's window hooks:
// the emulation buttons follow acq::EmulateLogic (modGUI.EmulateButton_Toggle),
// and a replayed load shows the replay window (the advanced options' Replay_End
// unloads it), and Stop with decay fitting on shows the progress window.

namespace acq {
class EmulateLogic;
class ReplayLogic;
}  // namespace acq

namespace app {

class Application;
class frmEmulate;

// Binds the hooks that are still unbound; the logic and windows live as long as the main window.
void bindEmulationAndReplay(Application& app);

// The bound emulation window and logic (null before bindEmulationAndReplay).
frmEmulate* emulationWindow(Application& app);
acq::EmulateLogic* emulationLogic(Application& app);
acq::ReplayLogic* replayLogic(Application& app);
// Unloads the bound replay window when it is loaded.
void unloadReplayWindow(Application& app);

}  // namespace app
