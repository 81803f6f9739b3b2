#pragma once
// The log plot pipeline: draws every depth log of the current log in one pass
// (the secondary plots, the main signal log with its axes and, while the graph
// screen is shown, the same logs there), after settling the depth window and,
// column by column, the value ranges, which it leaves in the plot scale.
#include "display/draw/plot_scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {
class cRYN_Data;
struct LogArrays;
struct Modes;
class Settings;
}  // namespace core

namespace display {

class Canvas;
class DrawLayer;

// The figures of the log record that the plots read. The pipeline never writes the record.
struct LogFigures {
    int32_t DataPoints = 0;
    float Depth_Max_Ft = 0;
    float Depth_Max_M = 0;
    float CondOffset = 0;
    float Blow_Max = 0;
    float Rate_Max = 0;
    float Scatter_Max = 0;
    float Fluor_Max = 0;
    float Cond_Max = 0;
    float Signal_MaxValue = 0;
};

// The figures of the log record.
LogFigures figuresOf(const core::cRYN_Data& record);

// A plot picture and the form around it that carries its axis labels. top and left are the
// picture's position on the form (twips); the picture's own scale gives its size.
struct PlotPane {
    Canvas* picture = nullptr;
    Canvas* form = nullptr;
    float top = 0;
    float left = 0;
};

// Where the pipeline draws. Absent windows (null) are left out.
struct LogPlotSurfaces {
    PlotPane rate;   // frmRate
    PlotPane scatter;  // frmScatter
    PlotPane fluor;    // frmFluor
    PlotPane cond;     // frmCond
    PlotPane main;     // frmFVD
    // frmScatter_Fluor: scatter in picPlot(0), fluorescence in picPlot(1), labels on one form.
    Canvas* scatterFluorScatter = nullptr;
    Canvas* scatterFluorFluor = nullptr;
    Canvas* scatterFluorForm = nullptr;
    float scatterFluorTop = 0;
    float scatterFluorScatterLeft = 0;
    float scatterFluorFluorLeft = 0;
    // The graph screen (while shown): picPlot(0..4), picScaleH(0..4), picScaleV.
    bool graphsShown = false;
    std::array<Canvas*, 5> graphPlot{};
    std::array<Canvas*, 5> graphScaleH{};
    Canvas* graphScaleV = nullptr;
    // The depth unit caption of the main log window ("Ft" or "M").
    std::string depthUnitCaption;
    // Runs the rate window's choice handling after the pipeline switched it back to "Rate".
    std::function<void()> rateChoiceForced;
};

// What survives a pass.
struct LogPlotState {
    PlotScale gPlotScale;
    std::array<float, 2> gPlotDepthRange{};
    std::array<float, 2> gScatterRange{};
    std::array<float, 2> gFluorRange{};
};

// The controls the pipeline reads, with their design defaults.
void declareLogPlotControls(core::Settings& settings);

class LogPlotter {
public:
    LogPlotter(DrawLayer& layer, core::Settings& settings, LogPlotState& state)
        : layer_(layer), settings_(settings), state_(state) {}

    // modGUI.Log_PlotAll. Returns false (drawing nothing) when no log table was ever allocated.
    bool Log_PlotAll(const core::LogArrays& log, const core::Modes& modes, const LogFigures& record,
                     LogPlotSurfaces& surfaces);
    bool Log_PlotAll(const core::LogArrays& log, const core::Modes& modes, const core::cRYN_Data& record,
                     LogPlotSurfaces& surfaces) {
        return Log_PlotAll(log, modes, figuresOf(record), surfaces);
    }

private:
    DrawLayer& layer_;
    core::Settings& settings_;  // the rate window's choice falls back to "Rate" without pressure data
    LogPlotState& state_;
    std::vector<uint8_t> cuts_;
};

}  // namespace display
