#pragma once
// A simulated spectrometer behind OceanBackend, for running colour mode
// without the instrument (only when the options file asks for it) and for the
// tests. It says it is simulated, so its spectra are marked wherever they go.
//
// 2,048 pixels from 340 nm to 1010 nm (below the first band edge at 347.5 nm
// and past the last at 1002.5 nm). A read-out gives, per pixel,
//   counts = baseline + reflectance(target, nm) x lamp(nm) x integration ms,
// capped at 65,535 (the lamp is off for a dark scan, which reads the baseline
// only; the first three pixels are masked and read the baseline only; with
// electrical dark correction the masked pixels' mean is taken off every
// pixel). After each read-out the
// spectrometer is busy for integration time x averages (x busyScale) on the
// event loop. The target in front of the window is what the program says it
// measures (setSubject: white standard, black, white tile, mid tile, or the
// soil of a log point, one of a run of soil colours by step), unless a test
// fixes one. Faults can be injected: no spectrometer found, busy for
// ever, a pixel range that ends short of 1002.5 nm, a failing driver call.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "instruments/spectrometer/ocean_backend.h"

namespace instruments {

class OceanSimBackend : public QObject, public OceanBackend {
    Q_OBJECT
  public:
    using Target = OceanSubject;

    explicit OceanSimBackend(QObject* parent = nullptr);

    // --- what is in front of the probe window ---
    // Fixed by a test: shown whatever the program says it measures (with soilStep for a soil).
    std::optional<Target> target;
    int soilStep = 0;
    // What the next read-out shows.
    Target shownTarget() const { return target.value_or(subject_); }
    int shownSoilStep() const { return target ? soilStep : subjectStep_; }
    // Reflectance of a target at a wavelength in nm.
    double reflectance(Target t, double nm) const;
    // Lamp output in counts per ms of integration at a wavelength.
    double lamp(double nm) const;

    // --- faults and pace ---
    bool noneFound = false;
    bool stuckBusy = false;
    bool shortRange = false;  // the last pixel lies at 900 nm
    bool failReadOut = false;
    bool unplugged = false;  // every read-out: disconnected
    double busyScale = 1.0;   // 0: never busy
    double baseline = 100.0;
    double lampScale = 1.0;

    // --- what the program asked ---
    const OceanScanParameters& lastParameters() const { return params_; }
    int readOuts() const { return readOuts_; }
    int scanParameterCalls() const { return paramCalls_; }

    // --- OceanBackend ---
    std::int32_t spectrometerCount() override { return noneFound ? 0 : 1; }
    void open(std::int32_t index) override;
    std::string serialNumber() override { return "USB4F01234"; }
    std::int32_t maxIntegrationUs() override { return 10'000'000; }
    std::int32_t minIntegrationUs() override { return 1'000; }
    std::vector<double> pixelWavelengths() override;
    std::int32_t pixelRange1() override { return kPixels - 1; }
    std::int32_t pixelRange2() override { return 0; }
    void setScanParameters(const OceanScanParameters& p) override;
    bool busy() override { return stuckBusy || busy_; }
    std::vector<double> readOut() override;
    bool simulated() const override { return true; }
    void setSubject(OceanSubject subject, std::int32_t step) override {
        subject_ = subject;
        subjectStep_ = step;
    }

    static constexpr int kPixels = 2048;
    static constexpr int kDarkPixels = 3;

  private:
    OceanSubject subject_ = OceanSubject::WhiteStandard;
    std::int32_t subjectStep_ = 0;
    OceanScanParameters params_;
    bool opened_ = false;
    bool busy_ = false;
    int readOuts_ = 0;
    int paramCalls_ = 0;
    QTimer busyTimer_;
};

}  // namespace instruments
