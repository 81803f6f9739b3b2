#pragma once
// frmLSF ("Least Squares Fit"): the basis-waveform (NNLS) analysis window.
// Four basis slots A..D loaded from waveform text files or a basis set, two
// options, a run on the loaded log or on every raw log of its folder, the
// result plots against depth and the normalised basis waveforms. The fit and
// the files are analysis/nnls; the box arithmetic is lsfLayout below.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "analysis/nnls/nnls.h"
#include "output/page/log_page.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class Prompter;
class Settings;
class cRYN_Data;
struct LogArrays;
struct Modes;
}  // namespace core

namespace display {
class DrawLayer;
class PlotPicture;
struct PlotScale;
}  // namespace display

namespace analysis {

// The boxes of the window in twips (Part of the window's resize handling).
struct LSFRect {
    int left = 0, top = 0, width = 0, height = 0;
};
struct LSFLayout {
    std::array<LSFRect, 3> picFrame{};
    std::array<bool, 3> frameVisible{};
    std::array<LSFRect, 5> picPlot{};  // inside picFrame(0)
    std::array<bool, 5> plotVisible{};
    std::array<LSFRect, 2> picWave{};  // inside picFrame(1) and (2)
};
// sw, sh: inner size of the window; basisRight: right edge of fraBasis; top:
// the top of picFrame(0); loaded: the slots with a path.
LSFLayout lsfLayout(int sw, int sh, int basisRight, int top, const std::array<bool, 4>& loaded, bool viewWaves);

// The slot colours (GDI values): A orange, B blue, C red, D purple, raw black, RMS grey.
inline constexpr std::array<std::int32_t, 6> kBasisColours{0x0080FF, 0xFF0000, 0x0000FF, 0xC000C0, 0x000000, output::page::kNNLSErrorGrey};

// What the window drives outside itself.
struct LSFHost {
    // Opens a raw log as the program's current log (0 not opened, 1 opened).
    std::function<int(const std::string&)> load;
    // Selects the Scaling tab, expands the settings panel and places the window.
    std::function<void()> prepareShow;
    // The result page ".lif.nnls.jpg" (SaveNNLSJpg); may be empty.
    std::function<void()> savePage;
    // The program's current browse folder.
    std::function<std::string()> browseFolder;
};

class frmLSF : public QWidget {
    Q_OBJECT
  public:
    frmLSF(core::Prompter& prompter, core::Settings& settings, const core::cRYN_Data& data,
           const core::LogArrays& arrays, const core::Modes& modes, display::PlotScale& scale, LSFHost host,
           QWidget* parent = nullptr);
    ~frmLSF() override;

    // Controls.
    QGroupBox* fraBasis = nullptr;
    std::array<QLabel*, 9> lblFileList{};
    std::array<QLineEdit*, 4> txtFile{};
    std::array<QPushButton*, 4> cmdOpen{}, cmdClear{};
    std::array<QFrame*, 6> shpBasis{};
    QPushButton* cmdOpenSet = nullptr;
    QCheckBox* chkAddUp = nullptr;
    QCheckBox* chkBaseline = nullptr;
    QCheckBox* chkWave = nullptr;
    QPushButton* cmdInfo = nullptr;
    std::array<QPushButton*, 2> cmdRun{};
    QLabel* lblBatch = nullptr;
    std::array<QWidget*, 3> picFrame{};
    std::array<display::PlotPicture*, 5> picPlot{};
    std::array<QLabel*, 5> lblBasis{};
    std::array<display::PlotPicture*, 2> picWave{};
    std::array<QLabel*, 2> lblWave{};

    // State (the slots, the results of the last run).
    nnls::BasisSlots basis;
    nnls::NNLSResults results;
    std::string BasisExt = nnls::kBasisExt;
    std::string BasisFolder;

    // Procedures.
    void frmLSFShow();
    bool LoadBasisWave(int slot, const std::string& path);
    void LoadBasisSet(const std::string& path);
    bool SaveBasisSet();
    nnls::RunResult RunNNLS();
    void PlotResults();
    void PlotBasis();
    void relayout();
    static std::string infoText();

  public slots:
    void cmdOpen_Click(int k);
    void cmdClear_Click(int k);
    void cmdOpenSet_Click();
    void cmdInfo_Click();
    void cmdRun_Click(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fillSlotBoxes();
    void setBusy(bool busy);
    core::Prompter& prompter_;
    core::Settings& settings_;
    const core::cRYN_Data& data_;
    const core::LogArrays& arrays_;
    const core::Modes& modes_;
    display::PlotScale& scale_;
    LSFHost host_;
    std::unique_ptr<display::DrawLayer> layer_;
};

// Where the window goes: from the top of the main window's inner area, from the
// command window's left edge to the inner area's right edge, its full height.
// Both rectangles in screen coordinates.
QRect LSFArrange(const QRect& mainInner, int commandLeft);

}  // namespace analysis
