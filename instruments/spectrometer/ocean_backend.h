#pragma once
// The spectrometer's driver as cRYN_OceanOptics uses it: the maker's driver
// has no counterpart here, so its calls go through this interface. Two
// implementations: the spectrometer on USB (ocean_usb_backend.h) and a
// simulated spectrometer (ocean_sim_backend.h), used only when the options
// file asks for it, and by the tests.
//
// Every call that fails throws OceanError; cRYN_OceanOptics reports it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace instruments {

class OceanError : public std::runtime_error {
  public:
    // Numbers of our own errors (the others are the driver's).
    // No spectrometer could be opened: none attached, unplugged before it opened, or no permission
    // on it; what() says which and, for a permission, how to allow access.
    static constexpr std::int32_t kNotFound = -1001;
    // The spectrometer stopped answering or sent a spectrum that is not whole.
    static constexpr std::int32_t kTransfer = -1002;
    // The spectrometer answered something the program does not understand.
    static constexpr std::int32_t kProtocol = -1003;
    // The spectrometer was unplugged: nothing more can be read from it.
    static constexpr std::int32_t kDisconnected = -1004;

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

// What the program has asked the operator to put in front of the probe window.
enum class OceanSubject { WhiteStandard, Black, WhiteTile, MidTile, Soil };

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

    // The spectrometer opened was unplugged: nothing more can come from it until open() again.
    virtual bool disconnected() const { return false; }
    // True for a spectrometer that is not an instrument (its spectra are made up).
    virtual bool simulated() const { return false; }
    // How many answers the spectrometer has sent twice since the driver was made (each second one
    // was dropped, never taken for another read-out).
    virtual std::int32_t answersSentTwice() const { return 0; }
    // What is about to be measured: a reference tile, or the soil of log point `step`. An
    // instrument sees whatever is at the window and ignores this; the simulator shows it.
    virtual void setSubject(OceanSubject /*subject*/, std::int32_t /*step*/) {}
};

}  // namespace instruments
