/*
 * Drives the HD board over four TCP links: data, display, GPS and command. Settings and stream
 * control go out as paced text commands, while records come back on the data link and are cut by
 * decoder_ according to a layout that must match what the board was last told. A change of layout
 * therefore stops an open stream and starts a new one. Init sets the addresses and the basic setup
 * and has to come before Stream_Go or Stream_One. The waits let pending events run, so DataArrival
 * and other calls can come in the middle of a method here; several flags exist for that reason.
 */
#include "instruments/hd/cls_hd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/prompter.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/io/tcp_link.h"

namespace instruments {

namespace {

constexpr const char* kDefaultHost = "192.168.250.253";
// The position in this array, in kPortNames and in sockets_ is the same index, so the three orders
// must change together.
constexpr std::array<int, 4> kDefaultPorts = {4000, 5000, 5001, 5002};
constexpr std::array<const char*, 4> kPortNames = {"HDPortData", "HDPortDisplay", "HDPortGPS",
                                                   "HDPortCommand"};
// Poll interval of the waits that yield to pending events.
constexpr int kYieldMs = 10;

// The search goes on behind the inserted text, which is not scanned again: three tabs with "\t\t"
// replaced by "\t" leave two. from must not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

// Init reads these values back by the same section and names.
void declareHdControls(core::Settings& settings) {
    settings.declare(kHdSettingsSection, 10, "HDHost", -1, kDefaultHost);
    for (std::size_t i = 0; i < kPortNames.size(); ++i)
        settings.declare(kHdSettingsSection, 11 + static_cast<int>(i), kPortNames[i], -1,
                         std::to_string(kDefaultPorts[i]));
}

clsHD::clsHD(std::array<io::TcpLink*, 4> sockets, core::Prompter& prompter, DeviceClock* clock, QObject* parent)
    : QObject(parent), sockets_(sockets), prompter_(prompter), clock_(clock) {
    // A clock that is passed in stays the caller's and must outlive this object; only the
    // substitute made here is owned. The links in sockets_ are not owned either, and a slot may be
    // null.
    if (!clock_) {
        ownClock_ = std::make_unique<SystemDeviceClock>();
        clock_ = ownClock_.get();
    }
}

// Writes to the link directly instead of through SendToPort, so destruction does not wait for the
// pacing; the closing '\r' has to be given by hand for that reason.
clsHD::~clsHD() {
    // The board is told to stop streaming when the driver goes away.
    if (sockets_[kCommandSocket] && sockets_[kCommandSocket]->state() == io::TcpLink::sckConnected)
        sockets_[kCommandSocket]->sendData("Stop\r");
    if (sockets_[kDataSocket] && sockets_[kDataSocket]->state() != io::TcpLink::sckClosed)
        sockets_[kDataSocket]->close();
}

// ---------------------------------------------------------------- helpers

void clsHD::WaitSeconds(int n) {
    // Counts changes of the clock second, not elapsed time, so a wait of 1 that starts late in a
    // second ends well before 1000 ms.
    const QDateTime start = clock_->now();
    while (secondBoundaries(start, clock_->now()) < n) clock_->pause(kYieldMs);
}

void clsHD::SendToPort(int socket, std::string text) {
    // Sends are paced: one in the same clock second as the previous one waits 500 ms first.
    if (lastSend_.isValid() && secondBoundaries(lastSend_, clock_->now()) < 1) clock_->pause(500);
    // Only commands are terminated here; display bytes go out exactly as given.
    if (socket == kCommandSocket) text += '\r';
    io::TcpLink* link = sockets_[static_cast<std::size_t>(socket)];
    // Text for a link that is missing or not connected is dropped without a report, yet it still
    // counts for the pacing of the next send.
    if (link && link->state() == io::TcpLink::sckConnected)
        link->sendData(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    lastSend_ = clock_->now();
}

bool clsHD::connectSocket(int index) {
    io::TcpLink* link = sockets_[static_cast<std::size_t>(index)];
    if (!link) return false;
    const QDateTime start = clock_->now();
    link->connectToRemote();
    while (link->state() != io::TcpLink::sckConnected) {
        clock_->pause(kYieldMs);
        // Gives up at the fourth change of the clock second, which is more than three and at most
        // about four seconds after the start.
        if (secondBoundaries(start, clock_->now()) > 3) return false;
    }
    return true;
}

// Has to follow every change of DataStream_ or statMode_, or the decoder would cut records by the
// old layout.
void clsHD::CalcLayout() {
    decoder_.setLayout(DataStream_, statMode_);
}

// True means the request was refused and the operator has been told why; the caller only has to
// return.
bool clsHD::refusedWhileRecording(const char* why) {
    if (!recording()) return false;
    prompter_.info(why, {}, core::MessageIcon::None);
    return true;
}

template <typename Change>
void clsHD::changeLayout(Change change) {
    // Records of the old layout may still be on their way in an open stream: with them in it no
    // record's place would be known. The stream is stopped (its connection and all it holds go) and
    // a new one started in the new layout.
    io::TcpLink* data = sockets_[kDataSocket];
    // Noted before the stop, because Stream_Stop closes the link and the answer would be lost. A
    // link still connecting counts as streaming too.
    const bool streaming = data && data->state() != io::TcpLink::sckClosed;
    if (streaming) Stream_Stop();
    change();
    if (streaming) Stream_Go();
}

void clsHD::clearRate() {
    for (auto& row : rateBuffer_) row = {0.0, 0.0};
    rateValues_.fill(0.0f);
    rateRows_ = 0;
    // A negative value marks "no arrival yet"; UpdateRate tests for it before it measures an
    // interval.
    lastArrival_ = -1.0;
    paces_.clear();
}

float clsHD::timeOfDaySeconds() {
    return utcSecondsOfDay(clock_->now());
}

// ---------------------------------------------------------------- link

bool clsHD::Init() {
    // The waits below let events run, so a second request could arrive while the first is still at
    // work.
    if (initRunning_) return false;
    if (refusedWhileRecording(kInitWhileRecording)) return false;
    initRunning_ = true;
    if (busy_) busy_(true);

    for (auto& row : rateBuffer_) row = {0.0, 0.0};
    rateRows_ = 0;

    std::string host = kDefaultHost;
    std::array<int, 4> ports = kDefaultPorts;
    if (settings_) {
        host = settings_->text(kHdSettingsSection, "HDHost");
        for (std::size_t i = 0; i < ports.size(); ++i)
            ports[i] = settings_->integer(kHdSettingsSection, kPortNames[i], kDefaultPorts[i]);
    }
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        io::TcpLink* link = sockets_[i];
        if (!link) continue;
        if (link->state() != io::TcpLink::sckClosed) link->close();
        link->setRemoteHost(QString::fromStdString(host));
        link->setRemotePort(ports[i]);
    }
    // Until Stream_Go sets streamStarted_, bytes on the data link are counted but not decoded.
    decoder_.startStream();
    streamStarted_ = false;

    // The command link comes first so that "Stop" can reach the board before anything else is
    // opened. The data link is left out, since Stream_Go opens it. A link that times out is
    // reported and the next one is tried.
    for (int index = kCommandSocket; index >= 1; --index) {
        if (connectSocket(index)) {
            if (index == kCommandSocket) Stream_Stop();
        } else {
            prompter_.info("Timeout (3) - Connect to Port: " + std::to_string(index), {},
                           core::MessageIcon::None);
        }
        WaitSeconds(1);
    }

    // Held in a variable because Set_DS writes the clamped value back; the same goes for intTime
    // and volts below.
    std::int16_t ds = 1439;
    Set_DS(ds);
    WaitSeconds(1);
    Set_Stat(6);
    WaitSeconds(1);
    Set_ICF(2563);
    WaitSeconds(1);
    std::int16_t intTime = 1;
    Set_IntTime(intTime);
    float volts = 0.0f;
    Set_HV(0, volts);

    initRunning_ = false;
    if (busy_) busy_(false);
    return true;
}

void clsHD::Stream_Go() {
    io::TcpLink* data = sockets_[kDataSocket];
    if (!data) return;
    if (data->state() != io::TcpLink::sckClosed) data->close();
    // A new stream starts on a record boundary and with a fresh push rate. What comes on the new
    // connection before the board is told to go is no record of it (a link may still hold bytes of
    // the connection before).
    streamStarted_ = false;
    decoder_.startStream();
    clearRate();
    if (!connectSocket(kDataSocket)) {
        prompter_.info("Timeout 3", {}, core::MessageIcon::None);
        return;
    }
    SendToPort(kCommandSocket, "Go");
    // Set after the send, whose pacing pause can let arrivals in: those still date from before
    // "Go". The state is asked again because the link may have dropped during that pause.
    streamStarted_ = data->state() == io::TcpLink::sckConnected;
}

// "Stop" goes out before the link is closed, and the decoder is reset so that a partly received
// record cannot run into the next stream.
void clsHD::Stream_Stop() {
    SendToPort(kCommandSocket, "Stop");
    io::TcpLink* data = sockets_[kDataSocket];
    if (data && data->state() != io::TcpLink::sckClosed) data->close();
    streamStarted_ = false;
    decoder_.startStream();
}

// Takes a single shot with its own stat value. The wait is ended from outside: DataArrival, on the
// first records or on a lost stream, calls StopAndReset, which clears singleShot_. False means
// refused, timed out or lost.
bool clsHD::Stream_One(std::int16_t stat) {
    if (refusedWhileRecording(kShotWhileRecording)) return false;
    singleShot_ = true;
    shotTaken_ = false;
    shotLost_ = false;
    // Saved before Set_Stat overwrites Stat_; StopAndReset puts it back.
    savedStat_ = Stat_;
    Set_Stat(stat);
    WaitSeconds(1);
    Stream_Go();
    const QDateTime start = clock_->now();
    while (singleShot_) {
        clock_->pause(kYieldMs);
        // Asked again right after the pause, so records that came in during it are not mistaken
        // for a timeout.
        if (!singleShot_) break;
        if (secondBoundaries(start, clock_->now()) > 30) {
            // Without a record the shot is ended here, as a record would have ended it.
            StopAndReset();
            prompter_.info("Timeout 30", {}, core::MessageIcon::None);
            return false;
        }
    }
    // A stream whose records could not be read in step gave no shot (said where it was found).
    return !shotLost_;
}

// The order matters. With the stream already closed, Set_Stat changes the layout without starting
// a new one. singleShot_ falls last, because Stream_One waits on it and DataArrival needs it to
// ignore late bytes during these sends.
void clsHD::StopAndReset() {
    Stream_Stop();
    Set_Stat(savedStat_);
    singleShot_ = false;
}

// ---------------------------------------------------------------- commands

bool clsHD::Set_DS(std::int16_t& n) {
    // The caller gets the clamped value back: 5000 becomes 4095, and -3 becomes 0, which is then
    // refused below.
    n = std::clamp<std::int16_t>(n, 0, 4095);
    // A word without any field gives records of no bytes: nothing could be decoded.
    if (n == 0) return false;
    if (refusedWhileRecording(kLayoutWhileRecording)) return false;
    const std::int16_t word = n;
    changeLayout([&] { sendDataStream(word); });
    return true;
}

// Sends the word and adjusts the decoder with it. To be called inside changeLayout, as both
// callers do, so that no stream is open meanwhile.
void clsHD::sendDataStream(std::int16_t n) {
    SendToPort(kCommandSocket, "SetDS " + std::to_string(n));
    DataStream_ = n;
    CalcLayout();
}

void clsHD::Set_ICF(std::int32_t n) {
    SendToPort(kCommandSocket, "SetICF " + std::to_string(n));
}

void clsHD::Set_SampleInterval(std::int32_t n) {
    SendToPort(kCommandSocket, "SampleInterval " + std::to_string(n));
}

// The layout does not depend on this value, so the stream may keep running. The clamped value, 1
// to 1000, goes back to the caller.
void clsHD::Set_IntTime(std::int16_t& n) {
    n = std::clamp<std::int16_t>(n, 1, 1000);
    SendToPort(kCommandSocket, "IntTime " + std::to_string(n));
    IntMS_ = n;
}

bool clsHD::Set_Stat(std::int16_t n) {
    if (refusedWhileRecording(kLayoutWhileRecording)) return false;
    changeLayout([&] {
        SendToPort(kCommandSocket, "Stat " + std::to_string(n));
        // Any value from 1 up switches the decoder to the stat layout; the exact number does not
        // alter the layout.
        statMode_ = n >= 1;
        Stat_ = n;
        CalcLayout();
        // The word again, unchanged (none is sent while no field is chosen).
        if (DataStream_ > 0) sendDataStream(DataStream_);
    });
    // Two to the power n: 6 gives 64, and 0 or less gives 1. The limit of 14 keeps the result,
    // 16384, within int16_t; 2^15 would not fit.
    Average_ = static_cast<std::int16_t>(std::nearbyint(std::pow(2.0, std::clamp<int>(n, 0, 14))));
    return true;
}

// Turns 0 to 800 volts into a code on a scale where 1000 V is 255: 800 gives 204, and 500 gives
// 127.5, rounded to 128. The lowest code sent is 1, even for 0 V. volts comes back holding the
// code.
void clsHD::Set_HV(std::int16_t channel, float& volts) {
    volts = std::clamp(volts, 0.0f, 800.0f);
    double code = std::nearbyint(volts / 1000.0 * 255.0);
    if (code < 1) code = 1;
    volts = static_cast<float>(code);
    const std::string c = std::to_string(static_cast<int>(code));
    // A channel below 1 addresses all four in turn, each with its own paced command.
    if (channel < 1) {
        for (int k = 1; k <= 4; ++k) SendToPort(kCommandSocket, "CV" + std::to_string(k) + " " + c);
    } else {
        SendToPort(kCommandSocket, "CV" + std::to_string(channel) + " " + c);
    }
}

void clsHD::ClearCounter() {
    SendToPort(kCommandSocket, "ClearCounter");
}

// The text is sent without being looked at, so a layout command given this way does not reach the
// decoder; Set_DS and Set_Stat keep the two in step.
void clsHD::Send_Command(std::string text) {
    SendToPort(kCommandSocket, std::move(text));
}

void clsHD::Send_Display(const std::string& text) {
    SendToPort(kDisplaySocket, text);
}

// The four lowest bits, lowest first: 10 gives 0, 1, 0, 1. Higher bits are ignored.
std::array<std::uint8_t, 4> clsHD::LongToBin(std::int32_t value) {
    std::array<std::uint8_t, 4> bits{};
    for (int b = 0; b < 4; ++b)
        bits[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>((value >> b) & 1);
    return bits;
}

// The order of the steps matters. Carriage returns become tabs first, since later steps insert
// line ends that must survive. The longer "?" pattern goes before the shorter, which would leave a
// stray tab: "A\r\r?\rB" becomes "A\t\t?\tB" and then "A\r\nB".
std::string clsHD::normaliseReply(std::string text) {
    replaceAll(text, "\r", "\t");
    replaceAll(text, "\t\t?\t", "\r\n");
    replaceAll(text, "\t?\t", "\r\n");
    replaceAll(text, "\tOK\t", "\tOK\r\n");
    replaceAll(text, "\t\t", "\t");
    return text;
}

// ---------------------------------------------------------------- arrivals

void clsHD::DataArrival(int index, std::int64_t) {
    if (index < 0 || index >= static_cast<int>(sockets_.size()) || !sockets_[static_cast<std::size_t>(index)])
        return;
    const QByteArray bytes = sockets_[static_cast<std::size_t>(index)]->getData();
    const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    switch (index) {
        case kDataSocket: {
            // Before "Go" the board sends nothing: such bytes are not the stream's.
            if (!streamStarted_) {
                bytesBeforeGo_ += bytes.size();
                return;
            }
            // The shot has its record; what else comes while its stream is being stopped is not taken.
            if (singleShot_ && shotTaken_) return;
            const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            core::PointTable<float> table;
            const std::int32_t n =
                decoder_.feed(std::span<const std::uint8_t>(raw, static_cast<std::size_t>(bytes.size())), table);
            // Report and times are copied now, because StopAndReset or a slot of NewData may reset
            // the decoder before they are used.
            const HdStreamDecoder::StepReport report = decoder_.stepReport();
            const std::vector<std::uint32_t> times = decoder_.recordTimes();
            if (n > 0) {
                Data_ = std::move(table);
                // The layout is kept with the records it belongs to. A later Set_DS or Set_Stat
                // changes the decoder's layout while Data_ still holds the old records, and IntG
                // and DepthV read by this copy.
                dataLayout_ = decoder_.layout();
                if (records_) *records_ = Data_;
                // Emptied before NewData, so depths left from earlier records cannot be taken for
                // these in UpdateRate.
                recordDepthsFt_.clear();
                if (singleShot_) {
                    // Set before StopAndReset, whose paced sends can let more data in; the test
                    // above then discards it.
                    shotTaken_ = true;
                    StopAndReset();
                    UpdateRate(n, times);
                } else {
                    emit NewData();
                    DataNew_ = true;
                    UpdateRate(n, times);
                }
            }
            // Comes last, so that good records ahead of a lost place are stored before the stream
            // is stopped.
            checkStep(report);
            break;
        }
        case kDisplaySocket:
            Data_Display_ = text;
            emit NewDisplay();
            break;
        case kGpsSocket:
            Data_GPS_ = text;
            emit NewGPS();
            break;
        case kCommandSocket:
            Data_Comm_ = normaliseReply(text);
            StatusOK_ = true;
            emit NewComm();
            break;
        default:
            break;
    }
}

void clsHD::tellStream(const std::string& text, bool lost) {
    if (streamNotice_)
        streamNotice_(text, lost);
    else
        prompter_.info(text, {}, core::MessageIcon::Exclamation);
}

void clsHD::checkStep(const HdStreamDecoder::StepReport& report) {
    // A stream in step ends here, as nearly every arrival should; only skipped bytes or a lost
    // stream are worth a message.
    if (report.skippedBytes == 0 && !report.lost) return;
    const std::string after = report.skippedAfter <= 0 ? std::string("at its start")
                                                       : "after its record " + std::to_string(report.skippedAfter);
    if (report.lost) {
        // Nothing more can be taken from this stream: it is stopped.
        if (singleShot_) {
            // Set before StopAndReset clears singleShot_, so Stream_One finds it when its wait
            // ends.
            shotLost_ = true;
            StopAndReset();
        } else {
            Stream_Stop();
        }
        tellStream(std::string(kStreamLost) + after + ", " + std::to_string(report.skippedBytes) +
                       " bytes of its data stream did not show where its records begin" + kStreamLostWhy +
                       std::to_string(std::max<std::int64_t>(report.skippedAfter, 0)) + " records were taken.",
                   true);
        return;
    }
    const bool one = report.skippedBytes == 1;
    std::string text = std::string(kStreamOutOfStep) + after + ": " + std::to_string(report.skippedBytes) +
                       (one ? " byte that did not belong to a record in step was" : " bytes that did not belong to records in step were") +
                       " left out, and the records after " + (one ? "it" : "them") + " are taken as the board sent them.";
    if (report.skippedAfter > 0)
        text += " Record " + std::to_string(report.skippedAfter) + ", just before, may hold part of " +
                (one ? "it." : "them.");
    tellStream(text, false);
}

// The median interval per record, or 0 while fewer than three are known. A single late arrival
// does not shift it: 0.1, 0.1, 0.9 gives 0.1. The sort works on a copy because paces_ must stay in
// order of age.
double clsHD::recordPace() const {
    if (paces_.size() < 3) return 0.0;
    std::vector<double> sorted = paces_;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
}

// Adds one row of time and depth per record to a ten-row window and hands the mean rate to the
// depth object. Times come from the board if there is one for each record, otherwise from the
// arrival spread out at the known pace.
void clsHD::UpdateRate(std::int32_t records, const std::vector<std::uint32_t>& times) {
    // The arrival's time of day, on from the last one (past midnight a day is added).
    double now = timeOfDaySeconds();
    // Example: last arrival 86399, now 1 second past midnight; 1 + 43200 is less, so now becomes
    // 86401. A smaller step backwards is held at the last arrival instead.
    if (lastArrival_ >= 0.0) {
        while (now + 43200.0 < lastArrival_) now += 86400.0;
        now = std::max(now, lastArrival_);
    }
    // Taken before this arrival's own interval is added, so a burst does not influence its own
    // spacing.
    const double pace = recordPace();
    if (lastArrival_ >= 0.0 && records > 0) {
        paces_.push_back((now - lastArrival_) / records);
        if (paces_.size() > 15) paces_.erase(paces_.begin());
    }
    lastArrival_ = now;

    const bool boardTime = times.size() == static_cast<std::size_t>(records);
    const bool depths = recordDepthsFt_.size() == static_cast<std::size_t>(records);
    const float current = depth_ ? depth_->Depth_Current_Ft() : 0.0f;
    // Without the board's time and before its pace is known, the arrival is one row, as it came.
    const std::int32_t first = boardTime || pace > 0.0 ? 0 : records - 1;
    for (std::int32_t k = first; k < records; ++k) {
        double t = now;
        if (boardTime) {
            const std::uint32_t raw = times[static_cast<std::size_t>(k)];
            // The unsigned difference stays right when the board's 32-bit millisecond count wraps:
            // from 4294967295 to 5 is 6 ms. boardClock_ adds up these steps and so keeps rising.
            boardClock_ = rateRows_ == 0 ? raw / 1000.0 : boardClock_ + static_cast<std::uint32_t>(raw - boardRaw_) / 1000.0;
            boardRaw_ = raw;
            t = boardClock_;
        } else if (pace > 0.0) {
            // Records held on the way and come together were made at the board's pace.
            t = now - (records - 1 - k) * pace;
            if (rateRows_ > 0) t = std::max(t, rateBuffer_[9][0] + pace);
        }
        const double depth = depths ? recordDepthsFt_[static_cast<std::size_t>(k)] : current;
        for (std::size_t i = 0; i < 9; ++i) {
            rateBuffer_[i] = rateBuffer_[i + 1];
            rateValues_[i] = rateValues_[i + 1];
        }
        if (rateRows_ == 0) {
            rateValues_[9] = 0.0f;
        } else {
            double dt = t - rateBuffer_[9][0];
            // Two rows with the same time would divide by zero; one second is assumed instead.
            if (dt <= 0.0) dt = 1.0;
            rateValues_[9] = static_cast<float>((depth - rateBuffer_[9][1]) / dt);
        }
        rateBuffer_[9] = {t, depth};
        ++rateRows_;
    }
    recordDepthsFt_.clear();
    double sum = 0.0;
    for (const float v : rateValues_) sum += v;
    // The sum is divided by ten even when fewer rows exist, so the rate builds up gradually after
    // a start. Times 12 turns feet into inches: ten values of 0.1 ft/s give 1.2 in/s.
    if (depth_) depth_->setRate_In(static_cast<float>(sum / 10.0 * 12.0));
}

// ---------------------------------------------------------------- readers

core::PointTable<float> clsHD::Data() {
    DataNew_ = false;
    return Data_;
}

// Evaluates the first record only. With no records the result is empty and DataNew_ stays as it
// was.
std::vector<float> clsHD::IntG(bool stat) {
    if (Data_.empty()) return {};
    std::vector<float> out = dataLayout_.integrators(std::as_const(Data_).point(0), stat);
    DataNew_ = false;
    return out;
}

// Reads the first record, and gives 0 when there is none or when the field has no place in the
// layout those records came with.
float clsHD::DepthV() const {
    const std::int32_t loc = dataLayout_.at(kHdAnalog1);
    if (Data_.empty() || loc < 0 || loc >= Data_.itemCount()) return 0.0f;
    return Data_(loc, 0);
}

}  // namespace instruments
