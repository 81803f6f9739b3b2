#pragma once
// Single-exponential decay model of the lifetime fitter and the fitter's state.
//
// The model value at sample i is A1 * exp(-i * dt / Tau1): sample 0 of the
// fitted stretch is time 0 of the decay. Amplitudes in mV, times in ns.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modFitting {

inline constexpr int gFitParamCount = 4;

// Parameter slots of the model.
enum FitParam : int { kShift = 0, kSctr = 1, kA1 = 2, kTau1 = 3 };

// State of one fitter. It persists between fits; a run resets only what
// Fitter::Fit_Run says it resets.
struct FitState {
    // Parameter table, filled by ExpDec1.
    std::array<std::string, gFitParamCount> gFitParamName{};
    std::array<double, gFitParamCount> gFitLower{};
    std::array<double, gFitParamCount> gFitUpper{};

    std::array<float, gFitParamCount> gFitParam{};      // current parameter vector
    std::array<int16_t, gFitParamCount> gFitFree{};     // non-zero: parameter is free
    std::array<int16_t, gFitParamCount> gFitFreeIndex{};  // free parameters, increasing
    int16_t gFitFreeCount = 0;

    int32_t gFitArrayTop = 0;          // top index n of the three sample arrays
    std::vector<float> gFitData;       // samples being fitted, 0..n
    std::vector<float> gFitModel;      // model of the last evaluation, 0..n
    std::vector<float> gFitResidual;   // data - model of the last evaluated trial
    int32_t gFitFirst = 0;             // fit range
    int32_t gFitLast = -1;
    float gFitDtNs = 0.0f;             // time step between samples, ns

    double gFitLambda = 0.0;           // damping; < 0 starts a run, 0 is the final pass
    float gFitChi2 = 0.0f;             // chi-square of the current parameters
    float gFitChi2Trial = 0.0f;        // chi-square of the last evaluated trial
    int32_t gFitRetry = 0;             // 1: retry a rejected step with more damping
    float gFitA1 = 0.0f;               // start values in, fitted values out
    float gFitTau1 = 0.0f;
    int16_t gFitEvalCount = 0;         // model evaluations, stops at 32767
};

// The decay model. It holds no data of its own: it reads the parameters from
// and writes the model values into the fitter's state.
class ExpDec1 {
public:
    // Fills the parameter table of the state (names and bounds).
    explicit ExpDec1(FitState& state);

    // Fills gFitModel 0..n from the current A1 and Tau1 and counts one evaluation.
    void Funct(int32_t& n);
    // The same values over first..last only (the fit range); counts one evaluation.
    void FunctRange(int32_t first, int32_t last);
    // The current lifetime Tau1.
    float TauAver() const;

    // Counts one evaluation whose values the model already holds (the fitter
    // knows when an evaluation would only write them again).
    void countUnchanged() { countEvaluation(); }

    // Model values of the given parameters over first..last, without counting.
    // A value that cannot be computed keeps the previous content of its slot.
    void evaluate(int32_t first, int32_t last, float a1, float tau1);

    // Reference mode for tests: every exponential from std::exp. The values
    // are the same either way.
    void setExactExponentials(bool on) { exactOnly_ = on; }

    // Samples per block of the blocked exponentials.
    static constexpr int32_t kBlock = 32;

private:
    void countEvaluation();
    const std::array<double, kBlock + 1>& blockTable(float k);
    double blockBase(int32_t base, float k, const std::array<double, kBlock + 1>& t);
    void fillExponentials(int32_t from, int32_t to, float k, const std::array<double, kBlock + 1>* table);
    void storeValues(int32_t from, int32_t to, double a, double k, bool mayBeBlocked);
    FitState& s_;
    bool exactOnly_ = false;
    // exp(-i k) of the last rate k over cacheFirst_..cacheLast_: a change of the
    // amplitude alone (its derivative, mostly) needs no new exponentials. The
    // values may be the blocked ones, a few units in the last place off.
    std::vector<double> expCache_;
    float cacheK_ = 0.0f;
    int32_t cacheFirst_ = 0;
    int32_t cacheLast_ = -1;
    // exp(-j k), j <= kBlock, of the two rates used last (a fit alternates
    // between the rate of its parameters and a trial or derivative rate).
    struct BlockTable {
        float k = -1.0f;
        std::array<double, kBlock + 1> e{};
    };
    std::array<BlockTable, 2> tables_{};
    int nextTable_ = 0;
    // exp(-b k) of the last block start b filled, for the next block's start.
    float baseK_ = -1.0f;
    int32_t baseIndex_ = -1;
    double baseValue_ = 0.0;
    int32_t zeroFrom_ = -1;  // where storeValues met the zero that ends the decay
};

}  // namespace modFitting
