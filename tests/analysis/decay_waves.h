#pragma once
// Synthetic fluorescence waveforms for the decay-fit tests and benchmark.

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace decay_waves {

struct Pulse {
    std::int32_t peak = 0;  // sample index of the pulse maximum
    double amplitude = 0;   // mV
    double tauNs = 1;       // decay lifetime, ns
};

// A single decay A exp(-i dt / tau) + offset, sampled from index 0.
inline std::vector<float> decay(int samples, double amplitude, double tauNs, double dtNs, double offset = 0.0,
                                double noiseSd = 0.0, std::uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, noiseSd > 0 ? noiseSd : 1.0);
    std::vector<float> w(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        double v = amplitude * std::exp(-i * dtNs / tauNs) + offset;
        if (noiseSd > 0) v += noise(rng);
        w[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return w;
}

// Four pulses, each rising over the two samples before its peak (30 % and 70 %)
// and decaying exponentially from it; optional Gaussian noise.
inline std::vector<float> fourPulses(int samples, double dtNs, const std::array<Pulse, 4>& pulses,
                                     double noiseSd = 0.0, std::uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, noiseSd > 0 ? noiseSd : 1.0);
    std::vector<float> w(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        double v = 0.0;
        for (const Pulse& p : pulses) {
            if (i == p.peak - 2) v += 0.3 * p.amplitude;
            if (i == p.peak - 1) v += 0.7 * p.amplitude;
            if (i >= p.peak) v += p.amplitude * std::exp(-(i - p.peak) * dtNs / p.tauNs);
        }
        if (noiseSd > 0) v += noise(rng);
        w[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return w;
}

}  // namespace decay_waves
