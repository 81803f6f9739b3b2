#pragma once
// The cursor and callout side of opening a log: the plot-scheme reader
// re-creates each stored callout's pick and captures it through these hooks.
#include "logfiles/plot_scheme.h"

namespace display {

class Callouts;
class DepthCursor;
class WaveView;

class CalloutSchemeHooks : public modFileIO::PlotFileHooks {
public:
    CalloutSchemeHooks(Callouts& callouts, DepthCursor& cursor, WaveView& waveView)
        : callouts_(callouts), cursor_(cursor), waveView_(waveView) {}

    void Callouts_Clear(int mode) override;
    void Wave_PlotREorBlank(int index) override;
    void Wave_PlotColorRef(int index) override;
    void Cursor_ShowIndex(std::int16_t first, std::int16_t last, int rangeFlag) override;
    void Cursor_GoToDepth(float top, float bottom, int rangeFlag) override;
    void Callout_Capture(int slot, int mode) override;
    void Callout_SetCaption(int slot) override;

private:
    Callouts& callouts_;
    DepthCursor& cursor_;
    WaveView& waveView_;
};

}  // namespace display
