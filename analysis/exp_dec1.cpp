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

// The table of a rate holds std::exp's own values at every kTableStep-th
// sample (and at 1); the others are products.
constexpr int32_t kTableStep = 16;
static_assert(ExpDec1::kBlock % kTableStep == 0);

// A blocked exponential is within a few dozen units of 2^-52 (relative) of
// std::exp; a product within this much (4096 units) of a single-precision
// rounding boundary is recomputed from std::exp.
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
void blockRow(double* out, int32_t from, int32_t to, int32_t base, double eb, const double* t) {
    for (int32_t i = from; i <= to; ++i) *out++ = eb * t[i - base];
}

// float(p), when p lies far enough from a single-precision rounding boundary
// that a value within kRoundingMargin of it (relative) rounds the same; else
// a value that differs from the one of p moved by the margin. Rounding keeps
// order, so p shrunk and p grown by the margin rounding alike is enough: p
// and everything between round alike too.
inline float roundedIfClear(double p, bool& clear) {
    const float shrunk = static_cast<float>(p * (1.0 - kRoundingMargin));
    const float grown = static_cast<float>(p * (1.0 + kRoundingMargin));
    clear = shrunk == grown;
    return shrunk;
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
        bool clear = false;
        const float f = roundedIfClear(a * e[j], clear);
        v[j] = f;
        unusual |= (static_cast<int>(!clear) | static_cast<int>(!(std::fabs(f) <= FLT_MAX)) |
                    static_cast<int>(f == 0.0f)) &
                   static_cast<int>(j < n);
    }
    if (unusual != 0) return false;
    std::copy(v, v + n, out);
    return true;
}

}  // namespace

// The rate k is single precision, so i k is exact in double precision for
// every sample index i below 2^29 (24 + 29 bits): exp(-i k) is exactly the
// product exp(-b k) exp(-(i - b) k), and a product of exponentials differs
// from std::exp(-i k) only by the rounding of its factors and its own. (At
// larger indices the rounding of i k moves std::exp by at most
// kBlockedLimit 2^-53, far within kRoundingMargin still.)

// exp(-j k) for j = 0..kBlock: std::exp for j = 1 and the multiples of
// kTableStep, products of two entries below for the others. Only entries of
// an exponent below kBlockedLimit are ever read, and their factors are no
// smaller: all normal doubles.
const std::array<double, ExpDec1::kBlock + 1>& ExpDec1::blockTable(float k) {
    for (const BlockTable& t : tables_)
        if (t.k == k) return t.e;
    BlockTable& t = tables_[static_cast<size_t>(nextTable_)];
    nextTable_ ^= 1;
    t.k = k;
    double* e = t.e.data();
    e[0] = 1.0;
    e[1] = std::exp(-static_cast<double>(k));
    for (int32_t j = 2; j < kTableStep; ++j) e[j] = e[j / 2] * e[j - j / 2];
    for (int32_t q = kTableStep; q <= kBlock; q += kTableStep) {
        e[q] = std::exp(-static_cast<double>(q) * k);
        for (int32_t r = 1; r < kTableStep && q + r <= kBlock; ++r) e[q + r] = e[q] * e[r];
    }
    return t.e;
}

// exp(-b k) for the start b of a block: from the start before (b - kBlock)
// while the chain is short, else std::exp.
double ExpDec1::blockBase(int32_t base, float k, const std::array<double, kBlock + 1>& t) {
    double e;
    if (baseK_ == k && baseIndex_ == base - kBlock && base >= 2 * kBlock &&
        (base / kBlock) % kChainBlocks != 0)
        e = baseValue_ * t[kBlock];
    else
        e = std::exp(-static_cast<double>(base) * k);
    baseK_ = k;
    baseIndex_ = base;
    baseValue_ = e;
    return e;
}

// exp(-i k) for i = from..to (within one block) into the cache. With a
// positive rate, sample i = b + j of block b is exp(-b k) exp(-j k); the first
// block is the table. Without a table (reference mode, a rate that is not
// positive) every exponential comes from std::exp.
void ExpDec1::fillExponentials(int32_t from, int32_t to, float k,
                               const std::array<double, kBlock + 1>* table) {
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
    blockRow(out, from, to, base, blockBase(base, k, t), t.data());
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
        bool clear = !mayBeBlocked;
        float v = mayBeBlocked ? roundedIfClear(p, clear) : static_cast<float>(p);
        if (!clear) v = static_cast<float>(a * std::exp(-static_cast<double>(i) * k));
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
    const std::array<double, kBlock + 1>* table = !cached && mayBeBlocked ? &blockTable(k) : nullptr;
    // Block by block, so that a decay ending in zeros early stops computing.
    zeroFrom_ = -1;
    while (i <= last) {
        const int32_t end = std::min(last, i - i % kBlock + kBlock - 1);
        if (!cached) fillExponentials(i, end, k, table);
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
