// The spectrometer's USB back-end through the real libusb-1.0, against a
// spectrometer emulated at the kernel's interface: both models at both bus
// speeds, a spectrometer that cannot be opened, every kind of transfer fault
// (each reported, never a spectrum, the next read-out whole again), a stall
// on each endpoint, an unplug in the middle of a read-out, the scan of the
// old integration time after the opening, and the calibration texts.
#include <gtest/gtest.h>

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

struct Bed {
    usbemu::UsbTestbed usb;
    core::ScriptedPrompter prompter;
    OceanUsbBackend* backend = nullptr;
    cRYN_OceanOptics ocean{prompter, nullptr};

    Bed() {
        const std::string problem = usbemu::UsbTestbed::emulationProblem();
        EXPECT_EQ(problem, "");
        if (!problem.empty()) throw std::runtime_error(problem);
        auto b = std::make_unique<OceanUsbBackend>(std::make_unique<instruments::LibusbTransport>());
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
        const std::vector<Bytes> opening{hexBytes("01"),       hexBytes("02 A0 86 01 00"), hexBytes("FE"),
                                         hexBytes("0A 00 00"), hexBytes("05 00"),          hexBytes("05 01"),
                                         hexBytes("05 02"),    hexBytes("05 03"),          hexBytes("05 04")};
        EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 9), opening);
        // Two read-outs at 100 ms: every pixel as sent (pixel bytes equal to the sync byte are data).
        for (int n = 0; n < 2; ++n) {
            const auto counts = b.backend->readOut();
            EXPECT_EQ(counts, b.usb.device().expectedCounts(100'000)) << "read-out " << n;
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
    EXPECT_EQ(counts, b.usb.device().expectedCounts(100'000));
    const auto times = b.usb.device().spectrumTimesUs;
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), EmulatedSpectrometer::kPowerUpUs);  // taken and discarded
    EXPECT_EQ(times.size(), 4u);
}

TEST(SpectrometerLibusb, ASpectrometerThatCannotBeOpenedIsSaidWhy) {
    struct Case {
        const char* what;
        std::function<void(Bed&)> setUp;
        std::string says;
    };
    const Case cases[] = {
        {"none attached", [](Bed&) {}, cRYN_OceanOptics::kNotFound},
        {"no permission",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.denyAccess(true);
         },
         std::string(cRYN_OceanOptics::kNotFound) + "\r\n" + OceanUsbBackend::kAccessHelp},
        {"held by another program",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.claimBusy(true);
         },
         std::string(cRYN_OceanOptics::kNotFound) + "\r\nThe spectrometer is in use by another program."},
        {"answers nothing",
         [](Bed& b) {
             auto d = spectrometer();
             d.silent = true;
             b.usb.plug(d);
         },
         "Number: -1002\r\nDescription: The spectrometer did not answer command FE "
         "(time-out).\r\nLastDllError: "
         "0\r\nErl: 0"},
        {"reply endpoint stalled",
         [](Bed& b) {
             b.usb.plug(spectrometer());
             b.usb.stallNext(0x81);
         },
         "Number: -1002\r\nDescription: The spectrometer did not answer command FE (endpoint stalled).\r\n"
         "LastDllError: 0\r\nErl: 0"},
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
            EXPECT_EQ(counts, b.usb.device().expectedCounts(100'000)) << "read-out " << n;
        }
    }
}

TEST(SpectrometerLibusb, UnpluggedDuringAReadOut) {
    Bed b;
    ASSERT_TRUE(b.ready());
    b.usb.configure([](auto& d) { d.unplugAfterPackets = 3; });
    const std::string what = b.failure([&] { b.backend->readOut(); });
    EXPECT_NE(what.find("disconnected"), std::string::npos) << what;
    // Nothing more can be read or set; the driver says so at once.
    EXPECT_NE(b.failure([&] { b.backend->readOut(); }).find("disconnected"), std::string::npos);
    EXPECT_NE(b.failure([&] { b.set(200, 1); }).find("disconnected"), std::string::npos);
    b.usb.unplug();
    EXPECT_TRUE(b.countBecomes(0));
    // Plugged in again, the next start opens it.
    b.usb.plug(spectrometer());
    ASSERT_TRUE(b.countBecomes(1));
    b.ocean.Ocean_Init();
    ASSERT_TRUE(b.ocean.StatusOK()) << b.prompter.lastMessage();
    b.set(100, 1);
    EXPECT_EQ(b.backend->readOut(), b.usb.device().expectedCounts(100'000));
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

}  // namespace
