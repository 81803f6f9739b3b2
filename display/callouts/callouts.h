#pragma once
// The five callout slots: capturing the cursor's pick into a slot, the
// colour-mode range strips, the common scale from the callouts, clearing,
// moving a slot onto another, the keys and drops that start a capture, each
// slot's plot range and HD bars, and the decay fit of a slot with its
// lifetime line. The callout window (frmCallout) shows what this leaves in
// `slotViews` whenever onSlotChanged runs.
#include "display/cursor/display_host.h"
#include "display/cursor/pick_state.h"
#include "display/draw/plot_scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class cRYN_Data;
class cRYN_Waveform;
class Desktop;
struct LogArrays;
struct Modes;
class Settings;
template <typename T>
class PointTable;
}  // namespace core

namespace display {

class DepthCursor;
class DrawLayer;
class WaveView;

inline constexpr int kCalloutSlots = 5;
// HD bars of a slot (twips): the base line, the limits and the cleared state.
inline constexpr int kCalloutBarBase = 1065;
inline constexpr int kCalloutBarMax = 1035;
inline constexpr int kCalloutBarMin = 30;
inline constexpr int kCalloutBarClearedTop = 1050;
inline constexpr int kCalloutBarClearedHeight = 15;

// "Callout n" (n = slot + 1).
std::string calloutFrameCaption(int slot);

// The value range of a waveform slot for a scale mode (0..3). A custom maximum below the floor
// (1 in HD mode, 5 in Dravlin processing, else 10) is written back into customMax.
struct CalloutRange {
    float min = 0, max = 0;
};
CalloutRange calloutRange(int mode, std::span<const float> wave, float reWaveMax, int32_t firstBoundary, bool hdMode,
                          bool dravlin, const std::string& customMin, std::string& customMax);

// Height of a slot's HD bar (twips, 30 ... 1035) for a channel value on the slot's maximum.
int calloutBarHeight(float value, float maximum);

// "Tau: " and the four lifetimes: below 100 with one decimal, else whole.
std::string tauText(const std::array<float, 4>& tau);

// The point with the strongest positive signal deeper than top and not deeper than bottom,
// walking the points 0..lastPoint in order while their depth is not beyond bottom; -1 when
// no point of the range has a positive signal.
int32_t strongestPoint(const core::PointTable<float>& table, int32_t lastPoint, float top, float bottom);

// Draws the fit curves (row 4 white, the channels in their colours, channel `onTop` last) in a
// rectangle of the current target. Returns 1 when it drew, 0 without curves.
int Fit_DrawCurve(DrawLayer& layer, const FitCurves& curves, int onTop, float top, float left, float height,
                  float width, const PlotScale& scale, const std::array<int32_t, 3>& boundaries);

struct SlotView {
    std::string caption;   // fraCallout(k).Caption
    bool blank = true;     // nothing drawn (an empty or cleared slot)
    bool strip = false;    // a colour-mode depth strip
    std::array<int, 4> barHeight{kCalloutBarClearedHeight, kCalloutBarClearedHeight, kCalloutBarClearedHeight,
                                 kCalloutBarClearedHeight};
    std::array<int, 4> barTop{kCalloutBarClearedTop, kCalloutBarClearedTop, kCalloutBarClearedTop,
                              kCalloutBarClearedTop};
};

// What can be dropped on a slot.
enum class DropSource { CursorLabel, WaveformPlot, SlotPlot, Other };

class Callouts {
public:
    Callouts(core::LogArrays& log, core::Modes& modes, core::cRYN_Data& record, core::cRYN_Waveform& wave,
             core::Settings& settings, core::Desktop& desktop, PickState& pick, PlotScale& scale, DisplayHost& host,
             DepthCursor& cursor, WaveView& waveView);

    std::array<SlotView, kCalloutSlots> slotViews;
    // frmCallout.PendingShift: the shift state of the next capture (1 Shift, 2 Ctrl, 4 Alt).
    int PendingShift = 0;
    // Runs after a slot's content or caption changed (the window redraws the slot).
    std::function<void(int)> onSlotChanged;
    // Fits of unchanged slotViews are reused (off: every draw fits again).
    bool reuseFits = true;
    int fitsRun = 0;

    void Callout_Capture(int slot, int& shift);
    void Callout_SetCaption(int slot);
    void Callout_AutoScale(float step);
    void Callouts_Clear(int mode);
    void Callout_ClearOne(int mode, int slot);
    // The slot's range into the plot scale and its bars; then the window draws it.
    void Callout_PlotWave(int slot);
    void Callout_PlotStrip(int slot);
    void plotAll();

    // frmCallout's public procedures and handlers.
    void cmdLoadCurrWave_Click(int index);
    void MyShift(int shift) { PendingShift = shift; }
    void chkTxt_Click(int index, bool ticked);
    // A drop on slot `index`; sourceIndex is the dragged control's index.
    void picWave_DragDrop(int index, DropSource source, int sourceIndex);
    // Enter and the keys 1 to 5 of the log window (fromLogWindow: the shift state is taken) and
    // the waveform window. Returns true when the key was one of them.
    bool captureKey(int keyCode, int shift, bool fromLogWindow);
    // The first slot whose caption has no capture yet; -1 when all are taken.
    int freeSlot() const;

    // The decay fit of a slot: its lifetime line, and unless fits are not displayed the curves
    // drawn on the slot's range (layer may be null: no drawing). Returns 1 when it drew.
    int Fit_ShowTau(DrawLayer* layer, int slot, PlotScale& scale, float top, float left, float height, float width);

    std::array<int32_t, 3> boundaries() const;
    bool isEmpty(int slot) const;

private:
    void slotChanged(int slot);
    std::string label(int slot) const;
    void setLabel(int slot, const std::string& text);
    // Places the cursor on a slot's stored pick again (RE, background, point or range).
    void recreatePick(float top, float bottom, int16_t first, int16_t last);

    struct FitCache {
        std::vector<float> wave;
        std::array<float, 4> tau{};
        FitCurves curves;
        bool valid = false;
    };

    core::LogArrays& log_;
    core::Modes& modes_;
    core::cRYN_Data& record_;
    core::cRYN_Waveform& wave_;
    core::Settings& settings_;
    core::Desktop& desktop_;
    PickState& pick_;
    PlotScale& scale_;
    DisplayHost& host_;
    DepthCursor& cursor_;
    WaveView& waveView_;
    std::array<FitCache, kCalloutSlots> fits_{};
};

}  // namespace display
