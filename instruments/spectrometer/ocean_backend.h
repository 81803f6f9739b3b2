#pragma once
// The spectrometer's driver as cRYN_OceanOptics uses it: the maker's driver
// has no counterpart here, so its calls go through this interface. A
// simulated spectrometer (ocean_sim_backend.h) implements it for the program
// and the tests.
//
// Every call that fails throws OceanError; cRYN_OceanOptics reports it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace instruments {

class OceanError : public std::runtime_error {
  public:
    OceanError(std::int32_t number, const std::string& what) : std::runtime_error(what), number_(number) {}
    std::int32_t number() const { return number_; }

  private:
    std::int32_t number_;
};

// The nine values of a scan-parameter call, in the driver's order.
struct OceanScanParameters {
    std::int16_t average = 0;
    bool darkCorrect = false;  // electrical dark correction by the driver
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int16_t boxcar = 0;
    std::int32_t integrationUs = 0;
    bool strobeEnable = true;  // false: a dark scan, the lamp is not strobed
    std::int32_t strobeIntervalUs = 0;
    std::int32_t reserved3 = 0;
};

class OceanBackend {
  public:
    virtual ~OceanBackend() = default;
    // Prepares the driver and counts the spectrometers it finds.
    virtual std::int32_t spectrometerCount() = 0;
    // Opens spectrometer index (its first channel).
    virtual void open(std::int32_t index) = 0;
    virtual std::string serialNumber() = 0;
    // Integration limits in microseconds.
    virtual std::int32_t maxIntegrationUs() = 0;
    virtual std::int32_t minIntegrationUs() = 0;
    // Wavelength in nm of every pixel.
    virtual std::vector<double> pixelWavelengths() = 0;
    // Highest pixel index of the channel, and the channel's second range value.
    virtual std::int32_t pixelRange1() = 0;
    virtual std::int32_t pixelRange2() = 0;
    virtual void setScanParameters(const OceanScanParameters& p) = 0;
    // True while the spectrometer is taking a scan.
    virtual bool busy() = 0;
    // Raw counts of every pixel of a new read-out.
    virtual std::vector<double> readOut() = 0;
};

}  // namespace instruments
