// Baseline correction and valley summing: the five baseline buttons on temporary
// plot-scheme files, Baseline_Toggle, "Reload Data", the valley width, and the
// loader's baseline question through the real program on the example log.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "app/recording/baseline.h"
#include "app/options/frm_wave_math.h"
#include "core/desktop.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"
#include "support/small_disk.h"

namespace {

using Answer = app::BaselineLogic::BatchAnswer;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct BaseRig {
    QTemporaryDir dir;
    core::Settings settings;
    core::Modes modes;
    core::LogArrays arrays;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    core::cRYN_Data data;
    modFileIO::FileIOHooks fileHooks;
    modFileIO::Context files{data, arrays, modes, settings, prompter, fileHooks};
    app::WaveMathLogic math{settings, modes, wave};
    app::BaselineLogic logic{files, math};
    int reloads = 0, plots = 0, beeps = 0;
    std::vector<Answer> batchAnswers;

    BaseRig() {
        app::BaselineLogic::Hooks h;
        h.reload = [this] { ++reloads; };
        h.plotBaseline = [this] {  // as the waveform window does: the baseline becomes the current waveform
            ++plots;
            if (!arrays.gBaselineWave.empty()) arrays.gWave = arrays.gBaselineWave;
        };
        h.beep = [this] { ++beeps; };
        h.askBatch = [this](const std::string&) {
            const Answer a = batchAnswers.front();
            batchAnswers.erase(batchAnswers.begin());
            return a;
        };
        logic.setHooks(h);
    }
    std::string path(const std::string& name) const { return (dir.path() + "/" + QString::fromStdString(name)).toStdString(); }
    // A log of this name "is open": its plot-scheme file holds a section and, when given, a baseline.
    std::string plt(const std::string& title, const std::string& baseline = {}) {
        std::string text = "[PLOT_1]\r\nLabel=first\r\n[DATA_INFO]\r\nPoints=3\r\n";
        if (!baseline.empty()) text += "BASELINE=" + baseline + "\r\n";
        writeFile(path(title + ".lif.plt"), text);
        return path(title + ".lif.plt");
    }
    void open(const std::string& title) { data.File_FullPath(path(title + ".lif.raw.bin")); }
    bool hasBaseline(const std::string& pltPath) { return modFileIO::Baseline_Exists(files, pltPath); }
    bool ticked(const char* name) const { return settings.checkState("WaveMath", name) == 1; }
};

TEST(BaselineButtons, StoreMakesTheCurrentWaveformTheBaselineAndReloads) {
    BaseRig r;
    const std::string plt = r.plt("A");
    r.open("A");
    ASSERT_EQ(r.data.File_FullPath_Plt(), plt);
    r.arrays.gWave = {1.5f, 2.0f, -0.25f};
    r.logic.cmdBaseline_Click(1);
    EXPECT_EQ(r.arrays.gBaselineWave, r.arrays.gWave);
    EXPECT_TRUE(r.ticked("chkBaseline"));
    EXPECT_TRUE(r.modes.gBaselineOn);
    EXPECT_TRUE(r.logic.available());
    EXPECT_TRUE(r.math.markerSolid("shpBC"));
    EXPECT_NE(readFile(plt).find("BASELINE=1.50,2.00,-0.25"), std::string::npos) << readFile(plt);
    EXPECT_NE(readFile(plt).find("[PLOT_1]"), std::string::npos);  // the rest of the file is kept
    EXPECT_TRUE(r.files.gBaselineAutoLoad);                        // the reload takes it without asking
    EXPECT_EQ(r.reloads, 1);
    EXPECT_TRUE(r.prompter.records().empty());
}

TEST(BaselineButtons, FailuresBeepAndWriteNothing) {
    {
        BaseRig r;  // no current waveform
        const std::string plt = r.plt("A");
        r.open("A");
        const std::string before = readFile(plt);
        r.logic.cmdBaseline_Click(1);
        EXPECT_EQ(r.beeps, 1);
        EXPECT_EQ(readFile(plt), before);
        EXPECT_EQ(r.reloads, 0);
        EXPECT_FALSE(r.ticked("chkBaseline"));
    }
    {
        BaseRig r;  // no log file: nothing to store into
        r.arrays.gWave = {1.0f};
        r.logic.cmdBaseline_Click(1);
        EXPECT_EQ(r.beeps, 1);
        EXPECT_TRUE(r.arrays.gBaselineWave.empty());
        EXPECT_EQ(r.reloads, 0);
    }
    {
        BaseRig r;  // "Load BC" cancelled
        r.open("A");
        r.arrays.gWave = {1.0f};
        r.prompter.answerText(std::nullopt);
        r.logic.cmdBaseline_Click(2);
        EXPECT_EQ(r.beeps, 1);
        EXPECT_EQ(r.reloads, 0);
    }
    {
        BaseRig r;  // "Batch Util." storing with no baseline in memory: no dialog
        r.batchAnswers = {Answer::Yes};
        r.logic.cmdBaseline_Click(3);
        EXPECT_EQ(r.beeps, 1);
        EXPECT_EQ(r.prompter.records().size(), 0u);
    }
}

// A chosen log's file that a full disk does not let take the baseline: the batch goes on with the
// others and then says which files did not take it, and why; "Store BC" says it at once.
TEST(BaselineButtons, FilesThatDoNotTakeTheBaselineAreToldWithTheReason) {
    BaseRig r;
    disktest::SmallDisk disk(r.path("stick"), std::size_t{1} << 20);
    const std::string a = r.plt("A");
    const std::string full = disk.file("B.lif.plt");
    writeFile(full, "[PLOT_1]\r\nLabel=first\r\n[DATA_INFO]\r\nPoints=3\r\n");
    const std::string before = readFile(full);
    int captures = 0;
    if (disk.real()) {
        disk.fill();
    } else {
        // The file-size limit holds for every file of the process, A's too: it is set as the batch
        // comes to B (each file's capture makes the baseline available anew) and lifted before anything
        // is checked, as a failure's text would be lost to it as well.
        disk.sayStandIn("the batch's disk fills as it comes to B, after A is written");
        r.logic.hooks().availableChanged = [&](bool) {
            if (++captures == 2) disk.fill();
        };
    }
    r.arrays.gBaselineWave = {0.25f, 0.75f};
    r.arrays.gWave = {5.0f, 5.0f};
    r.batchAnswers = {Answer::Yes};
    r.prompter.answerPaths({r.path("A.lif.raw.bin"), disk.file("B.lif.raw.bin")});
    r.logic.cmdBaseline_Click(3);
    if (!disk.real()) disk.free();
    EXPECT_TRUE(r.hasBaseline(a));
    EXPECT_EQ(readFile(full), before);
    const std::string told = r.prompter.lastMessage();
    EXPECT_EQ(told, "The baseline could not be written into:\r\n" + full + " (" + disk.reason() + ")");

    r.prompter.clear();
    r.logic.hooks().availableChanged = nullptr;
    r.data.File_FullPath(disk.file("B.lif.raw.bin"));
    disk.fill();
    r.logic.cmdBaseline_Click(1);
    disk.free();
    EXPECT_EQ(readFile(full), before);
    EXPECT_EQ(r.prompter.lastMessage(), told);
}

TEST(BaselineButtons, LoadTakesAnotherLogsBaselineOrSaysItHasNone) {
    BaseRig r;
    const std::string mine = r.plt("A");
    r.plt("B", "0.50,0.25,0.00");
    r.plt("C");
    r.open("A");
    r.arrays.gWave = {9.0f, 9.0f, 9.0f};

    r.prompter.answerText(r.path("C.lif.raw.bin"));
    r.logic.cmdBaseline_Click(2);
    EXPECT_EQ(r.prompter.lastMessage(), "File selected does not have a Baseline, load cancelled");
    EXPECT_TRUE(r.arrays.gBaselineWave.empty());
    EXPECT_FALSE(r.hasBaseline(mine));
    EXPECT_EQ(r.reloads, 0);

    r.prompter.answerText(r.path("B.lif.raw.bin"));
    r.logic.cmdBaseline_Click(2);
    EXPECT_EQ(r.prompter.records().front().text, "Load LIF Log...");
    EXPECT_EQ(r.arrays.gBaselineWave, (std::vector<float>{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(r.plots, 1);
    EXPECT_NE(readFile(mine).find("BASELINE=0.50,0.25,0.00"), std::string::npos);
    EXPECT_TRUE(r.ticked("chkBaseline"));
    EXPECT_EQ(r.reloads, 1);
}

TEST(BaselineButtons, BatchStoresIntoOrClearsEveryChosenLog) {
    BaseRig r;
    const std::string a = r.plt("A", "1.00,1.00"), b = r.plt("B", "2.00,2.00"), c = r.plt("C");
    r.arrays.gBaselineWave = {0.25f, 0.75f};
    r.arrays.gWave = {5.0f, 5.0f};

    // No: the key goes from each chosen log; the baseline in memory stays.
    r.batchAnswers = {Answer::No};
    r.prompter.answerPaths({r.path("A.lif.raw.bin"), r.path("B.lif.raw.bin")});
    r.logic.cmdBaseline_Click(3);
    EXPECT_FALSE(r.hasBaseline(a));
    EXPECT_FALSE(r.hasBaseline(b));
    EXPECT_EQ(r.arrays.gBaselineWave, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(r.plots, 0);
    EXPECT_NE(readFile(a).find("[PLOT_1]"), std::string::npos);

    // Yes: the baseline in memory into each, quietly (no reload).
    r.batchAnswers = {Answer::Yes};
    r.prompter.answerPaths({r.path("B.lif.raw.bin"), r.path("C.lif.raw.bin")});
    r.logic.cmdBaseline_Click(3);
    EXPECT_EQ(r.plots, 1);
    for (const std::string& p : {b, c}) EXPECT_NE(readFile(p).find("BASELINE=0.25,0.75"), std::string::npos) << p;
    EXPECT_FALSE(r.hasBaseline(a));
    EXPECT_EQ(r.reloads, 0);

    // Cancel: no dialog, nothing written.
    const std::string before = readFile(c);
    r.batchAnswers = {Answer::Cancel};
    r.prompter.clear();
    r.logic.cmdBaseline_Click(3);
    EXPECT_TRUE(r.prompter.records().empty());
    EXPECT_EQ(readFile(c), before);
}

TEST(BaselineButtons, ClearAsksFirst) {
    BaseRig r;
    const std::string a = r.plt("A", "1.00,2.00");
    r.open("A");
    r.prompter.answerBool(false);
    r.logic.cmdBaseline_Click(4);
    EXPECT_EQ(r.prompter.lastMessage(), "Clear Baseline from current file?");
    EXPECT_TRUE(r.hasBaseline(a));
    r.prompter.answerBool(true);
    r.logic.cmdBaseline_Click(4);
    EXPECT_FALSE(r.hasBaseline(a));
}

TEST(BaselineToggle, AvailabilityCorrectionAndValley) {
    BaseRig r;
    r.logic.Baseline_Toggle(true, false);
    EXPECT_TRUE(r.logic.available());
    EXPECT_FALSE(r.ticked("chkBaseline"));
    EXPECT_FALSE(r.modes.gBaselineOn);
    EXPECT_FALSE(r.math.markerSolid("shpBC"));
    EXPECT_EQ(r.wave.SumValley(), 0);

    r.settings.setCheckState("WaveMath", "chkValley", 1);
    r.logic.Baseline_Toggle(true, true);
    EXPECT_TRUE(r.modes.gBaselineOn);
    EXPECT_TRUE(r.math.markerSolid("shpBC"));
    EXPECT_EQ(r.wave.SumValley(), 20);  // the design value
    EXPECT_TRUE(r.math.markerSolid("shpValley"));
    EXPECT_TRUE(r.ticked("chkReRules"));
    EXPECT_TRUE(r.modes.gRERules);

    r.logic.Baseline_Toggle(false, false);
    EXPECT_FALSE(r.logic.available());
    EXPECT_FALSE(r.ticked("chkBaseline"));
    EXPECT_FALSE(r.modes.gBaselineOn);
}

TEST(BaselineReloadData, ValleyWidthRoundsHalvesToEvenAndTicksTheRules) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"20.5", 20}, {"21.5", 22}, {"20.4", 20}, {"7", 7}, {"abc", 0}, {"99999", 32767}, {"-99999", -32768}};
    for (const auto& [text, width] : cases) {
        SCOPED_TRACE(text);
        BaseRig r;
        r.settings.setText("WaveMath", "txtValley", text);
        r.settings.setCheckState("WaveMath", "chkValley", 1);
        r.logic.cmdRefresh_Click();
        EXPECT_EQ(r.wave.SumValley(), width);
        EXPECT_TRUE(r.ticked("chkReRules"));
        EXPECT_EQ(r.reloads, 1);
        EXPECT_TRUE(r.files.gBaselineAutoLoad);
    }
    BaseRig r;
    r.settings.setCheckState("WaveMath", "chkBaseline", 1);
    r.logic.cmdRefresh_Click();
    EXPECT_TRUE(r.modes.gBaselineOn);
    EXPECT_TRUE(r.math.markerSolid("shpBC"));
    EXPECT_EQ(r.wave.SumValley(), 0);
    EXPECT_FALSE(r.math.markerSolid("shpValley"));
    EXPECT_FALSE(r.ticked("chkReRules"));
    r.settings.setCheckState("WaveMath", "chkBaseline", 0);
    r.logic.cmdRefresh_Click();
    EXPECT_FALSE(r.modes.gBaselineOn);
    EXPECT_FALSE(r.math.markerSolid("shpBC"));
}

// Through the real program: the loader's question, "Store BC" reloading without it, and the
// processing window's baseline controls following the loaded log.
TEST(BaselineProgram, StoreReloadsQuietlyAndAPlainReloadAsks) {
    std::filesystem::remove(modIni::OptionsPath());
    QTemporaryDir dir;
    const std::string log = (dir.path() + "/BL-01.lif.raw.bin").toStdString();
    std::filesystem::copy_file(std::string(RYN_PROGRAM_DATA_DIR) + "/example data/Example_001.lif.raw.bin", log);
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({}));
    ryn.MyLoad("", false);
    ryn.loadLog(log);
    ASSERT_EQ(ryn.hub().cData().File_Title_NoExt(), "BL-01") << prompter.lastMessage();
    EXPECT_FALSE(ryn.baseline().available());
    ASSERT_TRUE(ryn.openers.open("frmWaveMath"));
    app::frmWaveMath* w = ryn.waveMathWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cmdBaseline(0)->isEnabled());
    ASSERT_FALSE(ryn.hub().arrays.gWave.empty());

    prompter.clear();
    w->cmdBaseline(1)->click();  // "Store BC"
    const std::string plt = ryn.hub().cData().File_FullPath_Plt();
    EXPECT_NE(readFile(plt).find("BASELINE="), std::string::npos);
    for (const std::string& m : prompter.messages()) EXPECT_EQ(m.find("stored baseline"), std::string::npos) << m;
    EXPECT_TRUE(ryn.baseline().available());
    EXPECT_TRUE(ryn.hub().modes.gBaselineOn);
    EXPECT_TRUE(w->cmdBaseline(0)->isEnabled());
    EXPECT_TRUE(w->check("chkBaseline")->isChecked());

    // A reload from the menu asks; No leaves the correction off.
    prompter.clear();
    prompter.answerBool(false);
    ryn.menu().trigger("mnuFileReload");
    bool asked = false;
    for (const std::string& m : prompter.messages()) asked = asked || m.find("Load baseline?") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ryn.baseline().available());
    EXPECT_FALSE(ryn.hub().modes.gBaselineOn);
}

}  // namespace
