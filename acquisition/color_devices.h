#pragma once
// What a colour-mode recording uses of the spectrometer (cRYN_OceanOptics) and
// of the colour computation (cRYN_ColorWaveform). The program binds its
// drivers here; tests bind a simulated spectrometer.
//
// A spectrum holds RecordLength() + 1 values: one per 5-nm band centred on
// 350 + 5 x index nm, in counts per second.

#include <cstdint>
#include <string>
#include <vector>

namespace acq {

class ColorDevices {
  public:
    virtual ~ColorDevices() = default;

    // --- spectrometer ---
    // The spectrometer opened; a colour log cannot start otherwise.
    virtual bool StatusOK() const { return true; }
    // The spectrometer is a simulator: a log recorded from it says so in its notes.
    virtual bool simulated() const { return false; }
    // Why the colour tables could not be read (empty when they were); a colour log cannot start then.
    virtual std::string colorTablesError() const { return {}; }
    // Reads the instrument's settings (record length, sample interval).
    virtual void Ocean_GetInfo() = 0;
    virtual float Wave_DeltaX() const = 0;
    // Upper index of a spectrum.
    virtual std::int32_t RecordLength() const = 0;
    // Takes one spectrum into Waveform(): 1 or 0 when a spectrum was taken, 2 when none.
    virtual std::int32_t Ocean_Wave_Acq() = 0;
    // Why no more spectra can come (the spectrometer was unplugged); empty while it can give them.
    virtual std::string spectrometerLost() const { return {}; }
    // Answers the spectrometer has sent twice so far (each second one dropped, never a point's).
    virtual std::int32_t answersSentTwice() const { return 0; }
    virtual const std::vector<float>& Waveform() const = 0;

    // --- colour computation ---
    // Colour correction from the mid tile's spectrum, or none.
    virtual void Process_Tweak(const std::vector<float>& mid) = 0;
    virtual void Nudge_Zero() = 0;
    // Processes one spectrum (reference: false for a log point).
    virtual void Process_Wave(const std::vector<float>& spectrum, bool reference) = 0;
    virtual float XYZ_x() const = 0;
    virtual float XYZ_y() const = 0;
    virtual float XYZ_z() const = 0;
    // GDI colour value.
    virtual std::int32_t RGB_Color() const = 0;
    virtual std::string Munsell_Hue() const = 0;
    virtual std::string Munsell_Value() const = 0;
    virtual std::string Munsell_Chroma() const = 0;
};

}  // namespace acq
