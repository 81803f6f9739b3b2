#pragma once
// The channel colour presets: the fill colours of the four waveform channels and
// the channels that drive red, green, blue and the off colour of a waveform's
// mixed colour, set together.
#include "display/draw/plot_scale.h"

namespace core {
class Prompter;
class cRYN_Waveform;
}  // namespace core

namespace display {

inline constexpr const char* kOldSchoolQuestion = "Set to 'old school' ZANTO (yes) or 'old school' Dravlin (no)?";

// The standard preset (start-up, and the old colouring option switched off).
void Color_SetupIndices(PlotScale& scale, core::cRYN_Waveform& processor);
// Asks which old scheme to use and sets it (the old colouring option switched on).
void Color_OldSchoolChoice(PlotScale& scale, core::cRYN_Waveform& processor, core::Prompter& prompter);

}  // namespace display
