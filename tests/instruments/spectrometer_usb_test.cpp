// The spectrometer on USB against a fake bus replaying the byte sequences of
// the protocol notes: the opening, the serial number, the coefficients to
// wavelengths, one spectrum for each pixel count and bus speed, every transfer
// fault (each an error, never a spectrum), a spectrometer that cannot be
// opened, and the averaging, dark correction and boxcar done on the host.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "core/scripted_prompter.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_usb_backend.h"
#include "sim/ocean_usb_sim.h"

namespace {

using instruments::cRYN_OceanOptics;
using instruments::OceanError;
using instruments::OceanUsbBackend;
using instruments::UsbStatus;
using sim::Bytes;
using sim::hexBytes;

constexpr std::uint16_t k2048 = 0x101E;
constexpr std::uint16_t k3840 = 0x1022;

struct UsbRig {
    core::ScriptedPrompter prompter;
    sim::OceanUsbSim* usb = nullptr;
    OceanUsbBackend* backend = nullptr;
    cRYN_OceanOptics ocean{prompter, nullptr};

    explicit UsbRig(std::uint16_t product = k2048, bool highSpeed = true, bool inlineRunner = true) {
        auto bus = std::make_unique<sim::OceanUsbSim>();
        bus->product = product;
        bus->highSpeedBus = highSpeed;
        bus->sheetDevice();
        usb = bus.get();
        auto b = std::make_unique<OceanUsbBackend>(std::move(bus));
        b->setPause([](int) {});
        if (inlineRunner) b->setRunner([](const std::function<void()>& job) { job(); });
        backend = b.get();
        ocean.setBackend(std::move(b));
    }
    // Opened and set to 100 ms, the integration time of the opening (so nothing is discarded).
    void ready() {
        ocean.Ocean_Init();
        ASSERT_TRUE(ocean.StatusOK()) << prompter.lastMessage();
        std::int16_t ms = 100;
        ocean.IntegrationMS(ms);
        ocean.Ocean_Update_ScanParameters();
    }
    int requests() const {
        int n = 0;
        for (const auto& w : usb->written) n += w == Bytes{0x09};
        return n;
    }
};

TEST(SpectrometerUsb, OpeningReadsSerialAndCoefficientsIntoWavelengths) {
    struct Case {
        std::uint16_t product;
        int pixels;
        std::int32_t minUs;
        std::int32_t lastActive;
    };
    for (const Case c : {Case{k2048, 2048, 1000, 2047}, Case{k3840, 3840, 10, 3669}}) {
        UsbRig r(c.product);
        r.ocean.Ocean_Init();
        ASSERT_TRUE(r.ocean.StatusOK()) << r.prompter.lastMessage();
        EXPECT_EQ(r.ocean.name(), "Color_FLMS12345");
        const std::vector<Bytes> opening{hexBytes("01"),       hexBytes("FE"),    hexBytes("02 A0 86 01 00"),
                                         hexBytes("0A 00 00"), hexBytes("05 00"), hexBytes("05 01"),
                                         hexBytes("05 02"),    hexBytes("05 03"), hexBytes("05 04")};
        EXPECT_EQ(r.usb->written, opening);
        EXPECT_TRUE(r.backend->highSpeed());
        const auto nm = r.backend->pixelWavelengths();
        ASSERT_EQ(nm.size(), static_cast<std::size_t>(c.pixels));
        EXPECT_NEAR(nm[0], 339.8671, 1e-9);
        EXPECT_NEAR(nm[1000], 704.5585, 1e-4);
        EXPECT_NEAR(nm[2047], 1050.5971, 1e-3);
        EXPECT_EQ(r.ocean.minIntegrationUs(), c.minUs);
        EXPECT_EQ(r.ocean.maxIntegrationUs(), 65'535'000);
        EXPECT_EQ(r.backend->pixelRange1(), c.lastActive);
        // The band map over those wavelengths: entry 0 is the first pixel at or above 347.5 nm.
        const auto first = static_cast<std::size_t>(r.ocean.BinMap()[0]);
        EXPECT_GE(nm[first], 347.5);
        EXPECT_LT(nm[first - 1], 347.5);
    }
    // Bytes after the serial number's NUL are not part of it.
    UsbRig r;
    r.usb->replies[hexBytes("05 00")] = {hexBytes("05 00 46 4C 4D 53 31 32 33 34 35 00 41 42 43 44 45")};
    r.ocean.Ocean_Init();
    EXPECT_EQ(r.ocean.name(), "Color_FLMS12345");
}

TEST(SpectrometerUsb, OneSpectrumForEachPixelCountAndSpeed) {
    struct Case {
        std::uint16_t product;
        bool highSpeed;
        std::vector<std::uint8_t> endpoints;
    };
    for (const Case& c : {Case{k2048, true, {0x82}}, Case{k2048, false, {0x82}}, Case{k3840, true, {0x86, 0x82}},
                          Case{k3840, false, {0x82}}}) {
        SCOPED_TRACE(std::to_string(c.product) + (c.highSpeed ? " high speed" : " full speed"));
        UsbRig r(c.product, c.highSpeed);
        r.ocean.Ocean_Init();
        ASSERT_TRUE(r.ocean.StatusOK()) << r.prompter.lastMessage();
        EXPECT_EQ(r.backend->highSpeed(), c.highSpeed);
        const auto counts = r.backend->readOut();
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(r.usb->pixels()));
        // The second ramp queued (the first was discarded): its last pixel reads 1 more.
        for (std::size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(counts[i], 1000.0 + static_cast<double>(i) + (i + 1 == counts.size() ? 1.0 : 0.0)) << i;
        // Pixel 129 is 1129 = 69 04: a data byte equal to the sync byte is data.
        EXPECT_EQ(counts[129], 1129.0);
        // Two spectra: the scan of the power-up time in progress at the opening is read and discarded.
        // Nothing else is read: no answer is owed, so the data endpoints are not looked at.
        std::vector<std::uint8_t> reads;
        for (int n = 0; n < 2; ++n) reads.insert(reads.end(), c.endpoints.begin(), c.endpoints.end());
        EXPECT_EQ(r.usb->readEndpoints, reads);
    }
    // The fake's packets are the notes' bytes: packet k of the ramp starts E8 (03+k) and ends E7 (04+k).
    sim::OceanUsbSim usb;
    const auto packets = usb.spectrumPackets([](int i) { return 1000 + i; });
    ASSERT_EQ(packets.size(), 9u);
    EXPECT_EQ(Bytes(packets[0].begin(), packets[0].begin() + 4), hexBytes("E8 03 E9 03"));
    EXPECT_EQ(Bytes(packets[7].end() - 4, packets[7].end()), hexBytes("E6 0B E7 0B"));
    EXPECT_EQ(packets[8], hexBytes("69"));
    usb.product = k3840;
    const auto big = usb.spectrumPackets([](int i) { return 1000 + i; });
    ASSERT_EQ(big.size(), 16u);
    EXPECT_EQ(Bytes(big[14].end() - 4, big[14].end()), hexBytes("E6 12 E7 12"));
}

TEST(SpectrometerUsb, TransferFaultsAreErrorsNeverSpectra) {
    struct Case {
        const char* what;
        std::uint16_t product;
        std::function<void(sim::OceanUsbSim&)> fault;
        const char* says;
        bool recovers;  // the next read-out is whole again
    };
    const auto ramp = [](sim::OceanUsbSim& u) { return u.spectrumPackets([](int i) { return 1000 + i; }); };
    const Case cases[] = {
        {"a data packet lost", k2048,
         [&](sim::OceanUsbSim& u) {
             auto p = ramp(u);
             p.erase(p.begin() + 3);
             u.queueSpectrum(p);
         },
         "incomplete (3585 of 4097 bytes)", true},
        {"a packet lost on the first endpoint", k3840,
         [&](sim::OceanUsbSim& u) {
             u.queueRamp();
             u.queues[0x86].erase(u.queues[0x86].begin() + 2);
         },
         "sent 1536 of 7681 bytes", true},
        {"the last byte is not the sync byte", k2048,
         [&](sim::OceanUsbSim& u) {
             auto p = ramp(u);
             p.back() = {0x00};
             u.queueSpectrum(p);
         },
         "sync byte (00)", true},
        {"no data at all", k2048, [](sim::OceanUsbSim&) {}, "sent 0 of 4097 bytes of a spectrum within 1200 ms",
         true},
        {"a stale packet ahead of the spectrum", k2048,
         [&](sim::OceanUsbSim& u) {
             u.queues[0x82].push_back(Bytes(512, 0x11));
             u.queueRamp();
         },
         "left over", true},
        {"unplugged during the read-out", k2048,
         [](sim::OceanUsbSim& u) {
             u.unplugAfterPackets = 3;
             u.queueRamp();
         },
         "disconnected", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsbRig r(c.product);
        r.ready();
        const auto before = r.ocean.Waveform();
        r.usb->onSpectrumRequest = [&] { c.fault(*r.usb); };
        try {
            r.ocean.Ocean_Wave_Acq();
            ADD_FAILURE() << "a spectrum was made";
        } catch (const OceanError& e) {
            EXPECT_EQ(e.number(), c.recovers ? OceanError::kTransfer : OceanError::kDisconnected);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(r.ocean.Waveform(), before);
        EXPECT_FALSE(r.backend->busy());
        r.usb->onSpectrumRequest = nullptr;
        if (c.recovers) {
            EXPECT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
            EXPECT_EQ(r.backend->readOut()[5], 1005.0);
        } else {
            EXPECT_THROW(r.ocean.Ocean_Wave_Acq(), OceanError);
        }
    }
}

TEST(SpectrometerUsb, SpectrometerThatCannotBeOpenedIsNotFound) {
    struct Case {
        const char* what;
        std::function<void(sim::OceanUsbSim&)> setUp;
        std::vector<const char*> says;
    };
    const Case cases[] = {
        {"none attached", [](sim::OceanUsbSim& u) { u.attached = 0; }, {}},
        {"no permission", [](sim::OceanUsbSim& u) { u.openStatus = UsbStatus::Access; },
         {"may not open it", R"(SUBSYSTEM=="usb", ATTR{idVendor}=="2457", MODE="0666")", "udevadm"}},
        {"held by another program", [](sim::OceanUsbSim& u) { u.openStatus = UsbStatus::Busy; }, {"in use"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsbRig r;
        c.setUp(*r.usb);
        r.ocean.Ocean_Init();
        EXPECT_FALSE(r.ocean.StatusOK());
        const std::string m = r.prompter.lastMessage();
        if (c.says.empty()) {
            EXPECT_EQ(m, std::string("Spectrometer not found\r\n") + cRYN_OceanOptics::kStartAgain);
        } else {
            EXPECT_EQ(m.rfind("Spectrometer not found\r\n", 0), 0u) << m;
            for (const char* s : c.says) EXPECT_NE(m.find(s), std::string::npos) << s << " in " << m;
        }
        std::int16_t ms = 100;
        r.ocean.IntegrationMS(ms);
        r.ocean.Ocean_Update_ScanParameters();
        EXPECT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kNotInitialised);
        EXPECT_EQ(r.ocean.Waveform(), std::vector<float>(131, 0.0f));
        EXPECT_TRUE(r.usb->written.empty());
    }
    // A device that answers wrongly while opening: the error report, and it is closed again.
    const std::pair<const char*, std::pair<Bytes, Bytes>> wrong[] = {
        {"wavelength calibration", {hexBytes("05 02"), hexBytes("05 02 30 2C 33 38 00 00 00 00 00 00 00 00 00 00 00")}},
        {"reports 3840 pixels", {hexBytes("FE"), hexBytes("00 0F A0 86 01 00 00 00 00 0F 00 00 00 00 80 00")}},
        {"has 3 bytes, not 16", {hexBytes("FE"), hexBytes("00 08 A0")}},
        {"did not answer command FE (time-out)", {hexBytes("FE"), {}}},
    };
    for (const auto& [says, reply] : wrong) {
        UsbRig r;
        if (reply.second.empty()) {
            r.usb->replies.erase(reply.first);
        } else {
            r.usb->replies[reply.first] = {reply.second};
        }
        r.ocean.Ocean_Init();
        EXPECT_FALSE(r.ocean.StatusOK()) << says;
        EXPECT_EQ(r.prompter.lastMessage().rfind("Number: ", 0), 0u) << r.prompter.lastMessage();
        EXPECT_NE(r.prompter.lastMessage().find(says), std::string::npos) << r.prompter.lastMessage();
        EXPECT_EQ(r.usb->closes, 1) << says;
    }
}

TEST(SpectrometerUsb, AveragingDarkAndBoxcarAreDoneOnTheHost) {
    UsbRig r;
    r.ocean.Ocean_Init();
    r.usb->rampStep = 10;  // each spectrum 10 counts above the one before
    r.usb->written.clear();
    std::int16_t ms = 50;
    r.ocean.IntegrationMS(ms);
    r.ocean.Average(3);
    r.ocean.Ocean_Update_ScanParameters();
    EXPECT_EQ(r.usb->written, (std::vector<Bytes>{hexBytes("02 50 C3 00 00"), hexBytes("03 01 00")}));
    // The first spectrum after the change is thrown away; the next three are averaged.
    auto counts = r.backend->readOut();
    EXPECT_EQ(r.requests(), 4);
    EXPECT_EQ(counts[0], 1020.0);
    EXPECT_EQ(counts[2047], 3069.0);  // the last pixel of ramps 1 to 3 reads 2 more on average
    counts = r.backend->readOut();
    EXPECT_EQ(r.requests(), 7);
    EXPECT_EQ(counts[0], 1050.0);

    // Electrical dark: the mean of pixels 6 to 17 comes off every pixel. A dark scan turns the lamp off.
    r.ocean.Average(1);
    r.ocean.Dark_Correct(true);
    r.ocean.Dark_Scan(true);
    r.usb->written.clear();
    r.ocean.Ocean_Update_ScanParameters();
    EXPECT_EQ(r.usb->written, std::vector<Bytes>{hexBytes("03 00 00")});
    counts = r.backend->readOut();
    EXPECT_DOUBLE_EQ(counts[6], -5.5);
    EXPECT_DOUBLE_EQ(counts[100], 88.5);

    // Boxcar: each pixel the mean of itself and up to `width` neighbours on either side.
    std::vector<double> v{0, 0, 9, 0, 0, 6};
    instruments::oceanBoxcar(v, 1);
    EXPECT_EQ(v, (std::vector<double>{0, 3, 3, 3, 2, 3}));
    r.ocean.Dark_Correct(false);
    r.ocean.boxcar(2);
    r.ocean.Ocean_Update_ScanParameters();
    counts = r.backend->readOut();
    EXPECT_DOUBLE_EQ(counts[0], 1000.0 + r.usb->rampOffset - 10 + 1.0);  // (0 + 1 + 2) / 3 above the ramp
    EXPECT_DOUBLE_EQ(counts[500], 1500.0 + r.usb->rampOffset - 10);

    // A time outside the spectrometer's range is never sent: the nearest limit is.
    instruments::OceanScanParameters p;
    p.integrationUs = 5;
    p.strobeEnable = false;
    r.usb->written.clear();
    r.backend->setScanParameters(p);
    EXPECT_EQ(r.usb->written, std::vector<Bytes>{hexBytes("02 E8 03 00 00")});
}

TEST(SpectrometerUsb, ReadOutRunsBesideTheEventLoop) {
    UsbRig r(k2048, true, false);
    r.ready();
    std::atomic<bool> ticked{false};
    bool busyMeanwhile = false;
    // The device holds the spectrum back until the event loop has run a timer.
    r.usb->beforeDataRead = [&] {
        for (int k = 0; k < 5000 && !ticked; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Meanwhile the operator sets another integration time: it waits for the next read-out.
    QTimer::singleShot(0, [&] {
        busyMeanwhile = r.backend->busy();
        std::int16_t ms = 50;
        r.ocean.IntegrationMS(ms);
        r.ocean.Ocean_Update_ScanParameters();
        ticked = true;
    });
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(r.backend->busy());
    EXPECT_EQ(r.usb->written.back(), hexBytes("09"));
    r.usb->written.clear();
    r.usb->beforeDataRead = nullptr;
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    EXPECT_EQ(r.usb->written, (std::vector<Bytes>{hexBytes("02 50 C3 00 00"), hexBytes("09"), hexBytes("09")}));
    // An error on the worker reaches the caller.
    r.usb->onSpectrumRequest = [] {};
    EXPECT_THROW(r.ocean.Ocean_Wave_Acq(), OceanError);
}

}  // namespace
