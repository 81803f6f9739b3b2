#pragma once
// The fibre spectrometer on USB: the 2048-pixel USB2000+ / Flame-S
// (2457:101E) and the 3648-pixel USB4000 (2457:1022, 3840 values read out),
// which speak the same single-byte command protocol over bulk endpoints:
// commands to 0x01, replies from 0x81, spectra from 0x82 (a USB4000 at high
// speed sends its first 2048 bytes on 0x86). Every spectrum ends with one sync
// byte 0x69 in a packet of its own.
//
// Opening: initialise (01), 100 ms pause, status (FE: pixel count, bus speed
// and the integration time the device runs at), integration time 100 ms (02),
// normal trigger mode (0A), the serial number (slot 0) and the four wavelength
// coefficients (slots 1 to 4): the wavelength of raw pixel p is c0 + c1 p +
// c2 p^2 + c3 p^3 nm. Of several spectrometers attached, the first the bus
// lists is opened.
//
// A read-out requests one spectrum (09) and reads exactly its byte count,
// then checks the sync byte at the very end (never searched for in the data:
// pixel bytes may equal it). A short, lost or stale packet, a wrong last
// byte, a time-out or an unplugged device is an OceanError, never a spectrum;
// the data endpoints are then drained so that the next read-out starts clean.
//
// The protocol has no tags: an answer is the request's only by its order. So
// the back-end keeps every answer it is still owed: a read that gave up
// before (a part of) its answer came leaves that answer owed. It is waited
// for as long again as the read did (2 x the longest time the scan may have
// + 1 s) and dropped when it comes; no request is sent while an answer is
// owed. Past that wait, the read-out that follows looks on each data endpoint
// it is owed on (10 ms: an answer waiting comes within a few frames of the
// bus) and drops one that came meanwhile, whole from both endpoints of a
// USB4000 at high speed. An answer that has not come by then, one that came
// broken, or one its own read gave up on part-way, puts the unit out of step:
// it is reset on the bus (which drops whatever it had to send) and
// initialised again with its settings, its next scan discarded. A unit that cannot be reset is lost to the program and said
// to be, as an unplugged one is: it is opened again at the next settings
// call. Closing it resets it; when that reset fails too, what it owes may
// still come, so it stays owed across the opening: taken when it comes, and
// until then each read-out tries the reset again and, failing, is refused. So
// every spectrum is of the request it is taken for, and a unit in step is
// never looked at: it runs at its own rate.
//
// The device has no command for averaging, boxcar smoothing or electrical
// dark correction: they are done here, in that order (dark: the mean of the
// optical-black pixels is taken off every pixel; boxcar: each pixel becomes
// the mean of itself and up to `boxcar` neighbours on either side).
//
// The detector runs free and answers a request with the scan under way, which
// keeps the integration time it began with. So after a change of the time
// (the opening's included) the first scan is discarded, and the wait for it
// is that of the longest time the scan under way may have (the time before
// the change, or the one the device reported): 2 x that time + 1 s. Every
// later scan is waited on for 2 x the time set + 1 s. The first scan read
// after a change is thus one integrated wholly at the new time, or the
// read-out fails.
//
// A command the device stalls fails; the halt is cleared and the device
// initialised again with its settings (and its next scan discarded), so the
// next command finds it ready. The calibration texts are read as C-locale
// numbers. An unplugged device stays lost until open() finds a spectrometer
// again (a new device address).
//
// The transfers of a read-out run on a worker thread while the event loop
// keeps running (busy() is true meanwhile); all traffic goes through the one
// transport, one call at a time: scan parameters set by an event handled
// during a read-out are sent before the next one. What the event loop's
// thread reads while a read-out runs (busy, lost) is atomic; everything else
// the worker touches is left alone by the other thread until busy() is false.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instruments/spectrometer/ocean_backend.h"
#include "instruments/spectrometer/usb_transport.h"

namespace instruments {

struct OceanUsbModel {
    std::uint16_t product;
    const char* name;
    int pixels;  // values per spectrum
    std::int32_t minUs, maxUs;
    int darkFirst, darkLast;      // optical-black pixels used for the electrical dark
    int activeFirst, activeLast;  // optically active pixels
};

class OceanUsbBackend : public OceanBackend {
  public:
    static constexpr std::uint16_t kVendor = 0x2457;
    static constexpr std::uint16_t kUsb2000Plus = 0x101E;  // also the Flame-S
    static constexpr std::uint16_t kUsb4000 = 0x1022;
    // The two models, by product id (null for another id).
    static const OceanUsbModel* model(std::uint16_t product);

    // How to allow a user to open the spectrometer (shown when access is denied).
    static constexpr const char* kAccessHelp =
        "The spectrometer is attached, but this user may not open it. To allow access, add a udev rule as "
        "root:\r\n"
        "echo 'SUBSYSTEM==\"usb\", ATTR{idVendor}==\"2457\", MODE=\"0666\"' > "
        "/etc/udev/rules.d/60-fibre-spectrometer.rules\r\n"
        "then run \"udevadm control --reload-rules\" and \"udevadm trigger\" (or plug the spectrometer in "
        "again) and restart the program.";

    // Runs a job that may take a while (the transfers of a read-out) and returns when it is done,
    // passing on its exception.
    using Runner = std::function<void(const std::function<void()>& job)>;
    // The default runner: the job on a worker thread while the event loop runs.
    static void runBesideEventLoop(const std::function<void()>& job);

    explicit OceanUsbBackend(std::unique_ptr<UsbTransport> transport);
    ~OceanUsbBackend() override;
    OceanUsbBackend(const OceanUsbBackend&) = delete;
    OceanUsbBackend& operator=(const OceanUsbBackend&) = delete;

    void setRunner(Runner runner) { runner_ = std::move(runner); }
    // The pause after the initialise command (io::pauseMs unless set).
    void setPause(std::function<void(int ms)> pause) { pause_ = std::move(pause); }

    // --- OceanBackend ---
    std::int32_t spectrometerCount() override;
    void open(std::int32_t index) override;
    std::string serialNumber() override { return serial_; }
    std::int32_t maxIntegrationUs() override;
    std::int32_t minIntegrationUs() override;
    std::vector<double> pixelWavelengths() override { return wavelengths_; }
    // The last optically active pixel, and the first.
    std::int32_t pixelRange1() override;
    std::int32_t pixelRange2() override;
    void setScanParameters(const OceanScanParameters& p) override;
    bool busy() override { return busy_.load(); }
    std::vector<double> readOut() override;

    // --- what was learnt at open ---
    const OceanUsbModel* openedModel() const { return model_; }
    bool highSpeed() const { return highSpeed_; }
    const std::vector<double>& coefficients() const { return coefficients_; }
    std::int32_t integrationUs() const { return integrationUs_; }
    // Unplugged (or not opened whole since): nothing more can be read until open() succeeds again.
    bool disconnected() const override { return lost_.load() || model_ == nullptr; }
    // Answers the unit still owes (requests whose read gave up before their answer came).
    int answersOwed() const { return static_cast<int>(owed_.size()); }

  private:
    using Clock = std::chrono::steady_clock;
    // The wait for a packet of an answer already on its way.
    static constexpr int kDrainMs = 50;
    // The look for an answer owed past its wait: one waiting comes within a few frames of the bus.
    static constexpr int kLookMs = 10;

    // One part of a spectrum's answer: length bytes on one data endpoint, at offset in the answer.
    struct AnswerPart {
        std::uint8_t endpoint;
        int offset, length;
    };
    // An answer still owed: the parts of it that have not come, waited for until the deadline.
    struct Owed {
        std::vector<AnswerPart> parts;
        Clock::time_point deadline;
    };

    void command(const std::vector<std::uint8_t>& bytes);
    // After a stalled command: initialise (01) and send the settings the device had again.
    void reinitialise();
    std::vector<std::uint8_t> reply(std::uint8_t request, int length);
    std::string slotText(std::uint8_t slot);
    // Sends the time when it differs from the one in effect (always when forced); the next scan is
    // then discarded.
    void setIntegration(std::int32_t us, bool force = false);
    void applyScanParameters(const OceanScanParameters& p);
    // The parts of one spectrum's answer, sync byte last: 0x86 first on a USB4000 at high speed.
    std::vector<AnswerPart> answerParts() const;
    // One raw spectrum (worker thread).
    std::vector<double> readSpectrum(int timeoutMs);
    // The wait for one spectrum: 2 x the longest time the scan under way may have + 1 s.
    int spectrumTimeoutMs() const;
    // Takes the answers owed and drops them, each waited for until its deadline (past it, looked
    // for): what has not come stays owed; one that came broken puts the unit out of step.
    void takeOwed();
    // Before a request: in step with the unit, by taking what it owes or by resetting it; throws
    // (the unit lost) when neither can be done.
    void catchUp();
    // The unit reset on the bus and initialised again with its settings.
    void resetUnit();
    // Closes the unit (which resets it); what it owes is forgotten only when the reset took.
    void closeUnit();
    // Reads and drops what is left on the data endpoints: the first packet of each is waited for
    // kDrainMs, every further one as long as a packet already on its way takes.
    void drain();
    [[noreturn]] void transferFailed(const std::string& what, UsbStatus status);
    void requireOpen() const;

    std::unique_ptr<UsbTransport> transport_;
    bool unitOpen_ = false;  // the transport has the unit open
    Runner runner_;
    std::function<void(int)> pause_;
    const OceanUsbModel* model_ = nullptr;
    bool highSpeed_ = true;
    std::atomic<bool> lost_{false};  // unplugged: every further call fails (set on the worker thread)
    std::string lostWhy_;            // why, when it is not an unplug (set with lost_, read once it is)
    std::string serial_;
    std::vector<double> coefficients_;
    std::vector<double> wavelengths_;
    std::int32_t integrationUs_ = 0;
    // The longest integration time the scan under way may have (it began before the last change).
    std::int32_t scanBoundUs_ = 0;
    int lampState_ = -1;  // -1: not sent yet
    bool discardNext_ = false;
    std::vector<Owed> owed_;  // in the order asked for
    bool outOfStep_ = false;  // something came that is no answer owed: the unit must be reset
    bool reinitialising_ = false;
    bool inReadOut_ = false;  // the transfers of a read-out are under way (beside the event loop)
    std::int16_t average_ = 1, boxcar_ = 0;
    bool darkCorrect_ = false;
    std::optional<OceanScanParameters> pending_;
    std::atomic<bool> busy_{false};
};

// Electrical dark correction, then boxcar smoothing, of one spectrum in place.
void oceanDarkCorrect(std::vector<double>& counts, int darkFirst, int darkLast);
void oceanBoxcar(std::vector<double>& counts, int halfWidth);

}  // namespace instruments
