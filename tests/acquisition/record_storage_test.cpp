// Step storage: the row of every pass, the point of a new step, the blow
// colours, the conductivity column and the room of the log.
#include <gtest/gtest.h>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "logfiles/file_io.h"
#include "support/quiet_hub_ui.h"

namespace {

// A recorder with its hub, file context and quiet window, set up as for a push but driven by hand:
// the tests call StoreStep directly and no timer or loop runs. The members are built in the order
// written, and later ones take references to earlier ones, so settings, prompter and hub must stay
// ahead of files and rec.
struct Store {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    modFileIO::FileIOHooks hooks;
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    testsupport::QuietHubUi ui;
    acq::RecordFiles recFiles;
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    Store(std::int32_t processMode = 0, bool cond = false) {
        hub.modes.gProcessMode = processMode;
        hub.modes.gCondOn = cond;
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();
        // The arrays and the hub's data take the same set count, which follows from mode and
        // conductivity, so the row's width fits the table's.
        const auto sets = core::dataSetsFor(processMode, cond);
        hub.arrays.allocateForRecording(sets, 9, false, false);
        hub.cData().ZeroData();
        hub.cData().DataSets(sets);
    }
};

TEST(RecordStorage, PassWithoutNewStepOnlyRefreshesTheRow) {
    Store s;
    s.hub.cDepth().setDepth_Current_Ft(1.5f);
    ASSERT_TRUE(s.rec.StoreStep(true, 2.0f));
    // StoreStep writes at gDataIndex without moving it; the caller advances it, as here. The next
    // pass thus points at column 1 while the stored point stays in column 0.
    ++s.hub.arrays.gDataIndex;
    const auto table = s.hub.arrays.gDataTable.values();
    const auto waves = s.hub.arrays.gWaveMatrix.values();
    s.hub.cDepth().setDepth_Current_Ft(1.7f);
    ASSERT_TRUE(s.rec.StoreStep(false, 0.0f));
    EXPECT_EQ(s.hub.arrays.gDataIndex, 1);
    EXPECT_EQ(s.hub.arrays.gDataTable.values(), table);
    EXPECT_EQ(s.hub.arrays.gWaveMatrix.values(), waves);
    // DataPoints is the index of the last stored point, not a count: 0 here means one point.
    EXPECT_EQ(s.hub.cData().DataPoints(), 0);
    EXPECT_FLOAT_EQ(s.hub.arrays.gDataRow[0], 1.7f);
    EXPECT_FLOAT_EQ(s.hub.arrays.gDataTable(0, 0), 1.5f);
    EXPECT_FLOAT_EQ(s.hub.arrays.gDataTable(3, 0), 1.0f);  // emulated rate
    EXPECT_FLOAT_EQ(s.hub.cData().Rate_Max(), 1.0f);
}

// The low byte stays 255 while the two above it fall together from 255 at no blows to 0 at 150,
// and counts outside that range are clamped. At 75 blows half of 255 is 127.5, which comes out as
// 128.
TEST(RecordStorage, BlowColours) {
    const struct {
        float blows;
        int gb;
    } cases[] = {{0.0f, 255}, {75.0f, 128}, {150.0f, 0}, {400.0f, 0}, {-3.0f, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(acq::Recorder::blowColor(c.blows), 255 + c.gb * 256 + c.gb * 65536) << c.blows;
    }
}

TEST(RecordStorage, ConductivityColumnByMode) {
    const struct {
        std::int32_t mode;
        std::size_t column;
    } cases[] = {{0, 4}, {1, 7}};
    for (const auto& c : cases) {
        Store s(c.mode, true);
        // Conductivity takes the row's last place, so mode 0 has 5 values and mode 1 has 8.
        ASSERT_EQ(s.hub.arrays.gDataRow.size(), c.column + 1);
        ASSERT_TRUE(s.rec.StoreStep(true, 0.0f));
        // The emulated source reads no conductivity: the column holds its value, 0, and nothing beyond.
        EXPECT_EQ(s.hub.arrays.gDataTable(static_cast<std::int32_t>(c.column), 0), s.hub.cDepth().Conductivity());
    }
}

TEST(RecordStorage, NothingIsWrittenBeyondTheLastPoint) {
    Store s;
    s.hub.arrays.gDataIndex = core::kMaxLogPoints - 1;
    EXPECT_TRUE(s.rec.StoreStep(true, 0.0f));
    EXPECT_EQ(s.hub.cData().DataPoints(), core::kMaxLogPoints - 1);
    // One past the last valid index: the step is refused and the last point's index stays as it
    // was.
    s.hub.arrays.gDataIndex = core::kMaxLogPoints;
    EXPECT_FALSE(s.rec.StoreStep(true, 0.0f));
    EXPECT_EQ(s.hub.cData().DataPoints(), core::kMaxLogPoints - 1);
}

// Built by hand because Store's constructor would already have allocated the arrays and set the
// data sets.
TEST(RecordStorage, FillRowFromWaveBeforeAnyLog) {
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    modFileIO::FileIOHooks hooks;
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    testsupport::QuietHubUi ui;
    acq::RecordFiles recFiles;
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    rec.FillRowFromWave();
    EXPECT_EQ(hub.arrays.gDataRow.size(), 4u);
    EXPECT_EQ(hub.arrays.gChannelRow.size(), 4u);
}

}  // namespace
