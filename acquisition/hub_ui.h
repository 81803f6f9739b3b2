#pragma once
// What the recording procedures use of the windows (command window, control
// panel, waveform window, zero-depth question, emulation window, read-outs)
// and of the log files that are not plain modFileIO calls (raw-log dialog,
// recovery stream, text export). The real windows bind every member of HubUi
// in the app (a binding that leaves one out does not compile); tests start
// from a quiet double. RecordFiles' defaults are the headless behaviour: no
// recovery stream is kept.

#include <cstdint>
#include <functional>
#include <string>

namespace acq {

enum class ZeroAnswer { Yes, No, Cancel };

class HubUi {
  public:
    virtual ~HubUi() = default;

    // --- command window and main window ---
    virtual void setRecordEnabled(bool /*enabled*/) = 0;  // cmdRecordLog(0)
    virtual void setContinuousCounter(bool /*visible*/) = 0;  // lblContinuous (caption + 1 when visible)
    virtual void displayRecordStart() = 0;  // main window to recording
    virtual void displayRecordStop() = 0;  // main window back to viewing
    virtual void secondaryPlotsInit() = 0;
    virtual void showInfoTab() = 0;  // control panel tab 2
    virtual void setAcquireDateTime(const std::string& /*date*/, const std::string& /*time*/) = 0;
    virtual void clearPosition() = 0;  // latitude, longitude, elevation, system
    virtual void setPhosphEnabled(bool /*enabled*/) = 0;  // chkPhosph
    virtual void busy(bool /*on*/) = 0;  // hourglass
    // The depth units chosen on the control panel applied quietly (flag, unit labels) at the start of a log.
    virtual void depthUnitsApply() = 0;
    virtual void beep() = 0;
    // A notice that must not hold the recording up (no modal box): shown beside the windows while
    // the passes go on.
    virtual void recordingNotice(const std::string& /*text*/) = 0;
    // The log is whole on disk: the notice of the push, if one is still shown, is not needed.
    virtual void closeRecordingNotice() = 0;
    // The end of a push saves the log: on, the windows say so and take no command until it is off
    // (they are still drawn meanwhile: the end waits for the disk with the events going).
    virtual void savingLog(bool /*on*/) = 0;

    // --- zero-depth question (modeless): answer is called once, later or at once ---
    virtual void askZeroDepth(bool /*showPresFlow*/, std::function<void(ZeroAnswer)> answer) = 0;
    virtual void closeZeroDepth() = 0;

    // --- emulation window ---
    virtual void showEmulation() = 0;
    virtual void emulationLabels(const std::string& /*fixed*/, const std::string& /*count*/) = 0;
    virtual void emulationCount(const std::string& /*count*/) = 0;

    // --- recording loop: automatic emulation pause ---
    // Presses the emulation window's pause control (cmdEmulate index 1) so that its buttons and
    // the emulated depth agree. Headless (no window bound): toggle is the press's effect on the depth.
    virtual void pressEmulatePause(const std::function<void()>& toggle) = 0;
    // The header's position shown in the Info fields after the automatic transfer at the start.
    virtual void gpsTransferToHeader() = 0;
    // The GPS status read-out after a point went to the GPS side file.
    virtual void gpsShowStatus() = 0;
    // Caption of the total-flow read-out (frmRate.lblTotalFlow) after each stored pressure-and-flow step.
    virtual void totalFlowCaption(const std::string& /*caption*/) = 0;

    // --- read-outs and plots ---
    virtual void readoutDataRate(float /*rate*/) = 0;
    // Read-outs of the row just processed (depth, signal, rate, live conductivity, blows) and the redraw.
    virtual void updateStepDisplays(float /*depth*/, float /*signal*/, float /*rate*/, bool /*condOn*/,
                                    float /*conductivity*/, float /*blows*/) = 0;
    virtual void displayRefresh() = 0;
    virtual void enablePlotREorBlank(int /*index*/, bool /*enabled*/) = 0;
    virtual void enableRecord() = 0;  // Record button after a fresh RE

    // --- reference and test acquisitions ---
    virtual void channelLabelsSet(std::int32_t /*processMode*/) = 0;  // channel labels by mode
    virtual void showRatioFields(bool /*visible*/) = 0;  // frmWave.txtRatio, txtTarget
    virtual void setRatioText(const std::string& /*text*/) = 0;  // frmWave.txtRatio
    // frmWave.txtCounter ("0" and shown) with its counter timer on; off hides it and stops the timer.
    virtual void acquisitionCounter(bool /*on*/) = 0;
    virtual void setAcquireWaveEnabled(int /*index*/, bool /*enabled*/) = 0;  // frmCommand.cmdAcquireWave
    virtual bool acquireWaveEnabled(int /*index*/) const = 0;
    virtual void resetContinuousCounter() = 0;  // lblContinuous caption "0"
    // frmTab.cmdWave_Acq and cmdWave_Save; with hdAcquire also cmdHD_Acq1.
    virtual void enableTestButtons(bool /*hdAcquire*/) = 0;
    virtual void wavePlot(bool /*flag*/) = 0;  // the waveform window's plot
    virtual void readoutSignal(float /*signal*/) = 0;  // the signal read-out

    // --- colour references ---
    // The waveform window draws colour reference index (0 to 3) with its X, Y, Z and colour.
    virtual void wavePlotColorRef(std::int16_t /*index*/) = 0;
    // frmWave.lblMaxCounts_Raw ("Max Raw Counts: " and the read-out's largest raw count).
    virtual void maxCountsRaw(const std::string& /*caption*/) = 0;
};

// Log files of a recording beyond the raw-log writer.
class RecordFiles {
  public:
    virtual ~RecordFiles() = default;
    // Raw-log file dialog: 1 a name is chosen (chosenRawLog), nothing is recorded yet; 2 the log must
    // not start.
    virtual std::int32_t chooseRawLog() { return 2; }
    virtual std::string chosenRawLog() const { return {}; }
    // The folder chosen cannot take a log of `need` bytes (problem says why): another place is asked
    // for (1, chosenRawLog names it) or the log must not start (2).
    virtual std::int32_t chooseAnotherFolder(std::uint64_t /*need*/, const std::string& /*problem*/) {
        return 2;
    }
    // The start goes on: the chosen name becomes the log's (the log record, the options, the caption).
    // A start given up before leaves the shown log's name as it was.
    virtual void keepRawLog() {}
    // Recovery stream of the log being recorded.
    virtual bool tempOpen() { return true; }
    virtual bool tempAppend() { return true; }
    // Milliseconds until the points appended are due on disk (-1: none waits), and putting them
    // there now (false: tempFailure() says why).
    virtual std::int64_t tempSyncDueInMs() const { return -1; }
    virtual bool tempSync() { return true; }
    virtual void tempClose() {}
    virtual void tempDelete() {}
    // Whole points the recovery stream of this log holds (-1: not counted), and
    // the system's reason of its first failed append ("" when none failed).
    virtual std::int64_t tempPointsKept() const { return -1; }
    virtual std::string tempFailure() const { return {}; }
    // The number of this log's recovery stream (0: none was made).
    virtual std::uint32_t tempStreamId() const { return 0; }
    // Interval averages and the ".lif.dat.txt" export beside the raw log; the export says which file
    // it could not write and why ("" when written).
    virtual void intervalAverages() {}
    virtual std::string exportDatTxt() { return {}; }
    // Opens the log just written again through the normal loader (pressure and flow logs).
    virtual bool reopenLog(const std::string& /*path*/) { return true; }
};

}  // namespace acq
