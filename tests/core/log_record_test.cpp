/*
 * Checks the record of one log, first through its own setters and getters, then through the fill
 * calls that copy values in from elsewhere. The plain tests build a record of their own and look
 * at linked values: a feet value and its metre twin, a file path and the plot path derived from
 * it, and what the two reset calls leave behind. The fill tests share a fixture of fake devices,
 * settings and modes: a test sets those up, makes a fill call and reads the record back. Several
 * tests fill or reset one record more than once, so the order of their steps matters.
 */
#include "core/log_record.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/log_arrays.h"
#include "core/log_model_services.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace {

using core::cRYN_Data;

// Setting one unit rewrites the other by the factor 3.28084, so the last write wins: 10 m gives
// 32.8084 ft, then 3.28084 ft replaces both and gives 1 m.
TEST(LogRecord, FeetAndMetreTwins) {
    cRYN_Data d;
    d.Depth_Max_M(10.0f);
    EXPECT_EQ(d.Depth_Max_Ft(), 32.8084f);
    EXPECT_EQ(d.Depth_Max_M(), 10.0f);
    d.Depth_Max_Ft(3.28084f);
    EXPECT_EQ(d.Depth_Max_M(), 1.0f);
    d.Signal_MaxDepth_Ft(32.8084f);
    EXPECT_FLOAT_EQ(d.Signal_MaxDepth_M(), 10.0f);
    d.Altitude_M(100.0f);
    // A product of two floats fits a double exactly, so the cast back to float is the one place
    // where this expected value is rounded.
    EXPECT_EQ(d.Altitude_Ft(), static_cast<float>(100.0 * static_cast<double>(3.28084f)));  // rounded once

    d.Geoidal_M(5.0f);
    // With a twin rule the 99 ft would have turned the metre value into about 30.18; the 5 stays
    // because the two geoidal values are stored independently.
    d.Geoidal_Ft(99.0f);  // no twin rule
    EXPECT_EQ(d.Geoidal_M(), 5.0f);
}

TEST(LogRecord, FileNameRules) {
    cRYN_Data d;
    struct Case {
        const char* title;
        const char* noExt;
    };
    // The expected names fit endings that come off once each in the order .bin, .raw, .lif.
    // "a.bin.raw" has no .bin at its end when that is looked for, so it loses .raw alone.
    // Upper-case endings don't match, and a title that is just an ending becomes empty.
    for (const Case& c : {Case{"ZN_001.lif.raw.bin", "ZN_001"}, Case{"ZN_001.clr.raw.bin", "ZN_001.clr"},
                          Case{"A.LIF.RAW.BIN", "A.LIF.RAW.BIN"}, Case{"a.bin.raw", "a.bin"},
                          Case{"x.lif", "x"}, Case{".bin", ""}}) {
        d.File_Title_NoExt(c.title);
        EXPECT_EQ(d.File_Title_NoExt(), c.noExt) << c.title;
    }

    // The plot path is the full path with its last seven characters, "raw.bin", replaced by "plt";
    // the dot before them stays. In "/d/Sité.txt" the seven are "ité.txt", which leaves "/d/S".
    // Counted in bytes, the two-byte é would leave "/d/Si".
    d.File_FullPath("/home/u/Data/ZN_001.lif.raw.bin");
    EXPECT_EQ(d.File_FullPath_Plt(), "/home/u/Data/ZN_001.lif.plt");
    d.File_FullPath("D:\\logs\\ZN_001.clr.raw.bin");
    EXPECT_EQ(d.File_FullPath_Plt(), "D:\\logs\\ZN_001.clr.plt");
    d.File_FullPath("/d/Sité.txt");  // no test of the ending; characters, not bytes
    EXPECT_EQ(d.File_FullPath_Plt(), "/d/Splt");

    // "a.bin" has five characters, too few to cut seven. The path is stored before the exception
    // and the plot path is not touched, so after a catch the two belong to different files.
    EXPECT_THROW(d.File_FullPath("a.bin"), std::invalid_argument);
    EXPECT_EQ(d.File_FullPath(), "a.bin");
    EXPECT_EQ(d.File_FullPath_Plt(), "/d/Splt");
}

TEST(LogRecord, IndexedMembersRefuseOutOfRange) {
    cRYN_Data d;
    // The last argument of a setter is the value and those before it are indexes; without the
    // value the same name reads. Cutoff_Index(3, 7) below is therefore a write to index 3, and
    // Callout_Index(0, 2) a read.
    d.Callout_Range(4, 1, 12.5f);
    d.Callout_Index(0, 1, 300);
    EXPECT_EQ(d.Callout_Range(4, 1), 12.5f);
    EXPECT_EQ(d.Callout_Index(0, 1), 300);
    EXPECT_THROW(d.Callout_Range(5, 0, 1.0f), std::out_of_range);
    EXPECT_THROW(d.Callout_Index(0, 2), std::out_of_range);
    EXPECT_THROW(d.Callout_Note(-1), std::out_of_range);
    EXPECT_THROW(d.Cutoff_Index(3, 7), std::out_of_range);
    EXPECT_THROW(d.Cond_Constant(3), std::out_of_range);
    EXPECT_EQ(d.Callout_Range(4, 1), 12.5f);
}

TEST(LogRecord, ZeroDataAndClearKeepWhatTheyShould) {
    cRYN_Data d;
    d.Depth_Max_Ft(40.0f);
    d.DataPoints(120);
    d.WavePoints(499);
    d.DataSets(6);
    d.Blow_Max(12.0f);
    d.Blow_Offset(3.0f);
    d.TotalFlow(8.0f);
    // ZeroData resets the depth in both units, the point counts and the flow, but leaves the
    // number of data sets and the blow maximum and offset as they were.
    d.ZeroData();
    EXPECT_EQ(d.Depth_Max_M(), 0.0f);
    EXPECT_EQ(d.DataPoints(), 0);
    EXPECT_EQ(d.WavePoints(), 0);
    EXPECT_EQ(d.TotalFlow(), 0.0f);
    EXPECT_EQ(d.DataSets(), 6);
    EXPECT_EQ(d.Blow_Max(), 12.0f);
    EXPECT_EQ(d.Blow_Offset(), 3.0f);

    d.Callout_Caption(2, "Sand");
    d.Callout_Note(2, "Note 3:\rstaining");
    d.Callout_Range(2, 0, 4.0f);
    d.Site("Yard");
    d.Cutoff_Index(1, 116);
    d.Metric(true);
    d.File_FullPath("/logs/ZN_001.lif.raw.bin");
    d.File_Title("ZN_001.lif.raw.bin");
    d.Latitude("45 30.5N");
    d.Altitude_M(10.0f);
    // Clear empties captions, ranges, cutoffs, site and position, yet three values set above
    // outlive it: the callout note, the metric flag and the derived plot path. A record used again
    // carries them until they are set anew.
    d.Clear();
    EXPECT_EQ(d.Callout_Caption(2), "");
    EXPECT_EQ(d.Callout_Note(2), "Note 3:\rstaining");
    EXPECT_EQ(d.Callout_Range(2, 0), 0.0f);
    EXPECT_EQ(d.Site(), "");
    EXPECT_EQ(d.Cutoff_Index(1), 0);
    EXPECT_EQ(d.File_FullPath(), "");
    EXPECT_EQ(d.File_Title(), "");
    EXPECT_EQ(d.File_FullPath_Plt(), "/logs/ZN_001.lif.plt");
    EXPECT_TRUE(d.Metric());
    EXPECT_EQ(d.Latitude(), "");
    EXPECT_EQ(d.Altitude_Ft(), 0.0f);
}

// Holds what the fill calls read from. The waveform is constructed from modes, arrays, settings
// and prompter, and members are built in the order they are declared, so it has to stay below
// those four.
class LogRecordFill : public ::testing::Test {
  protected:
    LogRecordFill() : wave(modes, arrays, settings, prompter) {
        // The waveform member already exists when this body runs, so its constructor can't count
        // on a declared control.
        core::declareLogRecordControls(settings);
        core::declareWaveformControls(settings);
    }
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave;
    core::FakeDepthReadout depth;
    core::FakeScopeReadout scope;
    core::FakeGpsReadout gps;
    core::FakeLogClock clock;
    cRYN_Data d;
};

TEST_F(LogRecordFill, LogStartTakesClockUnitsAndDepthDevice) {
    // 1.5 ft would convert to 0.4572 m. The differing 0.46 shows that the metre offset is taken
    // from the device as given.
    depth.offsetFt = 1.5f;
    depth.offsetM = 0.46f;
    depth.blowOffset = 2.0f;
    depth.condOffset = 0.25f;
    depth.condConstant = {305.0f, 685.0f, -30.0f};
    for (bool metric : {false, true}) {
        modes.gMetric = metric;
        d.Fill_Info_Start(modes, depth, clock);
        EXPECT_EQ(d.WindowOffset(), metric ? 0.46f : 1.5f);
        EXPECT_EQ(d.Metric(), metric);
    }
    EXPECT_EQ(d.Time_Start(), clock.time);
    EXPECT_EQ(d.TimeZone(), "CEST");
    EXPECT_EQ(d.Blow_Offset(), 2.0f);
    EXPECT_EQ(d.CondOffset(), 0.25f);
    EXPECT_EQ(d.Cond_Constant(2), -30.0f);
}

TEST_F(LogRecordFill, LogEndTakesPanelTextsModeAndProcessor) {
    settings.setText("Tab", "txtInfo_SiteName", "North yard");
    settings.setText("Tab", "txtInfo_ClientName", "Client");
    settings.setText("Tab", "txtInfo_JobNumber", "J-17");
    settings.setText("Tab", "txtInfo_Operator", "Op");
    settings.setText("Tab", "txtInfo_LogNotes", "  wet at 3 ft  ");
    settings.select("Tab", "optMode", 1);
    settings.select("Tab", "optDepthType", 2);
    modes.gPresFlowOn = true;
    modes.gFixedCutoffs = true;
    // The step and the fixed-cutoff mode are set before Process_Cutoffs, whose results Fill_Info
    // then copies. The wave is all zeros, so the cutoffs 30 and 90 can't come from the shape of a
    // signal.
    wave.Wave_DeltaX(2e-10f);
    wave.Process_Cutoffs(std::vector<float>(500, 0.0f));
    scope.name = "TDS 3034";

    d.Fill_Info(modes, settings, wave, scope, core::ProgramVersion{3, 1, 12});
    EXPECT_EQ(d.Cutoff_Index(0), 30);
    EXPECT_EQ(d.Cutoff_Index(2), 90);
    EXPECT_EQ(d.Wave_DeltaX(), 2e-10f);
    EXPECT_NE(d.Version(), "");
    // The version is stored encoded, so it is compared after decoding; the encoded text itself is
    // left open.
    EXPECT_EQ(cRYN_Data::MyVersion_Decode(d.Version()), "3.1.12");
    EXPECT_EQ(d.Site(), "North yard");
    EXPECT_EQ(d.JobNumber(), "J-17");
    EXPECT_EQ(d.mode(), "Dravlin");
    EXPECT_EQ(d.RYN_Unit(), "TDS 3034");
    EXPECT_EQ(d.Note(), "wet at 3 ft");
    EXPECT_TRUE(d.PresFlow());
    EXPECT_FALSE(d.Emulate());

    // No mode button set: the empty mode name is stored.
    settings.setText("Tab", "optMode", 1, "False");
    settings.select("Tab", "optDepthType", 0);
    // This fills the same record again, so the empty mode must overwrite the "Dravlin" of the
    // first call.
    d.Fill_Info(modes, settings, wave, scope, {});
    EXPECT_EQ(d.mode(), "");
    EXPECT_TRUE(d.Emulate());
}

TEST_F(LogRecordFill, DefaultsAreZantoWithEmulatedDepth) {
    // No control is touched here: the mode and the emulated depth come from the defaults that the
    // fixture's two declare calls set up.
    d.Fill_Info(modes, settings, wave, scope, {});
    EXPECT_EQ(d.mode(), "ZANTO");
    EXPECT_TRUE(d.Emulate());
}

TEST_F(LogRecordFill, GpsFixIsCopiedOnlyWhenYoungerThanAMinute) {
    gps.utc = "093000";
    gps.latitude = "45 30.5N";
    gps.latitudeDec = 45.5083f;
    gps.longitudeDec = -73.5f;
    gps.quality = 2;
    gps.satellites = 9;
    gps.altitudeFt = 100.0f;
    gps.altitudeM = 30.0f;  // copied as given, not converted
    gps.geoidalM = -32.1f;
    gps.baseStationID = "0042";
    struct Case {
        int secondsOld;
        bool copied;
    };
    // The order counts, as one record is used throughout: the 60 second case follows a copied fix
    // and so proves that an old fix empties the fields. A fix five seconds ahead of the clock has
    // a negative age and is copied.
    for (const Case& c : {Case{59, true}, Case{60, false}, Case{-5, true}, Case{3600, false}}) {
        SCOPED_TRACE(c.secondsOld);
        // Serial dates count in days, so seconds are divided by 86400.
        gps.dateOfLast = core::fromSerialDate(core::toSerialDate(clock.time) - c.secondsOld / 86400.0);
        d.GPS_Fill(gps, clock);
        EXPECT_EQ(d.CoordSystem(), c.copied ? "WGS-84" : "");
        EXPECT_EQ(d.UTC(), c.copied ? "093000" : "");
        EXPECT_EQ(d.Satellites(), c.copied ? 9 : 0);
        EXPECT_EQ(d.Altitude_M(), c.copied ? 30.0f : 0.0f);
        EXPECT_EQ(d.Longitude_Dec(), c.copied ? -73.5f : 0.0f);
        EXPECT_EQ(d.BaseStationID(), c.copied ? "0042" : "");
    }
    // A receiver that never had a fix reports the zero date-time.
    gps.dateOfLast = core::DateTime{};
    d.GPS_Fill(gps, clock);
    EXPECT_EQ(d.Latitude(), "");
}

}  // namespace
