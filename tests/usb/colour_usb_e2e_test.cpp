// Colour mode end to end on the spectrometer on USB: the program started with
// /C (offscreen, with its own data root) finds the emulated spectrometer through
// libusb, its Info tab shows the unit's name, the Black button takes a black
// reference from it; with the spectrometer pulled out, Black and Manual Save
// leave the program running, say why, and leave the references as they were.
#include <gtest/gtest.h>

#include <QAbstractButton>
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

struct UsbColourRun {
    usbemu::UsbTestbed usb;
    bool fresh = freshDataRoot();
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    NoNetwork pinger;
    std::unique_ptr<app::Application> ryn;
    std::unique_ptr<app::ProgramStart> start;

    UsbColourRun() {
        const std::string problem = usbemu::UsbTestbed::emulationProblem();
        EXPECT_EQ(problem, "");
        if (!problem.empty()) throw std::runtime_error(problem);
        usb.plug(usbemu::EmulatedSpectrometer{});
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

}  // namespace
