#pragma once
// Levenberg-Marquardt fitter of the single-exponential decay (ExpDec1).
//
// One Fitter holds the whole fit state; the channel fits drive it four times
// per waveform. A fit runs to its end without yielding to the event loop:
// callers that fit many waveforms report progress between waveforms.

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/exp_dec1.h"

namespace modFitting {

// Golub-Reinsch singular value decomposition A = U diag(w) V^T of the matrix A
// with rows 0..m and columns 0..n (m >= n), row-major with n + 1 columns.
// U is left in A; w gets n + 1 values (not sorted, none negative); V is
// (n + 1) x (n + 1), row-major. Returns false when a singular value does not
// converge within 30 tests or an arithmetic fault (division by zero, overflow)
// occurs; the outputs are then incomplete.
bool Fit_SVD(std::vector<double>& A, int m, int n, std::vector<double>& w, std::vector<double>& V);

class Fitter {
public:
    Fitter();
    Fitter(const Fitter&) = delete;
    Fitter& operator=(const Fitter&) = delete;

    FitState& state() { return s_; }
    const FitState& state() const { return s_; }
    ExpDec1& model() { return gExpModel_; }

    // Loads a stretch into the fitter: gFitData = Data(First..top) from index 0
    // (zeros after), fit range 0..Last - First, time step Dt (s) in ns.
    void Fit_SetData(std::span<const float> data, int32_t first, int32_t last, float dtSeconds);

    // Fits A1 and Tau1 to gFitData over the fit range, starting from gFitA1 and
    // gFitTau1; on return those hold the fitted values and gFitModel the model of
    // the fitted parameters over 0..gFitArrayTop.
    void Fit_Run();
    // One Levenberg-Marquardt step. Returns false when the step failed and was
    // abandoned where it stood (decomposition not converging, arithmetic fault).
    bool Fit_Iterate();
    // Forward-difference derivatives of the model with respect to each free
    // parameter over the fit range: J has (gFitLast - gFitFirst + 1) rows of
    // gFitFreeCount values. Leaves gFitModel at the model of the current parameters.
    void Fit_Jacobian(std::vector<double>& J);
    // True when some parameter lies outside its bounds (or is not a number).
    bool Fit_OutOfBounds() const;
    // Chi-square of the current parameters; evaluates the model and stores the
    // residuals of the fit range.
    float Fit_ChiSquare();

    // Steps of the last run before its final pass (at most 51), and how many
    // of them failed and were abandoned.
    int lastRunPasses() const { return passes_; }
    int lastRunFailures() const { return failures_; }

    // The divisor of chi-square: points in the range - free parameters - 2, at least 1.
    int32_t chiSquareDivisor() const;

    // Reference mode for tests: every model evaluation covers the whole array
    // 0..gFitArrayTop instead of the fit range. Results are identical.
    void setFullModelEvaluation(bool on) { fullModel_ = on; }

private:
    void evaluateModel();
    // The model at the current parameters, as evaluateModel; inside a run, a
    // step that follows an accepted step finds it in place already.
    void evaluateBase();
    void iterate();  // throws FitFault
    void jacobian(std::vector<double>& J);
    size_t jacobianSize() const;
    // What the Jacobian leaves behind where nothing but chi-square is needed
    // (the final pass of a run): the model at the current parameters, the
    // rounding of each parameter moved by its step and back, and the counted
    // evaluations, without the moved models themselves.
    void jacobianEffects();

    FitState s_;
    ExpDec1 gExpModel_;
    bool fullModel_ = false;
    int passes_ = 0;
    int failures_ = 0;
    // Parameters whose model the whole array would hold had every evaluation
    // covered it; the run fills the array from them at its end.
    bool modelKnown_ = false;
    float modelA1_ = 0.0f;
    float modelTau1_ = 0.0f;
    // Inside Fit_Run (nothing else touches the state between its steps): the
    // model over the fit range holds the values of the current parameters,
    // as an accepted step left it.
    bool inRun_ = false;
    bool stepModelHeld_ = false;
    // With the model held: the single-precision sum of squared differences of
    // data and model over the fit range (unchecked: it may not be finite).
    float heldSum_ = 0.0f;
    // The same sum over the model in place now.
    float currentSum() const;
    std::vector<double> J_;
    std::vector<float> B_;
    std::vector<double> A_, w_, V_;  // damped system and its decomposition
};

}  // namespace modFitting
