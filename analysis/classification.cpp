#include "analysis/classification.h"

#include <cmath>

#include "core/number_text.h"
#include "core/settings.h"

namespace analysis {

namespace {

constexpr const char* S = kClassificationSection;

bool isSelected(const core::Settings& settings, const char* name, int index) {
    return settings.selected(S, name, index);
}

}  // namespace

void declareClassificationControls(core::Settings& settings) {
    int position = 0;
    auto option = [&](const char* name, int count, int selected) {
        ++position;
        for (int i = 0; i < count; ++i) settings.declare(S, position, name, i, i == selected ? "True" : "False");
    };
    auto text = [&](const char* name, const char* value) { settings.declare(S, ++position, name, -1, value); };
    auto check = [&](const char* name) { settings.declare(S, ++position, name, -1, "0"); };

    text("txtCutoff", "0");
    option("optCutoff_RE", 2, 1);
    text("txtCutoffTau", "0");
    option("optCutoff_Tau", 2, 0);
    option("optMode", 4, 3);
    option("optCutXYLogic", 2, 0);
    check("chkCutoffX");
    text("txtCutoff_X", "0");
    option("optCutX", 2, 1);
    check("chkCutoffY");
    text("txtCutoff_Y", "0");
    option("optCutY", 2, 0);
}

Classification::Classification(core::Settings& settings, ClassChart* chart) : settings_(settings), chart_(chart) {
    InitPresets();
}

void Classification::InitPresets() {
    PresetX[0] = {-7.0f, -1.0f, 4.0f, 6.0f, 0.0f};
    PresetY[0] = {-0.25f, -0.2f, 0.35f, 0.35f, 0.0f};
    PresetX[1] = {0.0f, -10.0f, 2.0f, 15.0f, -3.0f};
    PresetY[1] = {0.0f, 0.9f, 0.9f, 0.9f, -4.5f};
    ResetCustomCoefficients();
}

void Classification::ResetCustomCoefficients() {
    CustomX = {-7.0f, -1.0f, 4.0f, 6.0f, 0.0f};
    CustomY = {0.7f, 0.7f, 0.7f, 0.7f, -5.0f};
}

void Classification::MyMode(std::int32_t processMode) {
    if (processMode == 0) LogMode = 0;
    if (processMode == 1) LogMode = 1;
    if (isSelected(settings_, "optMode", 3) && chart_ != nullptr) chart_->optMode_Click(3);
}

void Classification::LoadModeCoefficients() {
    int mode = 0;
    for (int i = 0; i < 4; ++i) {
        if (isSelected(settings_, "optMode", i)) {
            mode = i;
            break;
        }
    }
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

float Classification::boxValue(const char* name) const {
    return core::modTools::TextBoxToSingle(settings_.text(S, name));
}

ClassifyOutcome Classification::MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T,
                                           float tauAvg, float signalRE, std::int32_t index,
                                           std::int32_t pointColor, std::vector<bool>& pointCut) {
    ClassifyOutcome out;
    const bool hasFlag = index >= 0 && static_cast<std::size_t>(index) < pointCut.size();
    auto cut = [&] {
        if (hasFlag) pointCut[static_cast<std::size_t>(index)] = true;
    };

    const float cutRE = boxValue("txtCutoff");
    const float cutTau = boxValue("txtCutoffTau");
    const float cutX = boxValue("txtCutoff_X");
    const float cutY = boxValue("txtCutoff_Y");

    bool noPlot = false;
    if (signalRE < cutRE) {
        cut();
        if (!isSelected(settings_, "optCutoff_RE", 0)) noPlot = true;
    }
    if (tauAvg < cutTau) {
        cut();
        if (!isSelected(settings_, "optCutoff_Tau", 0)) noPlot = true;
    }
    if (noPlot) return out;

    LoadModeCoefficients();

    // Channel shares of the total decay area (amplitude x lifetime per channel).
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k) sum += static_cast<double>(A[k]) * T[k];
    const auto total = static_cast<float>(sum);
    std::array<float, 4> f{};
    for (std::size_t k = 0; k < 4; ++k) f[k] = static_cast<float>(static_cast<double>(A[k]) * T[k] / total);
    // With no decay area (or a non-finite one) no shares can be formed: the
    // point gets no chart position.
    for (float share : f)
        if (!std::isfinite(share)) return out;

    double x = CoefX[4];
    double y = CoefY[4];
    for (std::size_t k = 0; k < 4; ++k) {
        x += static_cast<double>(CoefX[k]) * f[k];
        y += static_cast<double>(CoefY[k]) * T[k] * f[k];
    }
    out.X = static_cast<float>(x);
    out.Y = static_cast<float>(y);

    const bool pastX = isSelected(settings_, "optCutX", 0) ? out.X < cutX : out.X > cutX;
    const bool pastY = isSelected(settings_, "optCutY", 0) ? out.Y < cutY : out.Y > cutY;
    const bool useX = settings_.checked(S, "chkCutoffX");
    const bool useY = settings_.checked(S, "chkCutoffY");
    if (isSelected(settings_, "optCutXYLogic", 0) && useX && useY) {
        if (pastX && pastY) cut();
    } else {
        if (useX && pastX) cut();
        if (useY && pastY) cut();
    }

    out.plotted = true;
    if (chart_ != nullptr) {
        const bool isCut = hasFlag && pointCut[static_cast<std::size_t>(index)];
        chart_->PlotClassPoint(out.X, out.Y, index, pointColor, isCut);
    }
    return out;
}

}  // namespace analysis
