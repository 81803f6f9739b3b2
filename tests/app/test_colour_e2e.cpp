// Colour mode end to end through the program's windows offscreen, with the
// simulated spectrometer chosen in the options file: the start opens it and
// marks its name "(simulated)", the command window's buttons take the colour
// references (the black tile reads dark, the tiles their own colours), F3
// records a colour log over emulated depth and F3 ends it; the log holds a
// colour per step and says in its header notes that its spectra are made up.
// Without that choice the program looks for the spectrometer on USB and, with
// none there, records nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/color_waveform.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/start/command_line.h"
#include "app/main_window/frm_a.h"
#include "app/start/program_start.h"
#include "core/desktop.h"
#include "core/ini_file.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "logfiles/reference_files.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_sim_backend.h"

namespace {

using apptest::runUntil;

struct NoNetwork : core::Pinger {
    bool ping(const std::string&) override { return false; }
};

// The options file as an operator leaves it before the start: only the spectrometer's choice (and
// no colour references yet).
bool optionsFile(bool simulated) {
    const std::filesystem::path path = modIni::OptionsPath();
    std::filesystem::remove(path);
    std::filesystem::remove(modFileIO::ColorReferencePath());  // no references of an earlier run
    if (!simulated) return true;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "[Spectrometer]\r\nSimulated=1\r\n";
    return true;
}

struct ColourRun {
    bool options;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    NoNetwork pinger;
    app::Application ryn;
    app::ProgramStart start;
    QTemporaryDir folder;

    explicit ColourRun(bool simulated)
        : options(optionsFile(simulated)),
          ryn(prompter, desktop, app::parseCommandLine({"/C"})),
          start(ryn, pinger) {
        prompter.setDefaultBool(true);
        // The colour tables of the program folder.
        EXPECT_TRUE(ryn.hub().cColorWave().Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib"));
        start.begin();
        for (int i = 0; i < 20 && !start.handedOver(); ++i) start.sequence().tick();
        QCoreApplication::processEvents();
    }
    ~ColourRun() {
        std::filesystem::remove(modIni::OptionsPath());
        std::filesystem::remove(modFileIO::ColorReferencePath());
    }
    void key(Qt::Key k) {
        QTest::keyClick(&ryn.window(), k);
        QCoreApplication::processEvents();
    }
    QAbstractButton* button(const QString& name) {
        return ryn.commandWindow().findChild<QAbstractButton*>(name);
    }
    void reference(int index) {
        QAbstractButton* b = button(QString("cmdAcquireColorRef(%1)").arg(index));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << index;
        b->click();
        QCoreApplication::processEvents();
    }
};

TEST(ColourEndToEnd, LogRecordedFromTheWindowOnTheChosenSimulator) {
    ColourRun e(true);
    ASSERT_TRUE(e.start.handedOver());
    fCH& hub = e.ryn.hub();
    auto& ocean = hub.cOcean();
    ASSERT_TRUE(ocean.StatusOK()) << e.prompter.lastMessage();
    ASSERT_TRUE(ocean.simulated());
    EXPECT_EQ(e.ryn.settings.text("Tab", "txtInfo_RYNUnit"), "Color_USB4F01234 (simulated)");
    auto* sim = dynamic_cast<instruments::OceanSimBackend*>(ocean.backend());
    ASSERT_NE(sim, nullptr);
    sim->busyScale = 0.0;  // no real integration times in the test

    // The references from the command window's buttons, in the field order.
    for (int index : {0, 2, 1, 5}) e.reference(index);
    const auto& a = hub.arrays;
    ASSERT_EQ(a.gColorRefCal.size(), 131u) << e.prompter.lastMessage();
    ASSERT_EQ(a.gColorRefBlack.size(), 131u);
    // The black tile is dark beside the white standard: no ratio warning, and distinct tiles.
    for (const auto& m : e.prompter.messages()) EXPECT_EQ(m.find("Warning!"), std::string::npos) << m;
    EXPECT_LT(a.gColorRefBlack[60] * 8.0f, a.gColorRefCal[60]);
    EXPECT_NE(a.gColorRefMid, a.gColorRefWhite);

    // F3: First Push (OK), the raw-log dialog names the log; the emulated depth plays.
    hub.cDepth().Init_Emulate(false);
    const std::string log = (e.folder.path() + "/COLOUR-01.clr.raw.bin").toStdString();
    e.prompter.answerText(log);
    e.key(Qt::Key_F3);
    ASSERT_TRUE(e.ryn.recorder().busy()) << e.prompter.lastMessage();
    if (hub.cDepth().EmulatePause()) e.key(Qt::Key_F4);
    ASSERT_TRUE(runUntil([&] { return a.gDataIndex >= 12; })) << e.prompter.lastMessage();
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    ASSERT_TRUE(e.ryn.recorder().lastWriteOk()) << e.prompter.lastMessage();
    ASSERT_TRUE(std::filesystem::exists(log));

    // Each step a colour of its own soil, with a hue; X, Y, Z of a real soil, not zeros.
    const int points = static_cast<int>(a.gWaveMatrix.pointCount());
    ASSERT_GE(points, 12);
    std::set<float> colours;
    for (int p = 0; p < points; ++p) {
        EXPECT_GT(a.gChannelTable(1, p), 1.0f) << p;
        EXPECT_FALSE(a.gMunsellTable(0, p).empty()) << p;
        colours.insert(a.gDataTable(core::kColColor, p));
    }
    EXPECT_GT(colours.size(), 3u);
    // The header notes say that the spectra were made up.
    core::cInifile header;
    header.setPath(log);
    header.setSection("INFO");
    header.setKey("Notes");
    EXPECT_EQ(header.value().rfind(acq::kSimulatedSpectrometerNote, 0), 0u) << header.value();
}

TEST(ColourEndToEnd, WithoutTheChoiceNoSpectrometerIsMadeUp) {
    ColourRun e(false);
    ASSERT_TRUE(e.start.handedOver());
    auto& ocean = e.ryn.hub().cOcean();
    EXPECT_FALSE(ocean.simulated());
    // This machine has no spectrometer on USB.
    EXPECT_FALSE(ocean.StatusOK());
    bool told = false;
    for (const auto& m : e.prompter.messages()) told = told || m.rfind(instruments::cRYN_OceanOptics::kNotFound, 0) == 0;
    EXPECT_TRUE(told) << e.prompter.lastMessage();
    EXPECT_EQ(ocean.Ocean_Wave_Acq(), instruments::cRYN_OceanOptics::kNotInitialised);
    EXPECT_EQ(e.ryn.settings.text("Tab", "txtInfo_RYNUnit").find("simulated"), std::string::npos);
    // Nothing to measure or record from: the reference and Record buttons stay off, a start is refused.
    for (const char* name : {"cmdAcquireColorRef(2)", "cmdRecordLog(0)"})
        EXPECT_FALSE(e.button(name)->isEnabled()) << name;
    EXPECT_TRUE(e.ryn.hub().arrays.gColorRefBlack.empty());
    e.ryn.hub().cDepth().Init_Emulate(false);
    EXPECT_FALSE(e.ryn.recorder().RecordLog_Start());
    EXPECT_EQ(e.prompter.lastMessage(), acq::kNoSpectrometerMessage);
    EXPECT_EQ(e.ryn.hub().arrays.gDataIndex, 0);
}

}  // namespace
