#pragma once
// The log files of a recording on the program's log-file procedures: the
// recovery stream ("<raw log>.temp"), the interval averages and the
// ".lif.dat.txt" export. The raw-log dialog is the caller's (chooser).

#include <cstdint>
#include <functional>

#include "acquisition/hub_ui.h"
#include "logfiles/file_io.h"
#include "logfiles/log_naming.h"
#include "logfiles/recovery_stream.h"

class fCH;
namespace modFileIO {
struct OpenServices;
}

namespace core {
class cRYN_Waveform;
}

namespace acq {

// The log files' view of the hub's devices: the depth source's mode and the HD
// board's stream settings (the .hd stream's header word, the header keys), on
// top of the hub's waveform processor.
class HubFileHooks : public modFileIO::ProcessorHooks {
  public:
    explicit HubFileHooks(fCH& hub);
    std::int32_t depthMode() override;
    std::int16_t hdDataStream() override;
    std::int16_t hdStat() override;
    std::int16_t hdIntMS() override;
    std::int16_t hdAverage() override;
    // The colour of an oxygen value, by the hub's oxygen sensor channel.
    std::int32_t o2ToColor(float oxygen) override;

  private:
    fCH& hub_;
};

class StreamRecordFiles : public RecordFiles {
  public:
    // chooser: the raw-log dialog (1 a name is chosen, 2 the log must not start); it records nothing.
    using Chooser = std::function<std::int32_t(modFileIO::ChosenLog&)>;
    StreamRecordFiles(modFileIO::Context& ctx, core::cRYN_Waveform& wave, Chooser chooser)
        : ctx_(ctx), wave_(wave), chooser_(std::move(chooser)) {}
    std::int32_t chooseRawLog() override;
    std::string chosenRawLog() const override { return chosen_.path; }
    // Another place for a log its folder cannot take: the naming's question.
    std::int32_t chooseAnotherFolder(std::uint64_t need, const std::string& problem) override;
    // Records the chosen name (setKeeper: as the naming records it; else in the log record only).
    void keepRawLog() override;
    void setKeeper(std::function<void(const modFileIO::ChosenLog&)> keeper) { keeper_ = std::move(keeper); }
    bool tempOpen() override {
        appendFailed_ = false;
        failure_.clear();
        stream_.records = 0;
        stream_.everFailed = false;
        return true;
    }
    bool tempAppend() override;
    std::int64_t tempSyncDueInMs() const override { return modFileIO::TempStream_SyncDueInMs(stream_); }
    bool tempSync() override;
    void tempClose() override { modFileIO::TempStream_Close(ctx_, stream_); }
    void tempDelete() override { modFileIO::TempStream_Delete(ctx_, stream_); }
    std::int64_t tempPointsKept() const override { return modFileIO::TempStream_RecordsKept(stream_); }
    std::uint32_t tempStreamId() const override { return stream_.streamId; }
    std::string tempFailure() const override {
        if (!failure_.empty()) return failure_;
        return stream_.writeError.empty() ? stream_.syncError : stream_.writeError;
    }
    // How often the stream is put on disk (see TempStream::sync).
    void setSyncInterval(int ms) { stream_.sync.setInterval(ms); }
    void intervalAverages() override;
    // ".lif.dat.txt", or ".clr.dat.txt" in colour mode.
    std::string exportDatTxt() override;
    // The loader's services for reopening a written log; without them nothing is reopened.
    void setOpenServices(modFileIO::OpenServices* svc) { open_ = svc; }
    bool reopenLog(const std::string& path) override;

  private:
    modFileIO::Context& ctx_;
    core::cRYN_Waveform& wave_;
    Chooser chooser_;
    std::function<void(const modFileIO::ChosenLog&)> keeper_;
    modFileIO::ChosenLog chosen_;
    modFileIO::TempStream stream_;
    modFileIO::OpenServices* open_ = nullptr;
    bool appendFailed_ = false;
    std::string failure_;
};

}  // namespace acq
