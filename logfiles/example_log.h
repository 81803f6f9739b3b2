#pragma once
// A synthetic but realistic LIF log, built the way acquisition builds one:
// an RE and one four-pulse waveform per depth step from the processor's
// Wave_Create, with a fluorescence response that rises and falls with depth.
// Deterministic (no random numbers), so the example log and the benchmark
// logs are the same on every machine.

#include <cstdint>

#include "logfiles/file_io.h"

namespace core {
class cRYN_Waveform;
}

namespace modFileIO {

// Fills the context's log with `points` depth steps of `samples` samples
// (samples >= 200), processing every waveform with `wave` as acquisition
// would, and completes the record. The log is left as at log end, ready for
// SaveRaw_LIF.
void FillExampleLog(Context& ctx, core::cRYN_Waveform& wave, std::int32_t points, std::int32_t samples);

}  // namespace modFileIO
