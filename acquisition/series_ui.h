#pragma once
// The Record and End buttons (cmdRecordLog 0 and 1) of the oxygen window and of
// the wavelength-series window, as the oxygen and wavelength-series recordings
// switch them. The defaults are the headless behaviour: nothing is shown.

class cRYN_O2;

namespace acq {

class RecordButtons {
  public:
    virtual ~RecordButtons() = default;
    // cmdRecordLog(0) enabled or disabled.
    virtual void setRecordEnabled(bool /*enabled*/) {}
    // recording: End stands at Record's place and is shown, Record is hidden; otherwise the reverse.
    virtual void showRecording(bool /*recording*/) {}
    // The oxygen recording captured a reading (read-outs of the oxygen window).
    virtual void readingCaptured(const cRYN_O2& /*o2*/) {}
};

}  // namespace acq
