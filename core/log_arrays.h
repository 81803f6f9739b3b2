#pragma once
// The columns and waveforms of the current log, its reference waveforms and the
// per-point side tables.
//
// One instance is owned by the hub and handed by reference to acquisition (which
// allocates and fills it while recording), the raw-log reader and reprocessing
// (which fill it when a log is opened) and to the processor, writers, display,
// output and analysis (which read it). Nothing here is a global.
//
// Conventions (every table below):
//  - indices start at 0; the log's stored upper bounds (cRYN_Data::DataPoints,
//    WavePoints, DataSets, the raw-log keys "Data_Points", "Wave_Points",
//    "Data_Cols") are counts minus one;
//  - two-dimensional tables are PointTable<T> indexed (item, point), item
//    fastest, so one data-table row or one waveform is contiguous;
//    gWaveMatrix.data() is exactly the raw log's binary waveform block;
//  - waveform samples in mV, sample interval in s, channel areas in pVs, the
//    signal in % RE, depths in ft (m when Modes::gMetric).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/point_table.h"

namespace core {

// A log holds at most this many points (indices 0..10000).
inline constexpr std::int32_t kMaxLogPoints = 10001;
// Callout slots 0..4.
inline constexpr std::int32_t kCalloutSlots = 5;
// Extra-plot slots 0..9.
inline constexpr std::int32_t kExtraPlotSlots = 10;
// Feet per metre, as a Single.
inline constexpr float kFeetPerMetre = 3.28084f;
// A waveform area is the sum of its samples (mV) x the sample interval (s) x 1e9, in pVs.
inline constexpr double kAreaScale = 1e9;

// Columns of gDataTable and gDataRow.
inline constexpr std::int32_t kColDepth = 0;        // depth of the step
inline constexpr std::int32_t kColSignal = 1;       // % RE; oxygen value in O2 mode; 1.0 in colour mode
inline constexpr std::int32_t kColColor = 2;        // GDI colour held in a float
inline constexpr std::int32_t kColRate = 3;         // push rate
inline constexpr std::int32_t kColScatter = 4;      // Dravlin: scatter sum in % of the RE's
inline constexpr std::int32_t kColFluor = 5;        // Dravlin: fluorescence sum in % of the RE's
inline constexpr std::int32_t kColColorInvert = 6;  // Dravlin: inverted colour
// The conductivity column, when the log has one, is the last: DataSets.

// Upper column index of gDataTable (DataSets): 3 in standard, colour and O2 logs,
// 6 in Dravlin logs, plus 1 with a conductivity column.
inline std::int32_t dataSetsFor(std::int32_t processMode, bool condOn) {
    return (processMode == 1 ? 6 : 3) + (condOn ? 1 : 0);
}

struct LogArrays {
    // --- log tables and rows ---
    PointTable<float> gDataTable;           // (0..DataSets, points): one row per stored depth step
    std::vector<float> gDataRow;            // (0..DataSets): the row being stored, or the row shown
    PointTable<float> gChannelTable;        // (0..3, points): channel areas Ch1..Ch4 (pVs)
    std::vector<float> gChannelRow;         // (0..3): channel areas of the point being stored
    std::vector<bool> gPointCut;            // (points): the point is cut by the classification cut-offs
    PointTable<float> gWaveMatrix;          // (0..WavePoints, points): every stored waveform (mV)
    std::vector<float> gWave;               // (0..WavePoints): the waveform being processed or shown
    PointTable<float> gBlowTable;           // (0..2, points): depth + Blow_Offset, blow count, GDI colour
    PointTable<float> gPresFlowTable;       // (0..4, points): depth, TIME, PRES_UP, PRES_DOWN, FLOW_UP
    std::vector<float> gPresFlowRow;        // (0..4): pressure and flow row of the point being stored
    std::vector<float> gCounterList;        // (0..10000): raw depth-counter reading per point
    PointTable<std::string> gMunsellTable;  // (0..2, 0..10000): colour mode hue, value, chroma texts
    std::vector<std::string> gMunsellRow;   // (0..2): hue, value, chroma of the point being stored
    PointTable<float> gIntervalAvg;         // (0..1, 0..n): interval averages of the signal
    std::int32_t gDataIndex = 0;            // point index of the step being stored
    std::int32_t gDataSets = 3;             // DataSets chosen for the next log

    // --- reference and auxiliary waveforms ---
    std::vector<float> gREWave;            // reference-emitter waveform
    std::vector<float> gBlankWave;         // background waveform
    std::vector<float> gBaselineWave;      // subtracted from every waveform while Modes::gBaselineOn
    PointTable<float> gCalloutWaves;       // (0..WavePoints, 0..4): the waveform of each callout slot
    std::vector<float> gColorRefCal;       // colour reference Cal_Spec
    std::vector<float> gColorRefCalWhite;  // Cal_White
    std::vector<float> gColorRefBlack;     // Ref_Black
    std::vector<float> gColorRefWhite;     // Ref_White
    std::vector<float> gColorRefMid;       // Ref_Mid
    PointTable<float> gDVColorScale;       // (0..2, points): Dravlin colour scale: depth, column 4, scale
    bool gDVColorScaleOn = false;          // gDVColorScale is valid
    // Decoded records of the HD board's latest data packet (field, record), field fastest.
    PointTable<float> gHDRecords;

    // --- extra plots ---
    PointTable<float> gExtraPlotData;  // (column, point): column 0 the log's depths, then the plots
    std::array<std::int32_t, kExtraPlotSlots> gExtraPlotColumn{};
    std::array<float, kExtraPlotSlots> gExtraPlotMin{};
    std::array<float, kExtraPlotSlots> gExtraPlotMax{};
    std::array<float, kExtraPlotSlots> gExtraPlotFactor{};
    std::array<float, kExtraPlotSlots> gExtraPlotDepthOffset{};
    std::array<bool, kExtraPlotSlots> gExtraPlotMultiCol{};
    std::array<bool, kExtraPlotSlots> gExtraPlotMunsell{};
    std::array<std::string, kExtraPlotSlots> gExtraPlotTitle{};
    std::int16_t gExtraPlotCount = 0;

    // Log start: the per-point tables (gCounterList too) for kMaxLogPoints
    // points, the waveform arrays for wavePoints + 1 samples, gIntervalAvg to a
    // single zero entry (0..1, 0..0), the pressure and flow table only with
    // presFlowOn, the Munsell tables only in colour mode. The background
    // waveform is left alone: a fresh one belongs to the new log. Sets gDataIndex 0.
    // The record's statistics are zeroed by the caller (cRYN_Data::ZeroData).
    void allocateForRecording(std::int32_t dataSets, std::int32_t wavePoints, bool presFlowOn,
                              bool colorMode);

    // Log end: gDataTable and gWaveMatrix keep points 0..dataPoints (contents
    // kept); the other per-point tables keep their kMaxLogPoints points.
    void trimToDataPoints(std::int32_t dataPoints);
};

}  // namespace core
