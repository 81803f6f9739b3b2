// The streams beside the log being recorded: each stored step appended to the recovery stream (or,
// in HD mode, the board's records to the HD record stream), and put on disk within about a second.
#include <algorithm>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "logfiles/file_io.h"

namespace acq {

void Recorder::appendStep() { putStreams(true); }

void Recorder::putStreams(bool append) {
    // append: the step just stored goes to the stream; else what waits is put on disk.
    std::string why;
    if (hub_.modes.gHDMode) {
        const bool done = append ? modFileIO::HDStream_PutRecord(files_) : modFileIO::HDStream_Sync(files_);
        if (!done && !hdAppendFailed_) {
            hdAppendFailed_ = true;
            // A stream that stopped, or (going on) one whose folder could not be put on disk.
            why = std::string(kHdStreamWriteMessage) +
                  (files_.hdStreamError.empty() ? files_.lastError : files_.hdStreamError);
        }
    } else if (!(append ? recordFiles_.tempAppend() : recordFiles_.tempSync())) {
        why = std::string(kRecoveryWriteMessage) + recordFiles_.tempFailure();
    }
    tellStreamFailure(why);
    armStreamSync();
}

void Recorder::armStreamSync() {
    // The timer stays on the time of the first point waiting; a sync an append made on its own
    // leaves it to find nothing to do.
    if (streamSync_.isActive()) return;
    const std::int64_t due =
        hub_.modes.gHDMode ? modFileIO::HDStream_SyncDueInMs(files_) : recordFiles_.tempSyncDueInMs();
    if (due < 0) return;
    streamSync_.start(static_cast<int>(std::min<std::int64_t>(due, 60000)));
}

void Recorder::syncStreams() { putStreams(false); }

void Recorder::streamSyncFailed(const std::string& why) {
    if (hub_.modes.gHDMode) {
        if (hdAppendFailed_) return;
        hdAppendFailed_ = true;
        tellStreamFailure(std::string(kHdStreamWriteMessage) + why);
    } else {
        tellStreamFailure(std::string(kRecoveryWriteMessage) + why);
    }
}

void Recorder::tellStreamFailure(const std::string& why) {
    if (why.empty() || streamFailureTold_) return;
    streamFailureTold_ = true;
    ui_.recordingNotice(why + kStreamWriteGoesOn);
}

}  // namespace acq
