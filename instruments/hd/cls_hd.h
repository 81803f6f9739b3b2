#pragma once
// Driver of the HD acquisition board: four TCP connections (data stream,
// remote-display line, GPS line, commands), the command texts and their
// pacing, the stream control and the decoding of the record stream.
//
// The hub owns the four links and forwards each arrival to DataArrival with the
// link's index; the driver raises NewData, NewGPS, NewDisplay and NewComm.

#include <QDateTime>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/point_table.h"
#include "instruments/hd/hd_stream.h"

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace io {
class TcpLink;
}

class cRYN_Depth;

namespace instruments {

class DeviceClock;

// Declares the board's address and ports as settings (defaults: the board on the instrument network).
void declareHdControls(core::Settings& settings);
inline constexpr const char* kHdSettingsSection = "Network";

class clsHD : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDataSocket = 0;
    static constexpr int kDisplaySocket = 1;
    static constexpr int kGpsSocket = 2;
    static constexpr int kCommandSocket = 3;

    clsHD(std::array<io::TcpLink*, 4> sockets, core::Prompter& prompter, DeviceClock* clock = nullptr,
          QObject* parent = nullptr);
    ~clsHD() override;

    // Wiring by the hub.
    void setSettings(const core::Settings* settings) { settings_ = settings; }
    void setDepth(::cRYN_Depth* depth) { depth_ = depth; }
    // Receives a copy of the decoded records of each arrival (the log arrays' gHDRecords).
    void setRecordsTarget(core::PointTable<float>* records) { records_ = records; }
    // Shows or clears the busy pointer during Init.
    void setBusyPointer(std::function<void(bool)> busy) { busy_ = std::move(busy); }
    // Whether a log is being recorded (started, running or being written): its stream is then the
    // log's, in the layout it began with. Init, the layout commands and a single shot are refused.
    void setRecordingCheck(std::function<bool()> recording) { recording_ = std::move(recording); }
    bool recording() const { return recording_ && recording_(); }
    // Tells what happened to the data stream's records (bytes left out to read them in step again,
    // or a stream lost and stopped). Unset: an OK box.
    void setStreamNotice(std::function<void(const std::string& text, bool lost)> tell) {
        streamNotice_ = std::move(tell);
    }
    // The depth in ft of each record of the arrival being handed on (the hub's conversion): the
    // push rate is taken from the records' own depths.
    void setRecordDepthsFt(std::vector<float> depths) { recordDepthsFt_ = std::move(depths); }
    // Bytes that came on the data connection before its stream was started ("Go"): no record of it.
    std::int64_t bytesBeforeGo() const { return bytesBeforeGo_; }
    // Records taken from the data stream running now (or the last one).
    std::int64_t recordsTaken() const { return decoder_.recordsTaken(); }
    // The board's pace between records in s, from the last arrivals of the stream (0 while not known).
    double recordPace() const;

    // Why a call was refused while a log is being recorded.
    static constexpr const char* kLayoutWhileRecording =
        "A log is being recorded: the HD board's data stream and stat mode stay as the log began until "
        "it ends. Nothing was sent to the board.";
    static constexpr const char* kShotWhileRecording =
        "A log is being recorded: the HD board's stream is the log's, so no single waveform can be taken "
        "from it until the log ends.";
    // What is told of a data stream whose records were out of step (bytes left out, then the stream
    // read in step again), and of one in which no record in step could be found again (stopped).
    static constexpr const char* kStreamOutOfStep = "The HD board's data stream was out of step ";
    static constexpr const char* kStreamLost = "The HD board's records cannot be read in step: ";
    static constexpr const char* kStreamLostWhy =
        " (records of another data-stream word or stat mode, or bytes that are not records). The stream "
        "was stopped; only its first ";
    static constexpr const char* kInitWhileRecording =
        "A log is being recorded: the HD board cannot be set up again until the log ends.";

    // Properties.
    std::int16_t Average() const { return Average_; }
    void setAverage(std::int16_t v) { Average_ = v; }
    bool HD_background() const { return decoder_.backgroundCapture(); }
    void setHD_background(bool on) { decoder_.setBackgroundCapture(on); }
    bool DataNew() const { return DataNew_; }
    void setDataNew(bool v) { DataNew_ = v; }
    std::int16_t IntMS() const { return IntMS_; }
    bool StatusOK() const { return StatusOK_; }
    core::PointTable<float> Data();  // clears DataNew
    // The four integrators of the newest record (0 for one its word leaves out), with stat in stat
    // mode also their second words; clears DataNew once records have arrived.
    std::vector<float> IntG(bool stat);
    std::int16_t Stat() const { return Stat_; }
    std::int16_t DepthLoc() const { return static_cast<std::int16_t>(decoder_.depthLoc()); }
    // Column of analog 3 (the conductivity probe) in a decoded record, -1 when the word leaves it out.
    std::int16_t CondLoc() const { return static_cast<std::int16_t>(decoder_.layout().at(kHdAnalog3)); }
    float DepthV() const;
    const std::string& Data_GPS() const { return Data_GPS_; }
    const std::string& Data_Display() const { return Data_Display_; }
    const std::string& Data_Comm() const { return Data_Comm_; }
    std::int16_t DataStream() const { return DataStream_; }
    std::int32_t RecordLength() const { return decoder_.recordLength(); }
    bool SingleShot() const { return singleShot_; }
    const std::array<float, 4>& Background() const { return decoder_.background(); }

    // Link and commands.
    bool Init();
    void DataArrival(int index, std::int64_t bytes);
    bool Stream_One(std::int16_t stat);
    void Stream_Go();
    void Stream_Stop();
    // A word giving no field is refused: nothing is sent and the layout stays (false). A change of
    // layout while the stream runs starts the stream afresh, so that its first record's place is known.
    // Refused while a log is being recorded.
    bool Set_DS(std::int16_t& n);
    void Set_ICF(std::int32_t n);
    void Set_SampleInterval(std::int32_t n);
    void Set_IntTime(std::int16_t& n);
    // As Set_DS: false, nothing sent, while a log is being recorded.
    bool Set_Stat(std::int16_t n);
    void Set_HV(std::int16_t channel, float& volts);
    void ClearCounter();
    void Send_Command(std::string text);
    void Send_Display(const std::string& text);
    static std::array<std::uint8_t, 4> LongToBin(std::int32_t value);

    // Text of a command-port reply as the reply box shows it.
    static std::string normaliseReply(std::string text);

  signals:
    void NewData();
    void NewGPS();
    void NewDisplay();
    void NewComm();

  private:
    void StopAndReset();
    void SendToPort(int socket, std::string text);
    void CalcLayout();
    void sendDataStream(std::int16_t n);
    bool refusedWhileRecording(const char* why);
    // Runs a change of the record layout; a stream that runs is stopped before it and started after.
    template <typename Change>
    void changeLayout(Change change);
    void UpdateRate(std::int32_t records, const std::vector<std::uint32_t>& times);
    void tellStream(const std::string& text, bool lost);
    void checkStep(const HdStreamDecoder::StepReport& report);
    void WaitSeconds(int n);
    bool connectSocket(int index);
    float timeOfDaySeconds();
    void clearRate();

    std::array<io::TcpLink*, 4> sockets_;
    core::Prompter& prompter_;
    std::unique_ptr<DeviceClock> ownClock_;
    DeviceClock* clock_;
    const core::Settings* settings_ = nullptr;
    ::cRYN_Depth* depth_ = nullptr;
    core::PointTable<float>* records_ = nullptr;
    std::function<void(bool)> busy_;
    std::function<bool()> recording_;
    std::function<void(const std::string&, bool)> streamNotice_;

    HdStreamDecoder decoder_;
    std::int16_t DataStream_ = 0;
    std::int16_t IntMS_ = 0;
    std::int16_t Average_ = 0;
    bool statMode_ = false;
    std::int16_t Stat_ = 0;
    std::int16_t savedStat_ = 0;
    core::PointTable<float> Data_;
    logfiles::HdRecordLayout dataLayout_ = logfiles::HdRecordLayout::of(0, false);  // the layout of Data_
    std::string Data_Comm_, Data_GPS_, Data_Display_;
    bool StatusOK_ = false;
    bool singleShot_ = false;
    bool DataNew_ = false;
    bool initRunning_ = false;
    QDateTime lastSend_;
    // The stream was started ("Go" sent) on the data connection open now.
    bool streamStarted_ = false;
    std::int64_t bytesBeforeGo_ = 0;
    // The single shot has its record: what else comes before its stream is stopped is not taken.
    bool shotTaken_ = false;
    bool shotLost_ = false;
    std::vector<float> recordDepthsFt_;
    // The push rate: (time s, depth ft) of the last 10 records and their rates (ft/s). A record's time
    // is the board's own where the word has it; otherwise it is placed at the board's pace after the
    // one before, never later than its arrival (held records that come together keep their pace).
    std::array<std::array<double, 2>, 10> rateBuffer_{};
    std::array<float, 10> rateValues_{};
    int rateRows_ = 0;                // rows of the buffer filled since the stream started
    double boardClock_ = 0.0;         // the board's time of the last record, s (unwrapped)
    std::uint32_t boardRaw_ = 0;      // its count as sent
    double lastArrival_ = -1.0;   // time of day (s) of the last arrival of records, -1: none yet
    std::vector<double> paces_;   // seconds per record of the last arrivals
};

}  // namespace instruments
