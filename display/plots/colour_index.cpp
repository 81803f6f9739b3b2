/*
 * Sets a channel's fill colour and its role in the waveform's colour mixing together, so an
 * entry's position in gChannelColors has to match the channel number given to the processor. The
 * colours are GDI integers, so 0xFF0000 is blue.
 */
#include "display/plots/colour_index.h"

#include "core/prompter.h"
#include "core/waveform.h"
#include "display/draw/gdi_colour.h"

namespace display {

void Color_SetupIndices(PlotScale& scale, core::cRYN_Waveform& processor) {
    const int32_t orange = rgb(255, 102, 0);
    // Orange is entry 2, hence off-colour channel 2 and the same orange in SetupColor.
    scale.gChannelColors = {0xFF0000, 0x00FF00, orange, 0x0000FF};
    processor.Color_IndexBlue(0);
    processor.Color_IndexGreen(1);
    processor.Color_IndexOffColor(2);
    processor.Color_IndexRed(3);
    processor.SetupColor(orange);
}

void Color_OldSchoolChoice(PlotScale& scale, core::cRYN_Waveform& processor, core::Prompter& prompter) {
    // The two answers differ only in whether red or green sits on channel 1, with the other on
    // channel 2.
    const bool zanto = prompter.yesNo(kOldSchoolQuestion, "", core::MessageIcon::Question);
    if (zanto) {
        scale.gChannelColors = {0xFF0000, 0x00FF00, 0x0000FF, kSystemGrayText};
        processor.Color_IndexBlue(0);
        processor.Color_IndexGreen(1);
        processor.Color_IndexRed(2);
    } else {
        scale.gChannelColors = {0xFF0000, 0x0000FF, 0x00FF00, kSystemGrayText};
        processor.Color_IndexBlue(0);
        processor.Color_IndexGreen(2);
        processor.Color_IndexRed(1);
    }
    // Shared by both schemes, since each puts the grey in entry 3.
    processor.Color_IndexOffColor(3);
    processor.SetupColor(kSystemGrayText);
}

}  // namespace display
