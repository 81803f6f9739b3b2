/*
 * Answers the recorder's file steps by passing them to the log-file procedures, with device values
 * read from the hub when asked. A name has to be chosen first: the choice is held in one member,
 * which the question about another folder and the recording of the name then use. Appending and
 * syncing the recovery stream share one failure flag and text, so the first failure's reason is
 * kept until the stream is opened again.
 */
#include "acquisition/record_files.h"

#include "acquisition/fch.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/o2/cryn_o2.h"
#include "logfiles/log_naming.h"
#include "logfiles/log_open.h"

namespace acq {

HubFileHooks::HubFileHooks(fCH& hub) : modFileIO::ProcessorHooks(hub.cWave()), hub_(hub) {}
std::int32_t HubFileHooks::depthMode() { return hub_.cDepth().DepthMode(); }
std::int16_t HubFileHooks::hdDataStream() { return hub_.cHD().DataStream(); }
std::int16_t HubFileHooks::hdStat() { return hub_.cHD().Stat(); }
std::int16_t HubFileHooks::hdIntMS() { return hub_.cHD().IntMS(); }
std::int16_t HubFileHooks::hdAverage() { return hub_.cHD().Average(); }
std::int32_t HubFileHooks::o2ToColor(float oxygen) { return hub_.cO2().O2toColor(oxygen); }

bool StreamRecordFiles::tempAppend() {
    if (modFileIO::TempStream_Append(ctx_, stream_)) return true;
    // The push goes on (the points stay in memory, a later append catches up, the log is written at
    // the end); the recording tells the operator once, without holding the passes up.
    if (!appendFailed_) {
        // The reason is copied because ctx_.lastError is shared: the export below clears it, for
        // one.
        appendFailed_ = true;
        failure_ = ctx_.lastError;
    }
    return false;
}

bool StreamRecordFiles::tempSync() {
    if (modFileIO::TempStream_Sync(ctx_, stream_)) return true;
    if (!appendFailed_) {
        appendFailed_ = true;
        failure_ = ctx_.lastError;
    }
    return false;
}

std::int32_t StreamRecordFiles::chooseRawLog() {
    // Cleared first, so a cancelled dialog leaves no earlier name behind for chosenRawLog.
    chosen_ = {};
    if (!chooser_) return modFileIO::kNamingCancelled;
    modFileIO::ChosenLog chosen;
    // A dialog that reports success with an empty path counts as cancelled.
    if (chooser_(chosen) != modFileIO::kNamingDone || chosen.path.empty()) return modFileIO::kNamingCancelled;
    chosen_ = std::move(chosen);
    return modFileIO::kNamingDone;
}

std::int32_t StreamRecordFiles::chooseAnotherFolder(std::uint64_t need, const std::string& problem) {
    return modFileIO::SaveRawLog_Elsewhere(ctx_, chosen_, need, problem);
}

void StreamRecordFiles::keepRawLog() {
    if (keeper_) {
        keeper_(chosen_);
    } else {
        modFileIO::SetLogPath(ctx_, chosen_.path, modFileIO::RawLogExtension(ctx_.modes));
    }
}

bool StreamRecordFiles::reopenLog(const std::string& path) {
    if (open_ == nullptr) return false;
    std::string p = path, exportPath;
    bool quiet = false, plan = false;
    return modFileIO::LoadRawLog(ctx_, *open_, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
}

void StreamRecordFiles::intervalAverages() { modFileIO::IntervalAverages(ctx_); }

std::string StreamRecordFiles::exportDatTxt() {
    const bool color = ctx_.modes.gColorMode;
    // Emptied so that the reason quoted below belongs to this export. An empty return value means
    // the table was written.
    ctx_.lastError.clear();
    if (color ? modFileIO::Export_DatTxt_Color(ctx_, "") : modFileIO::Export_DatTxt_LIF(ctx_, wave_, ""))
        return {};
    return "The data table could not be written:\r\n" + modFileIO::DatTxtPath(ctx_, "", color) + "\r\n(" +
           ctx_.lastError + ").\r\nThe log itself is saved.";
}

}  // namespace acq
