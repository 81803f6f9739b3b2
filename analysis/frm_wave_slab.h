#pragma once
// frmWaveSlab ("Full Waveform Output"): a list of raw logs, each written as a
// ".lif.wvs.csv" of all its waveforms into "Waveform Output" beside the first
// log of the list (analysis/wave_slab does the work).
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "analysis/wave_slab.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {
class Prompter;
class cRYN_Data;
struct LogArrays;
}  // namespace core

namespace analysis {

class frmWaveSlab : public QWidget {
    Q_OBJECT
  public:
    // host.load opens a log as the program's current log; data and arrays are the current log.
    frmWaveSlab(core::Prompter& prompter, const core::cRYN_Data& data, const core::LogArrays& arrays,
                waveslab::RunHost host, QWidget* parent = nullptr);

    // The control arrays hold the single index 4.
    std::array<QPlainTextEdit*, 5> txtFilelist{};
    std::array<QPushButton*, 5> cmdOutput{}, cmdOutput_Multiple{}, cmdOutput_Multiple_Clear{};
    std::array<QLabel*, 2> lblStatus{};
    QLabel* Label = nullptr;

    // The list as the run reads it: lines ended by CR LF.
    std::string listText() const;

  public slots:
    void cmdOutput_Multiple_Click();
    void cmdOutput_Multiple_Clear_Click();
    void cmdOutput_Click();

  private:
    core::Prompter& prompter_;
    const core::cRYN_Data& data_;
    const core::LogArrays& arrays_;
    waveslab::RunHost host_;
};

}  // namespace analysis
