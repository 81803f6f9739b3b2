#pragma once
// The live read-outs: the figures of the current depth step written into the
// command window's large boxes and, while the graph screen is loaded, into its
// boxes as the same characters; the data rate into the waveform window. The
// texts are pure functions in the regional decimal sign (screen only, never read
// back); LiveReadouts writes them into the windows it is given.

#include <string>

class QWidget;

namespace app {

struct AppState;
class frmCommand;
class frmGraphs;

namespace readouts {
std::string depthText(float depth);    // "#0.00"
std::string signalText(float signal);  // "00000" from 10000 up (on the value), else "000.0"
std::string rateText(float rate);      // "#0.00"
std::string condText(float cond);      // "#0.0"
std::string hammerText(float blows);   // "#0.0"
// Clamps the rate in place (10 or more becomes 9.99, then a negative rate 0) and gives
// "Data Rate: 0.00Hz".
std::string dataRateText(float& rate);
}  // namespace readouts

class LiveReadouts {
  public:
    LiveReadouts(frmCommand& command, const AppState& state) : command_(command), state_(state) {}

    // The graph screen while it exists (null when closed); the waveform window for the data rate.
    void setGraphs(frmGraphs* graphs) { graphs_ = graphs; }
    void setWave(QWidget* frmWave) { wave_ = frmWave; }

    // modGUI.Readout_Depth, _Signal, _Rate, _Cond, _Hammer, _DataRate.
    void Readout_Depth(float depth);
    void Readout_Signal(float signal);
    void Readout_Rate(float rate);
    void Readout_Cond(float cond);
    void Readout_Hammer(float blows);
    void Readout_DataRate(float& rate);

  private:
    frmCommand& command_;
    const AppState& state_;
    frmGraphs* graphs_ = nullptr;
    QWidget* wave_ = nullptr;
};

}  // namespace app
