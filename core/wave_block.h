#pragma once
// Memory of a log's waveform block (LogArrays::gWaveMatrix) as a load gets it.

#include <cstdint>

#include "core/point_table.h"

namespace core {

// Shapes a waveform block (samples x points) that a load is about to
// overwrite whole. A block of the same waveform length keeps its memory (a
// spare one from an earlier log) and its contents; any other is shaped anew
// in fresh memory, zeros: from table_memory::kFreshBytes on, memory of its
// own from the system, which the read is the first to write (not heap memory
// filled with zeros first, faulting in page by page past what the open's
// heap has made present).
void shapeWaveBlock(PointTable<float>& block, std::int32_t samples, std::int32_t points);

}  // namespace core
