// The spectrometer's USB back-end through the real libusb-1.0, against a
// spectrometer emulated at the kernel's interface: both models at both bus
// speeds, a spectrometer that cannot be opened, every kind of transfer fault
// (each reported, never a spectrum, the next read-out whole again), a stall
// on each endpoint and the device initialised again after a stalled command,
// an unplug in the middle of a read-out and the spectrometer found again at a
// new address, two spectrometers attached, the scan of the old integration
// time after any change (however long that time, one an earlier program left
// included), an answer later than its time-out or later than the wait for it
// (never taken for a later request's: dropped when it comes, or the unit
// reset), a unit in step never looked at, the look's length, a spectrum whole
// from both endpoints of one answer, an answer that comes broken or is cut
// off by its own read's time-out, a unit that cannot be reset (and what it
// owes kept across the opening after it), a read that fails after its
// request (refused at once, an overflow, a bus error, part-way), a unit that
// sends answers twice, what an unplugged unit owed forgotten, and the
// calibration texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/scripted_prompter.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/libusb_transport.h"
#include "instruments/spectrometer/ocean_usb_backend.h"
#include "usb_testbed.h"

namespace {

using instruments::cRYN_OceanOptics;
using instruments::OceanError;
using instruments::OceanUsbBackend;
using instruments::UsbStatus;
using instruments::UsbTransfer;
using usbemu::Bytes;
using usbemu::EmulatedSpectrometer;
using usbemu::hexBytes;

constexpr std::uint16_t k2048 = EmulatedSpectrometer::kUsb2000Plus;
constexpr std::uint16_t k3840 = EmulatedSpectrometer::kUsb4000;

EmulatedSpectrometer spectrometer(std::uint16_t product = k2048, bool highSpeed = true) {
    EmulatedSpectrometer d;
    d.product = product;
    d.highSpeed = highSpeed;
    return d;
}

// The real libusb transport, watched: the spectrum requests and every read of a data endpoint are
// written down in order, and a test may act just before a data read starts.
class WatchedTransport : public instruments::UsbTransport {
  public:
    using Clock = std::chrono::steady_clock;
    struct Event {
        std::uint8_t endpoint;  // 0x01: a spectrum request (09)
        UsbStatus status;
        int transferred;
        int timeoutMs;
        Clock::time_point start, end;  // of the call
    };
    std::vector<Event> events;
    std::function<void(std::uint8_t endpoint)> beforeDataRead;

    int count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) override {
        return usb_.count(vendor, products);
    }
    UsbStatus open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                   std::uint16_t& product) override {
        return usb_.open(vendor, products, product);
    }
    UsbStatus close() override { return usb_.close(); }
    bool highSpeed() override { return usb_.highSpeed(); }
    UsbTransfer bulkWrite(std::uint8_t endpoint, const std::vector<std::uint8_t>& data,
                          int timeoutMs) override {
        const auto start = Clock::now();
        const UsbTransfer t = usb_.bulkWrite(endpoint, data, timeoutMs);
        if (data == Bytes{0x09})
            events.push_back({endpoint, t.status, t.transferred, timeoutMs, start, Clock::now()});
        return t;
    }
    UsbTransfer bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length, int timeoutMs) override {
        const bool data = endpoint == 0x82 || endpoint == 0x86;
        if (data && beforeDataRead) beforeDataRead(endpoint);
        const auto start = Clock::now();
        const UsbTransfer t = usb_.bulkRead(endpoint, buffer, length, timeoutMs);
        if (data) events.push_back({endpoint, t.status, t.transferred, timeoutMs, start, Clock::now()});
        return t;
    }
    bool attached() override { return usb_.attached(); }
    void clearHalt(std::uint8_t endpoint) override { usb_.clearHalt(endpoint); }
    std::string lastError() const override { return usb_.lastError(); }
    UsbStatus reset() override { return usb_.reset(); }

  private:
    instruments::LibusbTransport usb_;
};

// Each request since event `from` was followed by exactly the reads of its answer's parts, each whole
// (a 2048-pixel unit: 4097 bytes on 0x82; a USB4000 at high speed: 2048 on 0x86, then 5633 on
// 0x82), and nothing else was read: no data endpoint was looked at.
::testing::AssertionResult onlyAnswersRead(const std::vector<WatchedTransport::Event>& events,
                                           std::size_t from, bool split) {
    using Part = std::pair<std::uint8_t, int>;
    const std::vector<Part> parts =
        split ? std::vector<Part>{{0x86, 2048}, {0x82, 5633}} : std::vector<Part>{{0x82, 4097}};
    std::size_t i = from;
    int requests = 0;
    while (i < events.size()) {
        if (events[i].endpoint != 0x01)
            return ::testing::AssertionFailure()
                   << "event " << i << ": a read of " << int(events[i].endpoint) << " before any request ("
                   << events[i].transferred << " bytes)";
        ++requests;
        ++i;
        for (const Part& p : parts) {
            if (i >= events.size() || events[i].endpoint != p.first || events[i].status != UsbStatus::Ok ||
                events[i].transferred != p.second)
                return ::testing::AssertionFailure()
                       << "event " << i << ": not the whole part on " << int(p.first);
            ++i;
        }
    }
    if (requests == 0) return ::testing::AssertionFailure() << "no request";
    return ::testing::AssertionSuccess();
}

struct Bed {
    usbemu::UsbTestbed usb;
    core::ScriptedPrompter prompter;
    OceanUsbBackend* backend = nullptr;
    WatchedTransport* watched = nullptr;
    cRYN_OceanOptics ocean{prompter, nullptr};

    Bed() {
        const std::string problem = usbemu::UsbTestbed::emulationProblem();
        EXPECT_EQ(problem, "");
        if (!problem.empty()) throw std::runtime_error(problem);
        auto transport = std::make_unique<WatchedTransport>();
        watched = transport.get();
        auto b = std::make_unique<OceanUsbBackend>(std::move(transport));
        b->setPause([](int) {});
        backend = b.get();
        ocean.setBackend(std::move(b));
    }
    // Plugged in, opened, and set to 100 ms with one scan per read-out.
    ::testing::AssertionResult ready(const EmulatedSpectrometer& device = spectrometer()) {
        usb.plug(device);
        ocean.Ocean_Init();
        if (!ocean.StatusOK()) return ::testing::AssertionFailure() << prompter.lastMessage();
        set(100, 1);
        return ::testing::AssertionSuccess();
    }
    void set(std::int16_t ms, std::int16_t average) {
        ocean.IntegrationMS(ms);
        ocean.Average(average);
        ocean.boxcar(0);
        ocean.Ocean_Update_ScanParameters();
    }
    // The bus's news (a device plugged in or pulled out) reaches libusb on a thread of its own.
    bool countBecomes(int n) {
        for (int i = 0; i < 500 && backend->spectrometerCount() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return backend->spectrometerCount() == n;
    }
    std::string failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const OceanError& e) {
            return e.what();
        }
        return "no error";
    }
};

// A read-out, which must be the average of the last `scans` spectra the unit (at address, 0: the
// last plugged in) sent, each integrated for us microseconds.
::testing::AssertionResult readOutIs(Bed& b, std::uint32_t us, int scans = 1, int address = 0) {
    std::vector<double> counts;
    try {
        counts = b.backend->readOut();
    } catch (const OceanError& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    if (counts == b.usb.device(address).lastCounts(us, scans)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the last " << scans << " spectra sent of " << us / 1000
                                         << " ms";
}

TEST(SpectrometerLibusb, EachModelAtEachSpeedOpensAndReadsWholeSpectra) {
    struct Case {
        std::uint16_t product;
        bool highSpeed;
    };
    for (const Case c : {Case{k2048, true}, Case{k2048, false}, Case{k3840, true}, Case{k3840, false}}) {
        SCOPED_TRACE(std::to_string(c.product) + (c.highSpeed ? " high speed" : " full speed"));
        Bed b;
        ASSERT_TRUE(b.ready(spectrometer(c.product, c.highSpeed)));
        EXPECT_EQ(b.ocean.name(), "Color_FLMS12345");
        EXPECT_EQ(b.backend->highSpeed(), c.highSpeed);
        const auto nm = b.backend->pixelWavelengths();
        ASSERT_EQ(nm.size(), static_cast<std::size_t>(spectrometer(c.product).pixels()));
        EXPECT_NEAR(nm[0], 339.8671, 1e-9);
        EXPECT_NEAR(nm[1000], 704.5585, 1e-4);
        const auto sent = b.usb.device().commands;
        ASSERT_GE(sent.size(), 9u);
        const std::vector<Bytes> opening{hexBytes("01"),       hexBytes("FE"),    hexBytes("02 A0 86 01 00"),
                                         hexBytes("0A 00 00"), hexBytes("05 00"), hexBytes("05 01"),
                                         hexBytes("05 02"),    hexBytes("05 03"), hexBytes("05 04")};
        EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 9), opening);
        // Two read-outs at 100 ms: every pixel as sent (pixel bytes equal to the sync byte are data).
        for (int n = 0; n < 2; ++n) {
            const auto counts = b.backend->readOut();
            EXPECT_EQ(counts, b.usb.device().lastCounts(100'000)) << "read-out " << n;
            // Each request had its own answer: none is owed that a later request would be given.
            EXPECT_EQ(b.usb.device().answersOwed(), 0) << "read-out " << n;
        }
    }
}

// The opening changes the integration time from the power-up one: the scan then in progress has the
// old time and is not averaged into the first read-out.
TEST(SpectrometerLibusb, FirstReadOutAfterOpeningHasOnlyScansOfItsOwnTime) {
    Bed b;
    b.usb.plug(spectrometer());
    b.ocean.Ocean_Init();
    ASSERT_TRUE(b.ocean.StatusOK()) << b.prompter.lastMessage();
    b.ocean.Average(3);
    std::int16_t ms = 100;
    b.ocean.IntegrationMS(ms);
    b.ocean.Ocean_Update_ScanParameters();  // the time the opening set: nothing is sent
    const auto counts = b.backend->readOut();
    EXPECT_EQ(counts, b.usb.device().lastCounts(100'000, 3));
    // The scan under way (of the power-up time, or of 100 ms if that one has ended) taken and
    // discarded, then three of 100 ms.
    const auto times = b.usb.device().spectrumTimesUs;
    ASSERT_EQ(times.size(), 4u);
    EXPECT_TRUE(times.front() == EmulatedSpectrometer::kPowerUpUs || times.front() == 100'000u)
        << times.front();
}

// The scan under way when the time changes keeps the old time, and ends only when that time is up,
// however long it is: the first scan read after the change is one of the new time all the same.
TEST(SpectrometerLibusb, AfterAChangeOfTimeTheFirstScanReadHasTheNewTimeWhateverTheOld) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> changes;  // ms, set one after the other with no read-out between
    };
    for (const Case& c : {Case{"2 s lowered to 200 ms", {200}}, Case{"2 s to 1 s to 200 ms", {1000, 200}}}) {
        SCOPED_TRACE(c.what);
        Bed b;
        ASSERT_TRUE(b.ready());
        // A read-out at 2 s: the next scan of that time begins as it ends.
        b.set(2000, 1);
        ASSERT_TRUE(readOutIs(b, 2'000'000));
        for (const std::int16_t ms : c.changes) b.set(ms, 2);
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        EXPECT_EQ(counts, b.usb.device().lastCounts(200'000, 2));
        // The scan of 2 s was waited for and dropped; the two averaged are of 200 ms.
        const auto times = b.usb.device().spectrumTimesUs;
        ASSERT_GE(times.size(), 3u);
        EXPECT_EQ(std::vector<std::uint32_t>(times.end() - 3, times.end()),
                  (std::vector<std::uint32_t>{2'000'000, 200'000, 200'000}));
        // Later read-outs are of the new time too: nothing late is left over.
        EXPECT_TRUE(readOutIs(b, 200'000, 2));
    }
}

// An earlier program left the unit at 3 s and did not reset it: the opening's initialise keeps that
// time and the scan under way runs on at it. The status reply tells it, and the first read-out waits
// for that scan, drops it and gives one of the time set.
TEST(SpectrometerLibusb, AUnitLeftAtALongTimeIsWaitedForAtTheOpening) {
    Bed b;
    auto d = spectrometer();
    d.integrationUs = d.scanUs = 3'000'000;
    ASSERT_TRUE(b.ready(d));
    std::vector<double> counts;
    ASSERT_NO_THROW(counts = b.backend->readOut());
    EXPECT_EQ(counts, b.usb.device().lastCounts(100'000));
    EXPECT_EQ(b.usb.device().spectrumTimesUs, (std::vector<std::uint32_t>{3'000'000, 100'000}));
}

// One answer comes after its read's time-out (3.4 s after the request, at 1.2 s), while the wait for
// it that follows is under way: the unit holds it until the host reads for it again. That read-out
// fails, the late answer is taken and dropped, and every later request is answered by its own scan,
// so the first read-out after a change of time has only scans of the new one. The wait was given
// until as long again after the read gave up: an answer as late as the scan under way can make it.
TEST(SpectrometerLibusb, AnAnswerAfterItsTimeOutLeavesNoReadOutBehind) {
    Bed b;
    ASSERT_TRUE(b.ready());
    b.set(1200, 1);
    ASSERT_TRUE(readOutIs(b, 1'200'000));
    b.usb.configure([](auto& d) { d.lateAnswerMs = EmulatedSpectrometer::kHeld; });
    const std::size_t from = b.watched->events.size();
    int reads = 0;
    b.watched->beforeDataRead = [&](std::uint8_t) {
        // The read of the answer has timed out; the wait for it begins.
        if (++reads == 2) b.usb.configure([](auto& d) { d.release(); });
    };
    const std::string what = b.failure([&] { b.backend->readOut(); });
    b.watched->beforeDataRead = nullptr;
    EXPECT_NE(what.find("sent 0 of 4097 bytes of a spectrum within 3400 ms"), std::string::npos) << what;
    EXPECT_EQ(b.usb.device().answersOwed(), 0);
    EXPECT_EQ(b.backend->answersOwed(), 0);
    // The request, its read timed out, the wait that took the answer whole.
    const auto& e = b.watched->events;
    ASSERT_EQ(e.size(), from + 3);
    EXPECT_EQ(e[from + 1].status, UsbStatus::Timeout);
    EXPECT_EQ(e[from + 2].status, UsbStatus::Ok);
    EXPECT_EQ(e[from + 2].transferred, 4097);
    EXPECT_GE(e[from + 2].start + std::chrono::milliseconds(e[from + 2].timeoutMs),
              e[from + 1].end + std::chrono::milliseconds(3400));
    struct Step {
        std::int16_t ms, average;
    };
    for (const Step s : {Step{200, 2}, Step{50, 1}, Step{50, 1}}) {
        SCOPED_TRACE(std::to_string(s.ms) + " ms");
        b.set(s.ms, s.average);
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        EXPECT_EQ(counts, b.usb.device().lastCounts(static_cast<std::uint32_t>(s.ms) * 1000, s.average));
        EXPECT_EQ(b.usb.device().answersOwed(), 0);
    }
}

// An answer that comes only after the failed read-out has given up on it (its read waited 1.2 s and
// the wait for it as long again; the unit holds it until then). It is found waiting before the next
// request and dropped: after a pause and a change from 100 ms to 1 s, the first read-out has a scan
// of 1 s, and so has every later one. Both models (a USB4000 at high speed answers on two
// endpoints).
TEST(SpectrometerLibusb, AnAnswerLaterThanItsWaitIsDroppedBeforeTheNextRequest) {
    for (const std::uint16_t product : {k2048, k3840}) {
        SCOPED_TRACE(product == k2048 ? "2048 pixels" : "3840 pixels");
        Bed b;
        ASSERT_TRUE(b.ready(spectrometer(product)));
        ASSERT_TRUE(readOutIs(b, 100'000));
        b.usb.configure([](auto& d) { d.lateAnswerMs = EmulatedSpectrometer::kHeld; });
        const std::string what = b.failure([&] { b.backend->readOut(); });
        EXPECT_NE(what.find("within 1200 ms"), std::string::npos) << what;
        ASSERT_EQ(b.backend->answersOwed(), 1);
        // The pause: the late answer comes and waits on the spectrometer.
        ASSERT_EQ(b.usb.device().answersOwed(), 1);
        b.usb.configure([](auto& d) { d.release(); });
        b.usb.run();
        ASSERT_EQ(b.usb.device().answersOwed(), 0);
        const std::size_t sent = b.usb.device().spectrumTimesUs.size();
        EXPECT_EQ(b.usb.device().spectrumTimesUs.back(), 100'000u);  // the late one, not read yet
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE("read-out " + std::to_string(n) + " at 1 s");
            b.set(1000, 1);
            std::vector<double> counts;
            ASSERT_NO_THROW(counts = b.backend->readOut());
            EXPECT_EQ(counts, b.usb.device().lastCounts(1'000'000));
            EXPECT_EQ(b.usb.device().answersOwed(), 0);
        }
        // Sent after the pause: the scan under way at the change (dropped), then two of 1 s.
        const auto times = b.usb.device().spectrumTimesUs;
        ASSERT_EQ(times.size(), sent + 3);
        EXPECT_EQ(times.back(), 1'000'000u);
        EXPECT_EQ(times[sent + 1], 1'000'000u);
    }
}

// The read-out is the answer to its own request: the last spectrum the unit sent (scans tagged), of
// the time set.
::testing::AssertionResult ownAnswer(Bed& b, std::int16_t ms, const std::vector<double>& counts) {
    const auto d = b.usb.device();
    const auto us = static_cast<std::uint32_t>(ms) * 1000;
    if (d.spectrumTimesUs.empty() || d.spectrumTimesUs.back() != us)
        return ::testing::AssertionFailure() << "the last spectrum sent is not of " << ms << " ms";
    const int last = static_cast<int>(d.spectrumTimesUs.size()) - 1;
    if (counts == d.expectedCounts(us, last)) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (int n = last; n >= 0 && n > last - 4; --n)
        if (counts == d.expectedCounts(d.spectrumTimesUs[static_cast<std::size_t>(n)], n))
            return failure << "the answer sent " << last - n << " before the last (of "
                           << d.spectrumTimesUs[static_cast<std::size_t>(n)] / 1000 << " ms)";
    if (counts.size() > 1024)
        failure << "pixel 1023 = " << counts[1023] << ", pixel 1024 = " << counts[1024] << "; ";
    return failure << "not a spectrum sent last";
}

// An answer that comes after the failed read-out has stopped waiting for it, just as the next request
// is made (the unit holds it until then), while read-outs follow back to back, is never taken for
// that request's: the look before the next request finds nothing, the unit is reset (which drops the
// late answer) and initialised again, and every read-out after, across changes of time, is the
// answer to its own request. Without the reset the late answer came first after the request. Both
// models, 100 ms and 1 s, and two late answers in a row.
TEST(SpectrometerLibusb, AnAnswerMissedByItsWaitIsNeverTakenForALaterOne) {
    struct Case {
        const char* what;
        std::uint16_t product;
        std::int16_t ms;
        int lateAnswers;
    };
    for (const Case& c :
         {Case{"100 ms", k2048, 100, 1}, Case{"100 ms, USB4000 at high speed", k3840, 100, 1},
          Case{"1 s", k2048, 1000, 1}, Case{"100 ms, two late answers in a row", k2048, 100, 2}}) {
        SCOPED_TRACE(c.what);
        Bed b;
        auto d = spectrometer(c.product);
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        b.set(c.ms, 1);
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswer(b, c.ms, counts));
        const int timeoutMs = 2 * c.ms + 1000;
        const int resets = b.usb.device().resets;
        for (int n = 0; n < c.lateAnswers; ++n) {
            b.usb.configure([&](auto& dev) { dev.lateAnswerMs = EmulatedSpectrometer::kUntilNextRequest; });
            const std::string what = b.failure([&] { b.backend->readOut(); });
            EXPECT_NE(what.find("sent 0 of"), std::string::npos) << what;
            EXPECT_NE(what.find("within " + std::to_string(timeoutMs) + " ms"), std::string::npos) << what;
        }
        for (const std::int16_t ms :
             {c.ms, std::int16_t{200}, std::int16_t{50}, std::int16_t{50}, std::int16_t{50}}) {
            SCOPED_TRACE("read-out at " + std::to_string(ms) + " ms");
            b.set(ms, 1);
            ASSERT_NO_THROW(counts = b.backend->readOut());
            EXPECT_TRUE(ownAnswer(b, ms, counts));
            EXPECT_EQ(b.usb.device().answersOwed(), 0);
            EXPECT_EQ(b.backend->answersOwed(), 0);
        }
        EXPECT_EQ(b.usb.device().resets, resets + c.lateAnswers);
    }
}

// A unit in step is never looked at: each request is followed by the reads of its answer and nothing
// else (a look before every request cost half the scans per second at 3 and 10 ms). Both models at
// high speed, the first read-out after a change of time included.
TEST(SpectrometerLibusb, AUnitInStepIsNeverLookedAt) {
    for (const std::uint16_t product : {k2048, k3840}) {
        SCOPED_TRACE(product == k2048 ? "2048 pixels" : "3840 pixels");
        Bed b;
        ASSERT_TRUE(b.ready(spectrometer(product)));
        const std::size_t from = b.watched->events.size();
        b.set(10, 1);
        for (int n = 0; n < 5; ++n) ASSERT_TRUE(readOutIs(b, 10'000));
        EXPECT_TRUE(onlyAnswersRead(b.watched->events, from, product == k3840));
    }
}

// An answer held back past the wait for it, which comes while the next read-out looks for it: the
// look (10 ms on each endpoint the answer is owed on) takes it whole and drops it without resetting
// the unit, the read-out has its own answer, and the read-outs after it are not looked at. The unit
// lets it go once the look's read is in flight, and sends it a few frames of the bus (3 ms) after
// (a look of 1 ms missed it and reset the unit); on a USB4000 at high speed, also only once the look
// has turned from the first endpoint (0x86), where nothing had come, to the second: both of its parts
// are taken then, and no spectrum is joined from two answers (pixels 0 to 1023 of one, the rest of
// the next).
TEST(SpectrometerLibusb, AnAnswerComingDuringTheLookIsDroppedThereWhole) {
    struct Case {
        const char* what;
        std::uint16_t product;
        std::uint8_t lookedOn;  // it comes during the look's read of this endpoint
    };
    for (const Case& c : {Case{"2048 pixels, during the look", k2048, 0x82},
                          Case{"USB4000, during the look on 0x86", k3840, 0x86},
                          Case{"USB4000, as the look turns to 0x82", k3840, 0x82}}) {
        SCOPED_TRACE(c.what);
        Bed b;
        auto d = spectrometer(c.product);
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswer(b, 100, counts));
        b.usb.configure([](auto& dev) { dev.lateAnswerMs = EmulatedSpectrometer::kHeld; });
        const std::string what = b.failure([&] { b.backend->readOut(); });
        EXPECT_NE(what.find("within 1200 ms"), std::string::npos) << what;
        ASSERT_EQ(b.backend->answersOwed(), 1);
        const std::size_t sent = b.usb.device().spectrumTimesUs.size();

        b.usb.configure([&](auto& dev) {
            dev.releaseOnRead = c.lookedOn;
            dev.releaseDelayMs = 3;
        });
        const std::size_t look = b.watched->events.size();
        ASSERT_NO_THROW(counts = b.backend->readOut());
        EXPECT_FALSE(b.usb.device().releaseOnRead.has_value()) << "never read for it";
        EXPECT_TRUE(ownAnswer(b, 100, counts));
        EXPECT_EQ(b.usb.device().resets, 0);
        // The held answer and this read-out's own were sent; nothing is owed on either side.
        EXPECT_EQ(b.usb.device().spectrumTimesUs.size(), sent + 2);
        EXPECT_EQ(b.usb.device().answersOwed(), 0);
        EXPECT_EQ(b.backend->answersOwed(), 0);
        // On the USB4000, the look on 0x86 found nothing first when it came on 0x82.
        const auto& e = b.watched->events;
        ASSERT_GT(e.size(), look);
        EXPECT_EQ(e[look].endpoint, c.product == k3840 ? 0x86 : 0x82);
        if (c.product == k3840 && c.lookedOn == 0x82) {
            EXPECT_EQ(e[look].transferred, 0);
        } else {
            EXPECT_EQ(e[look].transferred, c.product == k3840 ? 2048 : 4097);
        }

        const std::size_t from = b.watched->events.size();
        for (int n = 0; n < 2; ++n) {
            ASSERT_NO_THROW(counts = b.backend->readOut());
            EXPECT_TRUE(ownAnswer(b, 100, counts));
        }
        EXPECT_TRUE(onlyAnswersRead(b.watched->events, from, c.product == k3840));
    }
}

// Said when an answer owed has not come and the unit cannot be reset.
const std::string kOwedAndNotReset =
    "The spectrometer is out of step with the program (an answer it owed did not come) and could not be reset "
    "(USB error): no spectrum is taken from it until it is back in step. Unplug it and plug it in again: it is "
    "looked for at the next color reference or Manual Save.";

// An answer owed that never comes (its request was lost), on a unit that cannot be reset: the read-out
// after the failed one says so, and the unit is lost to the program as an unplugged one is: nothing
// is read from it. The next settings call opens it afresh, and its read-outs are its own answers.
TEST(SpectrometerLibusb, AUnitThatCannotBeBroughtBackInStepIsSaidAndOpenedAgain) {
    Bed b;
    auto d = spectrometer();
    d.tagScans = true;
    ASSERT_TRUE(b.ready(d));
    std::vector<double> counts;
    ASSERT_NO_THROW(counts = b.backend->readOut());
    ASSERT_TRUE(ownAnswer(b, 100, counts));
    b.usb.configure([](auto& dev) { dev.silent = true; });
    EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("sent 0 of 4097 bytes"), std::string::npos);
    b.usb.configure([](auto& dev) { dev.silent = false; });
    b.usb.refuseReset(true);
    const std::size_t sent = b.usb.device().spectrumTimesUs.size();
    EXPECT_EQ(b.failure([&] { b.backend->readOut(); }), kOwedAndNotReset);
    EXPECT_TRUE(b.ocean.disconnected());
    EXPECT_EQ(b.failure([&] { b.backend->readOut(); }), kOwedAndNotReset);
    EXPECT_EQ(b.usb.device().spectrumTimesUs.size(), sent);  // nothing was asked of it meanwhile

    b.usb.refuseReset(false);
    EXPECT_EQ(b.failure([&] { b.set(100, 1); }), "no error");
    EXPECT_FALSE(b.ocean.disconnected());
    for (int n = 0; n < 2; ++n) {
        ASSERT_NO_THROW(counts = b.backend->readOut());
        EXPECT_TRUE(ownAnswer(b, 100, counts));
    }
}

// ownAnswer, once the unit has sent the answer of every request made of it: a read-out that took an
// earlier answer is then told from its own, whose answer has been sent and not read.
::testing::AssertionResult ownAnswerOnceSent(Bed& b, std::int16_t ms, const std::vector<double>& counts) {
    for (int i = 0; i < 500 && b.usb.device().answersOwed() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b.usb.run();
    }
    return ownAnswer(b, ms, counts);
}

// How many spectra the host has asked the unit for.
std::size_t spectrumRequests(Bed& b) {
    const auto sent = b.usb.device().commands;
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), Bytes{0x09}));
}

// An answer owed that does not come, on a unit whose reset fails: the unit is lost to the program,
// and the next settings call opens it again, its closing reset failing too. That leaves the unit
// owing the answer: the opening keeps it owed. Until it comes, each read-out looks for it, tries the
// reset again and, failing, is refused with nothing asked of the unit; when it comes it is dropped,
// and every read-out is its own request's scan, across changes of time. Had the opening forgotten
// it, the answer coming after it would have been taken by the first read-out and every later one
// would have taken the answer of the request before, silently: after a change of time a scan of the
// old time was read as one of the new. It comes just after the opening, or after a read-out refused
// for want of it, an opening refused by another program holding the unit, and a third opening.
TEST(SpectrometerLibusb, WhatAUnitOwesIsKeptAcrossAnOpeningWhoseResetFailed) {
    for (const bool refusedFirst : {false, true}) {
        SCOPED_TRACE(refusedFirst ? "comes after a refused read-out" : "comes after the opening");
        Bed b;
        auto d = spectrometer();
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswer(b, 100, counts));
        b.usb.configure([](auto& dev) { dev.lateAnswerMs = EmulatedSpectrometer::kHeld; });
        EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("within 1200 ms"), std::string::npos);
        b.usb.refuseReset(true);
        EXPECT_EQ(b.failure([&] { b.backend->readOut(); }), kOwedAndNotReset);
        ASSERT_TRUE(b.ocean.disconnected());

        // Opened again by the next settings call; the reset of the closing failed.
        EXPECT_EQ(b.failure([&] { b.set(100, 1); }), "no error");
        EXPECT_FALSE(b.ocean.disconnected());
        EXPECT_EQ(b.backend->answersOwed(), 1);
        if (refusedFirst) {
            const std::size_t requests = spectrumRequests(b);
            EXPECT_EQ(b.failure([&] { b.backend->readOut(); }), kOwedAndNotReset);
            EXPECT_EQ(spectrumRequests(b), requests);
            // An opening that fails before the unit is open (another program holds it) leaves that.
            b.usb.claimBusy(true);
            EXPECT_NE(b.failure([&] { b.set(100, 1); }).find("in use by another program"), std::string::npos);
            b.usb.claimBusy(false);
            EXPECT_EQ(b.failure([&] { b.set(100, 1); }), "no error");
            EXPECT_EQ(b.backend->answersOwed(), 1);
        }

        b.usb.configure([](auto& dev) { dev.release(); });
        for (const std::int16_t ms : {std::int16_t{100}, std::int16_t{100}, std::int16_t{1000}, std::int16_t{1000},
                                      std::int16_t{50}}) {
            SCOPED_TRACE("read-out at " + std::to_string(ms) + " ms");
            b.set(ms, 1);
            ASSERT_NO_THROW(counts = b.backend->readOut());
            EXPECT_TRUE(ownAnswerOnceSent(b, ms, counts));
            EXPECT_EQ(b.backend->answersOwed(), 0);
        }
    }
}

// An answer owed that comes broken: a packet of it and everything after it come only once the next
// spectrum is asked for, after the look that takes what came of it; or it ends with a wrong byte
// where the sync byte belongs. Nothing tells what else of it may still be on its way, so
// the unit is reset (which drops it) and initialised again, and each read-out after is its own
// request's whole scan. Without the reset the rest of the broken answer began the next read-out's
// (a spectrum cut short on a 2048-pixel unit; on a USB4000 at high speed, pixels 512 to 1023 of the
// broken answer joined to the rest of the next one, sync byte and all).
TEST(SpectrometerLibusb, AnOwedAnswerThatComesBrokenIsFollowedByAReset) {
    struct Case {
        const char* what;
        std::uint16_t product;
        int pausedPacket;  // -1: none, its sync byte is wrong
    };
    for (const Case& c : {Case{"2048 pixels, its fourth packet late", k2048, 3},
                          Case{"USB4000, its third packet (on 0x86) late", k3840, 2},
                          Case{"2048 pixels, a wrong sync byte", k2048, -1}}) {
        SCOPED_TRACE(c.what);
        Bed b;
        auto d = spectrometer(c.product);
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswer(b, 100, counts));
        b.usb.configure([](auto& dev) { dev.lateAnswerMs = EmulatedSpectrometer::kHeld; });
        EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("within 1200 ms"), std::string::npos);
        ASSERT_EQ(b.backend->answersOwed(), 1);
        const int resets = b.usb.device().resets;
        b.usb.configure([&](auto& dev) {
            dev.pausePacket = c.pausedPacket;
            dev.pauseMs = EmulatedSpectrometer::kUntilNextRequest;
            if (c.pausedPacket < 0) dev.wrongSync = 0x00;
            dev.release();
        });
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("read-out " + std::to_string(n));
            counts.clear();
            EXPECT_EQ(b.failure([&] { counts = b.backend->readOut(); }), "no error");
            EXPECT_TRUE(ownAnswerOnceSent(b, 100, counts));
        }
        EXPECT_EQ(b.usb.device().resets, resets + 1);
        EXPECT_EQ(b.backend->answersOwed(), 0);
    }
}

// An answer cut off by its own read's time-out (a packet of it, and the rest, held until the next
// spectrum is asked for): what is left of it may still come, so the unit is reset before the next
// request, and each read-out after is its own request's whole scan. Without the reset the rest came
// during the next read-out; on a USB4000 at high speed it was joined to the next answer, silently.
TEST(SpectrometerLibusb, AnAnswerCutOffByItsTimeOutIsFollowedByAReset) {
    for (const std::uint16_t product : {k2048, k3840}) {
        SCOPED_TRACE(product == k2048 ? "2048 pixels" : "3840 pixels");
        Bed b;
        auto d = spectrometer(product);
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswer(b, 100, counts));
        const int resets = b.usb.device().resets;
        b.usb.configure([](auto& dev) {
            dev.pausePacket = 2;
            dev.pauseMs = EmulatedSpectrometer::kUntilNextRequest;
        });
        EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("sent 1024 of"), std::string::npos);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("read-out " + std::to_string(n));
            counts.clear();
            EXPECT_EQ(b.failure([&] { counts = b.backend->readOut(); }), "no error");
            EXPECT_TRUE(ownAnswerOnceSent(b, 100, counts));
        }
        EXPECT_EQ(b.usb.device().resets, resets + 1);
    }
}

TEST(SpectrometerLibusb, ASpectrometerThatCannotBeOpenedIsSaidWhy) {
    struct Case {
        const char* what;
        std::function<void(Bed&)> setUp;
        std::string says;
    };
    const std::string again = cRYN_OceanOptics::kStartAgain;
    const Case cases[] = {
        {"none attached", [](Bed&) {}, std::string(cRYN_OceanOptics::kNotFound) + "\r\n" + again},
        {"no permission",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.denyAccess(true);
         },
         std::string(cRYN_OceanOptics::kNotFound) + "\r\n" + OceanUsbBackend::kAccessHelp + "\r\n" + again},
        {"held by another program",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.claimBusy(true);
         },
         std::string(cRYN_OceanOptics::kNotFound) + "\r\nThe spectrometer is in use by another program.\r\n" + again},
        {"answers nothing",
         [](Bed& b) {
             auto d = spectrometer();
             d.silent = true;
             b.usb.plug(d);
         },
         "Number: -1002\r\nDescription: The spectrometer did not answer command FE "
         "(time-out).\r\nLastDllError: "
         "0\r\nErl: 0\r\n" + again},
        {"reply endpoint stalled",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.stallNext(0x81);
         },
         "Number: -1002\r\nDescription: The spectrometer did not answer command FE (endpoint stalled).\r\n"
         "LastDllError: 0\r\nErl: 0\r\n" + again},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bed b;
        c.setUp(b);
        b.ocean.Ocean_Init();
        EXPECT_FALSE(b.ocean.StatusOK());
        EXPECT_EQ(b.prompter.lastMessage(), c.says);
        EXPECT_EQ(b.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kNotInitialised);
    }
    // Once the cause is gone, the next start opens it.
    Bed b;
    b.usb.plug(spectrometer());
    b.usb.stallNext(0x81);
    b.ocean.Ocean_Init();
    ASSERT_FALSE(b.ocean.StatusOK());
    b.ocean.Ocean_Init();
    EXPECT_TRUE(b.ocean.StatusOK()) << b.prompter.lastMessage();
}

TEST(SpectrometerLibusb, TransferFaultsAreReportedAndTheNextReadOutIsWhole) {
    struct Case {
        const char* what;
        std::uint16_t product;
        std::function<void(Bed&)> fault;
        const char* says;
        std::uint8_t clearedEndpoint;  // the halt the host must clear (0: none)
    };
    const auto device = [](std::function<void(EmulatedSpectrometer&)> change) {
        return [change](Bed& b) { b.usb.configure(change); };
    };
    const Case cases[] = {
        {"a data packet dropped", k2048, device([](auto& d) { d.dropPacket = 3; }),
         "incomplete (3585 of 4097 bytes)", 0},
        {"a data packet cut short", k2048, device([](auto& d) { d.shortPacket = 2; }),
         "incomplete (1280 of 4097 bytes)", 0},
        {"a packet lost on the first endpoint", k3840, device([](auto& d) { d.dropPacket = 1; }),
         "sent 1536 of 7681 bytes", 0},
        {"a wrong sync byte", k2048, device([](auto& d) { d.wrongSync = 0x00; }), "sync byte (00)", 0},
        {"a stale packet", k2048, device([](auto& d) { d.stalePacket = true; }),
         "left over from an earlier one", 0},
        {"no reply", k2048, device([](auto& d) { d.silent = true; }), "sent 0 of 4097 bytes", 0},
        {"the data endpoint stalled", k2048, [](Bed& b) { b.usb.stallNext(0x82); }, "endpoint stalled", 0x82},
        {"the first data endpoint stalled", k3840, [](Bed& b) { b.usb.stallNext(0x86); }, "endpoint stalled",
         0x86},
        {"the command endpoint stalled", k2048, [](Bed& b) { b.usb.stallNext(0x01); },
         "did not answer command 09 (endpoint stalled)", 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bed b;
        ASSERT_TRUE(b.ready(spectrometer(c.product)));
        ASSERT_NO_THROW(b.backend->readOut());
        const int cleared = c.clearedEndpoint != 0 ? b.usb.haltsCleared(c.clearedEndpoint) : 0;
        c.fault(b);
        const std::string what = b.failure([&] { b.backend->readOut(); });
        EXPECT_NE(what.find(c.says), std::string::npos) << what;
        if (c.clearedEndpoint != 0) {
            EXPECT_GT(b.usb.haltsCleared(c.clearedEndpoint), cleared);
        }
        b.usb.configure([](auto& d) { d.silent = false; });
        // The next read-outs are whole and of the time set, whatever the fault left behind.
        for (int n = 0; n < 2; ++n) {
            std::vector<double> counts;
            ASSERT_NO_THROW(counts = b.backend->readOut()) << "read-out " << n;
            EXPECT_EQ(counts, b.usb.device().lastCounts(100'000)) << "read-out " << n;
            // Each request had its own answer: none is owed that a later request would be given.
            EXPECT_EQ(b.usb.device().answersOwed(), 0) << "read-out " << n;
        }
    }
}

// A stalled command endpoint: the command fails, the halt is cleared, and the device gets the
// initialisation and every setting again before anything else.
TEST(SpectrometerLibusb, AStalledCommandInitialisesTheDeviceAgainWithItsSettings) {
    Bed b;
    ASSERT_TRUE(b.ready());
    b.set(150, 1);
    ASSERT_TRUE(readOutIs(b, 150'000));
    const std::size_t before = b.usb.device().commands.size();
    const int cleared = b.usb.haltsCleared(0x01);
    b.usb.stallNext(0x01);
    const std::string what = b.failure([&] { b.backend->readOut(); });
    EXPECT_NE(what.find("did not answer command 09 (endpoint stalled); it was initialised again"),
              std::string::npos)
        << what;
    EXPECT_EQ(b.usb.haltsCleared(0x01), cleared + 1);
    const auto d = b.usb.device();
    const std::vector<Bytes> sent(d.commands.begin() + static_cast<std::ptrdiff_t>(before), d.commands.end());
    const std::vector<Bytes> again{hexBytes("01"), hexBytes("FE"), hexBytes("02 F0 49 02 00"),
                                   hexBytes("0A 00 00"), hexBytes("03 01 00")};
    EXPECT_EQ(sent, again);
    EXPECT_EQ(d.integrationUs, 150'000u);
    EXPECT_EQ(d.lamp, 1);
    // The next read-out drops the scan under way (begun by the initialisation) and is whole.
    const std::size_t scans = b.usb.device().spectrumTimesUs.size();
    ASSERT_TRUE(readOutIs(b, 150'000));
    EXPECT_EQ(b.usb.device().spectrumTimesUs.size(), scans + 2);
}

TEST(SpectrometerLibusb, UnpluggedDuringAReadOutAndFoundAgainAtANewAddress) {
    Bed b;
    ASSERT_TRUE(b.ready());
    b.usb.configure([](auto& d) { d.unplugAfterPackets = 3; });
    const std::string what = b.failure([&] { b.backend->readOut(); });
    EXPECT_NE(what.find("disconnected"), std::string::npos) << what;
    // Nothing more can be read; settings say it is not found again, and how to get it back.
    EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("disconnected"), std::string::npos);
    b.usb.unplug();
    EXPECT_TRUE(b.countBecomes(0));
    const std::string notFound = b.failure([&] { b.set(200, 1); });
    EXPECT_NE(notFound.find("The spectrometer was disconnected and is not found again: no spectrometer is "
                            "attached."),
              std::string::npos)
        << notFound;
    EXPECT_NE(notFound.find(cRYN_OceanOptics::kPlugInAgain), std::string::npos) << notFound;
    // Plugged in again (a new address): the next settings call opens it and sends them.
    auto d = spectrometer();
    d.serial = "FLMS12345";
    const int address = b.usb.plug(d);
    ASSERT_TRUE(b.countBecomes(1));
    EXPECT_EQ(b.failure([&] { b.set(200, 1); }), "no error");
    EXPECT_TRUE(b.ocean.StatusOK());
    const auto sent = b.usb.device(address).commands;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), hexBytes("01"));
    EXPECT_EQ(b.usb.device(address).integrationUs, 200'000u);
    EXPECT_TRUE(readOutIs(b, 200'000, 1, address));
    EXPECT_EQ(b.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);

    // Pulled out and plugged in again with no call between: the next settings call notices and
    // finds it, even when the settings themselves would send nothing.
    b.usb.unplug();
    ASSERT_TRUE(b.countBecomes(0));
    const int again = b.usb.plug(d);
    ASSERT_TRUE(b.countBecomes(1));
    EXPECT_EQ(b.failure([&] { b.set(200, 1); }), "no error");
    EXPECT_TRUE(readOutIs(b, 200'000, 1, again));
}

// Two spectrometers: the one used is named by its serial number, and is the one opened.
TEST(SpectrometerLibusb, OfTwoSpectrometersTheOneUsedIsNamed) {
    Bed b;
    auto one = spectrometer();
    one.serial = "FLMS11111";
    auto two = spectrometer(k3840);
    two.serial = "USB4C22222";
    const int a1 = b.usb.plug(one);
    const int a2 = b.usb.plug(two);
    ASSERT_TRUE(b.countBecomes(2));
    b.ocean.Ocean_Init();
    ASSERT_TRUE(b.ocean.StatusOK()) << b.prompter.lastMessage();
    const std::string used = b.ocean.serialNumber();
    ASSERT_TRUE(used == "FLMS11111" || used == "USB4C22222") << used;
    EXPECT_EQ(b.ocean.name(), "Color_" + used);
    EXPECT_EQ(b.prompter.lastMessage(),
              "2 spectrometers are attached. The program uses the one with serial number " + used +
                  "; to use another, leave only that one attached.");
    // The spectra come from that unit.
    const int address = used == "FLMS11111" ? a1 : a2;
    b.set(100, 1);
    EXPECT_TRUE(readOutIs(b, 100'000, 1, address));
    EXPECT_TRUE(b.usb.device(address == a1 ? a2 : a1).spectrumTimesUs.empty());
}

TEST(SpectrometerLibusb, CalibrationTextsAreReadAsCLocaleNumbers) {
    struct Case {
        const char* c0;
        bool opens;
        double nm0;
    };
    for (const Case c : {Case{"339.8671", true, 339.8671}, Case{"+339.8671", true, 339.8671},
                         Case{" 3.398671E+02 ", true, 339.8671}, Case{"339,8671", false, 0.0},
                         Case{"339.8671nm", false, 0.0}, Case{"nan", false, 0.0}, Case{"", false, 0.0}}) {
        SCOPED_TRACE(std::string("\"") + c.c0 + "\"");
        Bed b;
        auto d = spectrometer();
        d.coefficients[0] = c.c0;
        d.coefficients[1] = "+0.3809214";
        b.usb.plug(d);
        b.ocean.Ocean_Init();
        EXPECT_EQ(b.ocean.StatusOK(), c.opens) << b.prompter.lastMessage();
        if (c.opens) {
            EXPECT_NEAR(b.backend->pixelWavelengths()[0], c.nm0, 1e-9);
            EXPECT_NEAR(b.backend->pixelWavelengths()[1000], 704.5585, 1e-4);
        } else {
            EXPECT_NE(b.prompter.lastMessage().find("wavelength calibration cannot be read (coefficient 0"),
                      std::string::npos)
                << b.prompter.lastMessage();
        }
    }
}

// A read of a spectrum that fails after its request was taken, whatever the failure: the transfer
// refused at once by the host (an input/output error, or another error), ended at once by an overflow
// or a bus error, or ended by a bus error part-way. The unit's answer to that request may still come
// (its scan has not ended yet at 200 ms; it may have at 20 ms): it is waited for and dropped, or the
// unit is reset, before the next request, so every later read-out, across a change of time, is its
// own request's scan. Before, such a read drained the endpoint for 50 ms and went on: at 200 ms the
// late answer was taken by the next read-out, and every read-out after stayed one behind. On a
// USB4000 sending every answer twice, a read cut part-way on 0x86 is not owed as a whole: the next
// packets there are the copy's, and the answer taken after them was two joined.
TEST(SpectrometerLibusb, AReadFailingAfterItsRequestLeavesNoAnswerForALaterOne) {
    struct Case {
        const char* what;
        std::uint16_t product;
        std::uint8_t endpoint;
        int error;
        bool atSubmit;
        int afterPackets;
        const char* says;
        int twice = 0;  // answers sent twice (kEveryAnswer: all)
    };
    const Case cases[] = {
        {"refused at once: input/output error", k2048, 0x82, EIO, true, 0, "(input/output error)"},
        {"refused at once: another error", k2048, 0x82, ENOMEM, true, 0, "(USB error)"},
        {"an overflow at once", k2048, 0x82, EOVERFLOW, false, 0, "more than a spectrum"},
        {"a bus error at once", k2048, 0x82, EPROTO, false, 0, "(input/output error)"},
        {"a bus error part-way", k2048, 0x82, EPROTO, false, 3, "(input/output error)"},
        {"USB4000: refused at once on 0x86", k3840, 0x86, EIO, true, 0, "(input/output error)"},
        {"USB4000: refused at once on 0x82", k3840, 0x82, EIO, true, 0, "(input/output error)"},
        {"USB4000 sending every answer twice: a bus error part-way on 0x86", k3840, 0x86, EPROTO, false, 2,
         "(input/output error)", EmulatedSpectrometer::kEveryAnswer},
    };
    for (const Case& c : cases) {
        for (const std::int16_t ms : {std::int16_t{20}, std::int16_t{200}}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(ms) + " ms");
            Bed b;
            auto d = spectrometer(c.product);
            d.tagScans = true;
            d.answerTwice = c.twice;
            ASSERT_TRUE(b.ready(d));
            b.set(ms, 1);
            std::vector<double> counts;
            ASSERT_NO_THROW(counts = b.backend->readOut());
            ASSERT_TRUE(ownAnswerOnceSent(b, ms, counts));
            b.usb.failNext(c.endpoint, c.error, c.atSubmit, c.afterPackets);
            const std::string what = b.failure([&] { b.backend->readOut(); });
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            const std::int16_t other = ms == 20 ? 200 : 20;
            for (const std::int16_t now : {ms, ms, other, other}) {
                SCOPED_TRACE("read-out at " + std::to_string(now) + " ms");
                b.set(now, 1);
                counts.clear();
                EXPECT_EQ(b.failure([&] { counts = b.backend->readOut(); }), "no error");
                EXPECT_TRUE(ownAnswerOnceSent(b, now, counts));
                EXPECT_EQ(b.backend->answersOwed(), 0);
            }
        }
    }
}

// A unit that sends one answer twice, or every answer: the copy comes before the next request's own
// answer, with the very bytes of the answer before it. It is dropped and counted, and every read-out,
// across a change of time (the scan under way at the change dropped too), is its own request's scan.
// Before, the back-end stayed one answer behind from the first copy on.
TEST(SpectrometerLibusb, AnAnswerSentTwiceIsDroppedAndCounted) {
    struct Case {
        const char* what;
        std::uint16_t product;
        int twice;
    };
    for (const Case& c : {Case{"one answer twice", k2048, 1},
                          Case{"every answer twice", k2048, EmulatedSpectrometer::kEveryAnswer},
                          Case{"USB4000, every answer twice", k3840, EmulatedSpectrometer::kEveryAnswer}}) {
        SCOPED_TRACE(c.what);
        Bed b;
        auto d = spectrometer(c.product);
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        ASSERT_TRUE(ownAnswerOnceSent(b, 100, counts));
        b.usb.configure([&](auto& dev) { dev.answerTwice = c.twice; });
        for (const std::int16_t ms :
             {std::int16_t{100}, std::int16_t{100}, std::int16_t{100}, std::int16_t{30}, std::int16_t{30}}) {
            SCOPED_TRACE("read-out at " + std::to_string(ms) + " ms");
            b.set(ms, 1);
            counts.clear();
            EXPECT_EQ(b.failure([&] { counts = b.backend->readOut(); }), "no error");
            EXPECT_TRUE(ownAnswerOnceSent(b, ms, counts));
        }
        // Every copy sent was dropped, but the last one, which waits for the next read-out.
        const int copies = b.usb.device().duplicatesSent;
        EXPECT_EQ(b.backend->answersSentTwice(), c.twice == 1 ? 1 : copies - 1);
        EXPECT_GE(copies, c.twice == 1 ? 1 : 6);
        EXPECT_EQ(b.usb.device().resets, 0);
    }
}

// An answer owed when the unit is pulled out went with it: once a unit is plugged in again (itself,
// or another one) and opened, nothing is owed, and the first read-out neither looks for it nor resets
// the unit; the unit opened is named by its own serial number.
TEST(SpectrometerLibusb, WhatAnUnpluggedUnitOwedIsForgotten) {
    for (const char* serial : {"FLMS12345", "FLMS67890"}) {
        SCOPED_TRACE(serial);
        Bed b;
        auto d = spectrometer();
        d.tagScans = true;
        ASSERT_TRUE(b.ready(d));
        b.usb.configure([](auto& dev) { dev.lateAnswerMs = EmulatedSpectrometer::kHeld; });
        EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("within 1200 ms"), std::string::npos);
        ASSERT_EQ(b.backend->answersOwed(), 1);
        b.usb.unplug();
        ASSERT_TRUE(b.countBecomes(0));
        d.serial = serial;
        const int address = b.usb.plug(d);
        ASSERT_TRUE(b.countBecomes(1));
        EXPECT_EQ(b.failure([&] { b.set(100, 1); }), "no error");
        EXPECT_EQ(b.ocean.name(), std::string("Color_") + serial);
        EXPECT_EQ(b.backend->answersOwed(), 0);
        const std::size_t from = b.watched->events.size();
        std::vector<double> counts;
        ASSERT_NO_THROW(counts = b.backend->readOut());
        EXPECT_TRUE(ownAnswer(b, 100, counts));
        EXPECT_EQ(b.usb.device(address).resets, 0);
        EXPECT_TRUE(onlyAnswersRead(b.watched->events, from, false));
    }
}

}  // namespace
