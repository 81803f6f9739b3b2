// Log step storage: processing the newest waveform into the current row and
// storing a new depth step into the log tables.
#include <algorithm>
#include <cmath>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/display/cryn_display_j10.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/presflow/cls_pellarin.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"

namespace acq {

namespace {
// Pressure-and-flow depth offset of the module's port above the tip, in ft and in m.
constexpr float kPresFlowOffsetFt = 0.708f;
// 0.708 ft times 0.3048 m per ft is 0.2157984 m, so the two constants have to change together.
constexpr float kPresFlowOffsetM = 0.2157984013f;
}  // namespace

// Fades from white to red as the blows rise to 150, with red in the lowest byte and green and blue
// equal. At 0 blows all three are 255; 30 blows take off 51 and leave green and blue at 204; from
// 150 on they are 0. Negative and NaN input counts as 0.
std::int32_t Recorder::blowColor(float blowsIn) {
    double x = static_cast<double>(blowsIn) * 255.0 / 150.0;
    if (!(x > 0.0)) x = 0.0;
    if (x > 255.0) x = 255.0;
    const auto gb = static_cast<std::int32_t>(std::nearbyint(255.0 - x));
    return 255 + gb * 256 + gb * 65536;
}

// Turns the newest waveform into the current row, and with newStep also copies that row into the
// log tables at gDataIndex. Without newStep only the current row, rate, blows and the remote
// display are refreshed. It reads gDataIndex but does not advance it, so that is left to the
// caller; elapsed is used only for the pressure-and-flow row.
bool Recorder::StoreStep(bool newStep, float elapsed) {
    auto& a = hub_.arrays;
    auto& m = hub_.modes;
    auto& wave = hub_.cWave();
    auto& data = hub_.cData();
    auto& depth = hub_.cDepth();
    const std::int32_t i = a.gDataIndex;
    // Tested before anything is changed, so a false return leaves the current row and the tables
    // untouched.
    if (newStep && (i < 0 || i >= a.gDataTable.pointCount() || i >= a.gWaveMatrix.pointCount())) return false;

    // 1. Waveform and processing.
    const auto samples = static_cast<std::size_t>(a.gWaveMatrix.itemCount());
    auto& row = a.gDataRow;
    const bool color = m.gColorMode && color_ != nullptr;
    // The row must reach column 6, because the scatter, fluorescence and inverted colour values go
    // into columns 4 to 6.
    const bool dravlin = m.gProcessMode == 1 && !m.gColorMode && row.size() > 6;
    if (color) {
        a.gWave = color_->Waveform();
        // The stored spectrum always has the log's band count.
        if (samples > 0 && a.gWave.size() != samples) a.gWave.resize(samples, 0.0f);
        color_->Process_Wave(a.gWave, false);
        if (a.gChannelRow.size() < 4) a.gChannelRow.resize(4, 0.0f);
        a.gChannelRow[0] = color_->XYZ_x();
        a.gChannelRow[1] = color_->XYZ_y();
        a.gChannelRow[2] = color_->XYZ_z();
        row[1] = 1.0f;
        row[2] = static_cast<float>(color_->RGB_Color());
        a.gMunsellRow = {color_->Munsell_Hue(), color_->Munsell_Value(), color_->Munsell_Chroma()};
    } else {
        // Set before Process_Wave so that the sample spacing belongs to the waveform about to be
        // processed.
        wave.Wave_DeltaX(hub_.cScope().Wave_DeltaX());
        if (m.gHDMode) {
            a.gWave = hub_.cHD().IntG(false);
        } else {
            a.gWave = hub_.cScope().Waveform();
        }
        // The stored waveform always has the log's sample count.
        if (samples > 0 && a.gWave.size() != samples) a.gWave.resize(samples, 0.0f);
        wave.Process_Wave(a.gWave);
        row[1] = wave.Wave_Signal();
        row[2] = wave.Wave_Color();
        if (dravlin) {
            // Scatter and fluorescence are percentages of the reference waveform's sums: 30
            // against a reference of 60 stores 50.
            row[4] = static_cast<float>(static_cast<double>(wave.Wave_ScatSum(false)) / wave.RE_ScatSum(true) * 100.0);
            row[5] = static_cast<float>(static_cast<double>(wave.Wave_FluorSum()) / wave.RE_FluorSum(true) * 100.0);
            row[6] = static_cast<float>(wave.Wave_ColorInvert());
        }
        a.gChannelRow = {wave.Wave_Area_Ch1(), wave.Wave_Area_Ch2(), wave.Wave_Area_Ch3(), wave.Wave_Area_Ch4()};
    }

    // 2. Depth, rate, blows.
    if (m.gMetric) {
        row[0] = depth.Depth_Current_M();
        row[3] = depth.Rate_Cm();
        gCurrentBlows = depth.Blows_Cm();
    } else {
        row[0] = depth.Depth_Current_Ft();
        row[3] = depth.Rate_In();
        gCurrentBlows = depth.Blows_In();
    }
    // In depth mode 0 the measured rate is replaced by 1. This has to come before gCurrentRate is
    // taken, so that the table, the maximum and the displays agree.
    if (depth.DepthMode() == 0) row[3] = 1.0f;
    gCurrentRate = row[3];

    // 3. Conductivity.
    const std::size_t condCol = (m.gProcessMode == 1 && !m.gColorMode) ? 7 : 4;
    // Conductivity follows the last column in use: 4 normally, 7 when process mode 1 fills columns
    // 4 to 6. A row too short for it is left alone.
    if (m.gCondOn && condCol < row.size()) row[condCol] = depth.Conductivity();

    // 4. A new step.
    if (newStep) {
        if (m.gPresFlowOn && a.gPresFlowTable.pointCount() > i) {
            auto& p = hub_.cPellarin();
            const float pfDepth = row[0] + (data.Metric() ? kPresFlowOffsetM : kPresFlowOffsetFt);
            // Channels 4 and 5 are scaled so that a reading of 5 is 100, so 2.5 becomes 50;
            // channel 2 is multiplied by 100 only.
            a.gPresFlowRow = {pfDepth, elapsed, static_cast<float>(p.Int_AValue(4) / 5.0 * 100.0),
                              static_cast<float>(p.Int_AValue(5) / 5.0 * 100.0),
                              static_cast<float>(p.Int_AValue(2) * 100.0)};
            // Stored before the total is asked for, since the total is worked out from the table
            // up to this step.
            std::copy(a.gPresFlowRow.begin(), a.gPresFlowRow.end(), a.gPresFlowTable.point(i).begin());
            const float total = modFileIO::TotalFlow_FromTable(files_, 4, i);
            // The total is divided by 1000 to show litres: 1500 is captioned as 1.500 L.
            ui_.totalFlowCaption(core::regional::formatNumber(total / 1000.0f, "#0.000") + " L");
        }
        auto wp = a.gWaveMatrix.point(i);
        // Copies no more than the shorter side holds, so a row wider or narrower than the log's
        // table cannot run past either end.
        std::copy_n(a.gWave.begin(), std::min(a.gWave.size(), wp.size()), wp.begin());
        auto dp = a.gDataTable.point(i);
        std::copy_n(row.begin(), std::min(row.size(), dp.size()), dp.begin());
        auto cp = a.gChannelTable.point(i);
        // The whole channel row is copied without a length limit, so a point of the channel table
        // must have room for it.
        std::copy(a.gChannelRow.begin(), a.gChannelRow.end(), cp.begin());

        a.gBlowTable(0, i) = data.Blow_Offset() + row[0];
        a.gBlowTable(1, i) = gCurrentBlows;
        if (gCurrentBlows > data.Blow_Max()) data.Blow_Max(gCurrentBlows);
        // The colour always comes from blows per inch, which is what the 150 scale in blowColor
        // expects, even when the line above stored blows per cm.
        a.gBlowTable(2, i) = static_cast<float>(blowColor(depth.Blows_In()));
        if (color && a.gMunsellTable.pointCount() > i && a.gMunsellRow.size() >= 3)
            std::copy_n(a.gMunsellRow.begin(), 3, a.gMunsellTable.point(i).begin());

        // The running maxima only ever rise here. Maximum depth and the depth of the strongest
        // signal are kept in feet in metric logs too, unlike the row itself.
        if (depth.Depth_Max_Ft() > data.Depth_Max_Ft()) data.Depth_Max_Ft(depth.Depth_Max_Ft());
        if (row[1] > data.Signal_MaxValue()) {
            data.Signal_MaxValue(row[1]);
            data.Signal_MaxDepth_Ft(depth.Depth_Current_Ft());
        }
        if (row[3] > data.Rate_Max()) data.Rate_Max(row[3]);
        if (dravlin) {
            if (row[4] > data.Scatter_Max()) data.Scatter_Max(row[4]);
            if (row[5] > data.Fluor_Max()) data.Fluor_Max(row[5]);
        }
        if (m.gCondOn && condCol < row.size() && row[condCol] > data.Cond_Max()) data.Cond_Max(row[condCol]);
        // Holds the index of the newest stored step, so after the first step it is 0.
        data.DataPoints(i);
        // A wavelength series writes no GPS lines (its start opens no GPS side file).
        if (gGPSLog && kind_ != Kind::Wtm) {
            const auto& g = hub_.gpsReadout();
            modFileIO::GpsTxt_AppendLine(files_, row[0], row[1], g.Latitude_Dec(), g.Longitude_Dec());
            ui_.gpsShowStatus();
        }
    }

    // 5. Remote display fields.
    auto& display = hub_.cDisplay();
    display.setDepth(row[0]);
    display.setRate(row[3]);
    display.setSignal_Current(row[1]);
    display.setUnits_Metric(m.gMetric);
    return true;
}

// Fills the current row from a waveform already processed by cWave, outside a depth log: depth and
// rate are set to 0.
void Recorder::FillRowFromWave() {
    auto& a = hub_.arrays;
    auto& wave = hub_.cWave();
    // Without callout waves, or with too short a row, the row starts afresh with four columns.
    // Otherwise a wider row keeps its columns from 4 on, and only the first four are overwritten.
    if (a.gCalloutWaves.empty() || a.gDataRow.size() < 4) {
        a.gDataRow.assign(4, 0.0f);
        a.gChannelRow.assign(4, 0.0f);
    }
    a.gDataRow[0] = 0.0f;
    a.gDataRow[1] = wave.Wave_Signal();
    a.gDataRow[2] = wave.Wave_Color();
    a.gDataRow[3] = 0.0f;
    a.gChannelRow = {wave.Wave_Area_Ch1(), wave.Wave_Area_Ch2(), wave.Wave_Area_Ch3(), wave.Wave_Area_Ch4()};
}

void Recorder::UpdateStepDisplays() {
    const auto& row = hub_.arrays.gDataRow;
    if (row.size() < 2) return;
    // Rate and blows are the values left by the last StoreStep, so that call has to come first for
    // them to match the row.
    ui_.updateStepDisplays(row[0], row[1], gCurrentRate, hub_.modes.gCondOn, hub_.cDepth().Conductivity(),
                           gCurrentBlows);
}

}  // namespace acq
