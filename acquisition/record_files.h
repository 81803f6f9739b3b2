#pragma once
// The log files of a recording on the program's log-file procedures: the
// recovery stream ("<raw log>.temp"), the interval averages and the
// ".lif.dat.txt" export. The raw-log dialog is the caller's (chooser).

#include <cstdint>
#include <functional>

#include "acquisition/hub_ui.h"
#include "logfiles/recovery_stream.h"

namespace core {
class cRYN_Waveform;
}

namespace acq {

class StreamRecordFiles : public RecordFiles {
  public:
    // chooser: the raw-log dialog (1 a path is in the log record, 2 the log must not start).
    StreamRecordFiles(modFileIO::Context& ctx, core::cRYN_Waveform& wave, std::function<std::int32_t()> chooser)
        : ctx_(ctx), wave_(wave), chooser_(std::move(chooser)) {}
    std::int32_t chooseRawLog() override { return chooser_ ? chooser_() : 2; }
    bool tempOpen() override {
        appendFailed_ = false;
        return true;
    }
    bool tempAppend() override;
    void tempClose() override { modFileIO::TempStream_Close(stream_); }
    void tempDelete() override { modFileIO::TempStream_Delete(ctx_, stream_); }
    void intervalAverages() override;
    bool exportDatTxt() override;
    // The first append that failed in this log: shown once.
    bool appendFailed() const { return appendFailed_; }

  private:
    modFileIO::Context& ctx_;
    core::cRYN_Waveform& wave_;
    std::function<std::int32_t()> chooser_;
    modFileIO::TempStream stream_;
    bool appendFailed_ = false;
};

}  // namespace acq
