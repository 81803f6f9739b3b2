#include "analysis/exp_dec1.h"

#include <algorithm>
#include <cfloat>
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

namespace {

// Blocked exponentials are used while the exponent stays below this: every
// factor is then a normal double far from the underflow.
constexpr double kBlockedLimit = 700.0;

// A block start is computed from the one before at most this many blocks in a
// row; then std::exp gives it afresh.
constexpr int32_t kChainBlocks = 4;

// A blocked exponential is within a dozen units of 2^-52 (relative) of
// std::exp; a product within this much of a single-precision rounding
// boundary is recomputed from std::exp.
constexpr double kRoundingMargin = 0x1p-40;

// The two loops below are built for 256-bit vectors too where the compiler
// can pick the build at start-up (same arithmetic, same results); not in a
// ThreadSanitizer build (RYN_NO_VECTOR_CLONES), whose start cannot pick one.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute) && !defined(RYN_NO_VECTOR_CLONES)
#if __has_attribute(target_clones)
#define RYN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef RYN_VECTOR_CLONES
#define RYN_VECTOR_CLONES
#endif

// exp(-i k) for i = from..to of the block starting at base, from its start's
// exponential eb and the table t of exp(-j k) (see fillExponentials).
RYN_VECTOR_CLONES
void blockRow(double* out, int32_t from, int32_t to, int32_t base, double k, double eb, const double* t) {
    const double xb = static_cast<double>(base) * k;
    for (int32_t i = from; i <= to; ++i) {
        const int32_t j = i - base;
        const double r = (static_cast<double>(i) * k - xb) - static_cast<double>(j) * k;
        const double p = eb * t[j];
        *out++ = p - p * r;
    }
}

// out[j] = float(a e[j]), j < n (n <= kBlock), when every product lies far
// enough from a single-precision rounding boundary and rounds to a finite,
// non-zero value; false, with out untouched, otherwise. e holds a whole block
// (the loop has a fixed length); what lies beyond n is not looked at.
RYN_VECTOR_CLONES
bool roundBlock(const double* e, int32_t n, double a, float* out) {
    constexpr int32_t kBlock = ExpDec1::kBlock;
    float v[kBlock];
    int unusual = 0;
    for (int32_t j = 0; j < kBlock; ++j) {
        const double p = a * e[j];
        const float f = static_cast<float>(p);
        const float lo = static_cast<float>(p * (1.0 - kRoundingMargin));
        const float hi = static_cast<float>(p * (1.0 + kRoundingMargin));
        v[j] = f;
        unusual |= (static_cast<int>(lo != f) | static_cast<int>(hi != f) |
                    static_cast<int>(!(std::fabs(f) <= FLT_MAX)) | static_cast<int>(f == 0.0f)) &
                   static_cast<int>(j < n);
    }
    if (unusual != 0) return false;
    std::copy(v, v + n, out);
    return true;
}

}  // namespace

const std::array<double, ExpDec1::kBlock + 1>& ExpDec1::blockTable(double k) {
    for (const BlockTable& t : tables_)
        if (t.k == k) return t.e;
    BlockTable& t = tables_[static_cast<size_t>(nextTable_)];
    nextTable_ ^= 1;
    t.k = k;
    for (int32_t j = 0; j <= kBlock; ++j) t.e[static_cast<size_t>(j)] = std::exp(-static_cast<double>(j) * k);
    return t.e;
}

// exp(-b k) for the start b of a block: from the start before (b - kBlock)
// while the chain is short, else std::exp. The products below stay exact to
// the rounding of their factors because every difference of exponents is
// exact: x_b = b k, y = kBlock k, as std::exp gets them (rounded), and
// r = x_b - x_{b - kBlock} - y, whose subtractions have operands within a
// factor 2 of each other; exp(-r) is 1 - r to far below the double rounding.
double ExpDec1::blockBase(int32_t base, double k, const std::array<double, kBlock + 1>& t) {
    double e;
    if (baseK_ == k && baseIndex_ == base - kBlock && base >= 2 * kBlock && (base / kBlock) % kChainBlocks != 0) {
        const double r = (static_cast<double>(base) * k - static_cast<double>(base - kBlock) * k) -
                         static_cast<double>(kBlock) * k;
        const double p = baseValue_ * t[kBlock];
        e = p - p * r;
    } else {
        e = std::exp(-static_cast<double>(base) * k);
    }
    baseK_ = k;
    baseIndex_ = base;
    baseValue_ = e;
    return e;
}

// exp(-i k) for i = from..to (within one block) into the cache. With a
// positive rate, sample i = b + j of block b is exp(-x_b) exp(-y_j) exp(-r)
// with x_i = i k, y_j = j k (rounded, as std::exp gets them) and the exact
// r = x_i - x_b - y_j, as for the block starts. The first block is the table.
// Without a table (reference mode, a rate that is not positive) every
// exponential comes from std::exp.
void ExpDec1::fillExponentials(int32_t from, int32_t to, double k, const std::array<double, kBlock + 1>* table) {
    double* out = expCache_.data() + (from - cacheFirst_);
    if (table == nullptr || static_cast<double>(to) * k > kBlockedLimit) {
        for (int32_t i = from; i <= to; ++i) *out++ = std::exp(-static_cast<double>(i) * k);
        return;
    }
    const auto& t = *table;
    const int32_t base = from - from % kBlock;
    if (base == 0) {
        std::copy(t.begin() + from, t.begin() + to + 1, out);
        return;
    }
    blockRow(out, from, to, base, k, blockBase(base, k, t), t.data());
}

// model[i] = float(a exp(-i k)) for i = from..to (within one block) from the
// cached exponentials, value by value (the block is not a usual one); a value
// that is not finite keeps its slot. At a zero that ends the decay it stops
// and sets zeroFrom_.
void ExpDec1::storeValues(int32_t from, int32_t to, double a, double k, bool mayBeBlocked) {
    float* model = s_.gFitModel.data();
    const double* e = expCache_.data() + (from - cacheFirst_);
    for (int32_t i = from; i <= to; ++i) {
        const double p = a * e[i - from];
        float v = static_cast<float>(p);
        if (mayBeBlocked && !(static_cast<float>(p * (1.0 - kRoundingMargin)) == v &&
                              static_cast<float>(p * (1.0 + kRoundingMargin)) == v))
            v = static_cast<float>(a * std::exp(-static_cast<double>(i) * k));
        if (!std::isfinite(v)) continue;  // keeps the slot's previous content
        model[i] = v;
        if (v == 0.0f && k >= 0.0 && a != 0.0) {
            // The decay only shrinks from here on: every later value rounds to
            // the same (signed) zero.
            zeroFrom_ = i;
            return;
        }
    }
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
        // A block more than the range: the rounding reads whole blocks.
        expCache_.resize(static_cast<size_t>(std::max<int32_t>(last - i + 1, 0) + kBlock));
    }
    // Each value is float(a1 * std::exp(-i k)). Blocked exponentials give it
    // where the few units they may be off cannot change the rounding to single
    // precision; std::exp gives it elsewhere.
    const bool mayBeBlocked = !exactOnly_ && kd > 0.0;
    const std::array<double, kBlock + 1>* table = !cached && mayBeBlocked ? &blockTable(kd) : nullptr;
    // Block by block, so that a decay ending in zeros early stops computing.
    zeroFrom_ = -1;
    while (i <= last) {
        const int32_t end = std::min(last, i - i % kBlock + kBlock - 1);
        if (!cached) fillExponentials(i, end, kd, table);
        const double* e = expCache_.data() + (i - cacheFirst_);
        if (!roundBlock(e, end - i + 1, a, model.data() + i)) storeValues(i, end, a, kd, mayBeBlocked);
        if (zeroFrom_ >= 0) {
            std::fill(model.begin() + zeroFrom_ + 1, model.begin() + last + 1, model[static_cast<size_t>(zeroFrom_)]);
            if (!cached) cacheLast_ = zeroFrom_;  // the rest of the cache was not filled
            return;
        }
        i = end + 1;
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
