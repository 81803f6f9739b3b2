#pragma once
// cRYN_OceanOptics: the fibre spectrometer of colour mode. One read-out is
// reduced to a record of 131 values, one per 5-nm band centred on 350 + 5 x
// index nm (band edges 347.5 + 5 j nm), in counts per second above the
// read-out's baseline. The driver sits behind OceanBackend.
//
// One instance, the hub's cOcean. Ocean_Init opens the first spectrometer
// found (and says which, by serial number, when several are attached); the
// settings procedures set the scan parameters and call
// Ocean_Update_ScanParameters; the recording loop and the reference
// procedures call Ocean_Wave_Acq, which waits on the event loop while the
// spectrometer is busy, at most integration time x averages + 5 s. A
// spectrometer unplugged after it opened is looked for again by the next
// Ocean_Update_ScanParameters: found (at whatever device address), it is
// opened, its band map made again and the scan parameters sent to it. One
// that Ocean_Init did not open (none attached, or a failed opening) is not
// looked for again: the message says to start the program again.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instruments/spectrometer/ocean_backend.h"

namespace core {
class Prompter;
}

namespace instruments {

class cRYN_OceanOptics {
  public:
    // Results of Ocean_Wave_Acq.
    static constexpr std::int32_t kNotInitialised = 0;
    static constexpr std::int32_t kRecordMade = 1;
    // No spectrum: the integration time is 0, the spectrometer stayed busy, or the driver failed.
    static constexpr std::int32_t kNoSpectrum = 2;

    static constexpr const char* kNotFound = "Spectrometer not found";
    // After "The spectrometer was disconnected" and why it is not found again.
    static constexpr const char* kPlugInAgain =
        "Plug it in again: it is looked for at the next color reference or Manual Save.";
    // Below every message of a start that opened no spectrometer: nothing looks for one later.
    static constexpr const char* kStartAgain =
        "Color references, Manual Save and color logs need it: attach the spectrometer and start the "
        "program again.";

    // Waits until done() or timeoutMs passed while events run; returns done().
    using Waiter = std::function<bool(const std::function<bool()>& done, int timeoutMs)>;

    // backend: the driver (may be null: no spectrometer is ever found).
    cRYN_OceanOptics(core::Prompter& prompter, std::unique_ptr<OceanBackend> backend);
    ~cRYN_OceanOptics();
    cRYN_OceanOptics(const cRYN_OceanOptics&) = delete;
    cRYN_OceanOptics& operator=(const cRYN_OceanOptics&) = delete;

    void setBackend(std::unique_ptr<OceanBackend> backend);
    OceanBackend* backend() { return backend_.get(); }
    // The spectrometer is the simulator: its spectra are made up.
    bool simulated() const { return backend_ != nullptr && backend_->simulated(); }
    // What the next acquisitions measure (a reference tile, or the soil of log point step).
    void Subject(OceanSubject subject, std::int32_t step = 0) {
        if (backend_) backend_->setSubject(subject, step);
    }
    // The busy wait (io::waitUntil unless set).
    void setWaiter(Waiter waiter) { waiter_ = std::move(waiter); }

    // --- properties ---
    float WaveMax() const { return waveMax_; }
    float WaveMin() const { return waveMin_; }
    bool StatusOK() const { return statusOK_; }
    std::int16_t StrobeInterval() const { return strobeInterval_; }
    // Limited to 1..1000 and raised to the next power of two; written back.
    void StrobeInterval(std::int16_t& ms);
    std::int32_t RecordLength() const { return recordLength_; }
    float Wave_DeltaX() const { return waveDeltaX_; }
    const std::string& name() const { return name_; }
    // The serial number of the spectrometer opened ("" before).
    const std::string& serialNumber() const { return serial_; }
    // The spectrometer opened was unplugged and has not been found again yet.
    bool disconnected() const { return backend_ != nullptr && backend_->disconnected(); }
    std::int16_t Command() const { return command_; }
    void Command(std::int16_t v) { command_ = v; }
    std::int16_t FlashDelay() const { return flashDelay_; }
    void FlashDelay(std::int16_t v) { flashDelay_ = v; }
    std::int16_t IntegrationMS() const { return integrationMS_; }
    // Stored as the nearest multiple of 10 (halves of 10 to the even multiple); written back.
    void IntegrationMS(std::int16_t& ms);
    std::int16_t boxcar() const { return boxcar_; }
    void boxcar(std::int16_t v) { boxcar_ = v; }
    std::int16_t Average() const { return average_; }
    void Average(std::int16_t v) { average_ = v; }
    bool ChanEnable(int index) const { return chanEnable_.at(static_cast<std::size_t>(index)) == 1; }
    void ChanEnable(int index, bool on) { chanEnable_.at(static_cast<std::size_t>(index)) = on ? 1 : 0; }
    bool Dark_Scan() const { return darkScan_ == 1; }
    void Dark_Scan(bool on) { darkScan_ = on ? 1 : 0; }
    bool Dark_Correct() const { return darkCorrect_ == 1; }
    void Dark_Correct(bool on) { darkCorrect_ = on ? 1 : 0; }
    std::int16_t Trigger_Source() const { return triggerSource_; }
    void Trigger_Source(std::int16_t v) { triggerSource_ = v; }
    std::vector<float> Waveform() const { return waveform_; }
    const std::vector<float>& WaveformRef() const { return waveform_; }

    // --- methods ---
    void Ocean_GetInfo() {}
    void Ocean_Init();
    void Ocean_Update_ScanParameters();
    std::int32_t Ocean_Wave_Acq();

    // --- read-outs for tests and the settings procedures ---
    const std::vector<std::int16_t>& BinMap() const { return binMap_; }
    std::int32_t minIntegrationUs() const { return minUs_; }
    std::int32_t maxIntegrationUs() const { return maxUs_; }
    // Longest busy wait of the next acquisition, in ms.
    int busyLimitMs() const;
    // Why the last acquisition made no spectrum.
    const std::string& lastError() const { return lastError_; }

  private:
    void Ocean_Open(std::int32_t index);
    void Ocean_BuildBinMap(double start, std::int32_t lastBand);
    void setDefaults();
    // The error report of a failed initialisation.
    void reportInitError(std::int32_t number, const std::string& description);
    // Opens the first spectrometer found and reads what the band map needs; n: how many are attached.
    void openFirst(std::int32_t n);
    // After an unplug: the spectrometer found again and opened, or an OceanError (kDisconnected) saying
    // why not.
    void reopen();
    OceanScanParameters scanParameters() const;

    core::Prompter& prompter_;
    std::unique_ptr<OceanBackend> backend_;
    Waiter waiter_;

    bool statusOK_ = false;
    float waveDeltaX_ = 0.0f;
    std::int32_t recordLength_ = 0;
    std::vector<float> waveform_;
    std::vector<std::int16_t> binMap_;
    std::string name_;
    std::string serial_;
    // Scan parameters.
    std::int16_t command_ = 0, flashDelay_ = 0, integrationMS_ = 0, boxcar_ = 0, average_ = 0;
    std::array<std::int16_t, 4> chanEnable_{};
    std::int16_t darkScan_ = 0, darkCorrect_ = 0, triggerSource_ = 0;

    std::int32_t maxUs_ = 0, minUs_ = 0;
    std::vector<double> pixelWavelengths_;
    std::vector<double> pixelSpectrum_;
    std::int16_t pixelRange1_ = 0, pixelRange2_ = 0;
    std::int16_t strobeInterval_ = 0;
    float waveMax_ = 0.0f, waveMin_ = 0.0f;
    std::string lastError_;
};

}  // namespace instruments
