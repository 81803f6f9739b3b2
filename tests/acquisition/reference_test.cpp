// Reference acquisition, completion and read-back against the oscilloscope and
// HD board simulators, a push recorded on the acquired references, and the test
// acquisitions.
#include "acquisition/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "acquisition/test_acquire.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "logfiles/reference_files.h"
#include "sim/hd_sim.h"
#include "sim/scope_sim.h"
#include "support/temp_dir.h"
#include "quick_hd_clock.h"
#include "record_rig.h"
#include "support/quiet_hub_ui.h"

namespace {

// The windows, recording what the reference procedures set.
struct RefUi : testsupport::QuietHubUi {
    // Set in the Rig constructor, because the recorder is built after the windows and takes a
    // reference to them. While it is null, emulationCount asks for no stop.
    acq::Recorder* rec = nullptr;
    // The emulation count at which the recording is asked to stop; -1 stands for no stop at a
    // count.
    int stopAt = -1;
    bool recordEnabled = false;
    // Index 0 is the button for the RE, index 1 the one for the background. Any other index throws
    // through at().
    std::array<bool, 2> acquire{true, true};
    // ratioShown starts as true so that a test can see the fields being hidden.
    bool busyNow = false, counterOn = false, ratioShown = true;
    // counterStarts counts only the calls that switch the counter on, which gives one per
    // acquisition. labels starts at -1, so a mode of 0 can be told from no call.
    int counterStarts = 0, plots = 0, readouts = 0, labels = -1, testButtons = 0;
    std::string ratioText;
    float lastReadout = -1.0f;
    void setRecordEnabled(bool e) override { recordEnabled = e; }
    void enableRecord() override { recordEnabled = true; }
    void busy(bool on) override { busyNow = on; }
    // The count comes as text. Asking for the stop from here ends an emulated push at a known
    // number of steps, without a timer in the test.
    void emulationCount(const std::string& c) override {
        if (std::stoi(c) == stopAt && rec) rec->RequestStop();
    }
    void channelLabelsSet(std::int32_t mode) override { labels = mode; }
    void showRatioFields(bool v) override { ratioShown = v; }
    void setRatioText(const std::string& t) override { ratioText = t; }
    void acquisitionCounter(bool on) override {
        counterOn = on;
        if (on) ++counterStarts;
    }
    void setAcquireWaveEnabled(int i, bool e) override { acquire.at(static_cast<std::size_t>(i)) = e; }
    bool acquireWaveEnabled(int i) const override { return acquire.at(static_cast<std::size_t>(i)); }
    void enableTestButtons(bool) override { ++testButtons; }
    void wavePlot(bool) override { ++plots; }
    void readoutSignal(float s) override {
        ++readouts;
        lastReadout = s;
    }
};

using acqtest::QuickHdClock;

// The members are built in the order they are declared, and later ones keep references to earlier
// ones: the clock comes before the hub, the hub before the file context, and the recorder before
// the reference acquisition. Moving one up would hand out a reference to something not yet built.
struct Rig {
    testsupport::TempDir dir;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    QuickHdClock hdClock;
    fCH hub{settings, prompter, &hdClock};
    modFileIO::ProcessorHooks hooks{hub.cWave()};
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    RefUi ui;
    std::string logPath = dir.file("PUSH1.lif.raw.bin");
    // Answers the request for a log name with logPath and accepts it. The path is read at the time
    // of the call, so a test may change it before recording.
    acq::StreamRecordFiles recFiles{files, hub.cWave(), [this](modFileIO::ChosenLog& c) {
                                        c.path = logPath;
                                        return 1;
                                    }};
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    acq::ReferenceAcquisition refs{hub, rec, files, settings, prompter, ui};
    sim::ScopeSim sim;

    // scope: connect the driver to the simulator, which answers with an RE response whose
    // front lies at sample 40 of a 400-point record of 0.5 ns per sample after a 20 ns delay.
    explicit Rig(bool scope = true) {
        ui.rec = &rec;
        sim.xIncrement = "5.0E-10";
        sim.horizontalDelay = "2.0E-8";
        sim.yMult = "1.0E-4";  // 0.1 mV per count
        sim.reModel = true;
        sim.reAmplitude = 9000.0;
        if (scope) {
            std::string resource = sim.resource();
            hub.cScope().Init(resource);
            // The simulator first takes in what Init sent, then its log is emptied, so the tests
            // count only commands that follow the set-up.
            sim.settle();
            sim.clearLog();
        }
        sim.horizontalDelay = "2.0E-8";  // after the driver's default set-up
        // The analysis finds the front 1.5 samples before the value given here: 41.5 is found at
        // 40, 46.5 at 45 and 48.5 at 47.
        sim.placeReFront(41.5);  // found at sample 40
        // Drops messages from connecting, so that an empty list in a test means that the procedure
        // under test said nothing.
        prompter.clear();
    }
    // Waits until the simulator has taken in what is still on its way; without this the last
    // commands could be missing from the list.
    std::vector<std::string> commands() {
        sim.settle();
        return sim.commands();
    }
    // Counts commands whose whole text is equal to the one given; a command that merely contains
    // it does not count.
    int count(const std::string& what) {
        const auto c = commands();
        return static_cast<int>(std::count(c.begin(), c.end(), what));
    }
    bool sent(const std::string& what) { return count(what) > 0; }
    // A previous RE and its state, to see that a rejected or failed one leaves them.
    void previousRe() {
        // The 1.5 here and the 123 in REF3 are constant values that no simulated front produces,
        // so an overwritten reference shows at once.
        hub.arrays.gREWave.assign(400, 1.5f);
        rec.gREFresh = false;
        sim.memories["REF3"] = std::vector<std::int16_t>(400, 123);
    }
};

// ---------------------------------------------------------------- pure rules

TEST(ReferenceRules, AreaLimitsByModeAndRules) {
    const char* below5000 = "RE area is below 5000 pVs. Acquisition will NOT be allowed to continue.";
    const char* below7000 = "RE area is below 7000 pVs. Acquisition will be allowed to continue, but RE suspect.";
    const char* above20000 =
        "RE area is above 20000 pVs. Acquisition will be allowed to continue, but RE suspect.";
    const char* below900 = "RE area is below 900 pVs. Acquisition will NOT be allowed to continue.";
    const char* below1200 =
        "RE area is below 1,200 pVs. Acquisition will be allowed to continue, but RE suspect.";
    const char* above3000 =
        "RE area is above 3,000 pVs. Acquisition will be allowed to continue, but RE suspect.";
    struct Case {
        float area;
        int option;
        bool rules;
        bool reject;
        const char* message;
    };
    // The limits themselves are within the range: 5000 is accepted though suspect, 7000 and 20000
    // give no message, and 20000.5 does. With the rules flag set, or with option 2, even an area
    // of 100 passes without a word.
    const Case cases[] = {
        {4999.9f, 0, false, true, below5000},  {5000.0f, 0, false, false, below7000},
        {6999.0f, 0, false, false, below7000}, {7000.0f, 0, false, false, ""},
        {20000.0f, 0, false, false, ""},       {20000.5f, 0, false, false, above20000},
        {899.0f, 1, false, true, below900},    {900.0f, 1, false, false, below1200},
        {3000.0f, 1, false, false, ""},        {3000.5f, 1, false, false, above3000},
        {100.0f, 0, true, false, ""},          {100.0f, 1, true, false, ""},
        {100.0f, 2, false, false, ""},         {90000.0f, 2, false, false, ""},
    };
    for (const Case& c : cases) {
        const acq::ReAreaVerdict v = acq::checkReArea(c.area, c.option, c.rules);
        EXPECT_EQ(v.reject, c.reject) << c.area << " option " << c.option;
        EXPECT_EQ(v.message, c.message) << c.area << " option " << c.option;
    }
}

// A background whose samples 2..25 have the sample standard deviation sd (mV).
std::vector<float> backgroundWithDeviation(double sd) {
    // Twenty-four values for samples 2 to 25. A sine in steps of 2.3 radians gives uneven but
    // repeatable values, so the noise figure is the same in each run.
    std::vector<double> z(24);
    for (std::size_t k = 0; k < z.size(); ++k) z[k] = std::sin(1.0 + 2.3 * static_cast<double>(k));
    double mean = 0.0, ss = 0.0;
    for (const double v : z) mean += v / 24.0;
    for (const double v : z) ss += (v - mean) * (v - mean);
    // The sample standard deviation divides by n - 1, here 23. Scaling by the ratio of wanted to
    // present deviation gives exactly sd, apart from rounding to float.
    const double scale = sd / std::sqrt(ss / 23.0);
    std::vector<float> blank(400, 0.0f);
    // Taking the mean away puts the noise around zero, like the samples outside the window, which
    // stay at 0.
    for (std::size_t k = 0; k < z.size(); ++k) blank[k + 2] = static_cast<float>((z[k] - mean) * scale);
    return blank;
}

TEST(ReferenceRules, BackgroundNoiseWarnsAboveEighteenWithTheRoundedFigure) {
    // The window ends at index 25, so at least 26 samples are needed; with 25 there is no figure
    // instead of one from a shorter window.
    EXPECT_EQ(acq::backgroundNoise(std::vector<float>(25, 1.0f)), std::nullopt);
    Rig r(false);
    struct Case {
        double sd;
        const char* shown;  // nullptr: no warning
    };
    // The figure is the deviation in mV times 100, and the unrounded value is compared with the
    // limit. 0.18 gives 18 and passes; 0.184 gives 18.4, which warns although the message shows
    // 18; 0.186 is shown as 19.
    for (const Case c : {Case{0.18, nullptr}, Case{0.184, "18"}, Case{0.186, "19"}}) {
        r.prompter.clear();
        r.hub.arrays.gBlankWave = backgroundWithDeviation(c.sd);
        if (!c.shown) {
            // Makes sure that the figure is exactly 18 after the rounding to float. If it were
            // slightly above, the case would test a value beyond the limit and not the limit
            // itself.
            ASSERT_EQ(acq::backgroundNoise(r.hub.arrays.gBlankWave), 18.0f);
        }
        r.refs.FinishReference(1, true);
        if (!c.shown) {
            EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
            continue;
        }
        ASSERT_EQ(r.prompter.records().size(), 1u) << c.sd;
        EXPECT_EQ(r.prompter.lastMessage(),
                  std::string("Warning! Baseline noise (") + c.shown +
                      ") exceeds specified limit (18). You may proceed, but you should investigate the "
                      "problem.\r\n\r\nCheck the following:\r\n1) Signal grounding\r\n2) Good connection of the "
                      "cable to the right-angle BNC\r\n3) Signal cable routing (e.g. not touching the "
                      "frame)\r\n4) If you are using a 20m cable, the noise is expected");
    }
    // A completion without any background (a first background that failed) has nothing to test.
    r.prompter.clear();
    // An empty background must be passed over by the noise test, since it has no samples 2 to 25.
    r.hub.arrays.gBlankWave.clear();
    r.refs.FinishReference(1, false);
    EXPECT_TRUE(r.prompter.records().empty());
    // The second argument was false, and the background button ends disabled; the RE button is
    // enabled by the completion all the same.
    EXPECT_FALSE(r.ui.acquire[1]);
    EXPECT_TRUE(r.ui.acquire[0]);
}

TEST(ReferenceRules, BoxNumbersAndRatioField) {
    // A number that is not negative gets a leading space where the minus sign would stand, and
    // small values are written with a two-digit exponent.
    EXPECT_EQ(acq::boxNumber(2.25e-8f), " 2.25E-08");
    EXPECT_EQ(acq::boxNumber(48.5f), " 48.5");
    EXPECT_EQ(acq::boxNumber(-1.5f), "-1.5");
    // Dravlin shows the RE ratio with one decimal; standard shows none and the display gets 0.
    Rig r(false);
    r.settings.select("Tab", "optMode", 1);
    r.refs.FinishReference(0, true);
    EXPECT_TRUE(r.ui.ratioShown);
    EXPECT_EQ(r.ui.ratioText, "Ratio (F/S): " + core::formatNumber(r.hub.cWave().RE_Ratio(), "#0.0"));
    // Set to false by hand so that the check below would catch a completion that shows the fields
    // in standard mode.
    r.ui.ratioShown = false;
    r.settings.select("Tab", "optMode", 0);
    r.refs.FinishReference(0, true);
    EXPECT_FALSE(r.ui.ratioShown);
}

// ---------------------------------------------------------------- oscilloscope

TEST(ReferenceScope, ReInPositionIsSavedProcessedAndEnablesRecord) {
    Rig r;
    // Differs from the 256 averages used for the RE, so the command list shows that the logging
    // value is put back afterwards.
    r.rec.gScopeAverages = 64;
    // Disabled beforehand, so that finding it enabled at the end is the work of the completed
    // reference.
    r.ui.acquire[1] = false;
    r.refs.AcquireReference(0);
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    const auto& wave = r.hub.cWave();
    // The front is placed to be found at sample 40; one sample either way counts as in position
    // and brings no correction.
    EXPECT_GE(wave.Cutoff_FrontIndex(), 39);
    EXPECT_LE(wave.Cutoff_FrontIndex(), 41);
    // Between the suspect limits of standard mode, which is why no message is expected above.
    EXPECT_GT(wave.RE_Area(), 7000.0f);
    EXPECT_LT(wave.RE_Area(), 20000.0f);
    EXPECT_TRUE(r.rec.gREFresh);
    EXPECT_TRUE(r.ui.recordEnabled);
    EXPECT_EQ(r.hub.arrays.gREWave, r.hub.arrays.gWave);
    EXPECT_FLOAT_EQ(r.hub.cData().RE_Area(), wave.RE_Area());
    EXPECT_EQ(r.hub.modes.gLogVersion, 322.0f);
    EXPECT_FALSE(wave.AcquireRE());
    // Buttons and pointer back; the background button as it was, the counter off.
    EXPECT_TRUE(r.ui.acquire[0]);
    EXPECT_TRUE(r.ui.acquire[1]);  // after a processed reference it is enabled
    EXPECT_FALSE(r.ui.busyNow);
    EXPECT_FALSE(r.ui.counterOn);
    EXPECT_EQ(r.ui.counterStarts, 1);
    EXPECT_EQ(r.ui.labels, 0);
    EXPECT_GE(r.ui.plots, 1);
    EXPECT_EQ(r.settings.text("Tab", "txtCutOffTime", 3), " 2E-08");
    EXPECT_EQ(r.settings.text("Tab", "txtCutOffTime", 0), acq::boxNumber(wave.Cutoff_Value(0)));

    // The instrument: set-up, one acquisition, the save into REF3 and back to logging.
    const auto c = r.commands();
    // Gives the place of the first such command, or the size of the list if it was not sent.
    auto at = [&c](const std::string& s) {
        return static_cast<long>(std::find(c.begin(), c.end(), s) - c.begin());
    };
    // Only the order of the first occurrences is checked, and other commands may lie between them.
    // The save into REF3 has to come after the acquisition has completed and before the scope goes
    // back to logging.
    const std::vector<std::string> order{
        "HORizontal:DELay:TIMe?", ":HOR:DEL:TIM 2E-08", ":TRIG:A:SETL", ":TRIG:A:LEV?", ":SELECT:REF1 ON",
        ":SELECT:REF2 OFF",       ":CH2:SCA 0.05",      ":SELECT:CH2 ON", ":SELECT:CONTRO CH2",
        ":ACQ:MOD AVE;NUMAV 256", ":ACQ:STOPA SEQ",     ":ACQ:STATE RUN", "DAT:STAR?", "*OPC",
        ":SAV:WAVE CH2,REF3",     ":ACQ:MOD AVE;NUMAV 64", ":ACQ:STOPA RUNST"};
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Presence is checked before order: a missing command gets the size of the list as its
        // place and would otherwise pass as coming after the one before it.
        ASSERT_LT(at(order[k]), static_cast<long>(c.size())) << order[k];
        if (k > 0) {
            EXPECT_LT(at(order[k - 1]), at(order[k])) << order[k];
        }
    }
    // One wait for completion means one acquisition: an RE in position is not taken again.
    EXPECT_EQ(r.count("*OPC"), 1);
    EXPECT_FALSE(r.sent(":SAV:WAVE CH2,REF4"));
    EXPECT_EQ(r.sim.memories.at("REF3"), r.sim.liveCurve());
}

TEST(ReferenceScope, LowTriggerIsForcedWithAWarningAndCustomScalesAreKept) {
    Rig r;
    // The instrument reports 0.012 V, or 12 mV, after setting its level. The driver must then send
    // 0.03 V itself.
    r.sim.setLevelResult = "0.012";
    // With both boxes ticked the operator's own scales hold, so the 100 and the 2 set below must
    // survive the acquisition. The scale is in mV per division and is sent in volts: 100 becomes
    // 0.1.
    r.settings.setChecked("WaveMath", "chkREy", true);
    r.settings.setChecked("WaveMath", "chkYScale", true);
    r.rec.gREVScale = 100;
    r.refs.gWaveYScale = 2;
    r.refs.AcquireReference(0);
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{"Trigger level is very low or not present. "
                                                              "Forced to 30mV. Investigate problem."});
    EXPECT_TRUE(r.sent(":TRIG:A:LEV 0.03"));
    EXPECT_EQ(r.rec.gREVScale, 100);
    EXPECT_EQ(r.refs.gWaveYScale, 2);
    EXPECT_TRUE(r.sent(":CH2:SCA 0.1"));
    EXPECT_TRUE(r.ui.recordEnabled);
    // Dravlin without the custom boxes: 20 mV/div for the RE, 10 mV/div floor.
    Rig d;
    d.settings.select("Tab", "optMode", 1);
    // Lies between the amplitudes 1000 and 4000, which the test of the area checks finds below and
    // above the suspect limits of this mode.
    d.sim.reAmplitude = 1800.0;
    d.refs.AcquireReference(0);
    EXPECT_EQ(d.rec.gREVScale, 20);
    EXPECT_EQ(d.refs.gWaveYScale, 10);
    EXPECT_TRUE(d.sent(":CH2:SCA 0.02"));
    // The logging auto-scale then stops at the new floor: a weak curve asks two steps down
    // from 20 mV/div, and gets 10.
    d.sim.reModel = false;
    d.sim.curve.assign(400, -22938);
    // Empties the list so that the scale commands checked below come from the logging curve and
    // not from the RE.
    d.sim.clearLog();
    ASSERT_EQ(d.hub.cScope().Tek_Wave_Acq(false, true), instruments::cRYN_Scope::kNewCurve);
    // Two steps down from 20 would be 5 mV per division. The floor of 10 holds the scale at 0.01
    // V, and 0.005 must not be sent.
    EXPECT_TRUE(d.sent(":CH2:SCA 0.01"));
    EXPECT_FALSE(d.sent(":CH2:SCA 0.005"));
}

// A waveform the current channel boundaries do not fit (the record was shortened on the
// instrument): a message, no crash, the previous references and the buttons as they were.
TEST(ReferenceScope, WaveformTooShortForTheBoundariesIsReported) {
    Rig r;
    // A good RE of 400 samples sets the boundaries that the shortened record can no longer reach.
    r.refs.AcquireReference(0);
    ASSERT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    const std::vector<float> re = r.hub.arrays.gREWave;
    r.hub.arrays.gBlankWave.assign(400, 0.5f);
    // The first RE set its flag; both are cleared so that a failed attempt that marks a reference
    // as fresh is noticed.
    r.rec.gREFresh = r.rec.gBlankFresh = false;
    r.sim.dataStop = 60;  // 60 samples: the RE's boundaries lie beyond
    for (const int index : {0, 1}) {
        r.prompter.clear();
        r.ui.acquire[1] = false;
        r.refs.AcquireReference(index);
        ASSERT_EQ(r.prompter.records().size(), 1u) << index;
        // Finding the text at position 0 means that the message begins with it. After the line
        // break come details of the error, which the test leaves open.
        EXPECT_EQ(r.prompter.lastMessage().rfind(std::string(acq::kRefAcquisitionFailed) + "\r\n", 0), 0u)
            << r.prompter.lastMessage();
        EXPECT_EQ(r.hub.arrays.gREWave, re) << index;
        EXPECT_EQ(r.hub.arrays.gBlankWave, std::vector<float>(400, 0.5f)) << index;
        EXPECT_FALSE(r.rec.gREFresh || r.rec.gBlankFresh) << index;
        EXPECT_FALSE(r.hub.cWave().AcquireRE()) << index;
        EXPECT_TRUE(r.ui.acquire[0]) << index;
        EXPECT_FALSE(r.ui.acquire[1]) << index;
        EXPECT_FALSE(r.ui.busyNow) << index;
        EXPECT_FALSE(r.ui.counterOn) << index;
    }
    // The command log was not cleared in between, so the one save belongs to the first RE; neither
    // failed attempt wrote to the instrument's memory.
    EXPECT_EQ(r.count(":SAV:WAVE CH2,REF3"), 1);  // only the first, accepted RE

    // A flat, short read-back gets the generic boundaries, which its analysis cannot reach: the
    // error goes to the caller and the RE of the log is still the accepted one, not fresh.
    r.hub.arrays.gWave.assign(150, 1.0f);
    // Called directly, ProcessReference lets the exception out, whereas AcquireReference turned
    // the same kind of error into a message above. A caller of ProcessReference has to deal with
    // it.
    EXPECT_THROW(r.refs.ProcessReference(0, true), std::out_of_range);
    EXPECT_EQ(r.hub.arrays.gREWave, re);
    EXPECT_FALSE(r.rec.gREFresh);
}

TEST(ReferenceScope, AreaChecksByModeWithTheirMessages) {
    struct Case {
        int option;
        double amplitude;
        bool accepted;
        const char* message;  // "" none
    };
    // Options 0 and 1 each get one amplitude for a refused RE and one for a suspect RE that is
    // still used. The amplitude of 700, refused under option 1, passes under option 2, which has
    // no limits.
    const Case cases[] = {
        {0, 3500.0, false, "RE area is below 5000 pVs. Acquisition will NOT be allowed to continue."},
        {0, 5800.0, true, "RE area is below 7000 pVs. Acquisition will be allowed to continue, but RE suspect."},
        {0, 9000.0, true, ""},
        {1, 700.0, false, "RE area is below 900 pVs. Acquisition will NOT be allowed to continue."},
        {1, 1000.0, true, "RE area is below 1,200 pVs. Acquisition will be allowed to continue, but RE suspect."},
        {1, 4000.0, true, "RE area is above 3,000 pVs. Acquisition will be allowed to continue, but RE suspect."},
        {2, 700.0, true, ""},
    };
    for (const Case& c : cases) {
        Rig r;
        r.settings.select("Tab", "optMode", c.option);
        r.sim.reAmplitude = c.amplitude;
        // Puts a known RE in the arrays and in REF3, and clears the fresh flag, so that a refusal
        // can be shown to leave them alone.
        r.previousRe();
        const std::vector<float> before = r.hub.arrays.gREWave;
        // A copy taken before the acquisition. Analysing the new curve moves the boundaries, so a
        // refused RE has to bring the old ones back.
        const auto cutoffs = r.hub.cWave().Cutoff_Value(2);
        r.ui.acquire[1] = false;
        r.refs.AcquireReference(0);
        const std::string where = "option " + std::to_string(c.option) + " amplitude " + std::to_string(c.amplitude);
        if (*c.message) {
            ASSERT_EQ(r.prompter.messages(), std::vector<std::string>{c.message}) << where;
        } else {
            EXPECT_TRUE(r.prompter.records().empty()) << where << ": " << r.prompter.lastMessage();
        }
        EXPECT_EQ(r.rec.gREFresh, c.accepted) << where;
        EXPECT_EQ(r.ui.recordEnabled, c.accepted) << where;
        // The area is judged before the save. A refused RE is not sent to REF3, where it would
        // replace the one still in use.
        EXPECT_EQ(r.sent(":SAV:WAVE CH2,REF3"), c.accepted) << where;
        if (!c.accepted) {
            // The previous RE, its boundaries and the instrument's memory are untouched.
            EXPECT_EQ(r.hub.arrays.gREWave, before) << where;
            EXPECT_EQ(r.hub.cWave().Cutoff_Value(2), cutoffs) << where;
            EXPECT_EQ(r.sim.memories.at("REF3"), std::vector<std::int16_t>(400, 123)) << where;
            EXPECT_FALSE(r.ui.acquire[1]) << where;  // back to the state it had
        }
        EXPECT_TRUE(r.ui.acquire[0]) << where;
        EXPECT_FALSE(r.ui.busyNow) << where;
        // The scope goes back to free running after a refusal too; otherwise it would stay in
        // single sequence when logging starts.
        EXPECT_TRUE(r.sent(":ACQ:STOPA RUNST")) << where;
        // Options 1 and 2 share process mode 1; only standard mode has 0.
        EXPECT_EQ(r.hub.modes.gProcessMode, c.option == 0 ? 0 : 1) << where;
    }
}

TEST(ReferenceScope, OffPositionIsCorrectedOnceToSampleForty) {
    Rig r;
    r.sim.placeReFront(46.5);  // found at sample 45
    r.refs.AcquireReference(0);
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{acq::kRePositionOff});
    // 20 ns + 0.5 ns x 5 samples.
    EXPECT_TRUE(r.sent(":HOR:DEL:TIM 2.25E-08"));
    // Two completed acquisitions, the first and the one at the adjusted delay.
    EXPECT_EQ(r.count("*OPC"), 2);
    // The first RE is saved as well before the correction is tried, so there is a usable one if
    // the second acquisition fails.
    EXPECT_EQ(r.count(":SAV:WAVE CH2,REF3"), 2);
    EXPECT_EQ(r.hub.cWave().Cutoff_FrontIndex(), 40);
    EXPECT_EQ(r.ui.counterStarts, 2);
    EXPECT_FALSE(r.ui.counterOn);
    EXPECT_EQ(r.settings.text("Tab", "txtCutOffTime", 3), " 2.25E-08");
    // The second save has replaced the first: REF3 holds the curve at the new delay, the same one
    // that is in gREWave.
    EXPECT_EQ(r.sim.memories.at("REF3"), r.sim.liveCurve());
    EXPECT_EQ(r.hub.arrays.gREWave, r.hub.arrays.gWave);
    EXPECT_TRUE(r.ui.recordEnabled);
    // The corrected RE is not tested again.
    const auto c = r.commands();
    // The search starts at the new delay, so only what follows the move is counted. A single
    // sequence after it shows that the correction does not repeat itself.
    const auto second = std::find(c.begin(), c.end(), ":HOR:DEL:TIM 2.25E-08");
    EXPECT_EQ(std::count(second, c.end(), std::string(":ACQ:STOPA SEQ")), 1);
}

TEST(ReferenceScope, FailedCorrectionKeepsTheFirstReAndPutsTheDelayBack) {
    Rig r;
    r.sim.placeReFront(46.5);
    r.sim.goodCurves = 1;  // the acquisition at the adjusted delay brings no curve
    r.refs.AcquireReference(0);
    EXPECT_EQ(r.prompter.messages(),
              (std::vector<std::string>{acq::kRePositionOff, acq::kReCorrectionFailed}));
    const auto c = r.commands();
    // The old delay is also sent during the normal set-up. Looking for it only after the move
    // proves that it was put back, and not merely set at the beginning.
    const auto moved = std::find(c.begin(), c.end(), ":HOR:DEL:TIM 2.25E-08");
    ASSERT_NE(moved, c.end());
    EXPECT_NE(std::find(moved, c.end(), ":HOR:DEL:TIM 2E-08"), c.end());
    // Only the first RE was saved, so REF3 still goes with the delay that has been restored.
    EXPECT_EQ(r.count(":SAV:WAVE CH2,REF3"), 1);
    // The first RE (front at 45) is in use, consistent with the delay it was taken at.
    EXPECT_EQ(r.hub.cWave().Cutoff_FrontIndex(), 45);
    EXPECT_EQ(r.hub.arrays.gREWave.size(), 400u);
    // The array still holds a pulse well above 100 and not a flat or empty curve from the failed
    // attempt.
    EXPECT_GT(*std::max_element(r.hub.arrays.gREWave.begin(), r.hub.arrays.gREWave.end()), 100.0f);
    EXPECT_EQ(r.settings.text("Tab", "txtCutOffTime", 3), " 2E-08");
    // A failed correction does not spoil the first RE: it counts as fresh and recording is allowed
    // with it.
    EXPECT_TRUE(r.rec.gREFresh);
    EXPECT_TRUE(r.ui.recordEnabled);
    EXPECT_TRUE(r.ui.acquire[0]);
    EXPECT_FALSE(r.ui.busyNow);
    EXPECT_FALSE(r.ui.counterOn);
    EXPECT_TRUE(r.sent(":ACQ:STOPA RUNST"));
}

TEST(ReferenceScope, FailedAcquisitionStoresNothingAndRestoresButtons) {
    // Both references take the same way out on failure: one message, no save, old arrays kept,
    // flags still false.
    for (const int index : {0, 1}) {
        Rig r;
        r.previousRe();
        r.hub.arrays.gBlankWave.assign(400, 0.25f);
        r.sim.goodCurves = 0;
        r.ui.acquire[1] = false;
        r.refs.AcquireReference(index);
        EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{acq::kRefAcquisitionFailed}) << index;
        EXPECT_FALSE(r.sent(":SAV:WAVE CH2,REF3")) << index;
        EXPECT_FALSE(r.sent(":SAV:WAVE CH2,REF4")) << index;
        EXPECT_EQ(r.hub.arrays.gREWave, std::vector<float>(400, 1.5f)) << index;
        EXPECT_EQ(r.hub.arrays.gBlankWave, std::vector<float>(400, 0.25f)) << index;
        EXPECT_FALSE(r.rec.gREFresh) << index;
        EXPECT_FALSE(r.rec.gBlankFresh) << index;
        EXPECT_FALSE(r.ui.recordEnabled) << index;
        EXPECT_TRUE(r.ui.acquire[0]) << index;
        // The background button returns to the state it had before, here disabled; only a
        // processed reference enables it.
        EXPECT_FALSE(r.ui.acquire[1]) << index;
        EXPECT_FALSE(r.ui.busyNow) << index;
        EXPECT_FALSE(r.ui.counterOn) << index;
        EXPECT_TRUE(r.sent(":ACQ:STOPA RUNST")) << index;
    }
}

TEST(ReferenceScope, BackgroundIsSavedToItsMemoryAndKeptWhateverItsNoise) {
    Rig r;
    r.sim.reModel = false;
    r.sim.curve.assign(400, -22938);
    // The difference is 38 counts of 0.1 mV. Eight of the 24 samples in the noise window are
    // raised, which gives a deviation of about 1.8 mV and a figure near 180 against the limit of
    // 18.
    for (std::size_t i = 0; i < 400; i += 3) r.sim.curve[i] = -22900;  // 3.8 mV spikes: far above the limit
    r.rec.gScopeAverages = 512;
    r.refs.AcquireReference(1);
    ASSERT_EQ(r.prompter.records().size(), 1u);
    // Only the beginning is compared, because the figure in brackets depends on the curve.
    EXPECT_EQ(r.prompter.lastMessage().rfind("Warning! Baseline noise (", 0), 0u);
    // The noise warning is advice, not a refusal: the background is marked fresh, stored and saved
    // like a quiet one.
    EXPECT_TRUE(r.rec.gBlankFresh);
    EXPECT_TRUE(r.hub.modes.gBlankStored);
    EXPECT_EQ(r.hub.arrays.gBlankWave, r.hub.arrays.gWave);
    EXPECT_FLOAT_EQ(r.hub.cData().Blank_Area(), r.hub.cWave().Blank_Area());
    // A background alone does not allow recording; in these tests it is an accepted RE that
    // enables the button.
    EXPECT_FALSE(r.ui.recordEnabled);
    EXPECT_TRUE(r.ui.acquire[1]);
    EXPECT_FALSE(r.ui.ratioShown);
    EXPECT_TRUE(r.sent(":CH2:SCA 0.002"));
    EXPECT_TRUE(r.sent(":SELECT:REF2 ON"));
    EXPECT_TRUE(r.sent(":ACQ:MOD AVE;NUMAV 512"));
    // The trigger level is set for an RE only. A background must leave it as the RE left it.
    EXPECT_FALSE(r.sent(":TRIG:A:SETL"));
    EXPECT_EQ(r.sim.memories.at("REF4"), r.sim.curve);
    EXPECT_FALSE(r.sim.memories.count("REF3"));
    // Back to logging with the RE scale after a background as well.
    EXPECT_TRUE(r.sent(":CH2:SCA 0.05"));
}

TEST(ReferenceScope, RecoverReadsTheMemoriesBack) {
    // An RE read back in position is used as it is.
    {
        Rig r;
        // Fills the memory directly with what an earlier RE would have left there, so nothing has
        // to be acquired first.
        r.sim.memories["REF3"] = r.sim.liveCurve();
        r.refs.RecoverReferences(0);
        EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
        EXPECT_TRUE(r.rec.gREFresh);
        EXPECT_TRUE(r.ui.recordEnabled);
        EXPECT_EQ(r.hub.arrays.gREWave.size(), 400u);
        EXPECT_TRUE(r.sent(":SELECT:REF3 ON"));
        EXPECT_TRUE(r.sent(":DATA:SOU REF3"));
        // Reading REF3 switches the data source. If it were not switched back, the next logging
        // curves would be copies of the stored RE.
        EXPECT_EQ(r.sim.dataSource, "CH2");  // later curves from the signal channel again
        EXPECT_EQ(r.count("*OPC"), 0);       // no acquisition is waited for
    }
    // Off position: a warning, no correction, and the RE is used.
    {
        Rig r;
        r.sim.placeReFront(48.5);
        r.sim.memories["REF3"] = r.sim.liveCurve();
        r.refs.RecoverReferences(0);
        EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{acq::kRescuedSuspect});
        // Placed at 48.5, the front is found at 47, seven samples from where it belongs.
        EXPECT_EQ(r.hub.cWave().Cutoff_FrontIndex(), 47);
        // A correction would ask for 20 ns + 7 x 0.5 ns = 23.5 ns. A stored curve does not move
        // with the delay, so the command must not be sent.
        EXPECT_FALSE(r.sent(":HOR:DEL:TIM 2.35E-08"));
        EXPECT_TRUE(r.ui.recordEnabled);
        EXPECT_TRUE(r.rec.gREFresh);
    }
    // The background from REF4 leaves the Record button alone.
    {
        Rig r;
        r.sim.memories["REF4"] = std::vector<std::int16_t>(400, -22938);
        r.refs.RecoverReferences(1);
        EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
        EXPECT_TRUE(r.rec.gBlankFresh);
        EXPECT_EQ(r.hub.arrays.gBlankWave.size(), 400u);
        // Recovering the background marks it fresh but gives no permission to record, as with an
        // acquired one.
        EXPECT_FALSE(r.ui.recordEnabled);
        EXPECT_TRUE(r.sent(":DATA:SOU REF4"));
    }
}

TEST(ReferenceScope, UnreadableMemoryOrNoScopeChangesNothing) {
    {
        Rig r;  // REF3 was never written: the transfer brings no curve
        r.previousRe();
        // previousRe has just written REF3, so it is removed again to make the read fail; the RE
        // in the arrays stays for the comparison.
        r.sim.memories.erase("REF3");
        r.refs.RecoverReferences(0);
        EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{acq::kRecoverReadFailed});
        EXPECT_EQ(r.hub.arrays.gREWave, std::vector<float>(400, 1.5f));
        EXPECT_FALSE(r.rec.gREFresh);
        EXPECT_FALSE(r.ui.recordEnabled);
        // The command that restores the source may still be on its way; without waiting, the check
        // could see REF3.
        r.sim.settle();
        EXPECT_EQ(r.sim.dataSource, "CH2");
        EXPECT_TRUE(r.sent(":ACQ:STOPA RUNST"));  // the completion still ran
        EXPECT_TRUE(r.ui.acquire[0]);
    }
    {
        // Without a connection the procedure stops before any transfer, with its own message, and
        // the earlier RE stays in the arrays.
        Rig r(false);  // the driver never connected
        r.previousRe();
        r.refs.RecoverReferences(0);
        EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{"Scope status fail, recover cancelled"});
        EXPECT_FALSE(r.ui.recordEnabled);
        EXPECT_EQ(r.hub.arrays.gREWave, std::vector<float>(400, 1.5f));
    }
}

// The push: RE and background through the acquisition, then 25 emulated steps written as a log.
TEST(ReferenceScope, PushOnFreshReferencesIsWrittenAndReadsBack) {
    Rig r;
    r.refs.AcquireReference(0);
    // From here the scope gives a flat curve in place of the RE response, which makes a background
    // without noise and so without a warning.
    r.sim.reModel = false;
    r.sim.curve.assign(400, -22938);
    r.refs.AcquireReference(1);
    ASSERT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    ASSERT_TRUE(r.rec.gREFresh && r.rec.gBlankFresh);
    // Kept from before the push, to be compared with the area that is read back from the log.
    const float reArea = r.hub.cData().RE_Area();

    r.sim.curve = sim::ScopeSim::syntheticPulseTrain();
    r.hub.cDepth().Init_Emulate(false);
    r.hub.cDepth().Emulate_Play();
    r.rec.gFirstPushDone = true;
    // The window asks the recorder to stop when the emulation count reaches 25, so waitForEnd
    // returns by itself.
    r.ui.stopAt = 25;
    ASSERT_TRUE(r.rec.RecordLog_Start());
    r.rec.waitForEnd();
    ASSERT_TRUE(r.rec.lastWriteOk()) << r.prompter.lastMessage();
    // Both references are fresh, so the question about an old RE must not appear.
    EXPECT_FALSE(r.prompter.saw("The current RE is at least one acquisition old.\r\nCancel to acquire a new RE, "
                                "OK to proceed with acquisition."));
    EXPECT_TRUE(std::filesystem::exists(r.logPath));
    EXPECT_TRUE(std::filesystem::exists(r.dir.file("PUSH1.lif.dat.txt")));

    recordtest::Rig::Readback back;
    ASSERT_TRUE(back.load(r.logPath)) << back.ctx.lastError;
    const auto& data = back.data;
    const auto& arrays = back.arrays;
    // The index of the last point: 25 steps read back as 24.
    ASSERT_EQ(data.DataPoints(), 24);
    // The emulated depth goes up by 0.1 for each step, from 0 at point 0 to 2.4 at point 24.
    for (int p = 0; p < 25; ++p) EXPECT_NEAR(arrays.gDataTable(0, p), 0.1 * p, 1e-3) << p;
    ASSERT_EQ(arrays.gREWave.size(), r.hub.arrays.gREWave.size());
    for (std::size_t i = 0; i < arrays.gREWave.size(); ++i)
        EXPECT_NEAR(arrays.gREWave[i], r.hub.arrays.gREWave[i], 0.006) << i;
    // The tolerance grows with the area: for 10000 pVs the value read back may differ by 1.
    EXPECT_NEAR(data.RE_Area(), reArea, std::fabs(reArea) * 1e-4);
    EXPECT_EQ(arrays.gBlankWave.size(), 400u);  // the fresh background went with the log
}

// ---------------------------------------------------------------- HD board

// What the board sends for a shot: the shot's record and the records after it (time going on) that
// come before it is told to stop, from which the driver knows where records begin.
QByteArray hdRecord(std::int32_t integrator) {
    QByteArray r;
    // Three records with the times 5000, 6000 and 7000. One alone would not let the driver tell
    // where a record begins.
    for (int k = 0; k < 3; ++k) {
        sim::HdSim::putY4L(r, 5000 + 1000 * k);
        for (int i = 0; i < 4; ++i) {
            // The four channels rise in proportion, and k makes the records differ: for 30000 the
            // first holds 30000, 60000, 90000 and 120000, the second one more in each. The order
            // of the writes is the layout of the record, so it must not change.
            sim::HdSim::putY4L(r, integrator * (i + 1) + k);
            sim::HdSim::putY4L(r, 0);
        }
        sim::HdSim::putY2L(r, 0);
        sim::HdSim::putY2L(r, 100);
        sim::HdSim::putY2L(r, 0);
    }
    return r;
}

// Adds a simulated HD board to the rig. The base is built first and connects the oscilloscope; the
// board comes next, so its ports are known when the constructor body writes them into the
// settings.
struct HdRig : Rig {
    sim::HdSim board;
    // The oscilloscope is connected as well: HD references must not touch it.
    HdRig() : Rig(true) {
        instruments::declareHdControls(settings);
        settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
        const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
        // The simulator's ports are asked for and not fixed; the order of the names must match the
        // order in which the board numbers them.
        for (int i = 0; i < 4; ++i)
            settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
        // The mode and the settings have to be in place before Init, which connects with them.
        hub.modes.gHDMode = true;
        hub.cHD().Init();
        board.settle();
        prompter.clear();
        // The reference file does not lie in the rig's own temporary directory, so one left by an
        // earlier rig would be found here. Removing it lets each HD rig start without references.
        std::filesystem::remove(modFileIO::REReferencePath());
    }
    // Reads the whole file as bytes. A file that does not exist gives an empty string, so a
    // missing reference fails the comparisons without an exception.
    std::string referenceFile() {
        std::ifstream in(modFileIO::REReferencePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(ReferenceHd, ShotsBecomeTheReferenceFileAndAFailedShotKeepsIt) {
    HdRig r;
    r.board.streamOnGo = hdRecord(30000);
    r.refs.AcquireReference(0);
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    // One value for each of the four channels of the board, not a 400-point curve.
    ASSERT_EQ(r.hub.arrays.gREWave.size(), 4u);
    EXPECT_TRUE(r.rec.gREFresh);
    EXPECT_TRUE(r.ui.recordEnabled);
    const std::string stored = r.referenceFile();
    EXPECT_NE(stored.find("[HD-RE]"), std::string::npos);

    // A background shot: captured as the board's background, no noise test.
    r.board.streamOnGo = hdRecord(1000);
    r.refs.AcquireReference(1);
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
    // The flag is on only for the shot itself. If it stayed on, the next RE shot would be taken as
    // a background.
    EXPECT_FALSE(r.hub.cHD().HD_background());
    EXPECT_GT(r.hub.cHD().Background()[0], 0.0f);
    EXPECT_NE(r.referenceFile().find("[HD-BK]"), std::string::npos);
    // The rig emptied the command log after connecting, so an empty list covers both HD shots.
    EXPECT_EQ(r.commands(), std::vector<std::string>{});  // no oscilloscope traffic
    const std::string both = r.referenceFile();
    // A copy, so that the failed shot below can be compared with the background as it was.
    const auto boardBackground = r.hub.cHD().Background();

    // A shot without a record: the board's time-out only; the file, the board's background
    // and the references stay.
    r.board.streamOnGo.clear();
    const std::vector<float> re = r.hub.arrays.gREWave;
    r.ui.acquire[1] = false;
    r.refs.AcquireReference(1);
    // The board's own message is the only one; the procedure adds no second message about the
    // failed reference.
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{"Timeout 30"});
    EXPECT_FALSE(r.hub.cHD().HD_background());
    EXPECT_EQ(r.hub.cHD().Background(), boardBackground);
    // Comparing the whole text shows that neither section was rewritten or dropped by the failed
    // shot.
    EXPECT_EQ(r.referenceFile(), both);
    EXPECT_FALSE(r.ui.acquire[1]);
    r.prompter.clear();
    // The same for an RE shot: the file and the array keep the earlier reference.
    r.refs.AcquireReference(0);
    EXPECT_EQ(r.referenceFile(), both);
    EXPECT_EQ(r.hub.arrays.gREWave, re);

    // After a restart the references come back from the file.
    HdRig fresh;
    // Written after the new rig is built, because its constructor removes the file. The temporary
    // stream closes at the end of this statement, so the content is complete when
    // RecoverReferences reads it.
    std::ofstream(modFileIO::REReferencePath(), std::ios::binary) << both;
    fresh.refs.RecoverReferences(0);
    EXPECT_TRUE(fresh.prompter.records().empty()) << fresh.prompter.lastMessage();
    // Compared for equality: the text in the file has to carry the values without loss.
    EXPECT_EQ(fresh.hub.arrays.gREWave, re);
    EXPECT_TRUE(fresh.rec.gREFresh);
    EXPECT_TRUE(fresh.ui.recordEnabled);
    fresh.refs.RecoverReferences(1);
    EXPECT_EQ(fresh.hub.arrays.gBlankWave.size(), 4u);
    EXPECT_TRUE(fresh.rec.gBlankFresh);
}

// ---------------------------------------------------------------- test acquisitions

TEST(TestAcquisition, OscilloscopeTestShowsOneWaveOrChangesNothing) {
    Rig r;
    acq::TestAcquisition test(r.hub, r.rec, r.prompter, r.ui);
    // A reference comes first so that the test wave is analysed with proper boundaries.
    r.refs.AcquireReference(0);
    // The reference has drawn plots of its own; from zero, the counts below belong to the test
    // wave.
    r.ui.plots = r.ui.readouts = 0;
    r.sim.settle();
    r.sim.clearLog();
    ASSERT_TRUE(test.AcquireTestWave());
    EXPECT_EQ(r.ui.plots, 1);
    EXPECT_EQ(r.ui.readouts, 1);
    EXPECT_FLOAT_EQ(r.ui.lastReadout, r.hub.cWave().Wave_Signal());
    // Column 1 of the data row takes the signal, the same value that goes to the readout.
    EXPECT_FLOAT_EQ(r.hub.arrays.gDataRow[1], r.hub.cWave().Wave_Signal());
    // The instrument's set-up is left as it is.
    for (const auto& c : r.commands()) EXPECT_EQ(c.find("STOPA"), std::string::npos) << c;

    const std::vector<float> row = r.hub.arrays.gDataRow;
    const std::vector<float> wave = r.hub.arrays.gWave;
    // From now on the simulator gives no usable curve. The plot and readout counts must stay at 1,
    // and the row and the wave must equal the copies just taken.
    r.sim.goodCurves = 0;
    EXPECT_FALSE(test.AcquireTestWave());
    EXPECT_EQ(r.ui.plots, 1);
    EXPECT_EQ(r.ui.readouts, 1);
    EXPECT_EQ(r.hub.arrays.gDataRow, row);
    EXPECT_EQ(r.hub.arrays.gWave, wave);
    // A failed test acquisition shows in the return value only; it puts no message before the
    // operator.
    EXPECT_TRUE(r.prompter.records().empty()) << r.prompter.lastMessage();
}

TEST(TestAcquisition, HdTestShowsOneShotOrChangesNothing) {
    HdRig r;
    acq::TestAcquisition test(r.hub, r.rec, r.prompter, r.ui);
    r.hub.cWave().HD(true);
    // The board has no stream to send yet, so the first shot runs into the time-out and nothing is
    // drawn.
    EXPECT_FALSE(test.AcquireTestWaveHD());
    EXPECT_EQ(r.prompter.messages(), std::vector<std::string>{"Timeout 30"});
    EXPECT_EQ(r.ui.plots, 0);
    r.board.streamOnGo = hdRecord(20000);
    EXPECT_TRUE(test.AcquireTestWaveHD());
    EXPECT_EQ(r.hub.arrays.gWave.size(), 4u);
    EXPECT_EQ(r.ui.plots, 1);
    EXPECT_EQ(r.ui.readouts, 1);
}

TEST(TestAcquisition, WaitSecondsCountsClockSecondChanges) {
    int looks = 0;
    // Starts at 700 ms, so the first look gives 10:00:00.800 and the first change of the second
    // comes well before a full second has passed.
    QDateTime t(QDate(2026, 1, 1), QTime(10, 0, 0, 700));
    auto clock = [&] {
        ++looks;
        // Time moves on by 100 ms with each look and not by itself, so the result does not depend
        // on the speed of the machine.
        return t = t.addMSecs(100);
    };
    // For zero or a negative number the function returns without looking at the clock even once.
    for (const std::int16_t n : {std::int16_t(0), std::int16_t(-3)}) {
        acq::WaitSeconds(n, clock);
        EXPECT_EQ(looks, 0) << n;
    }
    // 10:00:00.800 start; the next change of the second comes two looks later.
    acq::WaitSeconds(1, clock);
    EXPECT_EQ(t.time(), QTime(10, 0, 1, 0));
    const QDateTime before = t;
    acq::WaitSeconds(2, clock);
    // The wait starts with a look at 10:00:01.100, and the second changes at 2.000 and 3.000. What
    // is counted is the changes, so the time waited is 1.9 s and not 2 s.
    EXPECT_EQ(instruments::secondBoundaries(before, t), 2);
}

}  // namespace
