/*
 * Places a fitted point on the classification chart and marks it as cut when it fails the user's
 * cutoffs. MyClassify first tests signal and mean lifetime, then forms the channel shares of the
 * decay area, weights them with the coefficients of the selected mode to get X and Y, tests those,
 * and hands the point to the chart. Cutoffs and mode come from the settings through boxes(), a
 * cached reading that is renewed when the settings' revision changes.
 */
#include "analysis/classification.h"

#include <cmath>

#include "core/control_declarer.h"
#include "core/number_text.h"
#include "core/settings.h"

namespace analysis {

namespace {

constexpr const char* S = kClassificationSection;

bool isSelected(const core::Settings& settings, const char* name, int index) {
    return settings.selected(S, name, index);
}

// The first selected option wins; with none selected, mode 0 applies.
int selectedMode(const core::Settings& settings) {
    for (int i = 0; i < 4; ++i)
        if (isSelected(settings, "optMode", i)) return i;
    return 0;
}

}  // namespace

// The names must match those read in boxes() and selectedMode(), which look the controls up by
// text.
void declareClassificationControls(core::Settings& settings) {
    core::ControlDeclarer d(settings, S);
    d.one("txtCutoff", "0");
    d.options("optCutoff_RE", 2, 1);
    d.one("txtCutoffTau", "0");
    d.options("optCutoff_Tau", 2, 0);
    d.options("optMode", 4, 3);
    d.options("optCutXYLogic", 2, 0);
    d.one("chkCutoffX", "0");
    d.one("txtCutoff_X", "0");
    d.options("optCutX", 2, 1);
    d.one("chkCutoffY", "0");
    d.one("txtCutoff_Y", "0");
    d.options("optCutY", 2, 0);
}

Classification::Classification(core::Settings& settings, ClassChart* chart) : settings_(settings), chart_(chart) {
    InitPresets();
}

// Rows 0 and 1 are picked by modes 0 and 1. In each row the first four values weight the channels
// and the fifth is a constant offset.
void Classification::InitPresets() {
    PresetX[0] = {-7.0f, -1.0f, 4.0f, 6.0f, 0.0f};
    PresetY[0] = {-0.25f, -0.2f, 0.35f, 0.35f, 0.0f};
    PresetX[1] = {0.0f, -10.0f, 2.0f, 15.0f, -3.0f};
    PresetY[1] = {0.0f, 0.9f, 0.9f, 0.9f, -4.5f};
    ResetCustomCoefficients();
}

// Overwrites any custom coefficients in use; CoefX and CoefY keep their values until the next
// load.
void Classification::ResetCustomCoefficients() {
    CustomX = {-7.0f, -1.0f, 4.0f, 6.0f, 0.0f};
    CustomY = {0.7f, 0.7f, 0.7f, 0.7f, -5.0f};
}

// A processMode other than 0 or 1 leaves LogMode as it was. The chart is told only when option 3
// is selected, because that is the mode whose coefficients follow LogMode.
void Classification::MyMode(std::int32_t processMode) {
    if (processMode == 0) LogMode = 0;
    if (processMode == 1) LogMode = 1;
    if (isSelected(settings_, "optMode", 3) && chart_ != nullptr) chart_->optMode_Click(3);
}

void Classification::LoadModeCoefficients() { loadCoefficients(selectedMode(settings_)); }

// Mode 3 is first resolved to the log's own mode. A mode outside the handled cases leaves the
// current coefficients in place.
void Classification::loadCoefficients(int mode) {
    if (mode == 3) mode = LogMode;
    switch (mode) {
    case 0:
        CoefX = PresetX[0];
        CoefY = PresetY[0];
        break;
    case 1:
        CoefX = PresetX[1];
        CoefY = PresetY[1];
        break;
    case 2:
        CoefX = CustomX;
        CoefY = CustomY;
        break;
    default: break;
    }
}

// Classifying a long log calls this once per point, so the texts are parsed again only after a
// settings change. boxesRead_ forces the first reading, when no stored revision can be relied on.
const Classification::Boxes& Classification::boxes() {
    if (boxesRead_ && boxesRevision_ == settings_.revision()) return boxes_;
    Boxes b;
    b.cutRE = boxValue("txtCutoff");
    b.cutTau = boxValue("txtCutoffTau");
    b.cutX = boxValue("txtCutoff_X");
    b.cutY = boxValue("txtCutoff_Y");
    b.fillRE = isSelected(settings_, "optCutoff_RE", 0);
    b.fillTau = isSelected(settings_, "optCutoff_Tau", 0);
    b.leftX = isSelected(settings_, "optCutX", 0);
    b.belowY = isSelected(settings_, "optCutY", 0);
    b.useX = settings_.checked(S, "chkCutoffX");
    b.useY = settings_.checked(S, "chkCutoffY");
    b.andXY = isSelected(settings_, "optCutXYLogic", 0);
    b.mode = selectedMode(settings_);
    boxes_ = b;
    boxesRevision_ = settings_.revision();
    boxesRead_ = true;
    return boxes_;
}

float Classification::boxValue(const char* name) const {
    return core::modTools::TextBoxToSingle(settings_.text(S, name));
}

// Marks in pointCut are set here but not cleared, so an earlier mark survives a pass that would
// not cut the point. An index outside pointCut is still classified and plotted, just without a
// mark.
ClassifyOutcome Classification::MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T,
                                           float tauAvg, float signalRE, std::int32_t index,
                                           std::int32_t pointColor, std::vector<bool>& pointCut) {
    ClassifyOutcome out;
    const bool hasFlag = index >= 0 && static_cast<std::size_t>(index) < pointCut.size();
    auto cut = [&] {
        if (hasFlag) pointCut[static_cast<std::size_t>(index)] = true;
    };

    const Boxes& b = boxes();
    bool noPlot = false;
    // A failed cutoff always marks the point, while the fill option decides whether it is still
    // drawn. Both cutoffs are tested before returning, and either one can suppress the plot.
    if (signalRE < b.cutRE) {
        cut();
        if (!b.fillRE) noPlot = true;
    }
    if (tauAvg < b.cutTau) {
        cut();
        if (!b.fillTau) noPlot = true;
    }
    if (noPlot) return out;

    // Loaded for each point, so a changed mode or custom set takes effect at the next one.
    loadCoefficients(b.mode);

    // Channel shares of the total decay area (amplitude x lifetime per channel).
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k) sum += static_cast<double>(A[k]) * T[k];
    const auto total = static_cast<float>(sum);
    std::array<float, 4> f{};
    // Amplitudes of 1 with lifetimes 1, 2, 3, 4 total 10 and give shares 0.1, 0.2, 0.3, 0.4.
    for (std::size_t k = 0; k < 4; ++k) f[k] = static_cast<float>(static_cast<double>(A[k]) * T[k] / total);
    // With no decay area (or a non-finite one) no shares can be formed: the
    // point gets no chart position.
    for (float share : f)
        if (!std::isfinite(share)) return out;

    double x = CoefX[4];
    double y = CoefY[4];
    // Y weights each share by its lifetime once more, X does not. With those shares and preset 0,
    // X = -0.7 - 0.4 + 1.2 + 2.4 = 2.5 and Y = -0.025 - 0.08 + 0.315 + 0.56 = 0.77.
    for (std::size_t k = 0; k < 4; ++k) {
        x += static_cast<double>(CoefX[k]) * f[k];
        y += static_cast<double>(CoefY[k]) * T[k] * f[k];
    }
    out.X = static_cast<float>(x);
    out.Y = static_cast<float>(y);

    // The comparisons are strict, so a point exactly on a cutoff is kept.
    const bool pastX = b.leftX ? out.X < b.cutX : out.X > b.cutX;
    const bool pastY = b.belowY ? out.Y < b.cutY : out.Y > b.cutY;
    // "And" counts only when both cutoffs are switched on; otherwise each active cutoff cuts on
    // its own.
    if (b.andXY && b.useX && b.useY) {
        if (pastX && pastY) cut();
    } else {
        if (b.useX && pastX) cut();
        if (b.useY && pastY) cut();
    }

    out.plotted = true;
    if (chart_ != nullptr) {
        // Reads the stored mark, so cuts from the signal and lifetime tests or from an earlier
        // pass show as well.
        const bool isCut = hasFlag && pointCut[static_cast<std::size_t>(index)];
        chart_->PlotClassPoint(out.X, out.Y, index, pointColor, isCut);
    }
    return out;
}

}  // namespace analysis
