#pragma once
// The mode and state switches of the program: how a log is recorded and
// processed, and the guard flags of the long-running loops.
//
// One instance is owned by the hub and handed by reference to whoever reads or
// sets the switches; nothing here is a global. Every switch starts cleared (0,
// false), as at program start before the command line and options are applied.

#include <cstdint>

namespace core {

// Values of Modes::gProcessMode.
inline constexpr std::int32_t kProcessStandard = 0;  // ZANTO (and "KILD 2") processing
inline constexpr std::int32_t kProcessDravlin = 1;   // Dravlin processing

struct Modes {
    // 0 standard, 1 Dravlin: selects the data columns, the scatter normalisation,
    // the background handling and the plot choices.
    std::int32_t gProcessMode = kProcessStandard;

    bool gColorMode = false;        // colour (spectrometer) mode: colour loaders and writers, ".clr" files
    bool gO2Mode = false;           // oxygen mode: data column 1 holds the oxygen value, ".o2" files
    bool gHDMode = false;           // HD-board mode: four integrator values stand for the waveform
    bool gMetric = false;           // depths in m and rates in cm/s instead of ft and in/s
    bool gUnitsConverted = false;   // the opened log's depths were converted to the forced display unit
    bool gCondOn = false;           // the log has a conductivity column
    bool gPresFlowOn = false;       // the pressure and flow module is in use
    bool gLogPresFlow = false;      // the current log carries pressure and flow data
    bool gBaselineOn = false;       // subtract LogArrays::gBaselineWave from each waveform before analysis
    bool gBlankStored = false;      // a background waveform is kept with the log
    bool gFixedCutoffs = false;     // channel boundaries always at samples 30, 60, 90
    bool gRERules = false;          // the RE boundary threshold is the operator's value
    bool gContinuousDepth = false;  // every acquisition pass stores a step regardless of depth
    bool gLifetimeOn = false;       // decay fitting of each waveform

    // Program version as major x 100 + minor x 10 + revision: the program's own
    // at start-up, replaced by the opened log's (0 when the log has none). The
    // waveform processor compares it with 214.
    float gLogVersion = 0.0f;

    // Guards of the long loops that yield to events.
    bool gAcquiring = false;    // a log is being recorded
    bool gLoopRunning = false;  // the recording loop is running
    bool gLoading = false;      // a log is being opened
    bool gQuietLoad = false;    // the quiet argument of the last log load

    bool dravlin() const { return gProcessMode == kProcessDravlin; }
};

}  // namespace core
