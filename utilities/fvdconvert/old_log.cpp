/*
 * Turns a first-generation log on disk into the program's open log, in two steps. ReadOldLog picks
 * the readers by the side files it finds and gathers their results in one OldLog, leaving the log
 * model alone. FillOldLog then builds a record, modes and arrays from it on copies, processes the
 * RE waveform against those copies, and swaps them into the context only if that works. After the
 * swap it reprocesses the waves, refreshes the display and replays the callouts. RawLogRefusal is
 * a separate question for whoever writes a raw log.
 */
#include "utilities/fvdconvert/old_log.h"

#include <exception>

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/version_stamp.h"
#include "core/waveform.h"

namespace utilities::fvdconvert {

namespace fs = std::filesystem;

// The first reader that fails ends the read and its ReadError is returned as it is. A ".PID" file
// decides for the PID layout and makes ".PST" mandatory; ".info" and ".plot" may both be absent.
ReadResult<OldLog> ReadOldLog(const fs::path& named) {
    // A listed name may differ in letter case from the file on disk.
    const std::string n = named.string();
    fs::path fvd = named;
    std::error_code ec;
    // The size test keeps size() - 4 from wrapping below zero. Passing the name's own last four
    // characters as the extension searches for the same name in any letter case. Without a match
    // the path stays as named.
    if (!fs::exists(named, ec) && n.size() >= 4)
        if (const auto found = FindSideFile(named, n.substr(n.size() - 4))) fvd = *found;
    OldLog log;
    log.fvd = fvd;
    if (const auto pidFile = FindSideFile(fvd, ".PID")) {
        log.pidGeneration = true;
        auto pid = ReadPID(*pidFile);
        if (auto* e = std::get_if<ReadError>(&pid)) return *e;
        log.pid = std::get<PidHeader>(pid);
        const auto pstFile = FindSideFile(fvd, ".PST");
        const std::string s = fvd.string();
        if (!pstFile) return ReadError{s.substr(0, s.size() - 4) + ".PST", 0, "the RE file is missing"};
        auto re = ReadPST(*pstFile);
        if (auto* e = std::get_if<ReadError>(&re)) return *e;
        log.re = std::move(std::get<std::vector<float>>(re));
        auto data = ReadFVD_PID(fvd);
        if (auto* e = std::get_if<ReadError>(&data)) return *e;
        log.data = std::move(std::get<FvdData>(data));
        return log;
    }
    if (const auto infoFile = FindSideFile(fvd, ".info")) {
        auto info = ReadInfo(*infoFile);
        if (auto* e = std::get_if<ReadError>(&info)) return *e;
        log.info = std::move(std::get<InfoHeader>(info));
    }
    auto data = ReadFVD(fvd);
    if (auto* e = std::get_if<ReadError>(&data)) return *e;
    log.data = std::move(std::get<FvdData>(data));
    // The TAB layout carries its RE row inside the data, the PID layout in ".PST". Copying it here
    // lets the fill step take log.re for both.
    log.re = log.data.re;
    if (const auto plotFile = FindSideFile(fvd, ".plot")) {
        auto plot = ReadPlot(*plotFile);
        if (auto* e = std::get_if<ReadError>(&plot)) return *e;
        log.plot = std::move(std::get<PlotFile>(plot));
    }
    return log;
}

namespace {

// Expects at least one data point, because the last depth is read with back(); FillOldLog checks
// this first.
void fillRecord(core::cRYN_Data& d, const OldLog& log) {
    // The record starts as a copy of the open log's, so without the clearing, fields that the old
    // files do not carry would keep that log's values.
    d.Clear();
    d.Version(core::MyVersion_Encode(0, 0, 1));
    if (log.pidGeneration) {
        // The PID files carry a start only; no stop time or unit system of another log is kept.
        d.Time_Start(log.pid->start);
        d.Time_Stop(log.pid->start);
        d.Metric(false);
    } else if (log.info) {
        const InfoHeader& h = *log.info;
        d.Site(h.site);
        d.Client(h.client);
        d.RYN_Unit(h.unit);
        d.Operator(h.operatorName);
        d.JobNumber(h.jobNumber);
        d.Time_Start(h.start);
        d.Time_Stop(h.stop);
        d.Signal_MaxValue(h.signalMaxValue);
        d.Metric(h.metric);
        // The header gives both depths in the log's own unit, so the unit flag chooses the
        // setters.
        if (h.metric) {
            d.Signal_MaxDepth_M(h.signalMaxDepth);
            d.Depth_Max_M(h.depthMax);
        } else {
            d.Signal_MaxDepth_Ft(h.signalMaxDepth);
            d.Depth_Max_Ft(h.depthMax);
        }
        d.Latitude(h.latitude);
        d.Longitude(h.longitude);
        d.Latitude_Dec(h.latitudeDec);
        d.Longitude_Dec(h.longitudeDec);
        d.QualityIndicator(h.qualityIndicator);
        d.CoordSystem("");
        d.Note(h.note);
    } else {
        d.Time_Start(core::DateTime{});
        d.Time_Stop(core::DateTime{});
        d.Metric(false);
    }
    const FvdData& f = log.data;
    d.mode(f.dravlin ? "Dravlin" : "ZANTO");
    d.Wave_DeltaX(f.deltaX);
    d.WavePoints(f.wavePoints);
    d.DataPoints(f.dataPoints());
    d.DataSets(f.dataSets());
    // The depth of the last data row replaces the maximum taken from the header. Metric must be
    // set by now, since it picks the unit.
    const float last = f.depth.back();
    if (d.Metric())
        d.Depth_Max_M(last);
    else
        d.Depth_Max_Ft(last);
}

void fillArrays(core::LogArrays& a, const OldLog& log) {
    const FvdData& f = log.data;
    // wavePoints, dataPoints and dataSets are upper indexes, so each size is one more: 149 gives
    // 150 samples.
    const std::int32_t samples = f.wavePoints + 1;
    const std::int32_t points = f.dataPoints() + 1;
    const std::int32_t sets = f.dataSets() + 1;
    a.gWave.assign(static_cast<std::size_t>(samples), 0.0f);
    a.gREWave = log.re;
    // Pads a short RE with zeros or cuts a long one, so that its length matches the waves.
    a.gREWave.resize(static_cast<std::size_t>(samples), 0.0f);
    a.gBlankWave.assign(static_cast<std::size_t>(samples), 0.0f);
    a.gCalloutWaves.assign(samples, 5);
    a.gDataTable.assign(sets, points);
    a.gPointCut.assign(static_cast<std::size_t>(points), false);
    a.gChannelTable.assign(4, points);
    a.gWaveMatrix.assign(samples, points);
    a.gDataRow.assign(static_cast<std::size_t>(sets), 0.0f);
    a.gChannelRow.assign(4, 0.0f);
    a.gBlowTable.assign(3, points);
    // A straight copy relies on the matrix storing whole waveforms one after another, as waves
    // does: with 150 samples, sample 2 of point 1 is element 152.
    std::copy(f.waves.begin(), f.waves.end(), a.gWaveMatrix.data());
    for (std::int32_t i = 0; i < points; ++i) {
        a.gDataTable(core::kColDepth, i) = f.depth[static_cast<std::size_t>(i)];
        // Column 3 exists in both modes: ZANTO has 4 columns, Dravlin 7.
        a.gDataTable(3, i) = f.rate[static_cast<std::size_t>(i)];
    }
}

}  // namespace

// Gives the reason why no raw log may be written, or nullopt when one may. FillOldLog does not ask
// this, so a caller that writes one must.
std::optional<std::string> RawLogRefusal(const OldLog& log) {
    if (log.data.wavePoints != 3) return std::nullopt;
    return log.fvd.string() +
           ": its waveforms hold 4 samples, and a raw log of 4 samples per waveform opens as an HD-board log; "
           "no raw log is written for it";
}

// False means the open log's record, modes and arrays are unchanged and lastError says why. True
// means the old log is now open, even if the later reprocessing threw; that reason also goes to
// lastError.
bool FillOldLog(modFileIO::Context& ctx, modFileIO::OpenServices& svc, modFileIO::PlotFileHooks& hooks,
                const OldLog& log, const std::string& targetPath) {
    if (log.data.depth.empty()) {
        ctx.lastError = log.fvd.string() + ": no data point found";
        return false;
    }
    core::cRYN_Data data = ctx.data;
    core::Modes modes = ctx.modes;
    core::LogArrays arrays = ctx.arrays;
    // Kept so that a failed RE step can put the processor back as it was.
    const core::cRYN_Waveform processor = svc.wave;
    fillRecord(data, log);
    fillArrays(arrays, log);
    modes.gProcessMode = log.data.dravlin ? core::kProcessDravlin : core::kProcessStandard;
    // The first-generation probe recorded oscilloscope traces only: an old log is
    // never an HD-board log, whatever its sample count or the log open before.
    modes.gHDMode = false;

    std::string fileName, folder;
    core::modTools::SplitPath(targetPath, fileName, folder);
    data.File_FullPath(targetPath);
    data.File_Title(fileName);
    // Drops the last 12 characters: a name of 20 keeps its first 8, and one of 12 or fewer gives
    // an empty title.
    data.File_Title_NoExt(fileName.size() > 12 ? fileName.substr(0, fileName.size() - 12) : std::string());

    // The RE of the old log, processed against its own tables and modes.
    svc.wave.Bind(modes, arrays);
    try {
        svc.wave.HD(false);
        svc.wave.NormalizeByScatter(log.data.dravlin);
        svc.wave.Wave_DeltaX(log.data.deltaX);
        svc.wave.Process_Cutoffs(arrays.gREWave, false);
        svc.wave.Process_RE(arrays.gREWave, true, false);
        data.RE_Area(svc.wave.RE_Area(false));
    } catch (const std::exception& e) {
        // The processor must not stay bound to the local copies, which end with this call.
        svc.wave = processor;
        svc.wave.Bind(ctx.modes, ctx.arrays);
        ctx.lastError = log.fvd.string() + ": the RE waveform cannot be processed: " + e.what();
        return false;
    }

    // Taken over: from here on the old log is the open log.
    svc.spare = std::move(ctx.arrays);
    ctx.data = std::move(data);
    ctx.modes = modes;
    ctx.arrays = std::move(arrays);
    // Binds again because the processor still refers to the local modes and arrays, the latter now
    // moved from.
    svc.wave.Bind(ctx.modes, ctx.arrays);
    ctx.hooks.hdBoardPanelsSet(false);
    ctx.gLogIni.setPath(targetPath);
    ctx.lastError.clear();
    for (int k = 0; k < 3; ++k) ctx.settings.setText("Tab", "txtCutOffTime", k, core::formatGeneral(svc.wave.Cutoff_Value(k)));

    try {
        modFileIO::Reprocess_AllWaves(ctx, svc);
        modFileIO::Process_REWave(ctx, svc);
        // The PID files carry no depth of the largest signal (the header files do): it is the
        // depth of the first point whose signal the reprocessing found largest, in feet as the
        // PID logs are, rather than 0 on every page.
        if (log.pidGeneration) {
            const core::PointTable<float>& table = ctx.arrays.gDataTable;
            // The comparison is exact, so it relies on the maximum being one of this column's own
            // values. With no match the depth is not set here.
            for (std::int32_t i = 0; i < table.pointCount(); ++i)
                if (table(core::kColSignal, i) == ctx.data.Signal_MaxValue()) {
                    ctx.data.Signal_MaxDepth_Ft(table(core::kColDepth, i));
                    break;
                }
        }
    } catch (const std::exception& e) {
        ctx.lastError = e.what();
    }
    svc.display.Display_AfterLoad();

    if (!log.pidGeneration) {
        hooks.Callouts_Clear(2);
        if (log.plot) {
            // A slot is captured when its file range is not empty (both ends 0 or -9):
            // snapping an empty range to the first depth would make a phantom callout.
            PlotFile plot = *log.plot;
            SnapPlotRanges(plot, log.data.depth);
            for (int i = 0; i < 5; ++i) {
                const PlotSlot& s = plot.slots[static_cast<std::size_t>(i)];
                // For example, a file range of 0 to 0 with a first depth of 0.5 snaps to 0.5 at
                // both ends, yet is not captured because the file's own range is tested.
                const bool capture = log.plot->slots[static_cast<std::size_t>(i)].hasRange();
                ctx.data.Callout_Range(i, 0, capture ? s.top.value_or(0.0f) : 0.0f);
                ctx.data.Callout_Range(i, 1, capture ? s.bottom.value_or(0.0f) : 0.0f);
                ctx.data.Callout_Caption(i, s.caption);
                if (capture) {
                    const float top = ctx.data.Callout_Range(i, 0), bottom = ctx.data.Callout_Range(i, 1);
                    // The last argument is 1 for a range with two different ends and 0 when both
                    // are the same depth.
                    hooks.Cursor_GoToDepth(top, bottom, top != bottom ? 1 : 0);
                    hooks.Callout_Capture(i, 0);
                }
                // Done for uncaptured slots too, so that an empty caption replaces the text of the
                // log open before.
                ctx.settings.setText("Callout", "txtWave", i, s.caption);
                hooks.Callout_SetCaption(i);
            }
        }
        hooks.Wave_PlotREorBlank(0);
    }
    return true;
}

}  // namespace utilities::fvdconvert
