/*
 * Opens a spectrometer through the backend, hands it the scan settings and reduces each read-out
 * to a record of band means. Opening reads the pixel wavelengths and builds binMap_ from them, and
 * the acquisition uses that map to sort pixels into bands. statusOK_ gates both the parameter
 * update and the acquisition, so Ocean_Init has to succeed first. The setters only store values,
 * while the acquisition scales by the stored integration time, so a changed time needs
 * Ocean_Update_ScanParameters before the next acquisition.
 */
#include "instruments/spectrometer/cryn_ocean_optics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/prompter.h"
#include "instruments/io/event_wait.h"

namespace instruments {

namespace {
constexpr double kFirstEdgeNm = 347.5;
constexpr double kBandNm = 5.0;
constexpr int kWaitSlackMs = 5000;

// Clamps before the cast because converting an out-of-range double is undefined; 40000 gives
// 32767, and a fraction is dropped.
std::int16_t toInt16(double v) {
    v = std::clamp(v, -32768.0, 32767.0);
    return static_cast<std::int16_t>(v);
}
}  // namespace

cRYN_OceanOptics::cRYN_OceanOptics(core::Prompter& prompter, std::unique_ptr<OceanBackend> backend)
    : prompter_(prompter), backend_(std::move(backend)) {
    waiter_ = [](const std::function<bool()>& done, int timeoutMs) { return io::waitUntil(done, timeoutMs, 5); };
}

cRYN_OceanOptics::~cRYN_OceanOptics() = default;

void cRYN_OceanOptics::setBackend(std::unique_ptr<OceanBackend> backend) {
    backend_ = std::move(backend);
    // Nothing has been opened through the new backend yet, so updates and acquisitions stay off
    // until Ocean_Init runs again.
    statusOK_ = false;
}

void cRYN_OceanOptics::StrobeInterval(std::int16_t& ms) {
    const int limited = std::clamp<int>(ms, 1, 1000);
    // Doubling from 1 stops at the first power not below the limit: 64 stays 64, 100 gives 128 and
    // 1000 gives 1024.
    int power = 1;
    while (power < limited) power *= 2;
    strobeInterval_ = static_cast<std::int16_t>(power);
    ms = strobeInterval_;
}

void cRYN_OceanOptics::IntegrationMS(std::int16_t& ms) {
    // In the default rounding mode 25 becomes 20 and 35 becomes 40. Near the top, 32767 rounds to
    // 32770 and is clamped back to 32767.
    integrationMS_ = toInt16(std::nearbyint(static_cast<double>(ms) / 10.0) * 10.0);
    ms = integrationMS_;
}

// Integration time, average, boxcar and strobe interval are left alone, so values set before
// Ocean_Init survive it.
void cRYN_OceanOptics::setDefaults() {
    command_ = 0;
    flashDelay_ = 0;
    chanEnable_ = {1, 0, 0, 0};
    darkScan_ = 0;
    darkCorrect_ = 0;
    triggerSource_ = 0;
    waveDeltaX_ = 5.0f;
    recordLength_ = 130;
    waveform_.assign(static_cast<std::size_t>(recordLength_) + 1, 0.0f);
    binMap_.assign(static_cast<std::size_t>(recordLength_) + 1, 0);
}

void cRYN_OceanOptics::Ocean_Init() {
    setDefaults();
    statusOK_ = false;
    try {
        if (!backend_) throw OceanError(0, "no spectrometer driver");
        const std::int32_t n = backend_->spectrometerCount();
        if (n == 0) {
            prompter_.info(std::string(kNotFound) + "\r\n" + kStartAgain, "");
            return;
        }
        openFirst(n);
        statusOK_ = true;
    } catch (const OceanError& e) {
        if (e.number() == OceanError::kNotFound) {
            // Nothing could be opened: the usual message, with the reason (and what to do) below it.
            prompter_.info(std::string(kNotFound) + "\r\n" + e.what() + "\r\n" + kStartAgain, "");
        } else {
            reportInitError(e.number(), e.what());
        }
    } catch (const std::exception& e) {
        reportInitError(-1, e.what());
    }
}

void cRYN_OceanOptics::openFirst(std::int32_t n) {
    Ocean_Open(0);
    serial_ = backend_->serialNumber();
    name_ = "Color_" + serial_;
    // The band map is computed from these wavelengths and pixelRange1_, so both must be read
    // before it is built.
    pixelWavelengths_ = backend_->pixelWavelengths();
    pixelRange1_ = toInt16(backend_->pixelRange1());
    pixelRange2_ = toInt16(backend_->pixelRange2());
    Ocean_BuildBinMap(kFirstEdgeNm, recordLength_);
    // Which unit takes the spectra matters to the colour references: said when there is a choice.
    if (n > 1)
        prompter_.info(std::to_string(n) +
                           " spectrometers are attached. The program uses the one with serial number " +
                           serial_ + "; to use another, leave only that one attached.",
                       "");
}

// Turns each failure into a kDisconnected error with its reason. statusOK_ stays true, so the next
// parameter update can try again.
void cRYN_OceanOptics::reopen() {
    const auto notFound = [](const std::string& why) {
        return OceanError(
            OceanError::kDisconnected,
            "The spectrometer was disconnected and is not found again: " + why + "\r\n" + kPlugInAgain);
    };
    if (backend_->busy()) throw notFound("it is still taking a spectrum.");
    std::int32_t n = 0;
    try {
        n = backend_->spectrometerCount();
    } catch (const std::exception& e) {
        throw notFound(e.what());
    }
    if (n == 0) throw notFound("no spectrometer is attached.");
    try {
        openFirst(n);
    } catch (const std::exception& e) {
        throw notFound(e.what());
    }
}

OceanScanParameters cRYN_OceanOptics::scanParameters() const {
    OceanScanParameters p;
    // The largest setting, 32767 ms, gives 32767000 us, which fits 32 bits.
    const std::int32_t us = static_cast<std::int32_t>(integrationMS_) * 1000;
    p.average = average_;
    p.darkCorrect = darkCorrect_ == 1;
    p.boxcar = boxcar_;
    p.integrationUs = (us > minUs_ && us < maxUs_) ? us : minUs_;
    p.strobeEnable = darkScan_ == 0;
    p.strobeIntervalUs = static_cast<std::int32_t>(strobeInterval_) * 1000;
    return p;
}

void cRYN_OceanOptics::reportInitError(std::int32_t number, const std::string& description) {
    prompter_.info("Number: " + std::to_string(number) + "\r\nDescription: " + description +
                       "\r\nLastDllError: 0\r\nErl: 0\r\n" + kStartAgain,
                   "");
    statusOK_ = false;
    waveform_.assign(static_cast<std::size_t>(recordLength_) + 1, 0.0f);
    binMap_.assign(static_cast<std::size_t>(recordLength_) + 1, 0);
}

void cRYN_OceanOptics::Ocean_Open(std::int32_t index) {
    backend_->open(index);
    maxUs_ = backend_->maxIntegrationUs();
    minUs_ = backend_->minIntegrationUs();
}

// Stores for each band edge the first pixel whose wavelength reaches it. With edges 347.5 and
// 352.5, pixels at 347, 348, 352 and 353 nm give entries 1 and 3. One pixel sets at most one edge,
// so wavelengths must rise in steps smaller than a band; edges that no pixel reaches keep 0.
void cRYN_OceanOptics::Ocean_BuildBinMap(double start, std::int32_t lastBand) {
    // Bands 0 to lastBand need one more edge to close the last: 130 gives 131 bands and 132 edges.
    binMap_.assign(static_cast<std::size_t>(lastBand) + 2, 0);
    double edge = start;
    std::size_t j = 0;
    // Signed arithmetic lets an empty wavelength table give -1, so the loop does not run.
    const auto last = std::min<std::int64_t>(pixelRange1_, static_cast<std::int64_t>(pixelWavelengths_.size()) - 1);
    for (std::int64_t p = 0; p <= last; ++p) {
        if (pixelWavelengths_[static_cast<std::size_t>(p)] >= edge) {
            binMap_[j] = toInt16(static_cast<double>(p));
            edge += kBandNm;
            ++j;
            if (j > static_cast<std::size_t>(lastBand) + 1) break;
        }
    }
}

void cRYN_OceanOptics::Ocean_Update_ScanParameters() {
    if (!statusOK_) return;
    // Unplugged since: looked for again, and the parameters go to the spectrometer found.
    if (backend_->disconnected()) reopen();
    try {
        backend_->setScanParameters(scanParameters());
    } catch (const OceanError& e) {
        // Unplugged unnoticed (and perhaps plugged in again since): this call finds out.
        if (e.number() != OceanError::kDisconnected || !backend_->disconnected()) throw;
        reopen();
        // Built afresh because reopen has read the integration limits of the spectrometer now
        // open. A second failure goes to the caller.
        backend_->setScanParameters(scanParameters());
    }
}

int cRYN_OceanOptics::busyLimitMs() const {
    const std::int64_t scans = std::max<std::int16_t>(average_, 1);
    // 100 ms with 10 averages allows 1000 + 5000 = 6000 ms; an average below 1 counts as one scan.
    const std::int64_t ms = static_cast<std::int64_t>(std::max<std::int16_t>(integrationMS_, 0)) * scans + kWaitSlackMs;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

std::int32_t cRYN_OceanOptics::Ocean_Wave_Acq() {
    if (!statusOK_) return kNotInitialised;
    lastError_.clear();
    // Must come before the division by the integration time below.
    if (integrationMS_ <= 0) {
        lastError_ = "The integration time is 0 ms: set the spectrometer first.";
        return kNoSpectrum;
    }
    const double factor = 1000.0 / integrationMS_;
    if (!waiter_([this] { return !backend_->busy(); }, busyLimitMs())) {
        lastError_ = "The spectrometer stayed busy for " + std::to_string(busyLimitMs()) + " ms.";
        return kNoSpectrum;
    }
    // The old record is replaced only after this returns, so a busy timeout or an exception leaves
    // it in place.
    pixelSpectrum_ = backend_->readOut();
    const auto& px = pixelSpectrum_;

    waveform_.assign(static_cast<std::size_t>(recordLength_) + 1, 0.0f);
    waveMax_ = 0.0f;
    float baseline = 0.0f;
    // The first three pixels serve as the baseline; a shorter read-out uses 0. waveMin_ takes this
    // baseline rather than the smallest pixel, and neither it nor waveMax_ is scaled to counts per
    // second.
    if (px.size() >= 3) baseline = static_cast<float>((px[0] + px[1] + px[2]) / 3.0);
    waveMin_ = baseline;

    // One pass over the pixels: each band is the mean of the pixels between its edges.
    const std::size_t lastIndex = binMap_.size() - 1;  // bands 0 .. lastIndex - 1
    std::size_t b = 0;
    std::int32_t count = 0;  // the first band counts its own pixels only
    // With edges 10, 12 and 14, pixels 10 and 11 are summed into band 0; pixel 12 divides that sum
    // by 2 and starts band 1 with its own value and a count of 1. Pixels below the first edge only
    // take part in the maximum.
    for (std::size_t p = 0; p < px.size() && b < lastIndex; ++p) {
        const auto v = static_cast<float>(px[p]);
        const auto lo = static_cast<std::size_t>(std::max<std::int16_t>(binMap_[b], 0));
        const auto hi = static_cast<std::size_t>(std::max<std::int16_t>(binMap_[b + 1], 0));
        if (lo <= p && p < hi) {
            waveform_[b] += v;
            ++count;
        } else if (p >= hi && p >= lo) {
            if (count > 0) waveform_[b] /= static_cast<float>(count);
            count = 1;
            ++b;
            // The pixel that closes the last band has none to open; writing it would go past the
            // end of the record.
            if (b < lastIndex) waveform_[b] = v;
        }
        if (v > waveMax_) waveMax_ = v;
    }
    // A band mean of 1200 over a baseline of 200 at 100 ms gives 1000 x 10 = 10000. A band that
    // got no pixel holds 0 here and ends as minus the baseline times the factor.
    for (auto& w : waveform_) w = static_cast<float>((static_cast<double>(w) - baseline) * factor);
    io::pauseMs(0);
    return kRecordMade;
}

}  // namespace instruments
