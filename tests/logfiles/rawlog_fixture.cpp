/*
 * Builds, loads and compares log sessions for the raw log tests. A session is filled with values
 * computed from point and sample indices, a log file is read into a session through the section
 * readers, and two sessions are checked against each other with GoogleTest. Nothing here writes
 * the file: loadLog expects one at its path. The kind passed to the three helpers has to match,
 * because it selects the switches, the readers and the fields compared.
 */
#include "rawlog_fixture.h"

#include <gtest/gtest.h>

namespace rawlogtest {

// Both counts must be at least 1. The record and the arrays take the last index rather than the
// count, so 10 points of 50 samples give DataPoints 9 and WavePoints 49.
void fillLog(Session& s, Kind kind, std::int32_t points, std::int32_t samples, float depthBase) {
    auto& m = s.modes;
    auto& a = s.arrays;
    auto& d = s.data;
    // The switches come first because the number of data sets, the allocation and the columns
    // filled below all depend on them.
    m.gO2Mode = kind == Kind::O2;
    m.gColorMode = kind == Kind::Color;
    m.gHDMode = kind == Kind::HD;
    m.gProcessMode = kind == Kind::DravlinCond ? core::kProcessDravlin : core::kProcessStandard;
    m.gCondOn = kind == Kind::DravlinCond || kind == Kind::HD;
    m.gPresFlowOn = kind == Kind::Standard;
    m.gLogPresFlow = m.gPresFlowOn;
    m.gBlankStored = kind != Kind::O2;
    // HD overrides the caller's sample count, so the wave matrix, the RE and the blank all get 4
    // samples whatever was asked for.
    if (kind == Kind::HD) samples = 4;

    const std::int32_t dataSets = core::dataSetsFor(m.gProcessMode, m.gCondOn);
    a.allocateForRecording(dataSets, samples - 1, m.gPresFlowOn, m.gColorMode);
    // The point loop indexes this list without a check, so points must not exceed kMaxLogPoints.
    a.gCounterList.assign(core::kMaxLogPoints, 0.0f);
    d.ZeroData();
    d.DataSets(dataSets);
    d.WavePoints(samples - 1);
    d.DataPoints(points - 1);
    // The conductivity column depends on the process mode; expectSameLog makes the same choice and
    // has to stay in step.
    const std::int32_t condCol = m.dravlin() ? 7 : 4;
    for (std::int32_t p = 0; p < points; ++p) {
        // Steps of 1/8, 1/4 and 1/2 are exact in a float, which lets expectSameLog compare with
        // plain equality. With a depthBase of 1, point 3 lies at 1.375.
        a.gDataTable(core::kColDepth, p) = depthBase + static_cast<float>(p) * 0.125f;
        a.gDataTable(core::kColRate, p) = static_cast<float>(p % 40) * 0.25f;
        if (m.gCondOn) a.gDataTable(condCol, p) = static_cast<float>(p % 100) * 0.5f;
        // Cycles from 20.0 to 21.75 in quarters, so 100 times the value is a whole number and the
        // colour derived from it loses nothing to truncation.
        if (m.gO2Mode) a.gDataTable(core::kColSignal, p) = 20.0f + static_cast<float>(p % 8) * 0.25f;
        // Runs through 0 to 4, which agrees with the Blow_Max of 4 set below once there are at
        // least five points.
        a.gBlowTable(1, p) = static_cast<float>(p % 5);
        a.gCounterList[static_cast<size_t>(p)] = static_cast<float>(p * 10);
        // Row 0 is not filled here; expectSameLog derives its expected value from the depth.
        if (m.gPresFlowOn)
            for (std::int32_t r = 1; r <= 4; ++r) a.gPresFlowTable(r, p) = static_cast<float>(p * r) * 0.125f;
        for (std::int32_t i = 0; i < samples; ++i) a.gWaveMatrix(i, p) = sampleValue(i, p);
    }
    a.trimToDataPoints(points - 1);
    d.Blow_Max(4.0f);

    // The blank is filled even for O2, where gBlankStored is off. Its values are nonzero except at
    // index 4, so they differ from the zeros expected after loading.
    a.gREWave.resize(static_cast<size_t>(samples));
    a.gBlankWave.resize(static_cast<size_t>(samples));
    for (std::int32_t i = 0; i < samples; ++i) {
        a.gREWave[static_cast<size_t>(i)] = static_cast<float>(i % 50) * 0.5f;
        a.gBlankWave[static_cast<size_t>(i)] = static_cast<float>(i) * 0.25f - 1.0f;
    }
    // Each reference gets its own constant, so two of them swapped on the way through the file
    // would show up.
    if (kind == Kind::Color) {
        a.gColorRefCal.assign(static_cast<size_t>(samples), 1.25f);
        a.gColorRefCalWhite.assign(static_cast<size_t>(samples), 2.5f);
        a.gColorRefWhite.assign(static_cast<size_t>(samples), 3.75f);
        a.gColorRefBlack.assign(static_cast<size_t>(samples), -0.5f);
        a.gColorRefMid.assign(static_cast<size_t>(samples), 7.0f);
    }

    d.Time_Start(core::DateTime{2014, 3, 7, 14, 25, 30});
    d.Time_Stop(core::DateTime{2014, 3, 7, 14, 40, 2});
    d.TimeZone("CET");
    d.Site("North yard");
    d.Client("Client A");
    d.JobNumber("J-17");
    d.mode(kind == Kind::Color ? "Color" : (kind == Kind::DravlinCond ? "Dravlin" : "ZANTO"));
    d.RYN_Unit("U7");
    d.Operator("Ann");
    d.Metric(false);
    d.Emulate(true);
    // The line break inside the note must survive the round trip, since the whole string is
    // compared.
    d.Note("two\r\nlines");
    d.Signal_MaxValue(84.5f);
    d.Signal_MaxDepth_M(3.75f);
    d.Depth_Max_M(9.5f);
    d.RE_Area(1523.25f);
    d.Blank_Area(12.75f);
    d.UTC("123519");
    d.Latitude("4807.038N");
    d.Longitude("01131.000E");
    d.CoordSystem("WGS-84");
    d.Latitude_Dec(48.1173f);
    d.Longitude_Dec(11.5167f);
    d.QualityIndicator(1);
    d.Satellites(8);
    d.HDOP(0.9f);
    d.Altitude_M(545.4f);
    d.Geoidal_Ft(154.2f);
    d.Geoidal_M(47.0f);
    d.DGPS_Age(2.5f);
    d.BaseStationID("0042");
    d.Wave_DeltaX(2e-10f);
    // Three different values, so a mix-up of positions is noticed.
    d.Cutoff_Index(0, 41);
    d.Cutoff_Index(1, 62);
    d.Cutoff_Index(2, 95);
    d.CondOffset(1.5f);
    d.Blow_Offset(0.5f);
    d.IntegrationTime(100.0f);
    d.Spec_WaveMax(1000.5f);
    d.Spec_WaveMin(340.25f);
}

// Only the O2 and Color switches are set up front. Returns false without reading DATA if DATA_INFO
// fails; otherwise the result is that of the DATA reader.
bool loadLog(Session& s, const std::string& path, Kind kind) {
    s.modes.gO2Mode = kind == Kind::O2;
    s.modes.gColorMode = kind == Kind::Color;
    s.data.File_FullPath(path);
    // The path has to be set before the first section reader runs.
    s.ctx.gLogIni.setPath(path);
    modFileIO::ReadSection_INFO(s.ctx);
    if (kind == Kind::Color) {
        modFileIO::ReadSection_STATS_Color(s.ctx);
        modFileIO::ReadSection_GPS(s.ctx);
        if (!modFileIO::ReadSection_DATA_INFO_Color(s.ctx)) return false;
        return modFileIO::ReadSection_DATA_Color(s.ctx);
    }
    modFileIO::ReadSection_STATS(s.ctx);
    modFileIO::ReadSection_GPS(s.ctx);
    if (!modFileIO::ReadSection_DATA_INFO(s.ctx)) return false;
    return modFileIO::ReadSection_DATA(s.ctx);
}

// The written session is the reference. A failed ASSERT returns from this function only, so the
// calling test carries on unless it checks for fatal failures.
void expectSameLog(const Session& w, const Session& r, Kind kind) {
    const auto& wd = w.data;
    const auto& rd = r.data;
    const std::int32_t points = wd.DataPoints() + 1;
    // These sizes are fatal checks because the loops below index both sessions by the written
    // session's point count.
    ASSERT_EQ(rd.DataPoints(), wd.DataPoints());
    ASSERT_EQ(rd.WavePoints(), wd.WavePoints());
    ASSERT_EQ(rd.DataSets(), wd.DataSets());

    // Record fields.
    EXPECT_EQ(rd.Time_Start(), wd.Time_Start());
    EXPECT_EQ(rd.Time_Stop(), wd.Time_Stop());
    EXPECT_EQ(rd.TimeZone(), wd.TimeZone());
    EXPECT_EQ(rd.Site(), wd.Site());
    EXPECT_EQ(rd.Client(), wd.Client());
    EXPECT_EQ(rd.JobNumber(), wd.JobNumber());
    EXPECT_EQ(rd.mode(), wd.mode());
    EXPECT_EQ(rd.RYN_Unit(), wd.RYN_Unit());
    EXPECT_EQ(rd.Operator(), wd.Operator());
    EXPECT_EQ(rd.Metric(), wd.Metric());
    EXPECT_EQ(rd.Emulate(), wd.Emulate());
    EXPECT_EQ(rd.Note(), wd.Note());
    EXPECT_FLOAT_EQ(rd.Depth_Max_Ft(), wd.Depth_Max_Ft());
    EXPECT_FLOAT_EQ(rd.Depth_Max_M(), wd.Depth_Max_M());
    EXPECT_EQ(rd.UTC(), wd.UTC());
    EXPECT_EQ(rd.Latitude(), wd.Latitude());
    EXPECT_EQ(rd.Longitude(), wd.Longitude());
    EXPECT_EQ(rd.CoordSystem(), wd.CoordSystem());
    EXPECT_FLOAT_EQ(rd.Latitude_Dec(), wd.Latitude_Dec());
    EXPECT_FLOAT_EQ(rd.Longitude_Dec(), wd.Longitude_Dec());
    EXPECT_EQ(rd.QualityIndicator(), wd.QualityIndicator());
    EXPECT_EQ(rd.Satellites(), wd.Satellites());
    EXPECT_FLOAT_EQ(rd.HDOP(), wd.HDOP());
    EXPECT_FLOAT_EQ(rd.Altitude_Ft(), wd.Altitude_Ft());
    EXPECT_FLOAT_EQ(rd.Altitude_M(), wd.Altitude_M());
    EXPECT_FLOAT_EQ(rd.Geoidal_Ft(), wd.Geoidal_Ft());
    EXPECT_FLOAT_EQ(rd.Geoidal_M(), wd.Geoidal_M());
    EXPECT_FLOAT_EQ(rd.DGPS_Age(), wd.DGPS_Age());
    EXPECT_EQ(rd.BaseStationID(), wd.BaseStationID());
    EXPECT_FLOAT_EQ(rd.Wave_DeltaX(), wd.Wave_DeltaX());
    EXPECT_FLOAT_EQ(rd.CondOffset(), wd.CondOffset());
    if (kind == Kind::Color) {
        EXPECT_FLOAT_EQ(rd.IntegrationTime(), wd.IntegrationTime());
        EXPECT_FLOAT_EQ(rd.Spec_WaveMax(), wd.Spec_WaveMax());
        EXPECT_FLOAT_EQ(rd.Spec_WaveMin(), wd.Spec_WaveMin());
    } else {
        EXPECT_FLOAT_EQ(rd.Signal_MaxDepth_Ft(), wd.Signal_MaxDepth_Ft());
        EXPECT_FLOAT_EQ(rd.Signal_MaxDepth_M(), wd.Signal_MaxDepth_M());
        EXPECT_FLOAT_EQ(rd.RE_Area(), wd.RE_Area());
        EXPECT_FLOAT_EQ(rd.Blank_Area(), wd.Blank_Area());
        EXPECT_FLOAT_EQ(rd.Blow_Offset(), wd.Blow_Offset());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rd.Cutoff_Index(i), wd.Cutoff_Index(i));
        // loadLog does not set these switches itself, so a match depends on the section readers
        // and the session's initial state.
        EXPECT_EQ(r.modes.gProcessMode, w.modes.gProcessMode);
        EXPECT_EQ(r.modes.gLogPresFlow, w.modes.gLogPresFlow);
        EXPECT_EQ(r.modes.gHDMode, w.modes.gHDMode);
    }
    EXPECT_EQ(r.modes.gCondOn, w.modes.gCondOn);

    // Arrays.
    const auto& wa = w.arrays;
    const auto& ra = r.arrays;
    EXPECT_EQ(ra.gWaveMatrix.values(), wa.gWaveMatrix.values());
    if (kind == Kind::Color) {
        EXPECT_EQ(ra.gColorRefCal, wa.gColorRefCal);
        EXPECT_EQ(ra.gColorRefCalWhite, wa.gColorRefCalWhite);
        EXPECT_EQ(ra.gColorRefWhite, wa.gColorRefWhite);
        EXPECT_EQ(ra.gColorRefBlack, wa.gColorRefBlack);
        EXPECT_EQ(ra.gColorRefMid, wa.gColorRefMid);
    } else {
        std::vector<float> re = wa.gREWave;
        // fillLog puts 0 at index 0, hence the adjusted copy.
        if (kind == Kind::O2) re[0] = 1.0f;  // an oxygen log's RE starts at 1
        EXPECT_EQ(ra.gREWave, re);
        if (w.modes.gBlankStored) {
            EXPECT_EQ(ra.gBlankWave, wa.gBlankWave);
        } else {
            EXPECT_EQ(ra.gBlankWave, std::vector<float>(wa.gREWave.size(), 0.0f));
        }
    }
    const std::int32_t condCol = w.modes.dravlin() ? 7 : 4;
    for (std::int32_t p = 0; p < points; ++p) {
        SCOPED_TRACE("point " + std::to_string(p));
        EXPECT_EQ(ra.gDataTable(core::kColDepth, p), wa.gDataTable(core::kColDepth, p));
        EXPECT_EQ(ra.gDataTable(core::kColRate, p), wa.gDataTable(core::kColRate, p));
        if (w.modes.gCondOn) {
            EXPECT_EQ(ra.gDataTable(condCol, p), wa.gDataTable(condCol, p));
        }
        if (kind == Kind::O2) {
            EXPECT_EQ(ra.gDataTable(core::kColSignal, p), wa.gDataTable(core::kColSignal, p));
            // Repeats the formula of RecordingHooks::o2ToColor, so the two must change together: a
            // signal of 20.75 gives 2075.
            EXPECT_EQ(
                ra.gDataTable(core::kColColor, p),
                static_cast<float>(static_cast<std::int32_t>(wa.gDataTable(core::kColSignal, p) * 100.0f)));
        }
        if (kind != Kind::HD) {
            EXPECT_EQ(ra.gBlowTable(1, p), wa.gBlowTable(1, p));
            // Row 0 is the depth shifted by the loaded offset: depth 1.0 with offset 0.5 gives
            // 1.5.
            EXPECT_EQ(ra.gBlowTable(0, p), wa.gDataTable(core::kColDepth, p) + rd.Blow_Offset());
        }
        if (w.modes.gLogPresFlow) {
            for (std::int32_t row = 1; row <= 4; ++row)
                EXPECT_EQ(ra.gPresFlowTable(row, p), wa.gPresFlowTable(row, p));
            // Row 0 is the depth plus 0.708, so depth 1.0 gives 1.708. That constant has no exact
            // float form, hence the tolerant comparison.
            EXPECT_FLOAT_EQ(ra.gPresFlowTable(0, p), wa.gDataTable(core::kColDepth, p) + 0.708f);
        }
    }
}

}  // namespace rawlogtest
