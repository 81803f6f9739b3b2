/*
 * Computes each spectrum from a formula, with no hardware and no noise, so equal settings and
 * target give equal counts. open() must succeed before setScanParameters() or readOut(); the
 * stored parameters then shape every later read-out. readOut() combines the wavelength scale,
 * target reflectance and lamp curve, then starts a timer whose expiry on the event loop ends the
 * busy state.
 */
#include "instruments/spectrometer/ocean_sim_backend.h"

#include <algorithm>
#include <cmath>

namespace instruments {

OceanSimBackend::OceanSimBackend(QObject* parent) : QObject(parent) {
    busyTimer_.setSingleShot(true);
    connect(&busyTimer_, &QTimer::timeout, this, [this] { busy_ = false; });
    // The struct's default time of 0 would give no light; 100 ms makes a read-out before the first
    // setScanParameters() usable.
    params_.integrationUs = 100'000;
    params_.average = 1;
}

void OceanSimBackend::open(std::int32_t index) {
    if (noneFound || index != 0) throw OceanError(9, "Subscript out of range");
    opened_ = true;
}

std::vector<double> OceanSimBackend::pixelWavelengths() {
    const double last = shortRange ? 900.0 : 1010.0;
    std::vector<double> nm(kPixels);
    // Dividing by kPixels - 1 puts the final pixel exactly on last: pixel 0 is 340 nm, pixel 2047
    // is 1010 nm.
    for (int p = 0; p < kPixels; ++p) nm[static_cast<std::size_t>(p)] = 340.0 + (last - 340.0) * p / (kPixels - 1);
    return nm;
}

void OceanSimBackend::setScanParameters(const OceanScanParameters& p) {
    if (!opened_) throw OceanError(91, "Object variable or With block variable not set");
    if (unplugged) throw OceanError(OceanError::kDisconnected, "The spectrometer was disconnected.");
    params_ = p;
    ++paramCalls_;
}

double OceanSimBackend::lamp(double nm) const {
    // A tungsten-halogen lamp seen through the fibre: broad, peaking in the red.
    const double u = (nm - 640.0) / 260.0;
    return lampScale * 540.0 * std::exp(-u * u) + 8.0;
}

double OceanSimBackend::reflectance(Target t, double nm) const {
    switch (t) {
        case Target::WhiteStandard:
            return 0.99;
        case Target::Black:
            return 0.02;
        case Target::WhiteTile:
            return 0.86 - 0.04 * (nm - 350.0) / 650.0;
        case Target::MidTile:
            return 0.19;
        case Target::Soil:
        default: {
            // Soils from grey-brown clay to red-brown sand: reflectance rising toward the red,
            // darker and redder with the step.
            const int k = shownSoilStep() % 20;
            const double dark = 0.07 + 0.006 * (k % 7);
            const double rise = 0.10 + 0.02 * (k % 5);
            const double red = std::clamp((nm - 560.0) / 120.0, 0.0, 1.0) * 0.015 * (k % 4);
            return dark + rise * std::clamp((nm - 380.0) / 400.0, 0.0, 1.5) + red;
        }
    }
}

std::vector<double> OceanSimBackend::readOut() {
    if (!opened_) throw OceanError(91, "Object variable or With block variable not set");
    // Tested before unplugged, so with both faults set the caller gets this error, not
    // kDisconnected.
    if (failReadOut) throw OceanError(-2147467259, "Unspecified error");
    if (unplugged) throw OceanError(OceanError::kDisconnected, "The spectrometer was disconnected.");
    const auto nm = pixelWavelengths();
    const double ms = params_.integrationUs / 1000.0;
    const Target shown = shownTarget();
    std::vector<double> counts(kPixels);
    for (int p = 0; p < kPixels; ++p) {
        const double wl = nm[static_cast<std::size_t>(p)];
        // The first pixels are masked from the light: the read-out's dark baseline.
        const bool masked = p < kDarkPixels;
        const double light = params_.strobeEnable && !masked ? reflectance(shown, wl) * lamp(wl) * ms : 0.0;
        // White standard at 640 nm for 100 ms: 0.99 x 548 x 100 + 100 = 54,352 counts; near 121 ms
        // it saturates.
        counts[static_cast<std::size_t>(p)] = std::min(65535.0, std::floor(baseline + light));
    }
    // Subtracted after the cap, so a saturated pixel reads 65,435 with the default baseline.
    if (params_.darkCorrect) {
        double dark = 0.0;
        for (int p = 0; p < kDarkPixels; ++p) dark += counts[static_cast<std::size_t>(p)];
        dark /= kDarkPixels;
        for (auto& c : counts) c -= dark;
    }
    ++readOuts_;
    // Averages lengthen only the busy time; the counts stay those of one scan.
    const double busyMs = ms * std::max<int>(params_.average, 1) * busyScale;
    if (busyMs >= 1.0) {
        busy_ = true;
        // The cap keeps the conversion within int. A read-out made while busy restarts the timer.
        busyTimer_.start(static_cast<int>(std::min(busyMs, 2.0e9)));
    }
    return counts;
}

}  // namespace instruments
