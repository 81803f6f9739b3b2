/*
 * Works out what the waveform window shows, leaves it in state and then tells the window through
 * onPlotted. Wave_Plot is the common way in: it hands over to Wave_PlotIntegrals in HD mode and
 * otherwise fills the range and figures for colour or standard mode from the log arrays, the
 * settings and the waveform processor. Wave_PlotREorBlank and Wave_PlotColorRef first replace the
 * current waveform and refill the data and channel rows, because the plot reads its channel
 * figures and colour from those rows. Log arrays, plot scale and pick are held by reference, so
 * changes made here outlive the call.
 */
#include "display/cursor/wave_view.h"

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/wave_color.h"
#include "core/waveform.h"

#include <algorithm>
#include <cmath>

namespace display {

std::string shownZero() { return core::regional::formatNumber(0.0, "0.0"); }

namespace {

// A channel of exactly 0 counts as 1 in the sums that serve as divisors: four empty channels sum
// to 4, and their shares come out as 0% instead of 0 / 0.
float nonZero(float v) { return v == 0.0f ? 1.0f : v; }

// A selection outside 0..3, such as a negative index for no choice, falls back to 0, the scale on
// the waveform's own maximum.
int scaleMode(const core::Settings& settings) {
    const int m = settings.selectedIndex("Tab", "optWaveformScale");
    return m < 0 || m > 3 ? 0 : m;
}

}  // namespace

// Modes 0 to 2 leave a tenth of headroom above the chosen peak and start at -1. A peak of 200
// gives -1 to 220; a peak of 8 gives 8.8, which is raised to 10 in standard processing but kept in
// Dravlin processing, where the floor is 5.
WaveRange waveScale(int mode, float waveMax, float reMax, float fluorMax, std::string customMin,
                    std::string& customMax, bool dravlin) {
    const float floor = dravlin ? 5.0f : 10.0f;
    WaveRange r{-1.0f, 0.0f};
    switch (mode) {
        case 1: r.max = 1.1f * reMax; break;
        case 2: r.max = 1.1f * fluorMax; break;
        case 3:
            r.min = core::modTools::TextBoxToSingle(customMin);
            r.max = core::modTools::TextBoxToSingle(customMax);
            // Only the text is corrected here. The number gets the same floor after the switch, so
            // the text box and the range agree.
            if (r.max < floor) customMax = dravlin ? "5" : "10";
            break;
        default: r.max = 1.1f * waveMax; break;
    }
    if (r.max < floor) r.max = floor;
    return r;
}

// Rounds to whole twips and then limits the result: 50 on a maximum of 100 is 1582.5, which rounds
// to the even 1582 in the default rounding mode.
int waveBarHeight(float value, float maximum) {
    const double h = std::nearbyint(static_cast<double>(value) / maximum * kWaveBarMax);
    // Only NaN differs from itself, as from 0 / 0. It must be caught before the cast to int, which
    // is undefined for it; infinite results are limited by the clamp.
    if (!(h == h)) return kWaveBarMin;
    return static_cast<int>(std::clamp(h, static_cast<double>(kWaveBarMin), static_cast<double>(kWaveBarMax)));
}

std::vector<float> reflectance(std::span<const float> spectrum, std::span<const float> calibration) {
    std::vector<float> out(spectrum.size(), 0.0f);
    for (size_t i = 0; i < spectrum.size(); ++i) {
        // 50 against a calibration of 200 gives 25. Skipped samples keep the 0 that out was filled
        // with.
        if (i < calibration.size() && calibration[i] != 0.0f)
            out[i] = static_cast<float>(static_cast<double>(spectrum[i]) / calibration[i] * 100.0);
    }
    return out;
}

std::array<int32_t, 3> WaveView::boundaries() const {
    // The processor's boundaries: those of the RE in use, also while a log
    // records (the log's record takes them only when the log ends).
    return {wave_.Cutoff_lIndex(0), wave_.Cutoff_lIndex(1), wave_.Cutoff_lIndex(2)};
}

void WaveView::refreshed() {
    // The callback may be unset, and calling an empty std::function throws.
    if (onPlotted) onPlotted();
}

void WaveView::Wave_Plot(bool hideFit) {
    if (modes_.gHDMode) {
        Wave_PlotIntegrals();
        return;
    }
    // Without a waveform the state keeps its last content and the window is not told to redraw.
    if (log_.gWave.empty()) return;
    WaveViewState& s = state;
    s.hdMode = false;
    s.colourMode = modes_.gColorMode;
    // A plot that gets this far hides the ratio, so Wave_PlotREorBlank can only show it after its
    // plot.
    s.txtRatioVisible = false;

    if (!modes_.gColorMode) {
        std::string customMax = settings_.text("Tab", "txtCalloutMax");
        const std::string before = customMax;
        const WaveRange r = waveScale(scaleMode(settings_), wave_.Wave_WaveMax(), wave_.RE_WaveMax(),
                                      wave_.Wave_FluorMax(), settings_.text("Tab", "txtCalloutMin"), customMax,
                                      modes_.dravlin());
        // waveScale may have raised the custom maximum text; the setting is written only when it
        // really changed.
        if (customMax != before) settings_.setText("Tab", "txtCalloutMax", customMax);
        scale_.gWaveMin = r.min;
        scale_.gWaveMax = r.max;
        s.plotted = log_.gWave;
    } else {
        // The colour processor's figures of the spectrum it processed last (the recording's, a
        // reference's or the cursor's).
        host_.colourFigures(lastColour);
        scale_.gChannelColors = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
        const bool reflect = settings_.checked("Tab", "chkColor_PlotReflect");
        s.plotted = reflect ? reflectance(log_.gWave, log_.gColorRefCal) : log_.gWave;
        // A fixed scale goes before the reflectance range. If its maximum lies below its minimum,
        // the minimum drops to 0: 50 and 20 become 0 to 20.
        if (settings_.checked("Tab", "chkWave_FixScale_Clr")) {
            scale_.gWaveMin = core::modTools::TextBoxToSingle(settings_.text("Tab", "txtWaveScale_Clr", 0));
            scale_.gWaveMax = core::modTools::TextBoxToSingle(settings_.text("Tab", "txtWaveScale_Clr", 1));
            if (scale_.gWaveMax < scale_.gWaveMin) scale_.gWaveMin = 0;
        } else if (reflect) {
            scale_.gWaveMin = 0;
            scale_.gWaveMax = 110;
        } else {
            float m = 0;
            // While the loop runs the peak comes from the colour processor's last result,
            // otherwise from the current waveform itself.
            if (modes_.gLoopRunning)
                m = lastColour.waveMax;
            else if (!log_.gWave.empty())
                m = *std::max_element(log_.gWave.begin(), log_.gWave.end());
            scale_.gWaveMin = -1;
            scale_.gWaveMax = 1.1f * m;
        }
    }

    s.fraOptChanVisible = modes_.gLifetimeOn && !hideFit;
    // Limited to rows 0..3 of the fit curves, the channel curves. drawFit also needs all five
    // rows, so the chosen row exists whenever the overlay is on.
    s.fitChannel = std::clamp(optChan, 0, 3);
    s.drawFit = s.fraOptChanVisible && !pick_.gFitNoDisplay && !pick_.gFitCurves.empty() && !modes_.gColorMode;
    s.axisMin = scale_.gWaveMin;
    s.axisMax = scale_.gWaveMax;

    if (modes_.gColorMode) {
        for (int i = 0; i < 3; ++i) {
            // A channel row that is too short shows 0 for the missing coordinates.
            const float v = i < static_cast<int>(log_.gChannelRow.size()) ? log_.gChannelRow[static_cast<size_t>(i)] : 0;
            s.txtXYZ[static_cast<size_t>(i)] = core::regional::formatNumber(v, "#0.0");
            s.txtRGB[static_cast<size_t>(i)] = std::to_string(lastColour.rgbParts[static_cast<size_t>(i)]);
            s.txtMunsell[static_cast<size_t>(i)] = lastColour.munsell[static_cast<size_t>(i)];
        }
        s.txtMunsell[3] = core::regional::formatNumber(lastColour.munsellError, "#0.0");
        s.lblMaxCounts_Raw.clear();
        // The colour panel's swatch shows the spectrum's colour too.
        Wave_ShowColor(static_cast<int32_t>(std::nearbyint(log_.gDataRow.size() > 2 ? log_.gDataRow[2] : 0.0f)));
        refreshed();
        return;
    }

    std::array<float, 4> ch{};
    for (size_t i = 0; i < 4 && i < log_.gChannelRow.size(); ++i) ch[i] = log_.gChannelRow[i];
    // The totals use 1 for each zero channel, the single figures do not: 100, 0, 45 and 15 are
    // shown as they are, with a total of 161.
    const float total = nonZero(ch[0]) + nonZero(ch[1]) + nonZero(ch[2]) + nonZero(ch[3]);
    const float fluor = nonZero(ch[1]) + nonZero(ch[2]) + nonZero(ch[3]);
    s.txtpVs0Red = wave_.NormalizeByScatter() && wave_.ScatterMin() && ch[0] < 10.0f;
    // Slots 0..3 hold the channels, 4 the total and 5..8 the shares. Channels 100, 40, 45 and 15
    // give 50.0%, 20.0%, 22.5% and 7.5% of 200.
    for (size_t i = 0; i < 4; ++i) {
        s.txtpVs[i] = core::regional::formatNumber(ch[i], "#0");
        if (!modes_.dravlin()) s.txtpVs[i + 5] = core::regional::formatNumber(ch[i] / std::fabs(total) * 100.0f, "#0.0") + "%";
    }
    // Dravlin processing relates channels 1..3 to their own sum and uses slot 5 for that sum over
    // channel 0. The same 100, 40, 45 and 15 give 1.0, 40.0%, 45.0% and 15.0%; a channel 0 of 0
    // gives a ratio of 0 instead of a division by zero.
    if (modes_.dravlin()) {
        for (size_t i = 1; i < 4; ++i)
            s.txtpVs[i + 5] = core::regional::formatNumber(ch[i] / std::fabs(fluor) * 100.0f, "#0.0") + "%";
        s.txtpVs[5] = core::regional::formatNumber(ch[0] == 0.0f ? 0.0f : fluor / ch[0], "#0.0");
    }
    s.txtpVs[4] = core::regional::formatNumber(total, "#0");
    s.lblSignal = core::regional::formatNumber(wave_.Wave_Signal(), "#0.0");
    const float c = log_.gDataRow.size() > 2 ? log_.gDataRow[2] : 0.0f;
    Wave_ShowColor(static_cast<int32_t>(std::nearbyint(c)));
    refreshed();
}

// Puts its range only into state and leaves the shared plot scale and the plotted waveform as they
// were. The custom minimum sets the axis only; bar heights are worked out from 0 to the maximum.
void WaveView::Wave_PlotIntegrals() {
    WaveViewState& s = state;
    s.hdMode = true;
    s.colourMode = false;
    std::array<float, 4> ch{};
    for (size_t i = 0; i < 4 && i < log_.gChannelRow.size(); ++i) ch[i] = log_.gChannelRow[i];
    float min = 0, max = 0;
    switch (scaleMode(settings_)) {
        case 1: max = 1.1f * wave_.RE_WaveMax(); break;
        case 2: max = 1.1f * wave_.Wave_FluorMax(); break;
        case 3:
            min = core::modTools::TextBoxToSingle(settings_.text("Tab", "txtCalloutMin"));
            max = core::modTools::TextBoxToSingle(settings_.text("Tab", "txtCalloutMax"));
            break;
        default: max = 1.1f * wave_.Wave_WaveMax(); break;
    }
    if (max < 1) max = 1;
    const int32_t intMs = host_.hdIntegrationMs();
    for (size_t i = 0; i < 4; ++i) {
        s.barHeight[i] = waveBarHeight(ch[i], max);
        s.barTop[i] = kWaveBarBase - s.barHeight[i];
        s.txtInt[i] = core::regional::formatNumber(ch[i], "#0.00");
        // Scales the channel to 1000 ms: 50 in 200 ms gives 250. An integration time below 1 ms
        // shows a dash and avoids the division.
        s.txtInt[i + 12] =
            intMs >= 1 ? core::regional::formatNumber(static_cast<double>(ch[i]) / intMs * 1000.0, "#0") : std::string("-");
        s.txtInt[i + 4] = "-";
    }
    const std::vector<float> rec = host_.hdIntegratorRecord();
    // The record's values start at element 4. A record of six fills two slots, and the others keep
    // the dash set above.
    if (rec.size() >= 6)
        for (size_t i = 0; i < 4 && 4 + i < rec.size(); ++i) s.txtInt[4 + i] = core::regional::formatNumber(rec[4 + i], "#0.00");
    s.axisMin = min;
    s.axisMax = max;
    if (!wave_.NormalizeByScatter()) {
        s.txtInt[8] = s.txtInt[9] = s.txtInt[10] = "-";
    } else {
        s.txtInt[8] = core::regional::formatNumber(wave_.Wave_ScatSum() / wave_.RE_ScatSum(true) * 100.0f, "#0.0");
        s.txtInt[9] = core::regional::formatNumber(wave_.Wave_FluorSum() / wave_.RE_FluorSum(true) * 100.0f, "#0.0");
        s.txtInt[10] = core::regional::formatNumber(wave_.Wave_FluorSum() / wave_.Wave_ScatSum(true), "#0.0");
    }
    s.txtInt[11] = core::regional::formatNumber(wave_.Wave_WaveSum(), "#0.0");
    s.lblSignal = core::regional::formatNumber(log_.gDataRow.size() > 1 ? log_.gDataRow[1] : 0.0f, "#0.0");
    Wave_ShowColor(static_cast<int32_t>(std::nearbyint(log_.gDataRow.size() > 2 ? log_.gDataRow[2] : 0.0f)));
    refreshed();
}

// Does not redraw by itself; both plot methods call refreshed() after it.
void WaveView::Wave_ShowColor(int32_t colour) {
    state.colour = colour;
    state.txtColor = core::modColor::ColorToHexRGB(colour);
}

void WaveView::Wave_PlotREorBlank(int kind) {
    if (log_.gWave.empty()) {
        host_.beep();
        return;
    }
    const std::vector<float>* src = kind == 0 ? &log_.gREWave : kind == 1 ? &log_.gBlankWave
                                    : kind == 2 ? &log_.gBaselineWave : nullptr;
    // An empty reference, or another kind, leaves the current waveform in place, and that one is
    // processed below.
    if (src != nullptr && !src->empty()) log_.gWave = *src;
    const int16_t sentinel = kind == 0 ? -666 : -999;
    pick_.gCalloutRangeText = {std::to_string(sentinel), std::to_string(sentinel)};
    pick_.gCursorRange = {sentinel, sentinel};

    const bool baseline = modes_.gBaselineOn;
    if (kind == 2) modes_.gBaselineOn = false;
    // Catching the exception here also makes sure that the baseline mode, switched off for kind 2,
    // is put back below.
    try {
        wave_.Process_Wave(log_.gWave);
    } catch (const std::exception&) {
        // A waveform the processor refuses keeps the figures it had.
    }
    modes_.gBaselineOn = baseline;

    // The fixed indices below need four elements; longer rows keep their length.
    if (log_.gDataRow.size() < 4) log_.gDataRow.resize(4, 0.0f);
    if (log_.gChannelRow.size() < 4) log_.gChannelRow.resize(4, 0.0f);
    log_.gDataRow[1] = wave_.Wave_Signal();
    log_.gDataRow[2] = wave_.Wave_Color();
    log_.gChannelRow[0] = wave_.Wave_Area_Ch1();
    log_.gChannelRow[1] = wave_.Wave_Area_Ch2();
    log_.gChannelRow[2] = wave_.Wave_Area_Ch3();
    log_.gChannelRow[3] = wave_.Wave_Area_Ch4();
    log_.gDataRow[0] = 0;
    log_.gDataRow[3] = 0;

    if (modes_.gLifetimeOn)
        host_.Fit_ProcessWave();
    else
        Wave_Plot(false);

    // Comes after the plot because Wave_Plot hides the ratio and has already told the window,
    // hence the second refresh.
    if (kind == 0 && record_.mode() == "Dravlin") {
        state.txtRatioVisible = true;
        state.txtRatio = "Ratio (F/S): " + core::regional::formatNumber(wave_.RE_Ratio(), "#0.0");
        refreshed();
    }
}

void WaveView::Wave_PlotColorRef(int index) {
    if (log_.gCalloutWaves.empty()) host_.allocateColourLog(host_.colourRecordLength());
    const std::vector<float>* src = index == 0 ? &log_.gColorRefCal : index == 1 ? &log_.gColorRefCalWhite
                                    : index == 2 ? &log_.gColorRefBlack : &log_.gColorRefWhite;
    log_.gWave = *src;
    // Must run before the rows are filled, since they take their colour and coordinates from
    // lastColour.
    host_.colourProcess(log_.gWave, lastColour);
    if (log_.gDataRow.size() < 4) log_.gDataRow.resize(4, 0.0f);
    if (log_.gChannelRow.size() < 4) log_.gChannelRow.resize(4, 0.0f);
    log_.gDataRow[0] = 0;
    log_.gDataRow[1] = 1.0f;
    // A 24-bit colour fits a float exactly, so the plot gets the same value back when it rounds.
    log_.gDataRow[2] = static_cast<float>(lastColour.rgb);
    log_.gDataRow[3] = 0;
    for (size_t i = 0; i < 3; ++i) log_.gChannelRow[i] = lastColour.xyz[i];
    Wave_Plot(false);
}

}  // namespace display
