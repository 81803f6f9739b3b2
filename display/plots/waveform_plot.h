#pragma once
// The waveform plotter: one waveform (mV against sample index, spread over the
// width) in a rectangle of the current target, the area down to the baseline
// filled in the colour of each stretch's channel, the trace over it. Also the
// callout inset and the HD-mode bars.
#include "display/draw/plot_scale.h"

#include <array>
#include <cstdint>
#include <span>

namespace display {

class DrawLayer;

// Sample indices at which channels 2, 3 and 4 begin.
using ChannelBoundaries = std::array<int32_t, 3>;

// fillChoice: 0 (or below -4) colours each stretch by channel; -1..-4 fill with channel 1..4's
// colour; above 0 the colour itself. traceColour -1 draws the trace in black.
// The plot is skipped when the waveform has fewer than two samples, the rectangle no width or
// the waveform range no height.
void DrawWaveform(DrawLayer& layer, std::span<const float> wave, float top, float left, float height, float width,
                  const PlotScale& scale, int32_t fillChoice, bool traceOnly, int32_t traceColour,
                  const ChannelBoundaries& boundaries);

// Four channel values as bars standing on the bottom edge.
void DrawHDBars(DrawLayer& layer, std::span<const float> values, float top, float left, float height, float width,
                const PlotScale& scale);

// A callout slot's waveform (or bars in HD mode) on the slot's own range; the record's waveform
// range is put back afterwards.
void DrawWaveformInset(DrawLayer& layer, int32_t slot, std::span<const float> calloutWave, float top, float left,
                       float height, float width, PlotScale& scale, bool hdMode, const ChannelBoundaries& boundaries);

}  // namespace display
