// Colour mode end to end on the spectrometer on USB: the program started with
// /C (offscreen, with its own data root) finds the emulated spectrometer through
// libusb, its Info tab shows the unit's name, the Black button takes a black
// reference from it and stores it with the unit's serial number; with the
// spectrometer pulled out (between references, or in the middle of a
// reference's read-outs), Black and Manual Save leave the program running, say
// why and how to get it back, and leave the references as they were; plugged
// in again, the next Black finds it. References on file from another unit are
// named at the start and when another unit is found.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "acquisition/fch.h"
#include "acquisition/spectrometer_settings.h"
#include "app/application.h"
#include "app/control_panel/frm_tab.h"
#include "app/control_panel/tab_form.h"
#include "app/control_panel/tab_logic.h"
#include "app/start/command_line.h"
#include "app/start/program_start.h"
#include "core/color_waveform.h"
#include "core/desktop.h"
#include "core/ini_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/reference_files.h"
#include "usb_testbed.h"

namespace {

struct NoNetwork : core::Pinger {
    bool ping(const std::string&) override { return false; }
};

template <typename F>
bool runUntil(F done, int rounds = 200000) {
    for (int i = 0; i < rounds && !done(); ++i) QCoreApplication::processEvents();
    return done();
}

// No options file (the spectrometer on USB, not the simulator) and no references of an earlier run.
bool freshDataRoot() {
    std::filesystem::remove(modIni::OptionsPath());
    std::filesystem::remove(modFileIO::ColorReferencePath());
    return true;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A left click where the X server would deliver it: on the top-level window, at the button.
void click(QAbstractButton* b) {
    QWidget* top = b->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, b->mapTo(top, b->rect().center()));
    QCoreApplication::processEvents();
}

std::string fileLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

struct UsbColourRun {
    usbemu::UsbTestbed usb;
    bool fresh = freshDataRoot();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    NoNetwork pinger;
    std::unique_ptr<app::Application> ryn;
    std::unique_ptr<app::ProgramStart> start;

    // referenceFile: the colour reference file the program finds at its start ("" none); unit: a
    // spectrometer is plugged in before the start.
    explicit UsbColourRun(const std::string& referenceFile = "", bool unit = true) {
        const std::string problem = usbemu::UsbTestbed::emulationProblem();
        EXPECT_EQ(problem, "");
        if (!problem.empty()) throw std::runtime_error(problem);
        if (!referenceFile.empty()) {
            std::filesystem::create_directories(
                std::filesystem::path(modFileIO::ColorReferencePath()).parent_path());
            std::ofstream(modFileIO::ColorReferencePath(), std::ios::binary) << referenceFile;
        }
        if (unit) usb.plug(usbemu::EmulatedSpectrometer{});
        ryn = std::make_unique<app::Application>(prompter, desktop, app::parseCommandLine({"/C"}));
        start = std::make_unique<app::ProgramStart>(*ryn, pinger);
        prompter.setDefaultBool(true);
        EXPECT_TRUE(ryn->hub().cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib"));
        ryn->window().show();
        start->begin();
        for (int i = 0; i < 20 && !start->handedOver(); ++i) start->sequence().tick();
        QCoreApplication::processEvents();
    }
    ~UsbColourRun() {
        start.reset();
        ryn.reset();  // closes the spectrometer before the bed goes
        freshDataRoot();
    }
    QAbstractButton* button(QWidget& window, const char* name) {
        return window.findChild<QAbstractButton*>(name);
    }
    // Black pressed; true when a black reference came (the one in memory is cleared first).
    bool black() {
        QAbstractButton* b = button(ryn->commandWindow(), "cmdAcquireColorRef(2)");
        if (b == nullptr || !b->isEnabled()) return false;
        auto& refs = ryn->hub().arrays;
        refs.gColorRefBlack.clear();
        prompter.clear();
        click(b);
        // Done when the hourglass is gone and a reference or a message came.
        return runUntil([&] {
                   return QApplication::overrideCursor() == nullptr &&
                          (!refs.gColorRefBlack.empty() || !prompter.messages().empty());
               }) &&
               !refs.gColorRefBlack.empty();
    }
    // The Hardware tab's lamp of the acquisition device after the panel's one-second update: red
    // (an app::TabLogic lamp colour) while the spectrometer is known to be gone, green while it answers.
    int lamp() {
        ryn->tab().tmrUpdate_Timer();
        QCoreApplication::processEvents();
        auto* l = ryn->tabWindow().findChild<app::Lamp*>("shpHarware(0)");
        if (l == nullptr || !l->solid()) return -1;
        return l->colour();
    }
    // The emulated spectrometer has sent every answer asked of it, though nobody reads them.
    bool answersSent() {
        for (int i = 0; i < 1000 && usb.device().answersOwed() != 0; ++i) {
            QTest::qWait(10);
            usb.run();
        }
        return usb.device().answersOwed() == 0;
    }
    // libusb has heard of the plug or the unplug.
    bool spectrometersBecome(int n) {
        auto* backend = ryn->hub().cOcean().backend();
        for (int i = 0; i < 500 && backend->spectrometerCount() != n; ++i) QTest::qWait(10);
        return backend->spectrometerCount() == n;
    }
};

TEST(ColourUsbEndToEnd, ReferencesFromTheSpectrometerAndItsRemoval) {
    UsbColourRun e;
    ASSERT_TRUE(e.start->handedOver());
    auto& hub = e.ryn->hub();
    ASSERT_TRUE(hub.cOcean().StatusOK()) << e.prompter.lastMessage();
    EXPECT_FALSE(hub.cOcean().simulated());
    auto* unit = e.ryn->tabWindow().findChild<QLineEdit*>("txtInfo_RYNUnit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text().toStdString(), "Color_FLMS12345");
    // The start pressed Manual Save: the panel's 128 ms went to the spectrometer as 130 ms.
    EXPECT_EQ(e.usb.device().integrationUs, 130'000u);

    QAbstractButton* black = e.button(e.ryn->commandWindow(), "cmdAcquireColorRef(2)");
    ASSERT_NE(black, nullptr);
    ASSERT_TRUE(black->isEnabled());
    click(black);
    ASSERT_TRUE(runUntil([&] { return !hub.arrays.gColorRefBlack.empty(); })) << e.prompter.lastMessage();
    const auto blackRef = hub.arrays.gColorRefBlack;
    const std::string saved = fileText(modFileIO::ColorReferencePath());
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("[Ref_Black]\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Serial=FLMS12345\r\n"), std::string::npos) << saved;
    EXPECT_EQ(modFileIO::ColorReferenceSerial(2), "FLMS12345");

    // Pulled out: the next reference and Manual Save are refused with the reason.
    e.usb.unplug();
    e.prompter.clear();
    click(black);
    ASSERT_TRUE(runUntil([&] { return !e.prompter.messages().empty(); }));
    EXPECT_EQ(e.prompter.lastMessage().rfind(acq::kSpecNoSpectrum, 0), 0u) << e.prompter.lastMessage();
    EXPECT_NE(e.prompter.lastMessage().find("disconnected"), std::string::npos) << e.prompter.lastMessage();
    EXPECT_EQ(hub.arrays.gColorRefBlack, blackRef);
    EXPECT_EQ(fileText(modFileIO::ColorReferencePath()), saved);

    e.prompter.clear();
    QAbstractButton* manualSave = e.button(e.ryn->tabWindow(), "cmdSpecSettings_Refresh");
    ASSERT_NE(manualSave, nullptr);
    click(manualSave);
    ASSERT_TRUE(runUntil([&] { return !e.prompter.messages().empty(); }));
    EXPECT_NE(e.prompter.lastMessage().find("disconnected"), std::string::npos) << e.prompter.lastMessage();

    // The program goes on, the references as they were.
    EXPECT_TRUE(e.ryn->window().isVisible());
    EXPECT_EQ(hub.arrays.gColorRefBlack, blackRef);
}

// Pulled out in the middle of a reference's own read-outs (after the flush), then plugged in again:
// the reference is refused with the reason and what to do, and the next one, taken from the
// spectrometer at its new address with the panel's settings, is stored.
TEST(ColourUsbEndToEnd, UnpluggedDuringAReferenceAndPluggedInAgain) {
    UsbColourRun e;
    ASSERT_TRUE(e.start->handedOver());
    auto& hub = e.ryn->hub();
    ASSERT_TRUE(hub.cOcean().StatusOK()) << e.prompter.lastMessage();
    EXPECT_EQ(e.lamp(), app::TabLogic::kLampGreen);
    hub.cData().Spec_WaveMax(45000.0f);  // a Spectralon's: the black is dark enough
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.prompter.messages().empty()) << e.prompter.lastMessage();
    const auto blackRef = hub.arrays.gColorRefBlack;
    const float blackMax = hub.cOcean().WaveMax();
    const std::string saved = fileText(modFileIO::ColorReferencePath());

    // A reference: 10 flush scans at 200 ms (and the one dropped before them), one dropped at the
    // panel's time, then 10 averaged. Cut after 3 packets of the third averaged one.
    const std::size_t scans = e.usb.device().spectrumTimesUs.size();
    e.usb.configure([](auto& d) {
        d.spectraBeforeUnplug = 14;
        d.unplugAfterPackets = 3;
    });
    EXPECT_FALSE(e.black());
    EXPECT_EQ(e.usb.device().spectrumTimesUs.size() - scans, 15u);
    const std::string said = e.prompter.lastMessage();
    EXPECT_EQ(said.rfind(acq::kSpecNoSpectrum, 0), 0u) << said;
    EXPECT_NE(said.find("The spectrometer was disconnected during a read-out."), std::string::npos) << said;
    EXPECT_NE(said.find(instruments::cRYN_OceanOptics::kPlugInAgain), std::string::npos) << said;
    EXPECT_EQ(e.prompter.messages().size(), 1u);
    EXPECT_EQ(e.lamp(), app::TabLogic::kLampRed);
    hub.arrays.gColorRefBlack = blackRef;  // e.black() cleared it to see a new one come
    EXPECT_EQ(fileText(modFileIO::ColorReferencePath()), saved);
    EXPECT_TRUE(e.ryn->window().isVisible());

    // Plugged in again: it comes back at another address, and the next Black finds it.
    e.usb.unplug();
    ASSERT_TRUE(e.spectrometersBecome(0));
    const int address = e.usb.plug(usbemu::EmulatedSpectrometer{});
    ASSERT_TRUE(e.spectrometersBecome(1));
    EXPECT_EQ(e.lamp(), app::TabLogic::kLampRed);  // not found again until it is looked for
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.prompter.messages().empty()) << e.prompter.lastMessage();
    EXPECT_EQ(e.lamp(), app::TabLogic::kLampGreen);
    const auto back = e.usb.device(address);
    EXPECT_EQ(back.commands.front(), usbemu::hexBytes("01"));
    EXPECT_EQ(back.integrationUs, 130'000u);  // the panel's time, sent again
    EXPECT_EQ(back.spectrumTimesUs.back(), 130'000u);
    EXPECT_EQ(hub.cOcean().WaveMax(), blackMax);
}

// A reference's flush (its read-outs at 200 ms) in which one answer does not come while it is waited
// for (the read waits 1.4 s and the wait for it as long again): the Black is refused with the
// read-out's failure, and the references and their file stay as they were. The late answer comes
// once the Black has been refused, after the failed read-out has given up on it; the next Black is
// the black taken before (its raw maximum included: a scan of another time would move it).
TEST(ColourUsbEndToEnd, AFlushThatFailsIsToldAndTheNextBlackIsWhole) {
    UsbColourRun e;
    ASSERT_TRUE(e.start->handedOver());
    auto& hub = e.ryn->hub();
    ASSERT_TRUE(hub.cOcean().StatusOK()) << e.prompter.lastMessage();
    hub.cData().Spec_WaveMax(45000.0f);  // a Spectralon's: the black is dark enough
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.prompter.messages().empty()) << e.prompter.lastMessage();
    const auto blackRef = hub.arrays.gColorRefBlack;
    const float blackMax = hub.cOcean().WaveMax();
    const std::string saved = fileText(modFileIO::ColorReferencePath());

    e.usb.configure([](auto& d) { d.lateAnswerMs = usbemu::EmulatedSpectrometer::kHeld; });
    EXPECT_FALSE(e.black());
    ASSERT_EQ(e.prompter.messages().size(), 1u);
    const std::string said = e.prompter.lastMessage();
    EXPECT_EQ(said.rfind(std::string(acq::kSpecNoSpectrum) + "\r\n", 0), 0u) << said;
    EXPECT_NE(said.find("sent 0 of 4097 bytes of a spectrum within 1400 ms"), std::string::npos) << said;
    EXPECT_TRUE(e.ryn->window().isVisible());
    hub.arrays.gColorRefBlack = blackRef;  // e.black() cleared it to see a new one come
    EXPECT_EQ(fileText(modFileIO::ColorReferencePath()), saved);
    // The panel's time was sent back.
    EXPECT_EQ(e.usb.device().integrationUs, 130'000u);

    e.usb.configure([](auto& d) { d.release(); });
    ASSERT_TRUE(e.answersSent());
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.prompter.messages().empty()) << e.prompter.lastMessage();
    EXPECT_EQ(hub.arrays.gColorRefBlack, blackRef);
    EXPECT_EQ(hub.cOcean().WaveMax(), blackMax);
}

// A start in colour mode with no spectrometer attached: said, the Hardware tab's lamp of the
// acquisition device stays empty and the reference buttons off; a unit plugged in afterwards is not
// looked for until the next start, and the lamp stays empty.
TEST(ColourUsbEndToEnd, AStartWithNoUnitLeavesTheLampEmpty) {
    UsbColourRun e("", false);
    ASSERT_TRUE(e.start->handedOver());
    auto& hub = e.ryn->hub();
    EXPECT_FALSE(hub.cOcean().StatusOK());
    EXPECT_TRUE(e.prompter.saw(std::string(instruments::cRYN_OceanOptics::kNotFound) + "\r\n" +
                               instruments::cRYN_OceanOptics::kStartAgain))
        << e.prompter.lastMessage();
    EXPECT_EQ(e.lamp(), -1);
    QAbstractButton* black = e.button(e.ryn->commandWindow(), "cmdAcquireColorRef(2)");
    ASSERT_NE(black, nullptr);
    EXPECT_FALSE(black->isEnabled());

    e.usb.plug(usbemu::EmulatedSpectrometer{});
    ASSERT_TRUE(e.spectrometersBecome(1));
    EXPECT_EQ(e.lamp(), -1);
    EXPECT_FALSE(black->isEnabled());
    EXPECT_FALSE(hub.cOcean().StatusOK());
    EXPECT_TRUE(e.usb.device().commands.empty());
    EXPECT_TRUE(e.ryn->window().isVisible());
}

// References on file taken with another unit: named when the program starts, and again when another
// unit is found after an unplug; a file of an earlier version (no serial numbers) loads as before.
TEST(ColourUsbEndToEnd, ReferencesOfAnotherSpectrometerAreNamed) {
    UsbColourRun e(fileLines({"[Cal_Spec]", "Spec_WaveMax=45000", "Spec_WaveMin=1000",
                              "Time=2026-05-04 10:11:12", "Serial=FLMS99999", "Waveform=1,2,3", "[Ref_Black]",
                              "Time=2026-05-04 10:12:13", "Waveform=4,5,6"}));
    ASSERT_TRUE(e.start->handedOver());
    auto& hub = e.ryn->hub();
    ASSERT_TRUE(hub.cOcean().StatusOK()) << e.prompter.lastMessage();
    EXPECT_EQ(hub.arrays.gColorRefCal, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(hub.arrays.gColorRefBlack, (std::vector<float>{4, 5, 6}));
    const std::string atStart =
        std::string(acq::kRefOtherUnit) +
        "\r\nSpectralon: serial number FLMS99999\r\nThe spectrometer in use has serial "
        "number FLMS12345.\r\n\r\n" +
        acq::kRefOtherUnitTail;
    EXPECT_TRUE(e.prompter.saw(atStart)) << e.prompter.lastMessage();

    // The same unit again: nothing more is said.
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    EXPECT_TRUE(e.prompter.messages().empty()) << e.prompter.lastMessage();

    // Another unit in its place: the references of the first are named, the Info tab names the new one,
    // and the black taken now carries its serial number.
    e.usb.unplug();
    ASSERT_TRUE(e.spectrometersBecome(0));
    usbemu::EmulatedSpectrometer other;
    other.serial = "FLMS77777";
    e.usb.plug(other);
    ASSERT_TRUE(e.spectrometersBecome(1));
    ASSERT_TRUE(e.black()) << e.prompter.lastMessage();
    ASSERT_EQ(e.prompter.messages().size(), 1u);
    EXPECT_EQ(e.prompter.lastMessage(),
              std::string(acq::kRefOtherUnit) +
                  "\r\nSpectralon: serial number FLMS99999\r\nBlack: serial number "
                  "FLMS12345\r\nThe spectrometer in use has serial number FLMS77777.\r\n\r\n" +
                  acq::kRefOtherUnitTail);
    EXPECT_EQ(modFileIO::ColorReferenceSerial(2), "FLMS77777");
    EXPECT_EQ(hub.cOcean().name(), "Color_FLMS77777");
    auto* unit = e.ryn->tabWindow().findChild<QLineEdit*>("txtInfo_RYNUnit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text().toStdString(), "Color_FLMS77777");
}

}  // namespace
