/*
 * Chooses between resizing and rebuilding a waveform block, once negative sizes are refused with
 * the block still untouched.
 */
#include "core/wave_block.h"

#include <stdexcept>

namespace core {

void shapeWaveBlock(PointTable<float>& block, std::int32_t samples, std::int32_t points) {
    if (samples < 0 || points < 0) throw std::invalid_argument("PointTable: negative size");
    if (block.itemCount() == samples) {
        block.resizePoints(points);
        return;
    }
    block.assignFresh(samples, points);
}

}  // namespace core
