/*
 * Forwards colour calls to the spectrometer and colour computation that the hub owns, so
 * recording, log loading and start-up work on the same two objects. ColorStartup prepares them:
 * tables checked, spectrometer opened, references loaded, correction set. The adapter itself keeps
 * just the reason the spectrometer was lost, and turns driver exceptions during an acquisition
 * into a result code.
 */
#include "acquisition/color_adapter.h"

#include <exception>

#include "acquisition/fch.h"
#include "acquisition/spectrometer_settings.h"
#include "core/color_waveform.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "logfiles/reference_files.h"

namespace acq {

bool ColorAdapter::StatusOK() const { return hub_.cOcean().StatusOK(); }
bool ColorAdapter::simulated() const { return hub_.cOcean().simulated(); }

// The hub's error text is asked for only while the computation isn't ready, so an empty string
// means the tables can be used.
std::string ColorAdapter::colorTablesError() const {
    return hub_.cColorWave().ready() ? std::string() : hub_.colorTablesError();
}

void ColorAdapter::Ocean_GetInfo() { hub_.cOcean().Ocean_GetInfo(); }
float ColorAdapter::Wave_DeltaX() const { return hub_.cOcean().Wave_DeltaX(); }
std::int32_t ColorAdapter::RecordLength() const { return hub_.cOcean().RecordLength(); }

// Exceptions derived from std::exception end here as 2, so a failed pass doesn't unwind into the
// caller. Only a disconnection sets lost_; other failures leave it as it was, and the next
// spectrum made clears it.
std::int32_t ColorAdapter::Ocean_Wave_Acq() {
    try {
        hub_.cOcean().Subject(instruments::OceanSubject::Soil, static_cast<std::int32_t>(hub_.arrays.gDataIndex));
        if (hub_.cOcean().Ocean_Wave_Acq() != instruments::cRYN_OceanOptics::kRecordMade) return 2;
        lost_.clear();
        return 1;
    } catch (const instruments::OceanError& e) {
        if (e.number() == instruments::OceanError::kDisconnected) lost_ = e.what();
        return 2;
    } catch (const std::exception&) {
        return 2;  // a failing driver call: no spectrum this pass
    }
}

// A running total, not a count per log: the recorder notes its value at the start of a log.
// Without a backend it is 0.
std::int32_t ColorAdapter::answersSentTwice() const {
    const auto* backend = hub_.cOcean().backend();
    return backend != nullptr ? backend->answersSentTwice() : 0;
}

const std::vector<float>& ColorAdapter::Waveform() const { return hub_.cOcean().WaveformRef(); }

void ColorAdapter::Process_Tweak(const std::vector<float>& mid) { hub_.cColorWave().Process_Tweak(mid); }
void ColorAdapter::Nudge_Zero() { hub_.cColorWave().Nudge_Zero(); }
// The reference flag is ignored, so a reference and a log point are processed alike; the span
// overload ignores its mode too.
void ColorAdapter::Process_Wave(const std::vector<float>& spectrum, bool) { hub_.cColorWave().Process_Wave(spectrum); }
void ColorAdapter::Process_Wave(std::span<float> wave, std::int32_t) { hub_.cColorWave().Process_Wave(wave); }
float ColorAdapter::XYZ_x() const { return hub_.cColorWave().XYZ_x(); }
float ColorAdapter::XYZ_y() const { return hub_.cColorWave().XYZ_y(); }
float ColorAdapter::XYZ_z() const { return hub_.cColorWave().XYZ_z(); }
std::int32_t ColorAdapter::RGB_Color() const { return hub_.cColorWave().RGB_Color(); }
std::string ColorAdapter::Munsell_Hue() const { return hub_.cColorWave().Munsell_Hue(); }
std::string ColorAdapter::Munsell_Value() const { return hub_.cColorWave().Munsell_Value(); }
std::string ColorAdapter::Munsell_Chroma() const { return hub_.cColorWave().Munsell_Chroma(); }

void ColorFileHooks::colorProcessTweak(const std::vector<float>& mid) { hub_.cColorWave().Process_Tweak(mid); }
void ColorFileHooks::colorNudgeZero() { hub_.cColorWave().Nudge_Zero(); }

bool ColorStartup(fCH& hub, modFileIO::Context& files, SpecSettings& spec, core::Prompter& prompter) {
    if (!hub.cColorWave().ready()) {
        prompter.info(hub.colorTablesError() + " Color mode cannot be used.", "");
        return false;
    }
    auto& ocean = hub.cOcean();
    ocean.Ocean_Init();
    auto& a = hub.arrays;
    // The pointers lead into the hub's arrays, so each load fills the shared reference in place.
    // Index 4 is not loaded here.
    const std::pair<std::int16_t, std::vector<float>*> refs[] = {{0, &a.gColorRefCal},
                                                                 {1, &a.gColorRefCalWhite},
                                                                 {2, &a.gColorRefBlack},
                                                                 {3, &a.gColorRefWhite},
                                                                 {5, &a.gColorRefMid}};
    for (auto [index, spectrum] : refs) modFileIO::LoadColorReference(files, index, *spectrum);
    if (!a.gColorRefMid.empty()) {
        hub.cColorWave().Process_Tweak(a.gColorRefMid);
    } else {
        hub.cColorWave().Nudge_Zero();
    }
    // Settings are applied only to an opened spectrometer. A false result from here still leaves
    // the references and correction set.
    if (ocean.StatusOK()) spec.cmdSpecSettings_Refresh_Click();
    return ocean.StatusOK();
}

}  // namespace acq
