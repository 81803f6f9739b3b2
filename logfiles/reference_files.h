#pragma once
// Reference files in the data root's "ref" folder: "RE.lif.ref.txt" (the RE
// and background of the HD board, four channel values each) and
// "ColorReference.clr.ref.txt" (the colour reference spectra). Each write
// replaces the keys it writes and leaves the other sections alone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/waveform.h"
#include "logfiles/file_io.h"

namespace modFileIO {

std::string REReferencePath();
std::string ColorReferencePath();

// "HD-RE" for index 0, "HD-BK" otherwise.
std::string REReferenceSection(std::int16_t index);
// "Cal_Spec", "Cal_White", "Ref_Black", "Ref_White", "" (index 4 and others), "Ref_Mid".
std::string ColorReferenceSection(std::int16_t index);

// Writes "Time" and "CH1".."CH4" from gWave(0..3). False when gWave has fewer
// than four values or the file cannot be written.
bool SaveREReference(Context& ctx, std::int16_t& index);

// Reads the section into gWave (four values), sets the processor's HD flag,
// finds the channel boundaries (not moved back), processes the wave and hands
// it to `processReference` (modAcquire.ProcessReference with its rescued
// flag). A missing file, section or key, or a value that is not a number,
// stops before anything reaches the processor: a message, gWave untouched,
// false.
bool LoadREReference(Context& ctx, core::cRYN_Waveform& wave, std::int16_t& index,
                     const std::function<void(std::int16_t index)>& processReference);

// Writes the index's section ("Spec_WaveMax"/"Spec_WaveMin" too for index 0),
// with the serial number of the spectrometer that took it ("Serial", empty when
// not known); index 4 and indices outside 0..5 write nothing.
bool SaveColorReference(Context& ctx, std::int16_t& index, const std::vector<float>& spectrum,
                        const std::string& serial = {});
// The serial number stored with the index's reference: "" when the file, the
// section or the key is missing (references of earlier versions have none).
std::string ColorReferenceSerial(std::int16_t index);
// Reads the index's section into spectrum (kept when "Waveform" is empty or
// not a list of numbers); for index 0 also the wavelength range (11111 and 0
// when absent).
void LoadColorReference(Context& ctx, std::int16_t& index, std::vector<float>& spectrum);

}  // namespace modFileIO
