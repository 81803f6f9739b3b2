#include "instruments/spectrometer/ocean_usb_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <locale>
#include <sstream>
#include <thread>

#include "instruments/io/event_wait.h"

namespace instruments {

namespace {

constexpr std::uint8_t kCommandOut = 0x01;
constexpr std::uint8_t kReplyIn = 0x81;
constexpr std::uint8_t kSpectrumIn = 0x82;
constexpr std::uint8_t kSpectrumFirstIn = 0x86;  // USB4000 at high speed: the first 2048 bytes
constexpr std::uint8_t kSync = 0x69;
constexpr int kCommandTimeoutMs = 1000;
constexpr int kMaxPacket = 512;
constexpr int kInitPauseMs = 100;
constexpr std::int32_t kOpeningIntegrationUs = 100'000;

constexpr OceanUsbModel kModels[] = {
    {OceanUsbBackend::kUsb2000Plus, "USB2000+", 2048, 1'000, 65'535'000, 6, 17, 20, 2047},
    {OceanUsbBackend::kUsb4000, "USB4000", 3840, 10, 65'535'000, 6, 15, 22, 3669},
};

std::string hexByte(std::uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 15]};
}

// A number as the C locale reads it, whatever the program's locale: an optional sign, a decimal point, an
// optional exponent, spaces around it. Anything else in the text, or no finite number, is refused.
bool readCoefficient(const std::string& text, double& value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    if (in.fail() || !std::isfinite(value)) return false;
    in >> std::ws;
    return in.eof();
}

// The integration time in a status reply (bytes 2 to 5), within the model's range: the longest the
// scan under way may take.
std::int32_t reportedUs(const std::vector<std::uint8_t>& status, const OceanUsbModel& m) {
    const std::uint32_t us =
        status[2] | (status[3] << 8) | (status[4] << 16) | (static_cast<std::uint32_t>(status[5]) << 24);
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(us, static_cast<std::uint32_t>(m.minUs),
                                                               static_cast<std::uint32_t>(m.maxUs)));
}

}  // namespace

const OceanUsbModel* OceanUsbBackend::model(std::uint16_t product) {
    for (const auto& m : kModels)
        if (m.product == product) return &m;
    return nullptr;
}

void OceanUsbBackend::runBesideEventLoop(const std::function<void()>& job) {
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    // Every transfer of the job has a time-out, so the job ends.
    io::waitUntil([&] { return done.load(); }, -1, 2);
    worker.join();
    if (error) std::rethrow_exception(error);
}

OceanUsbBackend::OceanUsbBackend(std::unique_ptr<UsbTransport> transport)
    : transport_(std::move(transport)), runner_(&OceanUsbBackend::runBesideEventLoop), pause_(&io::pauseMs) {}

OceanUsbBackend::~OceanUsbBackend() {
    if (transport_) static_cast<void>(transport_->close());
}

std::int32_t OceanUsbBackend::spectrometerCount() {
    const int n = transport_->count(kVendor, {kUsb2000Plus, kUsb4000});
    if (n == 0 && !transport_->lastError().empty())
        throw OceanError(OceanError::kNotFound, "USB cannot be used: " + transport_->lastError());
    return n;
}

void OceanUsbBackend::open(std::int32_t index) {
    if (index != 0) throw OceanError(9, "Only the first spectrometer can be opened");
    closeUnit();
    model_ = nullptr;
    lost_ = false;
    lostWhy_.clear();
    pending_.reset();
    std::uint16_t product = 0;
    switch (const UsbStatus s = transport_->open(kVendor, {kUsb2000Plus, kUsb4000}, product)) {
        case UsbStatus::Ok: break;
        case UsbStatus::NotFound:
        case UsbStatus::NoDevice:
            throw OceanError(OceanError::kNotFound, "No spectrometer is attached to USB.");
        case UsbStatus::Access: throw OceanError(OceanError::kNotFound, kAccessHelp);
        case UsbStatus::Busy:
            throw OceanError(OceanError::kNotFound, "The spectrometer is in use by another program.");
        default:
            throw OceanError(OceanError::kNotFound,
                             std::string("The spectrometer could not be opened: ") + usbStatusText(s) + ".");
    }
    const OceanUsbModel* m = model(product);
    unitOpen_ = true;
    if (m == nullptr) {
        closeUnit();
        throw OceanError(OceanError::kNotFound, "The USB device opened is not a spectrometer this program knows.");
    }
    try {
        command({0x01});
        pause_(kInitPauseMs);
        const auto status = reply(0xFE, 16);
        const int pixels = status[0] | (status[1] << 8);
        if (pixels != m->pixels)
            throw OceanError(OceanError::kProtocol, std::string("The ") + m->name + " reports " +
                                                        std::to_string(pixels) + " pixels, not " +
                                                        std::to_string(m->pixels) + ".");
        highSpeed_ = status[14] == 0x80;
        // The scan under way runs at the time the device reports (the power-up time, or one an
        // earlier program left): the time set here is a change like any other, and the scan after
        // it is discarded.
        integrationUs_ = scanBoundUs_ = reportedUs(status, *m);
        discardNext_ = false;
        setIntegration(kOpeningIntegrationUs);
        command({0x0A, 0x00, 0x00});  // normal (free-running) trigger mode
        lampState_ = -1;
        serial_.clear();
        for (const char c : slotText(0))
            if (c > ' ' && c < 0x7F) serial_ += c;
        if (serial_.empty()) throw OceanError(OceanError::kProtocol, "The spectrometer has no serial number.");
        coefficients_.assign(4, 0.0);
        for (std::uint8_t slot = 1; slot <= 4; ++slot) {
            const std::string text = slotText(slot);
            double v = 0.0;
            if (!readCoefficient(text, v))
                throw OceanError(OceanError::kProtocol, "The spectrometer's wavelength calibration cannot be read "
                                                        "(coefficient " + std::to_string(slot - 1) + ": \"" +
                                                            text + "\").");
            coefficients_[slot - 1] = v;
        }
        wavelengths_.resize(static_cast<std::size_t>(m->pixels));
        for (int p = 0; p < m->pixels; ++p) {
            const double x = p;
            wavelengths_[static_cast<std::size_t>(p)] =
                coefficients_[0] + x * (coefficients_[1] + x * (coefficients_[2] + x * coefficients_[3]));
        }
        model_ = m;
    } catch (...) {
        closeUnit();
        throw;
    }
}

void OceanUsbBackend::closeUnit() {
    if (!unitOpen_) return;
    unitOpen_ = false;
    // Closing resets the unit, which drops what it had to send, as leaving the bus does. Past a reset
    // that failed, what it owes may still come, whatever opening comes first: it stays owed (and a
    // unit out of step stays so), to be taken when it comes or dropped by a reset that takes.
    const UsbStatus s = transport_->close();
    if (s == UsbStatus::Ok || s == UsbStatus::NoDevice) {
        owed_.clear();
        outOfStep_ = false;
        lastAnswer_.clear();
    }
}

void OceanUsbBackend::requireOpen() const {
    if (lost_)
        throw OceanError(OceanError::kDisconnected,
                         lostWhy_.empty() ? std::string("The spectrometer was disconnected.") : lostWhy_);
    if (model_ == nullptr) throw OceanError(91, "The spectrometer is not open.");
}

std::int32_t OceanUsbBackend::maxIntegrationUs() {
    requireOpen();
    return model_->maxUs;
}

std::int32_t OceanUsbBackend::minIntegrationUs() {
    requireOpen();
    return model_->minUs;
}

std::int32_t OceanUsbBackend::pixelRange1() {
    requireOpen();
    return model_->activeLast;
}

std::int32_t OceanUsbBackend::pixelRange2() {
    requireOpen();
    return model_->activeFirst;
}

[[noreturn]] void OceanUsbBackend::transferFailed(const std::string& what, UsbStatus status) {
    if (status == UsbStatus::NoDevice) {
        lost_ = true;
        throw OceanError(OceanError::kDisconnected,
                         "The spectrometer was disconnected: it did not answer " + what + ".");
    }
    throw OceanError(OceanError::kTransfer,
                     "The spectrometer did not answer " + what + " (" + usbStatusText(status) + ").");
}

void OceanUsbBackend::command(const std::vector<std::uint8_t>& bytes) {
    const UsbTransfer t = transport_->bulkWrite(kCommandOut, bytes, kCommandTimeoutMs);
    if (t.status == UsbStatus::Ok && t.transferred == static_cast<int>(bytes.size())) return;
    const std::string what = "command " + hexByte(bytes.front());
    commandFailure_ = t.status == UsbStatus::Ok ? UsbStatus::Io : t.status;
    if (t.status == UsbStatus::Pipe) {
        // A stalled command endpoint stays halted until its halt is cleared; an opened device is
        // then initialised again. This command has failed; the next one finds the device ready.
        transport_->clearHalt(kCommandOut);
        if (!reinitialising_ && model_ != nullptr) {
            reinitialise();
            commandFailure_ = UsbStatus::Pipe;
            throw OceanError(OceanError::kTransfer, "The spectrometer did not answer " + what +
                                                        " (endpoint stalled); it was initialised again.");
        }
    }
    transferFailed(what, t.status == UsbStatus::Ok ? UsbStatus::Io : t.status);
}

void OceanUsbBackend::reinitialise() {
    reinitialising_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reinitialising_};
    const std::int32_t us = integrationUs_;
    command({0x01});
    // In a read-out this runs beside the event loop: a plain sleep there.
    if (inReadOut_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kInitPauseMs));
    } else {
        pause_(kInitPauseMs);
    }
    // Initialising may bring back the power-up settings and begin a scan at any of the times: ours
    // are sent again, and the next scan is discarded.
    const std::int32_t reported = reportedUs(reply(0xFE, 16), *model_);
    scanBoundUs_ = std::max({scanBoundUs_, us, reported});
    integrationUs_ = reported;
    if (us > 0) setIntegration(us, true);
    discardNext_ = true;
    command({0x0A, 0x00, 0x00});
    if (lampState_ >= 0) command({0x03, static_cast<std::uint8_t>(lampState_), 0x00});
}

std::vector<std::uint8_t> OceanUsbBackend::reply(std::uint8_t request, int length) {
    command({request});
    std::vector<std::uint8_t> buffer(kMaxPacket);
    const UsbTransfer t = transport_->bulkRead(kReplyIn, buffer.data(), kMaxPacket, kCommandTimeoutMs);
    if (t.status == UsbStatus::Pipe) transport_->clearHalt(kReplyIn);
    if (t.status != UsbStatus::Ok) transferFailed("command " + hexByte(request), t.status);
    if (t.transferred != length)
        throw OceanError(OceanError::kProtocol, "The spectrometer's reply to command " + hexByte(request) + " has " +
                                                    std::to_string(t.transferred) + " bytes, not " +
                                                    std::to_string(length) + ".");
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string OceanUsbBackend::slotText(std::uint8_t slot) {
    command({0x05, slot});
    std::vector<std::uint8_t> buffer(kMaxPacket);
    const UsbTransfer t = transport_->bulkRead(kReplyIn, buffer.data(), kMaxPacket, kCommandTimeoutMs);
    const std::string what = "the query of its configuration slot " + std::to_string(slot);
    if (t.status == UsbStatus::Pipe) transport_->clearHalt(kReplyIn);
    if (t.status != UsbStatus::Ok) transferFailed(what, t.status);
    if (t.transferred != 17 || buffer[0] != 0x05 || buffer[1] != slot)
        throw OceanError(OceanError::kProtocol, "The spectrometer's reply to " + what + " is not one.");
    std::string text;
    for (int i = 2; i < 17 && buffer[static_cast<std::size_t>(i)] != 0; ++i)
        text += static_cast<char>(buffer[static_cast<std::size_t>(i)]);
    return text;
}

void OceanUsbBackend::setIntegration(std::int32_t us, bool force) {
    if (us == integrationUs_ && !force) return;
    const auto u = static_cast<std::uint32_t>(us);
    command({0x02, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
             static_cast<std::uint8_t>(u >> 24)});
    // The scan under way keeps the time it began with.
    scanBoundUs_ = std::max({scanBoundUs_, integrationUs_, us});
    integrationUs_ = us;
    discardNext_ = true;
}

int OceanUsbBackend::spectrumTimeoutMs() const {
    const std::int64_t us = std::max(integrationUs_, scanBoundUs_);
    const std::int64_t ms = 2 * us / 1000 + 1000;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

void OceanUsbBackend::setScanParameters(const OceanScanParameters& p) {
    requireOpen();
    // Set from an event handled during a read-out: applied before the next one.
    if (busy_) {
        pending_ = p;
        return;
    }
    // Unplugged since the last transfer (settings that did not change send nothing): said now, so
    // that the caller can look for the spectrometer again.
    if (!transport_->attached()) {
        lost_ = true;
        requireOpen();
    }
    applyScanParameters(p);
}

void OceanUsbBackend::applyScanParameters(const OceanScanParameters& p) {
    // The device ignores a time outside its range and keeps the old one: never send one.
    setIntegration(std::clamp(p.integrationUs, model_->minUs, model_->maxUs));
    const int lamp = p.strobeEnable ? 1 : 0;
    if (lamp != lampState_) {
        command({0x03, static_cast<std::uint8_t>(lamp), 0x00});
        lampState_ = lamp;
    }
    average_ = std::max<std::int16_t>(p.average, 1);
    boxcar_ = std::max<std::int16_t>(p.boxcar, 0);
    darkCorrect_ = p.darkCorrect;
}

std::vector<double> OceanUsbBackend::readOut() {
    requireOpen();
    if (busy_) throw OceanError(OceanError::kTransfer, "The spectrometer is taking a spectrum.");
    if (pending_) {
        const OceanScanParameters p = *pending_;
        pending_.reset();
        applyScanParameters(p);
    }
    // This read-out's settings, whatever an event handled meanwhile sets.
    const int average = average_, boxcar = boxcar_;
    const bool darkCorrect = darkCorrect_;
    busy_ = true;
    std::vector<double> sum;
    try {
        runner_([&] {
            // Free again as soon as the transfers are over, whatever the outcome: a read-out asked for
            // by an event handled meanwhile may start then.
            struct Free {
                std::atomic<bool>& busy;
                bool& inReadOut;
                ~Free() {
                    inReadOut = false;
                    busy = false;
                }
            } free{busy_, inReadOut_};
            inReadOut_ = true;
            catchUp();
            if (discardNext_) {
                // The scan under way when the time changed, whatever time it has: waited for and
                // dropped. Every scan after it has the time set.
                readSpectrum(spectrumTimeoutMs());
                discardNext_ = false;
                scanBoundUs_ = integrationUs_;
            }
            for (int n = 0; n < average; ++n) {
                const auto one = readSpectrum(spectrumTimeoutMs());
                if (sum.empty()) sum.assign(one.size(), 0.0);
                for (std::size_t i = 0; i < one.size(); ++i) sum[i] += one[i];
            }
        });
    } catch (...) {
        busy_ = false;
        throw;
    }
    for (auto& v : sum) v /= average;
    if (darkCorrect) oceanDarkCorrect(sum, model_->darkFirst, model_->darkLast);
    oceanBoxcar(sum, boxcar);
    return sum;
}

std::vector<OceanUsbBackend::AnswerPart> OceanUsbBackend::answerParts() const {
    const int bytes = model_->pixels * 2 + 1;
    // A USB4000 at high speed sends pixels 0 to 1023 on their own endpoint first.
    if (model_->product == kUsb4000 && highSpeed_)
        return {{kSpectrumFirstIn, 0, 2048}, {kSpectrumIn, 2048, bytes - 2048}};
    return {{kSpectrumIn, 0, bytes}};
}

std::vector<double> OceanUsbBackend::readSpectrum(int timeoutMs) {
    try {
        command({0x09});
    } catch (const OceanError&) {
        // A request whose sending failed otherwise than by a stall (which takes nothing) may have
        // reached the unit all the same: what it answers then is no later request's.
        if (commandFailure_ != UsbStatus::Pipe && commandFailure_ != UsbStatus::NoDevice) outOfStep_ = true;
        throw;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(model_->pixels * 2 + 1));
    // An answer sent twice is taken again by the next request's read: the same bytes as the answer
    // before it, which no two scans have (the detector's read noise differs). It is dropped and said;
    // the request's own answer comes behind it.
    for (int copies = 0;; ++copies) {
        readAnswer(data, timeoutMs);
        if (data != lastAnswer_) break;
        answersTwice_.fetch_add(1);
        if (copies == kMaxCopies) {
            outOfStep_ = true;
            throw OceanError(OceanError::kTransfer, "The spectrometer sent the same spectrum " +
                                                        std::to_string(copies + 2) +
                                                        " times. The spectrum was discarded.");
        }
    }
    lastAnswer_ = data;
    std::vector<double> counts(static_cast<std::size_t>(model_->pixels));
    for (std::size_t p = 0; p < counts.size(); ++p) counts[p] = data[2 * p] | (data[2 * p + 1] << 8);
    return counts;
}

void OceanUsbBackend::readAnswer(std::vector<std::uint8_t>& data, int timeoutMs) {
    const int bytes = static_cast<int>(data.size());
    const auto parts = answerParts();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const AnswerPart& part = parts[k];
        const UsbTransfer t = transport_->bulkRead(part.endpoint, data.data() + part.offset, part.length, timeoutMs);
        std::string why;
        if (t.status == UsbStatus::NoDevice) {
            lost_ = true;
            throw OceanError(OceanError::kDisconnected,
                             "The spectrometer was disconnected during a read-out.");
        }
        if (t.status == UsbStatus::Timeout) {
            why = "The spectrometer sent " + std::to_string(part.offset + t.transferred) + " of " +
                  std::to_string(bytes) + " bytes of a spectrum within " + std::to_string(timeoutMs) + " ms.";
        } else if (t.status == UsbStatus::Overflow) {
            why = "The spectrometer sent more than a spectrum: a packet was left over from an earlier one.";
        } else if (t.status != UsbStatus::Ok) {
            why = std::string("A spectrum could not be read (") + usbStatusText(t.status) + ").";
        } else if (t.transferred != part.length) {
            why = "A spectrum arrived incomplete (" + std::to_string(part.offset + t.transferred) + " of " +
                  std::to_string(bytes) + " bytes): a packet was lost.";
        }
        if (why.empty()) continue;
        if (t.status == UsbStatus::Pipe) transport_->clearHalt(part.endpoint);
        if (t.transferred == 0 && t.status != UsbStatus::Ok && t.status != UsbStatus::Overflow) {
            // Nothing of this part came, whatever ended the read (no answer in time, a stall, a
            // transfer the host refused or that failed at once): the request was taken, so it and the
            // parts after it are owed. They may still come, as late as the scan under way can end
            // once more: waited for as long again here, so that the next request is answered by its
            // own scan.
            owed_.push_back(
                {std::vector<AnswerPart>(parts.begin() + static_cast<std::ptrdiff_t>(k), parts.end()),
                 Clock::now() + std::chrono::milliseconds(timeoutMs), data});
            takeOwed();
        } else {
            // Cut off part-way, or a packet of it lost or overflowed: the rest of it may still come,
            // and nothing tells when: the unit is reset before the next request.
            outOfStep_ = true;
        }
        throw OceanError(OceanError::kTransfer, why + " The spectrum was discarded.");
    }
    if (data.back() != kSync) {
        // Whole by its length but not ending as an answer does: the stream is out of step.
        outOfStep_ = true;
        throw OceanError(OceanError::kTransfer,
                         "A spectrum did not end with the sync byte (" + hexByte(data.back()) +
                             "): the transfer was out of step. The spectrum was discarded.");
    }
}

void OceanUsbBackend::takeOwed() {
    const auto read = [&](std::vector<std::uint8_t>& answer, const AnswerPart& part, int have, int waitMs) {
        const UsbTransfer t = transport_->bulkRead(part.endpoint, answer.data() + part.offset + have,
                                                   part.length - have, waitMs);
        if (t.status == UsbStatus::NoDevice) {
            lost_ = true;
            throw OceanError(OceanError::kDisconnected,
                             "The spectrometer was disconnected during a read-out.");
        }
        if (t.status == UsbStatus::Pipe) transport_->clearHalt(part.endpoint);
        return t;
    };
    while (!owed_.empty() && !outOfStep_) {
        Owed& owed = owed_.front();
        std::vector<std::uint8_t>& answer = owed.answer;
        // Waited for until its deadline; past it, looked for on each endpoint it is owed on, in turn:
        // the first part seen tells that the answer came.
        const int untilDeadline = static_cast<int>(std::max<std::int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(owed.deadline - Clock::now()).count()));
        std::size_t seen = owed.parts.size();
        UsbTransfer first;
        for (std::size_t k = 0; k < owed.parts.size() && seen == owed.parts.size(); ++k) {
            first = read(answer, owed.parts[k], 0, k == 0 ? std::max(untilDeadline, kLookMs) : kLookMs);
            if (first.transferred > 0 || first.status == UsbStatus::Ok || first.status == UsbStatus::Overflow)
                seen = k;
        }
        if (seen == owed.parts.size()) return;  // not come: still owed
        // It came: the whole of it is taken, from every endpoint it is owed on (its parts left together),
        // and dropped. A look may end in the middle of the part it saw: the rest is on its way, as long
        // as a spectrum may take.
        const int restMs = spectrumTimeoutMs();
        const AnswerPart& part = owed.parts[seen];
        int have = first.transferred;
        bool whole = have == part.length && (first.status == UsbStatus::Ok || first.status == UsbStatus::Timeout);
        if (first.status == UsbStatus::Timeout && have < part.length) {
            const UsbTransfer rest = read(answer, part, have, restMs);
            have += rest.transferred;
            whole = rest.status == UsbStatus::Ok && have == part.length;
        }
        for (std::size_t k = 0; k < owed.parts.size() && whole; ++k) {
            if (k == seen) continue;
            const UsbTransfer t = read(answer, owed.parts[k], 0, restMs);
            whole = t.status == UsbStatus::Ok && t.transferred == owed.parts[k].length;
        }
        // The sync byte ends the last part.
        whole = whole && answer.back() == kSync;
        // Taken whole, it is the answer a copy sent again would repeat.
        if (whole) lastAnswer_ = answer;
        owed_.erase(owed_.begin());
        // Broken: nothing tells what else of it may still come.
        if (!whole) outOfStep_ = true;
    }
}

void OceanUsbBackend::catchUp() {
    if (owed_.empty() && !outOfStep_) return;
    takeOwed();
    if (owed_.empty() && !outOfStep_) return;
    resetUnit();
}

void OceanUsbBackend::resetUnit() {
    const UsbStatus s = transport_->reset();
    if (s != UsbStatus::Ok) {
        // Nothing it sends can be known to answer a request: lost to the program until it is opened
        // again, as an unplugged one is.
        const std::string why =
            owed_.empty() ? "an answer it sent came broken" : "an answer it owed did not come";
        if (s == UsbStatus::NoDevice) {
            lostWhy_ = "The spectrometer was disconnected: it was reset to bring it back in step with the "
                       "program (" + why + ") and did not come back.";
        } else {
            lostWhy_ = "The spectrometer is out of step with the program (" + why +
                       ") and could not be reset (" + usbStatusText(s) +
                       "): no spectrum is taken from it until it is back in step. Unplug it and plug it in "
                       "again: it is looked for at the next color reference or Manual Save.";
        }
        lost_ = true;
        throw OceanError(OceanError::kDisconnected, lostWhy_);
    }
    // It owes nothing now, and has its power-up settings: ours are sent again.
    owed_.clear();
    outOfStep_ = false;
    lastAnswer_.clear();
    reinitialise();
}

void oceanDarkCorrect(std::vector<double>& counts, int darkFirst, int darkLast) {
    if (darkFirst < 0 || darkLast < darkFirst || static_cast<std::size_t>(darkLast) >= counts.size()) return;
    double dark = 0.0;
    for (int p = darkFirst; p <= darkLast; ++p) dark += counts[static_cast<std::size_t>(p)];
    dark /= (darkLast - darkFirst + 1);
    for (auto& c : counts) c -= dark;
}

void oceanBoxcar(std::vector<double>& counts, int halfWidth) {
    if (halfWidth <= 0 || counts.size() < 2) return;
    const auto n = static_cast<std::ptrdiff_t>(counts.size());
    std::vector<double> prefix(counts.size() + 1, 0.0);
    for (std::size_t i = 0; i < counts.size(); ++i) prefix[i + 1] = prefix[i] + counts[i];
    std::vector<double> out(counts.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - halfWidth);
        const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(n - 1, i + halfWidth);
        out[static_cast<std::size_t>(i)] =
            (prefix[static_cast<std::size_t>(hi + 1)] - prefix[static_cast<std::size_t>(lo)]) / (hi - lo + 1);
    }
    counts.swap(out);
}

}  // namespace instruments
