#pragma once
// What the command window ("Primary Commands") does when its buttons are pressed,
// without the window: the acquisition, recording, opening and output entries it
// calls go through CommandActions, which the main window binds to the program
// (the recorder, the loaders, the output dispatcher) and tests record.

#include <string>

namespace core {
struct Modes;
class Prompter;
class Settings;
}  // namespace core

namespace app {

struct AppState;

class CommandActions {
  public:
    virtual ~CommandActions() = default;
    // modAcquire.AcquireReference: 0 the RE, 1 the background.
    virtual void acquireReference(int /*index*/) = 0;
    // modAcquire.RecordLog_Start: start a log.
    virtual void recordStart() = 0;
    // modAcquire.RequestStop: ask the running log to stop.
    virtual void recordEnd() = 0;
    // modFileIO.LoadRawLog (colour: LoadRawLog_Color) with an empty path, so the loader asks.
    virtual void openLog(bool /*colour*/) = 0;
    // modAcquire.AcquireColorReference(index), 0 to 5.
    virtual void acquireColorReference(int /*index*/) = 0;
    // modGUI.Output_Log with kind 0 JPG, 1 print, 8 PDF, an empty file name and the switches off;
    // shift: the page leaves out the log's information block; ctrl: the depth scale is hidden
    // for this output (the page option is ticked around the call).
    virtual void output(int /*kind*/, bool /*shift*/, bool /*ctrl*/) = 0;
    // fCH.cDepth.UpAcquire := on.
    virtual void setUpAcquire(bool /*on*/) = 0;
};

class CommandLogic {
  public:
    static constexpr const char* kCaption = "Primary Commands";
    static constexpr const char* kCalibrationQuestion = "You are about to overwrite a calibration spectrum. Continue?";
    static constexpr const char* kUpAcquireQuestion =
        "Do you really want to acquire data on the way up a hole? Only works when you start with rod fully in the "
        "ground. You have to go below the first 'clamp-on' point and come back up (slightly) for the second rod and "
        "each after that.";
    // Output kinds of the cmdPrint buttons.
    static constexpr int kJpg = 0, kPrint = 1, kPdf = 8;

    CommandLogic(CommandActions& actions, core::Settings& settings, core::Prompter& prompter, AppState& state,
                 const core::Modes& modes);

    void cmdAcquireWave_Click(int index);
    // 0 record, 1 end; any other index does nothing.
    void cmdRecordLog_Click(int index);
    void cmdLoadLog_Click();
    // A mouse press on an output button: shift holds the Shift (1) and Ctrl (2) bits.
    void cmdPrint_MouseDown(int index, int shift);
    // The Shift and Ctrl state is forgotten: an activation from the keyboard, or a press that
    // did not become a click.
    void clearPrintModifiers();
    // Output with the Shift and Ctrl state of the press that activated it; both are cleared after.
    void cmdPrint_Click(int index);
    void cmdAcquireColorRef_Click(int index);
    // recordEnabled: the Record button is enabled (no log running).
    void cmdUpAcquire_Click(bool recordEnabled);

    bool PrintShiftDown() const { return printShiftDown_; }
    bool PrintCtrlDown() const { return printCtrlDown_; }

  private:
    CommandActions& actions_;
    core::Settings& settings_;
    core::Prompter& prompter_;
    AppState& state_;
    const core::Modes& modes_;
    bool printShiftDown_ = false;
    bool printCtrlDown_ = false;
};

}  // namespace app
