// Spectrometer settings and colour references.
#include "acquisition/spectrometer_settings.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/fch.h"
#include "acquisition/hub_ui.h"
#include "core/color_waveform.h"
#include "core/log_record.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/file_io.h"
#include "logfiles/reference_files.h"

namespace acq {

namespace {

const char* const kTab = "Tab";
// Both ends are exclusive: a maximum must lie strictly between them to be accepted.
constexpr float kTargetLow = 42000.0f;
constexpr float kTargetHigh = 48000.0f;
constexpr int kAttempts = 10;

// Rounds halves to even under the default rounding mode, so 64.5 becomes 64, and clamps to the
// 16-bit range instead of overflowing. The negated comparison also catches NaN, which becomes
// -32768.
std::int16_t roundToInt16(double v) {
    v = std::nearbyint(v);
    if (!(v > -32768.0)) return -32768;
    if (v > 32767.0) return 32767;
    return static_cast<std::int16_t>(v);
}

// Takes one spectrum; kNoSpectrum also when the driver failed, with why in `why`; `lost` when the
// spectrometer was unplugged (nothing more can come from it).
std::int32_t takeSpectrum(instruments::cRYN_OceanOptics& ocean, std::string& why, bool& lost) {
    // On success `why` and `lost` keep what the caller put in them, so callers set `lost` to false
    // before each call. A status other than kRecordMade is an ordinary failure; only a disconnect
    // reported by exception sets `lost`.
    try {
        const std::int32_t status = ocean.Ocean_Wave_Acq();
        if (status != instruments::cRYN_OceanOptics::kRecordMade) why = ocean.lastError();
        return status;
    } catch (const instruments::OceanError& e) {
        why = e.what();
        lost = e.number() == instruments::OceanError::kDisconnected;
        if (lost) why += std::string("\r\n") + instruments::cRYN_OceanOptics::kPlugInAgain;
    } catch (const std::exception& e) {
        why = e.what();
    }
    return instruments::cRYN_OceanOptics::kNoSpectrum;
}

// Sends the scan parameters; a failing driver call is kept in `fault` (the first one only: once the
// spectrometer has failed, nothing more is sent to it).
void updateScanParameters(instruments::cRYN_OceanOptics& ocean, std::string& fault) {
    if (!fault.empty()) return;
    try {
        ocean.Ocean_Update_ScanParameters();
    } catch (const std::exception& e) {
        fault = e.what();
        // Callers take an empty fault for success, so an exception without text must still leave
        // some words here.
        if (fault.empty()) fault = "the spectrometer's driver failed";
    }
}

// The hourglass for the length of a procedure.
struct BusyPointer {
    // Tied to scope so that the many early returns of acquire also give the normal pointer back.
    explicit BusyPointer(HubUi& ui) : ui_(ui) { ui_.busy(true); }
    ~BusyPointer() { ui_.busy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    HubUi& ui_;
};

// Marks a run as under way until the scope ends. The destructor clears the flag rather than
// restoring its former value, so a nested RunFlag would end the outer run early; callers therefore
// test running_ before making one.
struct RunFlag {
    explicit RunFlag(bool& f) : f_(f) { f_ = true; }
    ~RunFlag() { f_ = false; }
    RunFlag(const RunFlag&) = delete;
    RunFlag& operator=(const RunFlag&) = delete;
    bool& f_;
};

// What the operator puts on the probe window for a reference.
instruments::OceanSubject referenceSubject(std::int16_t index) {
    using S = instruments::OceanSubject;
    switch (index) {
        case 0: return S::WhiteStandard;
        case 1:
        case 3: return S::WhiteTile;
        case 2: return S::Black;
        case 5: return S::MidTile;
        default: return S::Soil;  // one spectrum of whatever the probe faces
    }
}

}  // namespace

void declareSpecControls(core::Settings& s) {
    struct Entry {
        const char* name;
        int index;
        const char* value;
    };
    static const Entry entries[] = {
        {"txtColor_IntTime", 0, "128"},         {"txtColor_IntTime", 1, "128"},
        {"txtColor_Avg", 0, "1"},               {"txtColor_Avg", 1, "1"},
        {"txtColor_Boxcar", 0, "10"},           {"txtColor_Boxcar", 1, "10"},
        {"txtColor_StrobeInterval", 0, "2"},    {"txtColor_StrobeInterval", 1, "2"},
        {"txtColor_StrobeInterval", 2, "500.0"}, {"chkColorHalf", -1, "0"},
    };
    // The ten entries take positions 920 to 929 in the order listed, so inserting one in the
    // middle moves those after it.
    int position = 920;
    for (const auto& e : entries) s.declareDefault(kTab, position++, e.name, e.index, e.value);
}

SpecSettings::SpecSettings(fCH& hub, modFileIO::Context& files, core::Settings& settings, core::Prompter& prompter,
                           HubUi& ui)
    : hub_(hub), files_(files), settings_(settings), prompter_(prompter), ui_(ui) {
    declareSpecControls(settings_);
}

// The menu puts Field White before Field Black while the reference indices have Black at 2 and
// White at 3, hence the swap in the map. An unknown item gives -1, which acquire refuses.
std::int16_t SpecSettings::menuReferenceIndex(int item) {
    static const std::int16_t map[] = {0, 1, 3, 2, 4};
    return item >= 0 && item < 5 ? map[item] : -1;
}

bool SpecSettings::SpecSettings_Refresh(std::int16_t requestedMs) {
    auto& ocean = hub_.cOcean();
    std::int16_t ms = requestedMs;  // the caller's value is left as it was
    ocean.IntegrationMS(ms);
    ocean.Average(1);
    ocean.boxcar(10);
    std::int16_t strobe = 2;
    ocean.StrobeInterval(strobe);
    // Index 1 of these boxes shows values read back from the spectrometer object, which can differ
    // from the request; index 0 holds what the operator asked for.
    settings_.setText(kTab, "txtColor_IntTime", 1, std::to_string(ocean.IntegrationMS()));
    settings_.setText(kTab, "txtColor_Boxcar", 1, std::to_string(ocean.boxcar()));
    settings_.setText(kTab, "txtColor_Avg", 1, std::to_string(ocean.Average()));
    settings_.setText(kTab, "txtColor_StrobeInterval", 1, std::to_string(ocean.StrobeInterval()));
    // The strobe interval in ms expressed as a rate per second: 2 ms gives 500.0.
    settings_.setText(kTab, "txtColor_StrobeInterval", 2,
                      core::formatNumber(1000.0 / ocean.StrobeInterval(), "#0.0"));
    std::string fault;
    updateScanParameters(ocean, fault);
    if (fault.empty()) {
        // Asked only after the settings went through, because that call is what finds an unplugged
        // spectrometer again and so may have brought in another unit.
        checkReferenceUnit();
        return true;
    }
    prompter_.info(std::string(kSpecSettingsNotSent) + "\r\n" + fault, "");
    return false;
}

void SpecSettings::checkReferenceUnit() {
    auto& ocean = hub_.cOcean();
    const std::string serial = ocean.serialNumber();
    // Leaves before checkedSerial_ is changed, so a spectrometer that is not ready or has no
    // serial number yet is checked on a later call. The same serial number is not reported twice
    // in a row.
    if (!ocean.StatusOK() || serial.empty() || serial == checkedSerial_) return;
    // Must be read before checkedSerial_ is overwritten; it is false for the first unit of a
    // session, which leaves the Info tab as it is.
    const bool another = !checkedSerial_.empty();
    checkedSerial_ = serial;
    // Found again after an unplug, but another unit: the Info tab names the one in use.
    if (another)
        settings_.setText(kTab, "txtInfo_RYNUnit", ocean.name() + (ocean.simulated() ? " (simulated)" : ""));
    // Index 4 is absent because a single spectrum is never saved as a reference.
    static const std::pair<std::int16_t, const char*> refs[] = {
        {0, "Spectralon"}, {1, "Cal White"}, {2, "Black"}, {3, "White"}, {5, "Mid"}};
    std::string list;
    for (const auto& [index, caption] : refs) {
        const std::string taken = modFileIO::ColorReferenceSerial(index);
        // A reference with no recorded serial number cannot be compared, so it is not listed.
        if (!taken.empty() && taken != serial)
            list += std::string("\r\n") + caption + ": serial number " + taken;
    }
    if (list.empty()) return;
    prompter_.info(std::string(kRefOtherUnit) + list + "\r\nThe spectrometer in use has serial number " +
                       serial + ".\r\n\r\n" + kRefOtherUnitTail,
                   "", core::MessageIcon::Exclamation);
}

void SpecSettings::cmdSpecSettings_Refresh_Click() {
    // The result can be dropped because SpecSettings_Refresh has already told the operator about a
    // failure.
    SpecSettings_Refresh(roundToInt16(core::leadingNumber(settings_.text(kTab, "txtColor_IntTime", 0))));
}

bool SpecSettings::refuseWhileRunning() {
    if (!running_) return false;
    prompter_.info(kSpecBusy, "");
    return true;
}

// Measures Spectralon again and again, scaling the integration time by the ratio of the measured
// maximum to the nearer edge of the target band, until the maximum falls inside the band or ten
// new settings have been tried. Each pass goes through acquire(0), so it also replaces the
// Spectralon reference in memory and on file.
void SpecSettings::SpecSettings_AutoIntegration() {
    if (refuseWhileRunning()) return;
    if (!prompter_.okCancel(kAutoAsk, kAutoTitle)) return;
    RunFlag flag(running_);
    auto& ocean = hub_.cOcean();
    auto& data = hub_.cData();
    int attempts = 0;
    bool success = false;
    while (attempts != kAttempts) {
        // Calls acquire directly, since AcquireColorReference would refuse while running_ is set.
        // For index 0 it measures at a reduced time and then puts the full one back, so t below is
        // the full setting while m comes from the reduced one; the scaling needs only their
        // proportion.
        if (!acquire(0)) return;  // it said why
        const float m = data.Spec_WaveMax();
        const std::int16_t t = ocean.IntegrationMS();
        if (m > kTargetLow && m < kTargetHigh) {
            success = true;
            break;
        }
        // Catches zero and NaN as well, before m is used as a divisor.
        if (!(m > 0.0f)) {
            prompter_.info(kAutoNoLight, "");
            return;
        }
        int direction = 1;
        double next = 0.0;
        if (m > kTargetHigh) {
            // Too bright: 200 ms with a maximum of 60000 gives 200 / 1.25 = 160 ms.
            next = t / (static_cast<double>(m) / kTargetHigh);
            direction = -1;
        } else {
            // Too dark: 100 ms with a maximum of 21000 gives 100 / 0.5 = 200 ms.
            next = t / (static_cast<double>(m) / kTargetLow);
        }
        next = std::nearbyint(next);
        double result = std::nearbyint(next / 10.0) * 10.0;
        // Rounding to tens can land on the time already in use, and the next pass would then
        // repeat the same measurement. At 100 ms and a maximum of 41000 the scaled time is 102,
        // which rounds to 100 and is pushed on to 110.
        if (result == ocean.IntegrationMS()) result += 10.0 * direction;
        if (result > 1000.0) {
            prompter_.info(kAutoAbove1000, "");
            return;
        }
        // This also sets 1 average and boxcar 10, so later passes use those values while the first
        // one uses whatever was in effect.
        if (!SpecSettings_Refresh(roundToInt16(result))) return;  // it said why
        ++attempts;
    }
    if (success) {
        prompter_.info(kAutoDone, "");
        // Copies the time found into the request box, so a later Manual Save asks for the same
        // time.
        settings_.setText(kTab, "txtColor_IntTime", 0, std::to_string(ocean.IntegrationMS()));
    } else {
        prompter_.info(kAutoFailed + std::to_string(attempts), "");
    }
}

bool SpecSettings::AcquireColorReference(std::int16_t index) {
    if (refuseWhileRunning()) return false;
    RunFlag flag(running_);
    return acquire(index);
}

bool SpecSettings::cmdAcquireColorRef_Click(std::int16_t index) {
    if ((index == 0 || index == 1) && !prompter_.okCancel(kOverwriteCalibration, "")) return false;
    return AcquireColorReference(index);
}

// Does the measuring for both public entry points and expects the caller to hold the RunFlag. It
// flushes the detector, takes the spectrum with calibration settings, puts the settings back, and
// only then writes to the references, so a refusal up to that point leaves them as they were.
bool SpecSettings::acquire(std::int16_t index) {
    if (index < 0 || index > 5) return false;
    auto& ocean = hub_.cOcean();
    auto& colour = hub_.cColorWave();
    auto& data = hub_.cData();
    auto& a = hub_.arrays;
    if (!ocean.StatusOK()) {
        prompter_.info(kSpecNotReady, "");
        return false;
    }
    const bool half = settings_.checked(kTab, "chkColorHalf");
    // An empty Munsell row is taken to mean that no arrays have been set up yet. The row is filled
    // further down, so a later reference does not allocate again or zero the data of a loaded log.
    if (a.gMunsellRow.empty()) {
        a.allocateForRecording(3, ocean.RecordLength(), false, true);
        data.ZeroData();
    }
    BusyPointer pointer(ui_);
    ocean.Subject(referenceSubject(index), static_cast<std::int32_t>(a.gDataIndex));

    // Flush the detector at 200 ms. A driver call or a read-out that fails ends the reference with the
    // settings put back as they were, and says why as a failed read-out of the reference does; the
    // references stay unchanged.
    std::string fault;  // a failed scan-parameter call, or the spectrometer unplugged
    std::string why;    // why the last read-out gave no spectrum
    // Returns false so that a failing step can show its message and leave in one statement.
    const auto refuse = [&](const std::string& reason) {
        prompter_.info(reason.empty() ? kSpecNoSpectrum : std::string(kSpecNoSpectrum) + "\r\n" + reason, "");
        return false;
    };
    {
        std::int16_t kept = ocean.IntegrationMS();
        std::int16_t flush = 200;
        ocean.IntegrationMS(flush);
        updateScanParameters(ocean, fault);
        // The settings call just made may have found a replugged spectrometer, so its serial
        // number is compared here, before a reference is taken with it.
        if (fault.empty()) checkReferenceUnit();
        bool flushed = true;
        // Up to ten spectra are read and thrown away; the first failure ends the flush.
        for (int k = 0; k < 10 && fault.empty() && flushed; ++k) {
            bool lost = false;
            flushed = takeSpectrum(ocean, why, lost) == instruments::cRYN_OceanOptics::kRecordMade;
            // Only a lost spectrometer becomes a fault, which stops further sending. After another
            // read-out failure the old time is still sent back below.
            if (lost) fault = why;
        }
        ocean.IntegrationMS(kept);
        updateScanParameters(ocean, fault);
        if (!fault.empty()) return refuse(fault);
        if (!flushed) return refuse(why);
    }
    // Indices 4 and 5 are measured with the settings in effect; only 0 to 3 get the changed time
    // and averaging.
    const bool calibration = index <= 3;
    const std::int16_t t = ocean.IntegrationMS();
    const std::int16_t avg = ocean.Average();
    if (calibration) {
        std::int16_t ms = t;
        if (index == 0) {
            // Spectralon is taken at half the time, and at a quarter when the half box is ticked:
            // 128 ms asks for 64, then 32. The two whites are halved only with the box ticked, and
            // Black keeps the full time.
            ms = roundToInt16(t / 2.0);
            if (half) ms = roundToInt16(ms / 2.0);
        } else if ((index == 1 || index == 3) && half) {
            ms = roundToInt16(t / 2.0);
        }
        if (ms != t) ocean.IntegrationMS(ms);
        // Raises the averaging to at least 10; a higher setting stays.
        if (avg < 10) ocean.Average(10);
        updateScanParameters(ocean, fault);
    }
    why.clear();
    bool lost = false;
    // With a fault pending no spectrum is taken, since it would not have been measured with the
    // settings meant for it.
    const std::int32_t status =
        fault.empty() ? takeSpectrum(ocean, why, lost) : instruments::cRYN_OceanOptics::kNoSpectrum;
    // Unplugged during the read-out: the settings are put back here only (the next call to the
    // spectrometer sends them, once it is found again), and the read-out's failure is what is said.
    if (lost) fault = why;
    if (calibration) {
        // Covers the cases that changed the time above; for Black with the half box ticked it
        // merely writes the same time again.
        if (index == 0 || half) {
            std::int16_t back = t;
            ocean.IntegrationMS(back);
        }
        ocean.Average(avg);
        updateScanParameters(ocean, fault);
    }
    // A spectrum that arrived is still refused when putting the settings back failed.
    if (status != instruments::cRYN_OceanOptics::kRecordMade || !fault.empty())
        return refuse(fault.empty() ? why : fault);

    a.gWave = ocean.Waveform();
    colour.Process_Wave(a.gWave);
    switch (index) {
        case 0: a.gColorRefCal = a.gWave; break;
        // Cal White serves as calibration white and as field white, so it replaces an earlier
        // field white; index 3 changes the field white alone.
        case 1:
            a.gColorRefCalWhite = a.gWave;
            a.gColorRefWhite = a.gWave;
            break;
        case 2: a.gColorRefBlack = a.gWave; break;
        case 3: a.gColorRefWhite = a.gWave; break;
        case 5:
            a.gColorRefMid = a.gWave;
            colour.Process_Tweak(a.gWave);
            break;
        default: break;
    }
    // Processed again now that the new reference is stored; index 4 stored none, so its first pass
    // stands.
    if (index != 4) colour.Process_Wave(a.gWave);
    // Kept for two later uses: the automatic integration reads the maximum after each pass, and
    // the Black check below divides by the Black maximum.
    if (index == 0) {
        data.Spec_WaveMax(ocean.WaveMax());
        data.Spec_WaveMin(ocean.WaveMin());
    }
    // The test for a positive maximum guards the division. Spectralon 50000 against Black 5000
    // gives 10.0 and passes, while 50000 against 8000 gives 6.3 and warns. It is only a warning:
    // Black is already in memory and is saved below.
    if (index == 2 && ocean.WaveMax() > 0.0f) {
        const double r = static_cast<double>(data.Spec_WaveMax()) / ocean.WaveMax();
        if (r < 8.0) {
            prompter_.info(std::string("Warning! Spectralon:Black counts per second (not raw) ratio less than") + "8" +
                               ":1" + "\r\n" + core::formatNumber(data.Spec_WaveMax(), "#0") + ":" +
                               core::formatNumber(ocean.WaveMax(), "#0") + " = " + core::formatNumber(r, "#0.0") +
                               ":1" + "\r\n\r\n" +
                               "Check fiber and mirror alignment. Spectralon should be around 50,000, Black should "
                               "be below 5,000.",
                           "");
        }
    }
    // The reference is shown as a single data point at depth 0 with signal 1; four columns are
    // needed because index 3 is written too.
    if (a.gDataRow.size() < 4) a.gDataRow.resize(4, 0.0f);
    a.gDataRow[core::kColDepth] = 0.0f;
    a.gDataRow[core::kColSignal] = 1.0f;
    a.gDataRow[core::kColColor] = static_cast<float>(colour.RGB_Color());
    a.gDataRow[3] = 0.0f;
    data.Signal_MaxValue(1.0f);
    if (a.gChannelRow.size() < 3) a.gChannelRow.resize(4, 0.0f);
    a.gChannelRow[0] = colour.XYZ_x();
    a.gChannelRow[1] = colour.XYZ_y();
    a.gChannelRow[2] = colour.XYZ_z();
    a.gMunsellRow = {colour.Munsell_Hue(), colour.Munsell_Value(), colour.Munsell_Chroma()};
    if (index != 4) {
        std::int16_t i = index;
        bool saved = modFileIO::SaveColorReference(files_, i, a.gWave, ocean.serialNumber());
        if (index == 1) {
            std::int16_t field = 3;
            // The call stands before `&& saved` so that the field white is written even when the
            // first save failed.
            saved = modFileIO::SaveColorReference(files_, field, a.gWave, ocean.serialNumber()) && saved;
        }
        // The next start of the program would read the old reference: say so.
        if (!saved) prompter_.info(kRefNotSaved + modFileIO::ColorReferencePath(), "");
    }
    data.IntegrationTime(static_cast<float>(ocean.IntegrationMS()));
    if (index <= 3) {
        ui_.wavePlotColorRef(index);
    } else {
        ui_.wavePlot(false);
    }
    ui_.maxCountsRaw("Max Raw Counts: " + core::formatNumber(ocean.WaveMax(), "#0"));
    // A failed save still counts as success, because the reference in memory is valid for this
    // session.
    return true;
}

}  // namespace acq
