#pragma once
// The hub's spectrometer (cOcean) and colour computation (cColorWave) as the
// recording (ColorDevices), the colour log loader (ColorProcessor) and the
// log-file procedures (the mid-tile tweak) use them, and the colour start-up
// of the program.
#include <string>

#include "acquisition/color_devices.h"
#include "acquisition/record_files.h"
#include "logfiles/log_open.h"

class fCH;

namespace acq {

class SpecSettings;

class ColorAdapter : public ColorDevices, public modFileIO::ColorProcessor {
  public:
    explicit ColorAdapter(fCH& hub) : hub_(hub) {}

    // --- spectrometer ---
    bool StatusOK() const override;
    bool simulated() const override;
    std::string colorTablesError() const override;
    void Ocean_GetInfo() override;
    float Wave_DeltaX() const override;
    std::int32_t RecordLength() const override;
    // 1 a new spectrum; 2 none (not initialised, no integration time, stuck busy, driver error).
    std::int32_t Ocean_Wave_Acq() override;
    std::string spectrometerLost() const override { return lost_; }
    std::int32_t answersSentTwice() const override;
    const std::vector<float>& Waveform() const override;

    // --- colour computation ---
    void Process_Tweak(const std::vector<float>& mid) override;
    void Nudge_Zero() override;
    void Process_Wave(const std::vector<float>& spectrum, bool reference) override;
    void Process_Wave(std::span<float> wave, std::int32_t mode) override;
    float XYZ_x() const override;
    float XYZ_y() const override;
    float XYZ_z() const override;
    std::int32_t RGB_Color() const override;
    std::string Munsell_Hue() const override;
    std::string Munsell_Value() const override;
    std::string Munsell_Chroma() const override;

  private:
    fCH& hub_;
    std::string lost_;
};

// The hub's log-file hooks with the colour computation's tweak and nudge reset.
class ColorFileHooks : public HubFileHooks {
  public:
    explicit ColorFileHooks(fCH& hub) : HubFileHooks(hub), hub_(hub) {}
    void colorProcessTweak(const std::vector<float>& mid) override;
    void colorNudgeZero() override;

  private:
    fCH& hub_;
};

// Colour mode at program start: the colour tables must have been read, then the spectrometer is
// opened, the stored colour references are loaded, the mid tile's tweak (or none) is set and,
// when the spectrometer opened, its settings are applied as the "Manual Save" button does.
// False (with a message naming the table) when the tables could not be read, or when no
// spectrometer opened (its driver said why).
bool ColorStartup(fCH& hub, modFileIO::Context& files, SpecSettings& spec, core::Prompter& prompter);

}  // namespace acq
