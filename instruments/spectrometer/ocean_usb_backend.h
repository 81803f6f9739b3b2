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
// byte, a time-out, a transfer that fails or an unplugged device is an
// OceanError, never a spectrum.
//
// The protocol has no tags: an answer is the request's only by its order. So
// every read that fails after its request was sent leaves the back-end
// knowing what may still come. When nothing of the answer came (a time-out,
// a stall, a transfer the host refused or that failed at once: an error of
// any kind), the answer is owed: it is waited for as long again as the read
// could take (2 x the longest time the scan may have + 1 s) and dropped when
// it comes; no request is sent while an answer is owed. Past that wait, the
// read-out that follows looks on each data endpoint it is owed on (10 ms: an
// answer waiting comes within a few frames of the bus) and drops one that
// came meanwhile, whole from both endpoints of a USB4000 at high speed. When
// a part of the answer came (cut off, a packet lost or overflowing, a wrong
// last byte), or an answer owed has not come by then or came broken, or a
// request's sending failed otherwise than by a stall, nothing tells what is
// still on its way: the unit is out of step. It is reset on the bus (which
// drops whatever it had to send) and initialised again with its settings, its
// next scan discarded, before the next request; the read-out that found it
// out of step is refused. A unit that cannot be reset is lost to the program
// and said to be, as an unplugged one is: it is opened again at the next
// settings call. Closing it resets it; when that reset fails too, what it
// owes may still come, so it stays owed across the opening: taken when it
// comes, and until then each read-out tries the reset again and, failing, is
// refused.
//
// A unit that sends an answer twice puts its copy before the next request's
// answer. No two scans of a detector are alike to the byte (its read noise),
// so an answer with the very bytes of the answer taken before it is that
// answer again: it is dropped, counted (answersSentTwice(), which a colour
// log's notes tell) and the request's own answer read behind it. So every
// spectrum is of the request it is taken for, and a unit in step is never
// looked at: it runs at its own rate.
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
    // Answers the unit sent a second time (each dropped), since it was made.
    std::int32_t answersSentTwice() const override { return answersTwice_.load(); }

  private:
    using Clock = std::chrono::steady_clock;
    // The look for an answer owed past its wait: one waiting comes within a few frames of the bus.
    static constexpr int kLookMs = 10;
    // Copies of one answer dropped in a read-out before the unit is taken as out of step.
    static constexpr int kMaxCopies = 3;

    // One part of a spectrum's answer: length bytes on one data endpoint, at offset in the answer.
    struct AnswerPart {
        std::uint8_t endpoint;
        int offset, length;
    };
    // An answer still owed: the parts of it that have not come, waited for until the deadline, and
    // the answer's bytes as far as they came.
    struct Owed {
        std::vector<AnswerPart> parts;
        Clock::time_point deadline;
        std::vector<std::uint8_t> answer;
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
    // One raw spectrum (worker thread): the request and its answer, copies of the answer before it
    // dropped.
    std::vector<double> readSpectrum(int timeoutMs);
    // The reads of one answer into data. A failure after the request was taken leaves the answer
    // owed (nothing of it came) or the unit out of step (a part of it came), and throws.
    void readAnswer(std::vector<std::uint8_t>& data, int timeoutMs);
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
    UsbStatus commandFailure_ = UsbStatus::Ok;  // why the last command that failed did
    // The last answer taken whole (its bytes): one sent again is told by them.
    std::vector<std::uint8_t> lastAnswer_;
    std::atomic<int> answersTwice_{0};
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
