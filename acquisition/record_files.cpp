#include "acquisition/record_files.h"

#include "logfiles/log_open.h"

namespace acq {

bool StreamRecordFiles::tempAppend() {
    if (modFileIO::TempStream_Append(ctx_, stream_)) return true;
    // The push goes on (the points stay in memory and are written at the end); the operator is told once.
    if (!appendFailed_) {
        appendFailed_ = true;
        ctx_.prompter.info("The recovery file cannot be written: " + ctx_.lastError, "");
    }
    return false;
}

void StreamRecordFiles::intervalAverages() { modFileIO::IntervalAverages(ctx_); }

bool StreamRecordFiles::exportDatTxt() { return modFileIO::Export_DatTxt_LIF(ctx_, wave_, ""); }

}  // namespace acq
