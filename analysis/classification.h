#pragma once
// Point classification: the four fitted channel shares of a data point become
// one point (X, Y) of the classification chart through a linear coefficient
// set; the point is tested against the RE, lifetime and chart cutoffs, which
// set its cut flag, and is plotted on the chart.
//
// The cutoffs and the coefficient mode are read from the chart window's
// controls in the settings store (section "Classification") at every point.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {
class Settings;
}

namespace analysis {

// Settings section of the chart window's controls.
inline constexpr const char* kClassificationSection = "Classification";

// Declares the chart window's controls that the classification reads, with
// their design defaults.
void declareClassificationControls(core::Settings& settings);

// What the classification needs of the chart window.
class ClassChart {
public:
    virtual ~ClassChart() = default;
    // Draws one classified point; cut is the point's cut flag after the tests
    // (a cut point is drawn white).
    virtual void PlotClassPoint(float x, float y, std::int32_t index, std::int32_t pointColor, bool cut) = 0;
    // The mode handler of the window: shows the coefficients of the mode in
    // the coefficient boxes (index 3 "As Acquired": preset LogMode, locked).
    virtual void optMode_Click(int index) = 0;
    // The window is shown.
    virtual bool isShown() const = 0;
    // Empties the chart and its point table.
    virtual void MyClear() = 0;
    // Shows the log's title on the chart (lblFile) and the window.
    virtual void showLogTitle(const std::string& title) = 0;
};

using CoefficientSet = std::array<float, 5>;  // weights of Ch1..Ch4, then the offset

// What became of one classified point.
struct ClassifyOutcome {
    bool plotted = false;  // coordinates formed and the point handed to the chart
    float X = 0.0f;
    float Y = 0.0f;
};

class Classification {
public:
    // chart may be null (nothing is drawn).
    explicit Classification(core::Settings& settings, ClassChart* chart = nullptr);

    void setChart(ClassChart* chart) { chart_ = chart; }

    // Writes the two presets and resets the custom set.
    void InitPresets();
    void ResetCustomCoefficients();
    // LogMode from the process mode of the log (0 or 1; other values leave it);
    // with "As Acquired" selected, runs the chart's mode handler for index 3.
    void MyMode(std::int32_t processMode);
    // CoefX/CoefY from the selected mode.
    void LoadModeCoefficients();

    // Classifies one point: sets pointCut[index] when a cutoff cuts it (never
    // clears it) and plots it unless a cutoff with "No plot && No fill" took it.
    // An index outside pointCut is classified but sets no flag.
    ClassifyOutcome MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg,
                               float signalRE, std::int32_t index, std::int32_t pointColor,
                               std::vector<bool>& pointCut);

    // Coefficient sets: presets by mode (0 ZANTO, 1 Dravlin), the user's set and the set in use.
    std::array<CoefficientSet, 2> PresetX{};
    std::array<CoefficientSet, 2> PresetY{};
    CoefficientSet CustomX{};
    CoefficientSet CustomY{};
    CoefficientSet CoefX{};
    CoefficientSet CoefY{};
    std::int16_t LogMode = 0;

private:
    // The chart's boxes and options as MyClassify reads them, read again only
    // when the store has changed since (a log's points are classified one by one).
    struct Boxes {
        float cutRE = 0, cutTau = 0, cutX = 0, cutY = 0;
        bool fillRE = false, fillTau = false;  // "No color fill" rather than "No plot"
        bool leftX = false, belowY = false, useX = false, useY = false, andXY = false;
        int mode = 0;  // optMode, 0 when none is selected
    };
    const Boxes& boxes();
    void loadCoefficients(int mode);
    float boxValue(const char* name) const;

    Boxes boxes_;
    std::uint64_t boxesRevision_ = 0;
    bool boxesRead_ = false;

    core::Settings& settings_;
    ClassChart* chart_;
};

}  // namespace analysis
