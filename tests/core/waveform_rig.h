/*
 * Bundles a waveform processor with the state it works on and a repeatable noise source. The setup
 * methods draw on the same seed as the waveform maker, so two rigs stay equal only while they make
 * the same calls in the same order. After an analysis the results are read out as one line of
 * text, which tests can compare directly.
 */
#pragma once
// A waveform processor with its settings, and a maker of noisy synthetic
// waveforms from a fixed seed, for tests that compare figures bit for bit.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log_arrays.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"

namespace wavetest {

// The bits of a float, as eight hex digits.
inline std::string hex(float v) {
    std::uint32_t b = 0;
    // Copies the bytes, so the value is not converted: 1.0f gives 3f800000.
    std::memcpy(&b, &v, sizeof b);
    char t[12];
    std::snprintf(t, sizeof t, "%08x", b);
    return t;
}

struct WaveRig {
    core::Modes modes;
    core::LogArrays arrays;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    // Declared after the four members it is built from, because members are initialised in order
    // of declaration.
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    std::uint32_t seed;

    explicit WaveRig(std::uint32_t seed_) : seed(seed_) {
        core::declareWaveformControls(settings);
        wave.Wave_DeltaX(0.2e-9f);
        wave.Color_IndexBlue(0);
        wave.Color_IndexGreen(1);
        wave.Color_IndexOffColor(2);
        wave.Color_IndexRed(3);
        wave.SetupColor(core::modColor::RGB(255, 102, 0));
    }
    float noise() {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, so the signed value is never negative and the remainder runs
        // from 0 to 2000. Less 1000 and scaled, the noise lies within about ±13.7.
        return static_cast<float>(static_cast<std::int32_t>(seed >> 8) % 2001 - 1000) * 0.0137f;
    }
    std::vector<float> make(std::array<float, 4> amps, std::int32_t samples, float offset = 0.0f) {
        std::vector<float> w;
        std::int16_t c0 = 60, c1 = 120, c2 = 180;
        // Takes the index of the last sample, hence the minus 1, and divides amps in place, which
        // is harmless on this by-value copy.
        wave.Wave_Create(w, amps, c0, c1, c2, samples - 1, 10);
        for (float& v : w) v = v + noise() + offset;
        return w;
    }
    void re(std::int32_t samples = 500) {
        arrays.gREWave = make({400, 300, 200, 100}, samples);
        wave.Process_Cutoffs(arrays.gREWave);
        wave.Process_RE(arrays.gREWave, true, false);
    }
    // The mode is set before re(), so the reference is processed under it. The background comes
    // last because Process_Blank analyses an existing reference again.
    void dravlin() {
        modes.gProcessMode = core::kProcessDravlin;
        modes.gLogVersion = 215.0f;
        wave.NormalizeByScatter(true);
        wave.ScatterMin(true);
        re();
        std::vector<float> blank = make({20, 1, 1, 1}, 500);
        wave.Process_Blank(blank);
    }
    // Every figure the analysis leaves, as bits.
    std::string figures() const {
        // Comparing bits as text lets equal NaNs match and tells -0 from 0, which comparing floats
        // would not.
        std::string r;
        for (float v :
             {wave.Wave_ScatSum(), wave.Wave_FluorSum(), wave.Wave_WaveSum(), wave.Wave_Area(),
              wave.Wave_Signal(), wave.Wave_Color(), wave.Wave_WaveMax(), wave.Wave_FluorMax(),
              wave.Wave_Area_Ch1(), wave.Wave_Area_Ch2(), wave.Wave_Area_Ch3(), wave.Wave_Area_Ch4(),
              wave.ChanRatio(0), wave.ChanRatio(1), wave.ChanRatio(2), wave.ChanRatio(3)})
            r += hex(v) + " ";
        return r + std::to_string(wave.Wave_ColorInvert()) + " " + std::to_string(wave.SumValley());
    }
};

}  // namespace wavetest
