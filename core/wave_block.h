#pragma once
// Memory of a log's waveform block (LogArrays::gWaveMatrix) as a load gets it.

#include <cstdint>

#include "core/point_table.h"

namespace core {

// Shapes a waveform block (samples x points) that a load is about to
// overwrite whole. A block of the same waveform length keeps its memory (a
// spare one from an earlier log) and its contents; any other is shaped anew
// in fresh memory, zeros (a large block from the system in one call, rather
// than page by page as the zeros and then the file's bytes first touch it).
void shapeWaveBlock(PointTable<float>& block, std::int32_t samples, std::int32_t points);

}  // namespace core
