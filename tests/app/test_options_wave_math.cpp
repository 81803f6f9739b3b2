// The waveform-processing options: the channel rule on the live processor, the
// exclusive Dravlin pairs, the oscilloscope values of the three lists, the flags,
// lifetime fitting with the classification view, custom legend and units, what a
// restart keeps, and the window (lists, close box).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QCoreApplication>
#include <filesystem>
#include <map>
#include <vector>

#include "app/recording/baseline.h"
#include "app/options/frm_wave_math.h"
#include "core/ini_file.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"

namespace {

// Each test builds its own rig. A test changes a box or list in `settings`, `logic` reacts to that
// change, and the effect is read back from `modes`, from `wave` or from the plain fields that the
// hooks write. No window is needed for this, so all tests but the last run on the logic alone.
struct MathRig {
    core::Settings settings;
    core::Modes modes;
    core::LogArrays arrays;
    core::ScriptedPrompter prompter;
    // `wave` is built from the four members above it. Members are initialised in the order they
    // are declared, so those four have to stay first.
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    // These fields must stay above `logic`. Its construction already runs the scale hooks, and
    // initialisers that ran after it would put the zeros back over 64, 5 and 50.
    std::int32_t averages = 0, yScale = 0, reScale = 0;
    bool unlock = false, noDisplay = false, classShown = false, classFrames = false, fitFrame = false;
    std::vector<std::string> calls;
    // hooks() runs while the rig is still under construction and its lambdas keep `this`. A rig
    // therefore has to stay where it was built; a copy would go on writing to the first one's
    // fields.
    app::WaveMathLogic logic{settings, modes, wave, hooks()};

    app::WaveMathHooks hooks() {
        app::WaveMathHooks h;
        h.scopeAverages = [this](std::int32_t v) { averages = v; };
        h.waveYScale = [this](std::int32_t v) { yScale = v; };
        h.reVScale = [this](std::int32_t v) { reScale = v; };
        h.scopeUnlock = [this](bool on) { unlock = on; };
        h.fitNoDisplay = [this](bool on) { noDisplay = on; };
        h.fitFrame = [this](bool on) { fitFrame = on; };
        // `classShown` works both ways: the show and hide hooks set it, and the logic reads it
        // back here as the present state of the window. A test can therefore change what the logic
        // believes by writing to the field.
        h.classificationVisible = [this] { return classShown; };
        h.showClassification = [this](bool frames) {
            classShown = true;
            classFrames = frames;
        };
        h.hideClassification = [this] { classShown = false; };
        h.colorOldSchool = [this] { calls.push_back("old school"); };
        h.colorSetupIndices = [this] { calls.push_back("setup indices"); };
        return h;
    }
    // The box is changed in the store and not by a call into the logic, so each test also covers
    // the path from a store change to its handler. The index picks one box of a group, counted
    // from 0, and -1 stands for a box without an index.
    void tick(const char* name, bool on, int index = -1) {
        settings.setCheckState("WaveMath", name, on ? 1 : 0, index);
    }
    bool ticked(const char* name, int index = -1) const { return settings.checkState("WaveMath", name, index) == 1; }
};

TEST(WaveMathLogic, ListsStartAtTheirDesignEntriesAndScales) {
    MathRig r;
    // Nothing has been ticked or selected yet, so these values come from construction alone.
    // Counted from 0, they are entry 5 of the averages (64) and entries 2 and 5 of the scales (5
    // and 50).
    EXPECT_EQ(r.averages, 64);
    EXPECT_EQ(r.yScale, 5);
    EXPECT_EQ(r.reScale, 50);
    EXPECT_EQ(app::averageItems(), (std::vector<std::int32_t>{2, 4, 8, 16, 32, 64, 128, 256}));
    EXPECT_EQ(app::scaleItems(), (std::vector<std::int32_t>{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}));
    EXPECT_EQ(r.logic.selectedItem("cboAverage"), 64);
    EXPECT_EQ(r.logic.selectedItem("cboYScale"), 5);
    EXPECT_EQ(r.logic.selectedItem("cboREy"), 50);
}

TEST(WaveMathLogic, CustomScaleTakesTheSelectedEntryOnlyWhileItsBoxIsTicked) {
    struct Case {
        const char *box, *list;
        int entry;
        // A pointer to member lets one table cover three different fields of the rig; `r.*c.value`
        // reads the field that belongs to the case.
        std::int32_t MathRig::*value;
        std::int32_t item, standard;
    };
    // `entry` counts from 0 and `item` is the value found there: entry 7 of the averages is 256,
    // entry 3 of the scales is 10 and entry 4 is 20. `standard` is the value that holds while the
    // box is unticked.
    const Case cases[] = {
        {"chkAverage", "cboAverage", 7, &MathRig::averages, 256, 64},
        {"chkYScale", "cboYScale", 3, &MathRig::yScale, 10, 5},
        {"chkREy", "cboREy", 4, &MathRig::reScale, 20, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // A new rig for each case keeps the ticks and selections of one list out of the next.
        MathRig r;
        // The store holds a list's selection as the text of its entry number, not as the value
        // shown in the list.
        r.settings.setText("WaveMath", c.list, std::to_string(c.entry));
        EXPECT_EQ(r.*c.value, c.standard);  // a selection alone changes nothing
        r.tick(c.box, true);
        EXPECT_EQ(r.*c.value, c.item);
        r.settings.setText("WaveMath", c.list, "0");  // another entry while ticked
        // Entry 0 is 2 in the averages and 1 in both scale lists. The std::string makes this a
        // comparison of the characters; two plain `const char*` would compare addresses.
        EXPECT_EQ(r.*c.value, c.list == std::string("cboAverage") ? 2 : 1);
        r.tick(c.box, false);
        EXPECT_EQ(r.*c.value, c.standard);  // whatever is selected
        r.tick(c.box, true);
        r.settings.setText("WaveMath", c.list, "-1");  // no entry selected
        // With -1 there is no item to look up, so the standard value applies although the box is
        // ticked.
        EXPECT_EQ(r.*c.value, c.standard);
    }
}

TEST(WaveMathLogic, UntickingChannelOneLeavesDravlinProcessing) {
    MathRig r;
    // Dravlin mode and the normalisation are switched on by hand first, so that the handler has
    // something to undo.
    r.modes.gProcessMode = core::kProcessDravlin;
    r.wave.NormalizeByScatter(true);
    // Index 0 is channel one. Unticking it does four things at once: it returns the mode to
    // standard, ends the normalisation by scatter, and sets both Ignore1st and the channel's own
    // ignore flag.
    r.tick("chkChannel", false, 0);
    EXPECT_EQ(r.modes.gProcessMode, core::kProcessStandard);
    EXPECT_FALSE(r.wave.NormalizeByScatter());
    EXPECT_TRUE(r.wave.Ignore1st());
    EXPECT_TRUE(r.wave.ChannelIgnore(0));

    // Ticking it again clears only the ignore flags.
    r.modes.gProcessMode = core::kProcessDravlin;
    r.tick("chkChannel", true, 0);
    EXPECT_FALSE(r.wave.Ignore1st());
    EXPECT_FALSE(r.wave.ChannelIgnore(0));
    EXPECT_EQ(r.modes.gProcessMode, core::kProcessDravlin);
    // The normalisation that was lost on unticking does not come back with the tick; it has to be
    // switched on again separately.
    EXPECT_FALSE(r.wave.NormalizeByScatter());

    // The other channels only mark themselves ignored.
    r.tick("chkChannel", false, 2);
    // Index 2 sets its own ignore flag and leaves Ignore1st alone, which belongs to index 0.
    // Dravlin processing goes on.
    EXPECT_TRUE(r.wave.ChannelIgnore(2));
    EXPECT_FALSE(r.wave.Ignore1st());
    EXPECT_EQ(r.modes.gProcessMode, core::kProcessDravlin);
}

TEST(WaveMathLogic, DravlinCorrectionPairsExcludeEachOther) {
    const std::pair<const char*, const char*> pairs[] = {{"chkForceBackground", "chkDVnoCorrect"},
                                                         {"chkDVnomin", "chkDravlinMinScatter"}};
    // Each pair is ticked in the order a, b, a, so the exclusion is seen working from both sides:
    // the box ticked last wins.
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a);
        MathRig r;
        r.tick(a, true);
        r.tick(b, true);
        EXPECT_FALSE(r.ticked(a));
        EXPECT_TRUE(r.ticked(b));
        r.tick(a, true);
        EXPECT_TRUE(r.ticked(a));
        EXPECT_FALSE(r.ticked(b));
        r.tick(a, false);  // unticking changes nothing else
        // Both boxes of a pair may be off together. Unticking one does not bring its partner back.
        EXPECT_FALSE(r.ticked(b));
        // The pairs are independent of each other.
        r.tick(a, true);
        // For the first pair this looks at chkDVnomin and chkDravlinMinScatter, for the second at
        // chkForceBackground and chkDVnoCorrect. None of them was touched in this rig, so each
        // must still be unticked.
        for (const char* other : {"chkForceBackground", "chkDVnoCorrect", "chkDVnomin", "chkDravlinMinScatter"})
            if (other != std::string(a) && other != std::string(b)) {
                EXPECT_FALSE(r.ticked(other)) << other;
            }
    }
}

TEST(WaveMathLogic, FlagsFollowTheirBoxes) {
    MathRig r;
    // The four boxes take different routes: chkReRules ends in `modes`, chkDVred in the waveform
    // processor, and the other two leave the logic through hooks.
    r.tick("chkReRules", true);
    r.tick("chkUnlockScope", true);
    r.tick("chkFit_NoDisplay", true);
    r.tick("chkDVred", true);
    EXPECT_TRUE(r.modes.gRERules);
    EXPECT_TRUE(r.unlock);
    EXPECT_TRUE(r.noDisplay);
    EXPECT_TRUE(r.wave.DVredlimit());
    for (const char* n : {"chkReRules", "chkUnlockScope", "chkFit_NoDisplay", "chkDVred"}) r.tick(n, false);
    EXPECT_FALSE(r.modes.gRERules);
    EXPECT_FALSE(r.unlock);
    EXPECT_FALSE(r.noDisplay);
    EXPECT_FALSE(r.wave.DVredlimit());
}

TEST(WaveMathLogic, LifetimeFittingOpensAndClosesTheClassificationView) {
    MathRig r;
    r.tick("chkClass", true);  // "View XY plot" alone shows the window without its frames
    EXPECT_TRUE(r.classShown);
    EXPECT_FALSE(r.classFrames);
    r.tick("chkClass", false);
    EXPECT_FALSE(r.classShown);

    r.settings.setCheckState("WaveMath", "chkClass", 1);
    // Ticking chkClass has just opened the view. The field is cleared so that a true value further
    // down can only come from chkLifetime, while the box itself stays ticked.
    r.classShown = false;
    r.tick("chkFit_NoDisplay", true);
    // The same preparation for the display flag: its box is ticked but the recorded value is
    // reset, so chkLifetime has to apply the box's state again.
    r.noDisplay = false;
    r.tick("chkLifetime", true);
    EXPECT_TRUE(r.modes.gLifetimeOn);
    EXPECT_TRUE(r.logic.markerSolid("shpFit"));
    EXPECT_TRUE(r.noDisplay);
    EXPECT_TRUE(r.classShown);
    // Opened by fitting, the view comes with its frames, unlike the opening by chkClass alone at
    // the top of this test.
    EXPECT_TRUE(r.classFrames);
    EXPECT_TRUE(r.fitFrame);

    r.tick("chkLifetime", false);
    EXPECT_FALSE(r.modes.gLifetimeOn);
    EXPECT_FALSE(r.logic.markerSolid("shpFit"));
    EXPECT_FALSE(r.noDisplay);  // even with its box still ticked
    EXPECT_FALSE(r.classShown);
    EXPECT_FALSE(r.fitFrame);

    // A hidden "View XY plot" box opens nothing.
    r.logic.chkClassVisible = false;
    // chkClassVisible is a plain field without a handler, so it takes effect when chkLifetime is
    // ticked and the logic looks at it.
    r.tick("chkLifetime", true);
    EXPECT_FALSE(r.classShown);
}

TEST(WaveMathLogic, CustomLegendAndUnitsAndOldColouring) {
    MathRig r;
    // One box drives two others through the store and fills its marker; unticking it takes all
    // three back.
    r.tick("chkCustomLandU", true);
    EXPECT_TRUE(r.ticked("chkCustomUnits"));
    EXPECT_TRUE(r.ticked("chkCustomLegend"));
    EXPECT_TRUE(r.logic.markerSolid("shpCustom"));
    r.tick("chkCustomLandU", false);
    EXPECT_FALSE(r.ticked("chkCustomUnits"));
    EXPECT_FALSE(r.ticked("chkCustomLegend"));
    EXPECT_FALSE(r.logic.markerSolid("shpCustom"));

    r.tick("chkColor_Old", true);
    r.tick("chkColor_Old", false);
    // Ticking and unticking call different hooks. Comparing the whole list shows that each ran
    // once and in this order.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"old school", "setup indices"}));
}

TEST(WaveMathLogic, RestartKeepsTextsListsAndTwoBoxesOnly) {
    // An options file left by an earlier test would otherwise feed its values into this one.
    std::filesystem::remove(modIni::OptionsPath());
    core::cInifile ini;
    {
        // The first rig lives in its own scope. After it, nothing but `ini` and the saved options
        // can carry a value over to the second rig.
        MathRig a;
        for (const char* n : {"chkLifetime", "chkForceBackground", "chkDVnomin", "chkDVred", "chkReRules", "chkAverage",
                              "chkYScale", "chkREy", "chkUnlockScope", "chkBaseline", "chkValley", "chkCustomLandU",
                              "chkREnorm", "chkFit_NoDisplay", "chkAvgOutput"})
            a.tick(n, true);
        // The odd one out: it is saved unticked and has to come back ticked, while the boxes above
        // are saved ticked and, apart from two, come back unticked.
        a.tick("chkChannel", false, 2);
        a.settings.setText("WaveMath", "cboAverage", "7");
        a.settings.setText("WaveMath", "cboYScale", "4");
        a.settings.setText("WaveMath", "txtREThreshold", "0.03");
        a.settings.setText("WaveMath", "txtValley", "12");
        a.settings.setText("WaveMath", "txtCustomUnit", 1, "750");
        EXPECT_EQ(a.averages, 256);
        modIni::SaveOptions(ini, a.settings);
    }
    MathRig b;
    modIni::FileDefaults defaults;
    modIni::OptionsHooks hooks;
    modIni::LoadOptions(ini, b.settings, true, defaults, hooks);
    // chkCustomUnits and chkCustomLegend were not ticked directly; chkCustomLandU ticked them in
    // the first rig. They are listed here because they must not survive the restart either.
    for (const char* n : {"chkLifetime", "chkForceBackground", "chkDVnomin", "chkDVred", "chkReRules", "chkAverage",
                          "chkYScale", "chkREy", "chkUnlockScope", "chkBaseline", "chkValley", "chkCustomLandU",
                          "chkCustomUnits", "chkCustomLegend", "chkREnorm"})
        EXPECT_FALSE(b.ticked(n)) << n;
    EXPECT_TRUE(b.ticked("chkChannel", 2));
    EXPECT_TRUE(b.ticked("chkFit_NoDisplay"));
    EXPECT_TRUE(b.noDisplay);  // its handler ran on the restore
    EXPECT_TRUE(b.ticked("chkAvgOutput"));
    EXPECT_EQ(b.settings.text("WaveMath", "cboAverage"), "7");
    EXPECT_EQ(b.settings.text("WaveMath", "cboYScale"), "4");
    EXPECT_EQ(b.settings.text("WaveMath", "txtREThreshold"), "0.03");
    EXPECT_EQ(b.settings.text("WaveMath", "txtValley"), "12");
    EXPECT_EQ(b.settings.text("WaveMath", "txtCustomUnit", 1), "750");
    // The scales are the standard ones until a box is ticked again.
    EXPECT_EQ(b.averages, 64);
    EXPECT_EQ(b.yScale, 5);
    EXPECT_EQ(b.reScale, 50);
    EXPECT_FALSE(b.modes.gLifetimeOn);
    b.tick("chkAverage", true);
    // The restored entry 7 was waiting in the store. Ticking the box is enough to put its value,
    // 256, into use.
    EXPECT_EQ(b.averages, 256);
}

TEST(WaveMathWindow, ListsBoxesAndCloseBox) {
    MathRig r;
    modFileIO::FileIOHooks fileHooks;
    core::cRYN_Data data;
    modFileIO::Context files(data, r.arrays, r.modes, r.settings, r.prompter, fileHooks);
    // The window needs a baseline logic, and that needs a file context; the objects above are
    // there to build it. They are declared before the window and so outlive it.
    app::BaselineLogic baseline(files, r.logic);
    app::frmWaveMath w(r.logic, baseline);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Advanced Waveform Control"));
    ASSERT_NE(w.list("cboAverage"), nullptr);
    EXPECT_EQ(w.list("cboAverage")->count(), 8);
    EXPECT_EQ(w.list("cboAverage")->currentText(), QStringLiteral("64"));
    EXPECT_EQ(w.list("cboYScale")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(w.list("cboREy")->currentText(), QStringLiteral("50"));
    EXPECT_EQ(w.list("cboREy")->count(), 10);

    // A user's choice reaches the scales through the store.
    w.check("chkAverage")->click();
    // Entry 2 of the averages is 8. The box was ticked just before; without that the choice would
    // be stored but the average would stay at 64.
    w.list("cboAverage")->setCurrentIndex(2);
    EXPECT_EQ(r.averages, 8);
    // A change of the store shows in the window.
    r.tick("chkDVnoCorrect", true);
    // A click in the window ticks this box in the store, the pair rule unticks chkDVnoCorrect
    // there, and the window shows the result. The change makes the full round trip.
    w.check("chkForceBackground")->click();
    EXPECT_FALSE(w.check("chkDVnoCorrect")->isChecked());
    // isHidden() reports the widget's own state and can be asked before the window is shown.
    // isVisible() would be false for each child at this point.
    EXPECT_TRUE(w.check("chkCustomUnits")->isHidden());

    // "Plot BC" and the correction box wait for a log with a baseline.
    EXPECT_FALSE(w.cmdBaseline(0)->isEnabled());
    EXPECT_FALSE(w.check("chkBaseline")->isEnabled());
    baseline.Baseline_Toggle(true, false);
    EXPECT_TRUE(w.cmdBaseline(0)->isEnabled());
    EXPECT_TRUE(w.check("chkBaseline")->isEnabled());

    w.show();
    // A QCloseEvent starts out accepted, so a false isAccepted() afterwards means that the window
    // refused the close and merely hid itself.
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(w.isVisible());
    // Hiding the window does not reset its boxes; the tick made above is still in the store.
    EXPECT_EQ(r.settings.checkState("WaveMath", "chkAverage"), 1);
}

}  // namespace
