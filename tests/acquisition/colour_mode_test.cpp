// Colour mode on the hub: the spectrometer settings, the automatic integration
// run, the colour references, the colour start-up, and a colour log recorded on
// the simulated spectrometer and read back with the real colour computation.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/color_adapter.h"
#include "acquisition/spectrometer_settings.h"
#include "core/color_waveform.h"
#include "core/number_text.h"
#include "core/options_file.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_sim_backend.h"
#include "instruments/spectrometer/ocean_usb_backend.h"
#include "logfiles/log_open.h"
#include "logfiles/reference_files.h"
#include "record_rig.h"
#include "support/quiet_open_display.h"

namespace {

using instruments::cRYN_OceanOptics;
using instruments::OceanSimBackend;
using Target = OceanSimBackend::Target;

const std::string kTables = std::string(RYN_PROGRAM_DATA_DIR) + "/lib";

// The simulator, recording the integration time and averages of every read-out; a reference
// read-out (10 or more averages) can be given a scripted raw maximum.
struct Spectrometer : OceanSimBackend {
    struct Read {
        int ms;
        int average;
    };
    std::vector<Read> reads;
    std::deque<double> maxima;
    std::vector<double> readOut() override {
        auto counts = OceanSimBackend::readOut();
        const auto& p = lastParameters();
        reads.push_back({p.integrationUs / 1000, p.average});
        if (p.average >= 10 && !maxima.empty()) {
            counts.assign(counts.size(), 0.0);
            counts[1000] = maxima.front();
            maxima.pop_front();
        }
        return counts;
    }
    // The reference read-outs (the flush reads at 200 ms with the panel's average are left out).
    std::vector<Read> referenceReads() const {
        std::vector<Read> out;
        for (const auto& r : reads)
            if (r.ms != 200) out.push_back(r);
        return out;
    }
};

// A stored reference against the one in memory: the file keeps two decimals.
::testing::AssertionResult sameAsStored(const std::vector<float>& file, const std::vector<float>& memory) {
    if (file.size() != memory.size())
        return ::testing::AssertionFailure() << file.size() << " values stored, " << memory.size() << " in memory";
    for (std::size_t k = 0; k < file.size(); ++k)
        if (std::fabs(static_cast<double>(file[k]) - memory[k]) > 0.006 + 1e-7 * std::fabs(memory[k]))
            return ::testing::AssertionFailure() << "band " << k << ": " << file[k] << " vs " << memory[k];
    return ::testing::AssertionSuccess();
}

struct WindowDouble : recordtest::TestUi {
    std::vector<int> refPlots;
    int wavePlots = 0;
    std::string maxCounts;
    int busyDepth = 0;
    void wavePlotColorRef(std::int16_t index) override { refPlots.push_back(index); }
    void wavePlot(bool) override { ++wavePlots; }
    void maxCountsRaw(const std::string& c) override { maxCounts = c; }
    void busy(bool on) override { busyDepth += on ? 1 : -1; }
};

struct ColourRig {
    recordtest::Rig r{false};
    Spectrometer* spec = nullptr;
    WindowDouble ui;
    acq::SpecSettings settings{r.hub, r.files, r.settings, r.prompter, ui};
    acq::ColorAdapter adapter{r.hub};

    explicit ColourRig(bool init = true) {
        auto backend = std::make_unique<Spectrometer>();
        backend->busyScale = 0.0;
        spec = backend.get();
        r.hub.cOcean().setBackend(std::move(backend));
        EXPECT_TRUE(r.hub.cColorWave().Init(kTables)) << r.hub.cColorWave().lastError();
        std::filesystem::remove(modFileIO::ColorReferencePath());
        if (init) {
            r.hub.cOcean().Ocean_Init();
            settings.SpecSettings_Refresh(100);
        }
    }
    ~ColourRig() { std::filesystem::remove(modFileIO::ColorReferencePath()); }
    std::string refFile() const {
        std::ifstream f(modFileIO::ColorReferencePath(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::vector<float> stored(std::int16_t index) {
        std::vector<float> v;
        modFileIO::LoadColorReference(r.files, index, v);
        return v;
    }
};

TEST(ColourMode, ManualSaveAppliesTheRequestAndShowsWhatIsInEffect) {
    ColourRig c;
    c.r.settings.setText("Tab", "txtColor_Avg", 0, "16");
    c.r.settings.setText("Tab", "txtColor_Boxcar", 0, "3");
    c.settings.cmdSpecSettings_Refresh_Click();  // the panel's design request: 128
    const auto& s = c.r.settings;
    EXPECT_EQ(s.text("Tab", "txtColor_IntTime", 1), "130");
    EXPECT_EQ(s.text("Tab", "txtColor_IntTime", 0), "128");
    EXPECT_EQ(s.text("Tab", "txtColor_Boxcar", 1), "10");
    EXPECT_EQ(s.text("Tab", "txtColor_Avg", 1), "1");
    EXPECT_EQ(s.text("Tab", "txtColor_StrobeInterval", 1), "2");
    EXPECT_EQ(s.text("Tab", "txtColor_StrobeInterval", 2), "500.0");
    const auto& p = c.spec->lastParameters();
    EXPECT_EQ(p.integrationUs, 130000);
    EXPECT_EQ(p.average, 1);
    EXPECT_EQ(p.boxcar, 10);
    EXPECT_EQ(p.strobeIntervalUs, 2000);
}

TEST(ColourMode, AutomaticIntegrationRun) {
    struct Case {
        const char* what;
        std::int16_t start;
        std::vector<double> maxima;
        std::vector<int> times;  // integration times in effect after each adjustment
        std::string message;
    };
    const Case cases[] = {
        {"too dark: 100 ms x 42000 / 24000 = 175, rounded to 180", 100, {24000, 45000}, {180}, acq::kAutoDone},
        {"exactly 48000 counts as too dark", 100, {48000, 45000}, {90}, acq::kAutoDone},
        {"too bright", 200, {60000, 45000}, {160}, acq::kAutoDone},
        {"a time that rounds to the one set moves by 10 ms", 100, {41900, 45000}, {110}, acq::kAutoDone},
        {"1010 ms needed: stops, the last time kept", 1000, {41600}, {}, acq::kAutoAbove1000},
        {"no light", 100, {0}, {}, acq::kAutoNoLight},
        {"ten attempts", 100,
         {41990, 41990, 41990, 41990, 41990, 41990, 41990, 41990, 41990, 41990},
         {110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
         std::string(acq::kAutoFailed) + "10"},
    };
    for (const auto& k : cases) {
        ColourRig c;
        c.settings.SpecSettings_Refresh(k.start);
        c.spec->maxima.assign(k.maxima.begin(), k.maxima.end());
        c.spec->reads.clear();
        c.settings.SpecSettings_AutoIntegration();
        EXPECT_EQ(c.r.prompter.records().front().title, acq::kAutoTitle) << k.what;
        EXPECT_EQ(c.r.prompter.lastMessage(), k.message) << k.what;
        // The Spectralon is measured at half the time in effect (held to multiples of 10 ms).
        auto halfOf = [](int t) { return static_cast<int>(std::nearbyint(std::nearbyint(t / 2.0) / 10.0) * 10.0); };
        std::vector<int> measured, expected{halfOf(k.start)};
        for (int t : k.times) expected.push_back(halfOf(t));
        for (const auto& rd : c.spec->referenceReads()) measured.push_back(rd.ms);
        if (k.message == std::string(acq::kAutoFailed) + "10") expected.pop_back();  // no read after the 10th
        EXPECT_EQ(measured, expected) << k.what;
        const int last = k.times.empty() ? k.start : k.times.back();
        EXPECT_EQ(c.r.hub.cOcean().IntegrationMS(), last) << k.what;
        EXPECT_EQ(c.r.settings.text("Tab", "txtColor_IntTime", 0),
                  k.message == acq::kAutoDone ? std::to_string(last) : std::string("128"))
            << k.what;
        EXPECT_FALSE(c.settings.running());
    }
    ColourRig cancelled;
    cancelled.r.prompter.answerBool(false);
    cancelled.settings.SpecSettings_AutoIntegration();
    EXPECT_TRUE(cancelled.spec->referenceReads().empty());
}

TEST(ColourMode, ReferencesAreMeasuredKeptAndSaved) {
    for (bool half : {false, true}) {
        ColourRig c;
        c.r.settings.setChecked("Tab", "chkColorHalf", half);
        c.settings.SpecSettings_Refresh(120);
        auto& a = c.r.hub.arrays;
        struct Step {
            std::int16_t index;
            Target target;
            int ms;  // integration time of the read-out
            int average;
        };
        const std::vector<Step> steps = {
            {0, Target::WhiteStandard, half ? 30 : 60, 10}, {2, Target::Black, 120, 10},
            {1, Target::WhiteTile, half ? 60 : 120, 10},    {3, Target::WhiteTile, half ? 60 : 120, 10},
            {5, Target::MidTile, 120, 1},                   {4, Target::Soil, 120, 1},
        };
        for (const auto& s : steps) {
            c.spec->target = s.target;
            c.spec->reads.clear();
            ASSERT_TRUE(c.settings.AcquireColorReference(s.index)) << c.r.prompter.lastMessage();
            ASSERT_EQ(c.spec->reads.size(), 11u);  // ten flush read-outs, then the reference
            EXPECT_EQ(c.spec->reads.back().ms, s.ms) << s.index << " half " << half;
            EXPECT_EQ(c.spec->reads.back().average, s.average) << s.index;
            // The settings in effect afterwards are the panel's.
            EXPECT_EQ(c.r.hub.cOcean().IntegrationMS(), 120);
            EXPECT_EQ(c.r.hub.cOcean().Average(), 1);
            EXPECT_EQ(c.spec->lastParameters().integrationUs, 120000);
            EXPECT_EQ(c.r.hub.cData().IntegrationTime(), 120.0f);
            EXPECT_EQ(c.ui.maxCounts, "Max Raw Counts: " + core::formatNumber(c.r.hub.cOcean().WaveMax(), "#0"));
            EXPECT_EQ(c.ui.busyDepth, 0);
        }
        EXPECT_EQ(c.ui.refPlots, (std::vector<int>{0, 2, 1, 3}));
        EXPECT_EQ(c.ui.wavePlots, 2);
        EXPECT_FALSE(a.gColorRefCal.empty());
        EXPECT_TRUE(sameAsStored(c.stored(0), a.gColorRefCal));
        EXPECT_TRUE(sameAsStored(c.stored(1), a.gColorRefCalWhite));
        EXPECT_TRUE(sameAsStored(c.stored(2), a.gColorRefBlack));
        EXPECT_TRUE(sameAsStored(c.stored(3), a.gColorRefWhite));
        EXPECT_TRUE(sameAsStored(c.stored(5), a.gColorRefMid));
        EXPECT_NE(c.refFile().find("Spec_WaveMax"), std::string::npos);
        EXPECT_GT(c.r.hub.cData().Spec_WaveMax(), 10000.0f);
        // One spectrum keeps nothing but shows the point: soil, a brown of low luminance.
        EXPECT_NE(a.gWave, a.gColorRefMid);
        EXPECT_GT(a.gChannelRow[1], 5.0f);
        EXPECT_LT(a.gChannelRow[1], 40.0f);
        EXPECT_EQ(a.gDataRow[core::kColColor], static_cast<float>(c.r.hub.cColorWave().RGB_Color()));
        EXPECT_FALSE(a.gMunsellRow[0].empty());
        EXPECT_NE(c.r.hub.cColorWave().XYZ_Nudge_Y(), 0.0f);  // from the mid tile
        // The white standard measured against itself, the black below it.
        EXPECT_TRUE(c.r.prompter.messages().empty()) << c.r.prompter.lastMessage();
    }
}

TEST(ColourMode, CalWhiteAlsoReplacesTheFieldWhite) {
    ColourRig c;
    c.spec->target = Target::MidTile;
    ASSERT_TRUE(c.settings.AcquireColorReference(3));
    const auto oldField = c.r.hub.arrays.gColorRefWhite;
    c.spec->target = Target::WhiteTile;
    c.r.prompter.answerBool(false);  // the overwrite question
    EXPECT_FALSE(c.settings.cmdAcquireColorRef_Click(1));
    EXPECT_EQ(c.r.prompter.lastMessage(), acq::kOverwriteCalibration);
    EXPECT_TRUE(c.r.hub.arrays.gColorRefCalWhite.empty());
    ASSERT_TRUE(c.settings.cmdAcquireColorRef_Click(1));
    EXPECT_NE(c.r.hub.arrays.gColorRefWhite, oldField);
    EXPECT_EQ(c.r.hub.arrays.gColorRefWhite, c.r.hub.arrays.gColorRefCalWhite);
    EXPECT_TRUE(sameAsStored(c.stored(3), c.r.hub.arrays.gColorRefCalWhite));
    EXPECT_TRUE(sameAsStored(c.stored(1), c.r.hub.arrays.gColorRefCalWhite));
    // Black and the field white are not asked about.
    c.r.prompter.clear();
    ASSERT_TRUE(c.settings.cmdAcquireColorRef_Click(acq::SpecSettings::menuReferenceIndex(3)));  // "Field Black"
    ASSERT_TRUE(c.settings.cmdAcquireColorRef_Click(acq::SpecSettings::menuReferenceIndex(2)));  // "Field White"
    EXPECT_FALSE(c.r.prompter.saw(acq::kOverwriteCalibration));
    EXPECT_FALSE(c.r.hub.arrays.gColorRefBlack.empty());
}

TEST(ColourMode, BlackTooBrightIsWarnedButKept) {
    ColourRig c;
    c.spec->target = Target::WhiteStandard;
    ASSERT_TRUE(c.settings.AcquireColorReference(0));
    c.spec->target = Target::WhiteTile;  // a "black" that is not dark
    ASSERT_TRUE(c.settings.AcquireColorReference(2));
    const float white = c.r.hub.cData().Spec_WaveMax(), black = c.r.hub.cOcean().WaveMax();
    const std::string expected = "Warning! Spectralon:Black counts per second (not raw) ratio less than8:1\r\n" +
                                 core::formatNumber(white, "#0") + ":" + core::formatNumber(black, "#0") + " = " +
                                 core::formatNumber(static_cast<double>(white) / black, "#0.0") +
                                 ":1\r\n\r\nCheck fiber and mirror alignment. Spectralon should be around 50,000, "
                                 "Black should be below 5,000.";
    EXPECT_EQ(c.r.prompter.lastMessage(), expected);
    EXPECT_FALSE(c.r.hub.arrays.gColorRefBlack.empty());
    EXPECT_TRUE(sameAsStored(c.stored(2), c.r.hub.arrays.gColorRefBlack));
}

TEST(ColourMode, ReferenceWithoutASpectrumChangesNothing) {
    {
        ColourRig c(false);  // spectrometer not initialised
        EXPECT_FALSE(c.settings.AcquireColorReference(0));
        EXPECT_EQ(c.r.prompter.lastMessage(), acq::kSpecNotReady);
        EXPECT_TRUE(c.r.hub.arrays.gColorRefCal.empty());
        EXPECT_FALSE(std::filesystem::exists(modFileIO::ColorReferencePath()));
        EXPECT_EQ(c.ui.busyDepth, 0);
    }
    ColourRig c;
    ASSERT_TRUE(c.settings.AcquireColorReference(2));
    const auto black = c.r.hub.arrays.gColorRefBlack;
    const auto file = c.refFile();
    const float max = c.r.hub.cData().Spec_WaveMax();
    // Stuck busy: the wait gives up and no spectrum comes.
    c.spec->stuckBusy = true;
    c.r.hub.cOcean().setWaiter([](const std::function<bool()>& done, int) { return done(); });
    c.spec->target = Target::WhiteTile;
    for (std::int16_t index : {0, 2, 5}) {
        EXPECT_FALSE(c.settings.AcquireColorReference(index));
        EXPECT_EQ(c.r.prompter.lastMessage().rfind(acq::kSpecNoSpectrum, 0), 0u) << c.r.prompter.lastMessage();
    }
    EXPECT_EQ(c.r.hub.arrays.gColorRefBlack, black);
    EXPECT_TRUE(c.r.hub.arrays.gColorRefCal.empty());
    EXPECT_TRUE(c.r.hub.arrays.gColorRefMid.empty());
    EXPECT_EQ(c.r.hub.cData().Spec_WaveMax(), max);
    EXPECT_EQ(c.refFile(), file);
    // The settings are put back after the failed read-out.
    EXPECT_EQ(c.r.hub.cOcean().IntegrationMS(), 100);
    EXPECT_EQ(c.r.hub.cOcean().Average(), 1);
    // An automatic run stops at the first failed measurement.
    c.r.prompter.clear();
    c.settings.SpecSettings_AutoIntegration();
    EXPECT_EQ(c.r.prompter.lastMessage().rfind(acq::kSpecNoSpectrum, 0), 0u);
    EXPECT_EQ(c.r.hub.cOcean().IntegrationMS(), 100);
}

// The spectrometer pulled out between logs: no button ends the program; each says why, and the
// references, the reference file and the settings stay as they were.
TEST(ColourMode, SpectrometerUnpluggedBetweenLogsLeavesEverythingAsItWas) {
    ColourRig c;
    for (std::int16_t index : {0, 2, 1, 5}) ASSERT_TRUE(c.settings.AcquireColorReference(index));
    const auto& a = c.r.hub.arrays;
    const std::vector<std::vector<float>> refs{a.gColorRefCal, a.gColorRefCalWhite, a.gColorRefBlack,
                                               a.gColorRefWhite, a.gColorRefMid};
    const auto unchanged = [&] {
        return std::vector<std::vector<float>>{a.gColorRefCal, a.gColorRefCalWhite, a.gColorRefBlack,
                                               a.gColorRefWhite, a.gColorRefMid} == refs;
    };
    const auto file = c.refFile();
    const float max = c.r.hub.cData().Spec_WaveMax();
    const std::string lost = "\r\nThe spectrometer was disconnected.";
    c.spec->unplugged = true;
    for (std::int16_t index = 0; index <= 5; ++index) {
        SCOPED_TRACE(index);
        c.r.prompter.clear();
        EXPECT_FALSE(c.settings.AcquireColorReference(index));
        EXPECT_EQ(c.r.prompter.lastMessage(), acq::kSpecNoSpectrum + lost);
        EXPECT_EQ(c.ui.busyDepth, 0);
        EXPECT_EQ(c.r.hub.cOcean().IntegrationMS(), 100);
        EXPECT_EQ(c.r.hub.cOcean().Average(), 1);
    }
    c.r.prompter.clear();
    EXPECT_FALSE(c.settings.SpecSettings_Refresh(120));
    EXPECT_EQ(c.r.prompter.lastMessage(), acq::kSpecSettingsNotSent + lost);
    c.r.prompter.clear();
    c.settings.SpecSettings_AutoIntegration();
    EXPECT_EQ(c.r.prompter.lastMessage(), acq::kSpecNoSpectrum + lost);
    EXPECT_FALSE(c.settings.running());
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(c.refFile(), file);
    EXPECT_EQ(c.r.hub.cData().Spec_WaveMax(), max);
}

TEST(ColourMode, AReferenceTheFileCannotTakeIsSaid) {
    ColourRig c;
    const std::filesystem::path file = modFileIO::ColorReferencePath();
    std::filesystem::create_directories(file);  // a folder where the file belongs
    c.spec->target = Target::Black;
    EXPECT_TRUE(c.settings.AcquireColorReference(2));
    EXPECT_EQ(c.r.prompter.lastMessage(), acq::kRefNotSaved + file.string());
    EXPECT_FALSE(c.r.hub.arrays.gColorRefBlack.empty());  // kept in memory for this run
    std::filesystem::remove_all(file);
}

TEST(ColourMode, ARunStartedDuringARunIsRefused) {
    ColourRig c;
    bool nested = false, nestedAuto = true;
    c.r.hub.cOcean().setWaiter([&](const std::function<bool()>& done, int) {
        // A button pressed while the spectrometer is busy.
        if (!nested) {
            nested = true;
            nestedAuto = c.settings.AcquireColorReference(2);
            c.settings.SpecSettings_AutoIntegration();
        }
        return done();
    });
    c.spec->target = Target::WhiteStandard;
    ASSERT_TRUE(c.settings.AcquireColorReference(0));
    EXPECT_FALSE(nestedAuto);
    EXPECT_EQ(c.r.prompter.messages(), (std::vector<std::string>{acq::kSpecBusy, acq::kSpecBusy}));
    EXPECT_TRUE(c.r.hub.arrays.gColorRefBlack.empty());
    EXPECT_TRUE(c.settings.AcquireColorReference(2));  // free again afterwards
}

TEST(ColourMode, AdapterReportsNoSpectrumAsTwo) {
    ColourRig c(false);
    EXPECT_FALSE(c.adapter.StatusOK());
    EXPECT_EQ(c.adapter.Ocean_Wave_Acq(), 2);  // not initialised
    c.r.hub.cOcean().Ocean_Init();
    std::int16_t zero = 0;
    c.r.hub.cOcean().IntegrationMS(zero);
    EXPECT_EQ(c.adapter.Ocean_Wave_Acq(), 2);  // no integration time
    c.settings.SpecSettings_Refresh(50);
    EXPECT_EQ(c.adapter.Ocean_Wave_Acq(), 1);
    c.spec->failReadOut = true;
    EXPECT_EQ(c.adapter.Ocean_Wave_Acq(), 2);  // the driver failed
}

TEST(ColourMode, StartUpReadsTheReferencesAndAppliesThePanel) {
    {
        ColourRig c(false);
        std::vector<float> mid(131, 3000.0f), cal(131, 40000.0f);
        std::int16_t i5 = 5, i0 = 0;
        ASSERT_TRUE(modFileIO::SaveColorReference(c.r.files, i5, mid));
        ASSERT_TRUE(modFileIO::SaveColorReference(c.r.files, i0, cal));
        EXPECT_TRUE(acq::ColorStartup(c.r.hub, c.r.files, c.settings, c.r.prompter));
        EXPECT_TRUE(c.r.hub.cOcean().StatusOK());
        EXPECT_EQ(c.r.hub.arrays.gColorRefMid, mid);
        EXPECT_EQ(c.r.hub.arrays.gColorRefCal, cal);
        EXPECT_NEAR(c.r.hub.cColorWave().XYZ_Nudge_Y(), 4.89 - c.r.hub.cColorWave().XYZ_y(), 1e-4);
        EXPECT_EQ(c.r.settings.text("Tab", "txtColor_IntTime", 1), "130");
        EXPECT_EQ(c.spec->lastParameters().integrationUs, 130000);
    }
    {
        ColourRig c(false);
        c.spec->noneFound = true;
        EXPECT_FALSE(acq::ColorStartup(c.r.hub, c.r.files, c.settings, c.r.prompter));
        EXPECT_EQ(c.r.prompter.lastMessage(),
                  std::string(cRYN_OceanOptics::kNotFound) + "\r\n" + cRYN_OceanOptics::kStartAgain);
        EXPECT_EQ(c.spec->scanParameterCalls(), 0);
    }
    {
        // A table that cannot be read: start-up goes on, colour mode is refused naming the file.
        ColourRig c(false);
        testsupport::TempDir empty;
        EXPECT_FALSE(c.r.hub.cColorWave().Init(empty.path().string()));
        EXPECT_FALSE(acq::ColorStartup(c.r.hub, c.r.files, c.settings, c.r.prompter));
        EXPECT_NE(c.r.prompter.lastMessage().find("xyY.csv"), std::string::npos) << c.r.prompter.lastMessage();
        EXPECT_FALSE(c.r.hub.cOcean().StatusOK());
        c.r.hub.modes.gColorMode = true;
        acq::Recorder rec{c.r.hub, c.r.files, c.r.settings, c.r.prompter, c.r.ui, c.r.recFiles};
        rec.setColorDevices(&c.adapter);
        c.r.hub.cOcean().Ocean_Init();
        EXPECT_FALSE(rec.RecordLog_Start());
        EXPECT_NE(c.r.prompter.lastMessage().find("xyY.csv"), std::string::npos);
    }
}

// The whole field procedure on the simulator: references, 20 soil steps recorded, the log read
// back through the loader with the real colour computation.
TEST(ColourMode, LogRecordedOnTheSimulatorReadsBackWithItsColours) {
    ColourRig c;
    auto& hub = c.r.hub;
    const std::pair<std::int16_t, Target> refs[] = {
        {0, Target::WhiteStandard}, {2, Target::Black}, {1, Target::WhiteTile}, {5, Target::MidTile}};
    for (auto [index, target] : refs) {
        c.spec->target = target;
        ASSERT_TRUE(c.settings.AcquireColorReference(index)) << c.r.prompter.lastMessage();
    }
    c.r.prompter.clear();
    hub.modes.gColorMode = true;
    const std::string path = c.r.dir.file("PUSH7.clr.raw.bin");
    acq::StreamRecordFiles files(c.r.files, hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    acq::Recorder rec{hub, c.r.files, c.r.settings, c.r.prompter, c.r.ui, files};
    rec.gFirstPushDone = true;
    c.r.ui.rec = &rec;
    c.r.ui.stopAt = 20;

    // Without an opened spectrometer the log does not start.
    hub.cOcean().setBackend(nullptr);
    rec.setColorDevices(&c.adapter);
    EXPECT_FALSE(rec.RecordLog_Start());
    EXPECT_EQ(c.r.prompter.lastMessage(), acq::kNoSpectrometerMessage);
    auto backend = std::make_unique<Spectrometer>();
    backend->busyScale = 0.0;
    c.spec = backend.get();
    hub.cOcean().setBackend(std::move(backend));
    hub.cOcean().Ocean_Init();
    c.settings.SpecSettings_Refresh(100);

    // Each stored step moves the probe into the next soil; every third pass the spectrometer
    // stays busy and gives no spectrum, so that pass must store nothing.
    c.spec->target = Target::Soil;
    int passes = 0;
    hub.cOcean().setWaiter([&](const std::function<bool()>& done, int) {
        c.spec->stuckBusy = ++passes % 3 == 0;
        return done();
    });
    c.r.ui.onStored = [&](int stored) { c.spec->soilStep = stored; };
    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    ASSERT_TRUE(rec.lastWriteOk()) << c.r.prompter.lastMessage();
    EXPECT_GT(passes, 25);
    EXPECT_TRUE(std::filesystem::exists(c.r.dir.file("PUSH7.clr.dat.txt")));

    const auto& a = hub.arrays;
    ASSERT_EQ(a.gWaveMatrix.pointCount(), 20);
    struct Point {
        float X, Y, Z, color;
        std::string hue;
    };
    std::vector<Point> recorded;
    for (int p = 0; p < 20; ++p) {
        recorded.push_back({a.gChannelTable(0, p), a.gChannelTable(1, p), a.gChannelTable(2, p),
                            a.gDataTable(core::kColColor, p), a.gMunsellTable(0, p)});
        if (p > 0) {  // a fresh spectrum of the next soil at every step
            const auto now = a.gWaveMatrix.point(p), before = a.gWaveMatrix.point(p - 1);
            EXPECT_FALSE(std::equal(now.begin(), now.end(), before.begin())) << p;
        }
        EXPECT_GT(recorded.back().Y, 3.0f) << p;
        EXPECT_FALSE(recorded.back().hue.empty()) << p;
    }
    const std::string file = [&] {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }();
    for (const char* section : {"Cal_Spec", "Cal_White", "Ref_White", "Ref_Black", "Ref_Mid"})
        EXPECT_NE(file.find(section), std::string::npos) << section;
    // Made-up spectra say so first thing in the header notes, ahead of the operator's own.
    EXPECT_NE(file.find(std::string("Notes=") + acq::kSimulatedSpectrometerNote), std::string::npos);

    // Read back into the same hub with the real colour computation.
    hub.arrays.gColorRefCal.clear();
    hub.arrays.gColorRefBlack.clear();
    testsupport::QuietOpenDisplay display;
    modFileIO::OpenServices svc{hub.cWave(), display};
    svc.color = &c.adapter;
    acq::ColorFileHooks hooks(hub);
    modFileIO::Context ctx{hub.cData(), hub.arrays, hub.modes, c.r.settings, c.r.prompter, hooks};
    std::string p = path, exportPath;
    bool quiet = true, plan = false;
    ASSERT_EQ(modFileIO::LoadRawLog_Color(ctx, svc, p, quiet, exportPath, plan), modFileIO::kLoadDone)
        << ctx.lastError << " " << c.r.prompter.lastMessage();
    ASSERT_EQ(hub.arrays.gWaveMatrix.pointCount(), 20);
    ASSERT_FALSE(hub.arrays.gColorRefCal.empty());
    for (int q = 0; q < 20; ++q) {
        EXPECT_NEAR(hub.arrays.gChannelTable(0, q), recorded[static_cast<std::size_t>(q)].X, 0.005) << q;
        EXPECT_NEAR(hub.arrays.gChannelTable(1, q), recorded[static_cast<std::size_t>(q)].Y, 0.005) << q;
        EXPECT_NEAR(hub.arrays.gChannelTable(2, q), recorded[static_cast<std::size_t>(q)].Z, 0.005) << q;
        EXPECT_EQ(hub.arrays.gDataTable(core::kColColor, q), recorded[static_cast<std::size_t>(q)].color) << q;
    }
}

// The simulator shows what the program says it measures: each reference its own tile, the
// black one dark (no ratio warning), a dark scan only the baseline, the soil by log point.
TEST(ColourMode, SimulatorShowsWhatTheProgramMeasures) {
    ColourRig c;
    auto& a = c.r.hub.arrays;
    for (std::int16_t index : {0, 2, 1, 5}) ASSERT_TRUE(c.settings.AcquireColorReference(index));
    EXPECT_TRUE(c.r.prompter.messages().empty()) << c.r.prompter.lastMessage();
    EXPECT_LT(a.gColorRefBlack[60] * 20.0f, a.gColorRefCal[60]);
    EXPECT_LT(a.gColorRefMid[60] * 2.0f, a.gColorRefWhite[60]);
    EXPECT_GT(a.gColorRefWhite[60] * 1.5f, a.gColorRefCal[60]);

    auto& ocean = c.r.hub.cOcean();
    ocean.Dark_Scan(true);
    ocean.Ocean_Update_ScanParameters();
    ASSERT_EQ(c.adapter.Ocean_Wave_Acq(), 1);
    EXPECT_EQ(ocean.Waveform(), std::vector<float>(131, 0.0f));
    EXPECT_EQ(ocean.WaveMax(), 100.0f);
    ocean.Dark_Scan(false);
    ocean.Ocean_Update_ScanParameters();
    std::vector<std::vector<float>> soils;
    for (int point : {0, 1, 2}) {
        a.gDataIndex = point;
        ASSERT_EQ(c.adapter.Ocean_Wave_Acq(), 1);
        soils.push_back(ocean.Waveform());
    }
    EXPECT_NE(soils[0], soils[1]);
    EXPECT_NE(soils[1], soils[2]);
    EXPECT_TRUE(c.adapter.simulated());
}

TEST(ColourMode, SimulatedNoteComesFirstAndOnce) {
    const std::string mark = acq::kSimulatedSpectrometerNote;
    const std::pair<std::string, std::string> cases[] = {
        {"", mark}, {"Refusal at 30 ft.", mark + " Refusal at 30 ft."}, {mark + " Wet.", mark + " Wet."}};
    for (const auto& [notes, marked] : cases) EXPECT_EQ(acq::simulatedNote(notes), marked) << notes;
}

// The hub builds the simulator only when the options file chooses it; else the spectrometer on USB.
TEST(ColourMode, HubChoosesTheSimulatorOnlyFromTheOptionsFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("RYN_Options.ini");
    const std::pair<const char*, bool> files[] = {
        {"", false},
        {"[Tab]\r\nSimulated=1\r\n", false},
        {"[Spectrometer]\r\nSimulated=0\r\n", false},
        {"[Spectrometer]\r\nSimulated=maybe\r\n", false},
        {"[Spectrometer]\r\nSimulated=1\r\n", true},
        {"[spectrometer]\r\nsimulated = True\r\n", true},
    };
    for (const auto& [text, chosen] : files) {
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(SimulatedSpectrometerChosen(path), chosen) << text;
    }
    EXPECT_FALSE(SimulatedSpectrometerChosen(dir.file("none.ini")));

    const std::filesystem::path options = modIni::OptionsPath();
    std::filesystem::create_directories(options.parent_path());
    for (bool simulated : {false, true}) {
        std::ofstream(options, std::ios::binary) << (simulated ? "[Spectrometer]\r\nSimulated=1\r\n" : "");
        recordtest::Rig r{false};
        EXPECT_EQ(r.hub.cOcean().simulated(), simulated);
        EXPECT_EQ(dynamic_cast<instruments::OceanUsbBackend*>(r.hub.cOcean().backend()) != nullptr, !simulated);
    }
    std::filesystem::remove(options);
}

// The spectrometer unplugged in the middle of a log: the operator is told, the log ends by itself and
// is written with the points taken before, and only then is it said to be. Unplugged before the first
// point, nothing is recorded and no file of the log is left, and the notice says so; unplugged when the
// log cannot be written (a folder took its name), the end says what is kept and the notice does not
// say the log is saved.
TEST(ColourMode, SpectrometerUnpluggedDuringALogEndsItWithItsPoints) {
    struct Case {
        const char* what;
        int unplugAt;  // unplugged once this many points are stored (0: before the first)
        bool blocked;  // a folder takes the log's name during the push
        int points;
        std::string end;  // said after the reason
    };
    const Case cases[] = {
        {"after 5 points", 5, false, 5, acq::kSpectrometerLostMessage},
        {"before the first point", 0, false, 0, acq::kSpectrometerLostNothingRecordedMessage},
        {"after 5 points, the log not writable", 5, true, 5, acq::kSpectrometerLostNotSavedMessage},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ColourRig c;
        auto& hub = c.r.hub;
        for (std::int16_t index : {0, 2, 1, 5}) ASSERT_TRUE(c.settings.AcquireColorReference(index));
        c.r.prompter.clear();
        hub.modes.gColorMode = true;
        const std::string path = c.r.dir.file("PUSH8.clr.raw.bin");
        acq::StreamRecordFiles files(c.r.files, hub.cWave(), [&](modFileIO::ChosenLog& chosen) {
            chosen.path = path;
            return 1;
        });
        acq::Recorder rec{hub, c.r.files, c.r.settings, c.r.prompter, c.r.ui, files};
        rec.gFirstPushDone = true;
        rec.setColorDevices(&c.adapter);
        c.r.ui.rec = &rec;
        c.spec->unplugged = k.unplugAt == 0;
        c.r.ui.onStored = [&](int stored) {
            if (stored != k.unplugAt) return;
            c.spec->unplugged = true;
            if (k.blocked) std::filesystem::create_directories(path + "/x");
        };
        // Should the log not end by itself, the End button after many empty passes.
        int passes = 0;
        hub.cOcean().setWaiter([&](const std::function<bool()>& done, int) {
            if (++passes == 500) rec.RequestStop();
            return done();
        });
        ASSERT_TRUE(rec.RecordLog_Start()) << c.r.prompter.lastMessage();
        rec.waitForEnd();
        EXPECT_LT(passes, 500);
        EXPECT_TRUE(c.r.prompter.saw("The spectrometer was disconnected. " + k.end)) << c.r.prompter.lastMessage();
        if (k.end != acq::kSpectrometerLostMessage) {
            for (const auto& m : c.r.prompter.records())
                EXPECT_EQ(m.text.find(acq::kSpectrometerLostMessage), std::string::npos) << m.text;
        }
        EXPECT_EQ(hub.arrays.gDataIndex, k.points);
        EXPECT_EQ(rec.lastWriteOk(), k.points > 0 && !k.blocked) << c.r.prompter.lastMessage();
        EXPECT_EQ(std::filesystem::is_regular_file(path), k.points > 0 && !k.blocked);
        if (k.points > 0 && !k.blocked) {
            EXPECT_EQ(hub.arrays.gWaveMatrix.pointCount(), k.points);
        }
        // The recovery stream stays only beside a log that could not be written.
        EXPECT_EQ(std::filesystem::exists(path + ".temp"), k.blocked);
        if (k.points == 0) {
            for (const auto& entry : std::filesystem::directory_iterator(c.r.dir.path()))
                EXPECT_NE(entry.path().filename().string().rfind("PUSH8", 0), 0u) << entry.path();
        }
    }
}

}  // namespace
