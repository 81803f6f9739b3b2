// A colour log recorded from the spectrometer through the real libusb-1.0,
// against a unit emulated at the kernel's interface whose scans carry their
// number: a pass whose answer comes late, or whose read fails after its
// request, stores nothing, and every point stored is of its own request's
// scan, never of the one before; an answer the unit sends twice is dropped
// and said in the log's notes; a unit that cannot then be brought back in
// step ends the log with the reason, and the points taken are written.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/color_adapter.h"
#include "acquisition/record_files.h"
#include "acquisition/record_rig.h"
#include "core/color_waveform.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/libusb_transport.h"
#include "instruments/spectrometer/ocean_usb_backend.h"
#include "usb_testbed.h"

namespace {

using usbemu::EmulatedSpectrometer;

// The number (mod 8) of the scan a read-out's raw maximum comes from, at 100 ms: the emulated unit's
// pixel p of the n-th spectrum reads 1000 + p + 100 + 4096 x (n mod 8).
int scanOf(float rawMax) { return static_cast<int>((rawMax - 1100.0f) / 4096.0f); }

// The hub with the emulated unit opened at 100 ms, one scan per read-out.
::testing::AssertionResult openAt100ms(recordtest::Rig& r) {
    auto& hub = r.hub;
    if (!hub.cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib"))
        return ::testing::AssertionFailure() << hub.cColorWave().lastError();
    auto backend = std::make_unique<instruments::OceanUsbBackend>(std::make_unique<instruments::LibusbTransport>());
    backend->setPause([](int) {});
    hub.cOcean().setBackend(std::move(backend));
    hub.cOcean().Ocean_Init();
    if (!hub.cOcean().StatusOK()) return ::testing::AssertionFailure() << r.prompter.lastMessage();
    std::int16_t ms = 100;
    hub.cOcean().IntegrationMS(ms);
    hub.cOcean().Average(1);
    hub.cOcean().boxcar(0);
    hub.cOcean().Ocean_Update_ScanParameters();
    return ::testing::AssertionSuccess();
}

TEST(ColourLogUsb, NoPointIsOfAnotherRequestsScanAndAUnitOutOfStepEndsTheLog) {
    const std::string problem = usbemu::UsbTestbed::emulationProblem();
    ASSERT_EQ(problem, "");
    usbemu::UsbTestbed usb;
    EmulatedSpectrometer unit;
    unit.tagScans = true;
    usb.plug(unit);

    recordtest::Rig r{false};
    auto& hub = r.hub;
    ASSERT_TRUE(hub.cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib")) << hub.cColorWave().lastError();
    auto backend = std::make_unique<instruments::OceanUsbBackend>(std::make_unique<instruments::LibusbTransport>());
    backend->setPause([](int) {});
    hub.cOcean().setBackend(std::move(backend));
    hub.cOcean().Ocean_Init();
    ASSERT_TRUE(hub.cOcean().StatusOK()) << r.prompter.lastMessage();
    std::int16_t ms = 100;
    hub.cOcean().IntegrationMS(ms);
    hub.cOcean().Average(1);
    hub.cOcean().boxcar(0);
    hub.cOcean().Ocean_Update_ScanParameters();

    acq::ColorAdapter adapter{hub};
    hub.modes.gColorMode = true;
    const std::string path = r.dir.file("PUSH9.clr.raw.bin");
    acq::StreamRecordFiles files(r.files, hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    acq::Recorder rec{hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.gFirstPushDone = true;
    rec.setColorDevices(&adapter);
    r.ui.rec = &rec;
    // At each point stored: the scan its spectrum came from against the last one the unit sent.
    std::vector<std::pair<int, int>> scans;  // (of the point, sent last)
    r.ui.onStored = [&](int stored) {
        const auto sent = usb.device().spectrumTimesUs;
        scans.emplace_back(scanOf(hub.cOcean().WaveMax()), static_cast<int>(sent.size() - 1) % 8);
        // Its answer comes only as the next pass asks for one: that pass fails, the next one follows
        // at once.
        if (stored == 3)
            usb.configure([](auto& d) { d.lateAnswerMs = EmulatedSpectrometer::kUntilNextRequest; });
        // Held back for good, on a unit that cannot be reset.
        if (stored == 6) {
            usb.configure([](auto& d) { d.lateAnswerMs = EmulatedSpectrometer::kHeld; });
            usb.refuseReset(true);
        }
        // Should the log not end by itself.
        if (stored == 12) rec.RequestStop();
    };
    ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
    rec.waitForEnd();

    ASSERT_EQ(scans.size(), 6u);
    for (std::size_t k = 0; k < scans.size(); ++k)
        EXPECT_EQ(scans[k].first, scans[k].second) << "point " << k + 1 << " is not of its own request's scan";
    const std::string outOfStep =
        "The spectrometer is out of step with the program (an answer it owed did not come) and could not be "
        "reset (USB error): no spectrum is taken from it until it is back in step. Unplug it and plug it in "
        "again: it is looked for at the next color reference or Manual Save. ";
    EXPECT_TRUE(r.prompter.saw(outOfStep + acq::kSpectrometerLostMessage)) << r.prompter.lastMessage();
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_EQ(hub.arrays.gWaveMatrix.pointCount(), 6);
    EXPECT_TRUE(std::filesystem::exists(path));
    usb.refuseReset(false);
}


// A pass whose read fails at once after its request was taken (the host refuses the transfer), and an
// answer the unit sends twice: the failed pass stores nothing, the copy is dropped, every point
// stored is of its own request's scan, and the log's notes say that an answer came twice. Before,
// from the failed pass on every point held the scan of the point before.
TEST(ColourLogUsb, AFailedReadAndAnAnswerSentTwiceLeaveEveryPointItsOwnScan) {
    const std::string problem = usbemu::UsbTestbed::emulationProblem();
    ASSERT_EQ(problem, "");
    usbemu::UsbTestbed usb;
    EmulatedSpectrometer unit;
    unit.tagScans = true;
    usb.plug(unit);

    recordtest::Rig r{false};
    auto& hub = r.hub;
    ASSERT_TRUE(openAt100ms(r));
    acq::ColorAdapter adapter{hub};
    hub.modes.gColorMode = true;
    const std::string path = r.dir.file("PUSH10.clr.raw.bin");
    acq::StreamRecordFiles files(r.files, hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    acq::Recorder rec{hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.gFirstPushDone = true;
    rec.setColorDevices(&adapter);
    r.ui.rec = &rec;
    std::vector<std::pair<int, int>> scans;  // (of the point, sent last)
    r.ui.onStored = [&](int stored) {
        const auto sent = usb.device().spectrumTimesUs;
        scans.emplace_back(scanOf(hub.cOcean().WaveMax()), static_cast<int>(sent.size() - 1) % 8);
        if (stored == 2) usb.failNext(0x82, EIO, true);
        if (stored == 4) usb.configure([](auto& d) { d.answerTwice = 1; });
        if (stored == 7) rec.RequestStop();
    };
    ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
    rec.waitForEnd();

    ASSERT_EQ(scans.size(), 7u);
    for (std::size_t k = 0; k < scans.size(); ++k)
        EXPECT_EQ(scans[k].first, scans[k].second) << "point " << k + 1 << " is not of its own request's scan";
    EXPECT_EQ(usb.device().duplicatesSent, 1);
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_NE(hub.cData().Note().find("SPECTROMETER: 1 answer was sent twice during this log; each copy was "
                                      "dropped, no point is of it."),
              std::string::npos)
        << hub.cData().Note();
}

}  // namespace
