#pragma once
// A fibre spectrometer as it answers on its USB endpoints: the 2048-pixel
// USB2000+/Flame-S (2457:101E) or the USB4000 (2457:1022, 3840 values), at high
// or full speed. The host's bytes on 0x01 are commands; replies are packets
// queued on 0x81, spectra packets on 0x82 (and, for a USB4000 at high speed,
// the first 2048 bytes on 0x86), each spectrum closed by one packet holding
// the sync byte 0x69.
//
// The detector runs free, one scan after another, each integrated for the time
// in effect when it began; a request (09) is answered with the scan under way,
// as soon as that scan ends. So the scan under way when the integration time
// changes still has the old time, and a request waits at most for one scan of
// the longest time recently set. Pixel i of a scan reads 1000 + i + the scan's
// integration time in ms, so a test can tell at which time a scan was taken;
// the last pixel of the n-th spectrum sent (from 0) reads n mod 256 more, as
// a detector's read noise makes no two scans alike (a pixel beyond 1002.5 nm,
// which no band of the colour record reaches, even smoothed); with tagScans,
// every pixel
// reads 4096 x (n mod 8) more, so that a test can tell which answer it has,
// and two joined. Answers leave in the order they were asked for; one may be
// held back (lateAnswerMs), and those after it wait behind it. A packet of one
// may be paused (pausePacket): the rest of that answer, and every packet after
// it, waits behind it. An answer may be sent twice (answerTwice): the same
// packets again, right behind it.
//
// A test that needs an answer to come after the host has given up on it, or
// while the host looks for it, holds it back by an event, not by a time: until
// the test lets it go (kHeld, then release()), until the host asks for another
// spectrum (kUntilNextRequest), or until the host reads a given endpoint
// (releaseOnRead). So no outcome depends on how fast the machine is.
//
// Initialising (01) brings back the lamp off and the normal trigger; the
// integration time a program set stays (one left by an earlier program is what
// the status reply reports at the next opening), and the scan under way runs
// to its end. A bus reset (which the host does when it closes the device)
// brings back the power-up state (6 ms) and begins a new scan at that time.
//
// Faults are set on the object; UsbTestbed (usb_testbed.h) applies the ones
// that belong to the bus (stalls, claim refused, removal).

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace usbemu {

using Bytes = std::vector<std::uint8_t>;

Bytes hexBytes(const std::string& text);

struct EmulatedSpectrometer {
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint16_t kVendor = 0x2457;
    static constexpr std::uint16_t kUsb2000Plus = 0x101E;
    static constexpr std::uint16_t kUsb4000 = 0x1022;
    static constexpr std::uint32_t kPowerUpUs = 6000;

    // --- identity ---
    std::uint16_t product = kUsb2000Plus;
    bool highSpeed = true;
    std::string serial = "FLMS12345";
    std::array<std::string, 4> coefficients{"339.8671", "0.3809214", "-1.6E-05", "-2.3E-10"};

    // --- state ---
    std::uint32_t integrationUs = kPowerUpUs;
    std::uint32_t scanUs = kPowerUpUs;  // the time of the scan in progress
    Clock::time_point scanStart = Clock::now();
    Clock::time_point now = scanStart;  // as far as the device has run
    int requests = 0;                   // spectra asked for whose scan has not ended yet
    // A spectrum whose scan has ended, and when it leaves.
    struct Leaving {
        Clock::time_point at;       // Clock::time_point::max(): held until released
        std::uint32_t us = 0;       // its integration time
        bool untilRequest = false;  // released when the host asks for another spectrum
    };
    std::deque<Leaving> leaving;  // in the order asked for; each leaves after those before it
    int lamp = 0;
    int trigger = 0;
    std::map<std::uint8_t, std::deque<Bytes>> queued;  // packets waiting on each IN endpoint
    // Packets held back by a pause (pausePacket), in the order they leave at pausedUntil.
    std::deque<std::pair<std::uint8_t, Bytes>> paused;
    Clock::time_point pausedUntil{};
    bool pausedUntilRequest = false;  // the paused packets leave when the host asks for a spectrum
    std::vector<Bytes> commands;                       // every command the host sent, in order
    std::vector<std::uint32_t> spectrumTimesUs;        // the integration time of every spectrum sent
    int duplicatesSent = 0;                            // answers sent a second time (answerTwice)
    int resets = 0;                                    // bus resets
    bool tagScans = false;                             // each spectrum sent carries its number

    // --- faults ---
    bool silent = false;                    // answers no query and sends no spectrum
    int dropPacket = -1;                    // this data packet of the next spectrum is not sent
    int shortPacket = -1;                   // this data packet of the next spectrum arrives cut short
    std::optional<std::uint8_t> wrongSync;  // the next spectrum ends with this byte instead of 69
    bool stalePacket = false;               // a data packet of an earlier spectrum is left on 0x82
    int unplugAfterPackets = -1;            // unplugged after this many packets of a spectrum:
    int spectraBeforeUnplug = 0;            // the next one, or the one after this many whole ones
    bool unplugWhenDrained = false;         // the bed pulls it out once the cut spectrum is read
    int lateAnswerMs = 0;                   // the next spectrum leaves this long after its scan ends
    int answerTwice = 0;                    // the next this many spectra (kEveryAnswer: all) are sent twice
    static constexpr int kEveryAnswer = -1;
    int pausePacket = -1;                   // this packet of the next spectrum, and every packet after
    int pauseMs = 0;                        // it (of later spectra too), leaves this much later
    // For lateAnswerMs and pauseMs: held until release(), or until the host's next request (09).
    static constexpr int kHeld = -1;
    static constexpr int kUntilNextRequest = -2;
    // What is held leaves once the host has a read in flight on this endpoint (then unset), and
    // releaseDelayMs after that: a device answers a read a few frames of the bus after it began.
    std::optional<std::uint8_t> releaseOnRead;
    int releaseDelayMs = 0;

    // Spectra asked for and not sent yet: 0 when every request has had its answer.
    int answersOwed() const { return requests + static_cast<int>(leaving.size()); }

    int pixels() const { return product == kUsb4000 ? 3840 : 2048; }
    int packetSize() const { return highSpeed ? 512 : 64; }
    bool splitSpectrum() const { return product == kUsb4000 && highSpeed; }
    std::uint32_t minUs() const { return product == kUsb4000 ? 10 : 1000; }
    std::uint32_t maxUs() const { return 65'535'000; }

    // The sysfs record of the device for the test bed (bus 1, device address devnum).
    std::string sysfsRecord(const std::string& devicePath, int devnum) const;
    // The device runs until `to`: the scans that end by then are over, those asked for are sent.
    void advance(Clock::time_point to);
    // When the scan under way ends.
    Clock::time_point scanEnd() const { return scanStart + std::chrono::microseconds(scanUs); }
    // The host wrote these bytes to 0x01 (the device has run until now).
    void command(const Bytes& bytes);
    // The power-up state (after a bus reset): a new scan begins at the power-up time, and what was
    // to be sent is dropped.
    void reset();
    // The answers held back (lateAnswerMs) leave at `at` instead.
    void sendHeldAt(Clock::time_point at);
    // Everything held back (answers and paused packets) leaves at `at` (now: it waits on its
    // endpoints from the device's next run on).
    void release();
    void releaseAt(Clock::time_point at);

    // The packets of the number-th spectrum sent, integrated for us microseconds, sync packet last, for
    // the endpoints they go to (0x86 first).
    std::vector<std::pair<std::uint8_t, Bytes>> spectrumPackets(std::uint32_t us, int number) const;
    // The counts the host should decode from the number-th spectrum sent, integrated for us microseconds.
    std::vector<double> expectedCounts(std::uint32_t us, int number) const;
    // The counts of a read-out that averaged the last `scans` spectra sent, each integrated for us
    // microseconds.
    std::vector<double> lastCounts(std::uint32_t us, int scans = 1) const;

  private:
    void queueReply(const Bytes& reply);
    void queueSpectrum(std::uint32_t us);
    // The packets paused leave once their pause is over.
    void endPause();
};

}  // namespace usbemu
