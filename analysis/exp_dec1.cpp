#include "analysis/exp_dec1.h"

#include <algorithm>
#include <cmath>

namespace modFitting {

ExpDec1::ExpDec1(FitState& state) : s_(state) {
    s_.gFitParamName = {"Shift", "Sctr", "A1", "Tau1"};
    s_.gFitLower = {-1.0, 0.0, 0.001, 0.001};
    s_.gFitUpper = {1.0, 500.0, 50000.0, 500.0};
}

void ExpDec1::countEvaluation() {
    if (s_.gFitEvalCount < 32767) ++s_.gFitEvalCount;
}

void ExpDec1::evaluate(int32_t first, int32_t last, float a1, float tau1) {
    auto& model = s_.gFitModel;
    if (model.empty()) return;
    first = std::max<int32_t>(first, 0);
    last = std::min<int32_t>(last, static_cast<int32_t>(model.size()) - 1);
    if (last < first) return;

    // Rate per sample, single precision; a lifetime of 0 leaves it at 0.
    float k = 0.0f;
    if (tau1 != 0.0f) {
        const float q = static_cast<float>(static_cast<double>(s_.gFitDtNs) / static_cast<double>(tau1));
        if (std::isfinite(q)) k = q;
    }
    const double a = a1;
    const double kd = k;

    int32_t i = first;
    if (i == 0) {
        model[0] = a1;
        i = 1;
    }
    const bool cached = k == cacheK_ && i >= cacheFirst_ && last <= cacheLast_;
    if (!cached) {
        cacheK_ = k;
        cacheFirst_ = i;
        cacheLast_ = last;
        expCache_.resize(static_cast<size_t>(std::max<int32_t>(last - i + 1, 0)));
    }
    for (; i <= last; ++i) {
        double e;
        if (cached) {
            e = expCache_[static_cast<size_t>(i - cacheFirst_)];
        } else {
            e = std::exp(-static_cast<double>(i) * kd);
            expCache_[static_cast<size_t>(i - cacheFirst_)] = e;
        }
        const float v = static_cast<float>(a * e);
        if (!std::isfinite(v)) continue;  // keeps the slot's previous content
        model[static_cast<size_t>(i)] = v;
        if (v == 0.0f && kd >= 0.0 && a != 0.0) {
            // The decay only shrinks from here on: every later value rounds to
            // the same (signed) zero.
            std::fill(model.begin() + i + 1, model.begin() + last + 1, v);
            if (!cached) cacheLast_ = i;  // the rest of the cache was not filled
            break;
        }
    }
}

void ExpDec1::Funct(int32_t& n) {
    evaluate(0, n, s_.gFitParam[kA1], s_.gFitParam[kTau1]);
    countEvaluation();
}

void ExpDec1::FunctRange(int32_t first, int32_t last) {
    evaluate(first, last, s_.gFitParam[kA1], s_.gFitParam[kTau1]);
    countEvaluation();
}

float ExpDec1::TauAver() const { return s_.gFitParam[kTau1]; }

}  // namespace modFitting
