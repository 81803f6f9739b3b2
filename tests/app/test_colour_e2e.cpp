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
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/color_waveform.h"
#include "core/regional.h"
#include "core/wave_color.h"
#include "display/draw/plot_scale.h"
#include "display/windows/frm_wave.h"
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
#include "display/draw/canvas.h"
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

// The waveform window's colour panel, control by control: its object name and "index" property.
template <class T>
T* panelControl(QWidget& window, const char* name, int index) {
    for (T* c : window.findChildren<T*>(QString::fromLatin1(name)))
        if (c->property("index").toInt() == index) return c;
    return nullptr;
}

// What the colour panel shows, as the operator reads it.
struct PanelTexts {
    std::array<std::string, 3> xyz, rgb;
    std::array<std::string, 4> munsell;
    std::string swatch;  // the panel's swatch style
};
PanelTexts panelTexts(display::frmWave& w) {
    PanelTexts t;
    for (int i = 0; i < 3; ++i) {
        t.xyz[static_cast<size_t>(i)] = panelControl<QLineEdit>(w, "txtXYZ", i)->text().toStdString();
        t.rgb[static_cast<size_t>(i)] = panelControl<QLineEdit>(w, "txtRGB", i)->text().toStdString();
    }
    for (int i = 0; i < 4; ++i)
        t.munsell[static_cast<size_t>(i)] = panelControl<QLineEdit>(w, "txtMunsell", i)->text().toStdString();
    t.swatch = w.findChild<QFrame*>(QStringLiteral("shpWaveColor_Clr"))->styleSheet().toStdString();
    return t;
}

// What the panel must show for a spectrum, worked out by a colour computation of its own on the same
// references.
PanelTexts expectedTexts(const core::LogArrays& a, const std::vector<float>& spectrum) {
    core::cRYN_ColorWaveform c;
    EXPECT_TRUE(c.Init(std::string(RYN_PROGRAM_DATA_DIR) + "/lib"));
    c.setReferences(&a);
    c.Process_Wave(spectrum);
    PanelTexts t;
    const float xyz[3] = {c.XYZ_x(), c.XYZ_y(), c.XYZ_z()};
    const int rgb[3] = {c.RGB_R(), c.RGB_G(), c.RGB_B()};
    for (size_t i = 0; i < 3; ++i) {
        t.xyz[i] = core::regional::formatNumber(xyz[i], "#0.0");
        t.rgb[i] = std::to_string(rgb[i]);
    }
    t.munsell = {c.Munsell_Hue(), c.Munsell_Value(), c.Munsell_Chroma(),
                 core::regional::formatNumber(c.MunsellError(), "#0.0")};
    const std::int32_t g = c.RGB_Color();
    t.swatch = QStringLiteral("#%1%2%3")
                   .arg(g & 0xFF, 2, 16, QLatin1Char('0'))
                   .arg((g >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                   .arg((g >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                   .toStdString();
    return t;
}

void expectShows(display::frmWave& w, const PanelTexts& want, const std::string& what, bool black = false) {
    const PanelTexts got = panelTexts(w);
    EXPECT_EQ(got.xyz, want.xyz) << what;
    EXPECT_EQ(got.rgb, want.rgb) << what;
    EXPECT_EQ(got.munsell, want.munsell) << what;
    EXPECT_NE(got.swatch.find(want.swatch), std::string::npos) << what << ": " << got.swatch;
    // A soil or a white tile: never the empty panel (the black tile is black against itself).
    if (!black) {
        EXPECT_NE(got.rgb, (std::array<std::string, 3>{"0", "0", "0"})) << what;
    }
    EXPECT_FALSE(got.munsell[0].empty()) << what;
}

// Rows of the plot picture holding the spectrum's trace (black), top and bottom; -1 when none.
std::pair<int, int> traceRows(display::frmWave& w) {
    const QImage img = w.picWav().canvas().image();
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// The window shows what the colour computation makes of each reference and of each spectrum of the
// push: X, Y, Z, R, G, B, the Munsell hue, value, chroma and error, and the colour; the live spectrum
// is drawn on a scale of its own maximum.
TEST(ColourEndToEnd, WaveformWindowShowsTheColourOfReferencesAndPush) {
    ColourRun e(true);
    ASSERT_TRUE(e.start.handedOver());
    fCH& hub = e.ryn.hub();
    auto* sim = dynamic_cast<instruments::OceanSimBackend*>(hub.cOcean().backend());
    ASSERT_NE(sim, nullptr);
    sim->busyScale = 0.0;
    display::frmWave& w = e.ryn.waveWindow();
    const auto& a = hub.arrays;

    // A reference taken is shown at once (the calibration references first: the others are
    // computed against them).
    for (int index : {0, 2, 1}) e.reference(index);
    ASSERT_EQ(a.gColorRefCalWhite.size(), 131u) << e.prompter.lastMessage();
    expectShows(w, expectedTexts(a, a.gColorRefCalWhite), "after Cal White was taken");
    e.reference(3);
    expectShows(w, expectedTexts(a, a.gColorRefWhite), "after White was taken");

    // Each reference button of the panel.
    const std::vector<float>* refs[4] = {&a.gColorRefCal, &a.gColorRefCalWhite, &a.gColorRefBlack, &a.gColorRefWhite};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = panelControl<QPushButton>(w, "cmdPlotColorRef", i);
        ASSERT_NE(b, nullptr) << i;
        b->click();
        QCoreApplication::processEvents();
        const PanelTexts want = expectedTexts(a, *refs[i]);
        expectShows(w, want, b->text().toStdString(), i == 2);
        // The current row holds the reference's colour and X, Y, Z.
        EXPECT_EQ(core::modColor::ColorToHexRGB(static_cast<std::int32_t>(a.gDataRow[core::kColColor])),
                  w.findChild<QLineEdit*>(QStringLiteral("txtColor"))->text().toStdString());
    }

    // The push: every stored spectrum is shown with its own figures and drawn on its own scale.
    hub.cDepth().Init_Emulate(false);
    e.prompter.answerText((e.folder.path() + "/COLOUR-02.clr.raw.bin").toStdString());
    e.key(Qt::Key_F3);
    ASSERT_TRUE(e.ryn.recorder().busy()) << e.prompter.lastMessage();
    if (hub.cDepth().EmulatePause()) e.key(Qt::Key_F4);
    ASSERT_TRUE(runUntil([&] { return a.gDataIndex >= 4; })) << e.prompter.lastMessage();
    ASSERT_TRUE(hub.modes.gLoopRunning);
    const std::vector<float> spectrum = a.gWave;
    const float largest = *std::max_element(spectrum.begin(), spectrum.end());
    ASSERT_GT(largest, 100.0f);
    const display::PlotScale& scale = e.ryn.plotState().gPlotScale;
    EXPECT_FLOAT_EQ(scale.gWaveMax, 1.1f * largest);
    EXPECT_FLOAT_EQ(scale.gWaveMin, -1.0f);
    expectShows(w, expectedTexts(a, spectrum), "during the push");
    EXPECT_EQ(panelTexts(w).munsell[0], a.gMunsellRow[0]);
    // The trace's peak stands near the top of the picture, not clipped at its edge.
    const auto [top, bottom] = traceRows(w);
    const int height = w.picWav().canvas().image().height();
    EXPECT_GT(top, 0);
    EXPECT_LT(top, height / 4);
    EXPECT_GT(bottom, height / 2);
    e.key(Qt::Key_F3);
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));

    // The cursor on a stored point: its spectrum processed again gives the colour it was stored with.
    ASSERT_GT(a.gWaveMatrix.pointCount(), 3);
    const int point = 2;
    const float stored = a.gDataTable(core::kColColor, point);
    e.ryn.cursor().showIndex(point, point, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.gDataRow[core::kColColor], stored);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtColor"))->text().toStdString(),
              core::modColor::ColorToHexRGB(static_cast<std::int32_t>(stored)));
    std::vector<float> wave(a.gWaveMatrix.point(point).begin(), a.gWaveMatrix.point(point).end());
    expectShows(w, expectedTexts(a, wave), "the cursor on a stored point");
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
