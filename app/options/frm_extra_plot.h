#pragma once
// "Extra Plot": what the external-data import needs to add a column of a text
// file to the log as an extra plot (title, column setup, the hue/value/chroma
// preset in colour mode). The import fills the read-only file fields and waits
// on the window until OK, "Load HVC" or Cancel.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "logfiles/plot_scheme.h"

class QEventLoop;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace app {

class ExtraPlotLogic {
  public:
    enum class Ok { Beep, NeedTitle, NeedColumns, Confirmed };
    static constexpr const char* kNeedTitle = "'Plot title' is required";
    static constexpr const char* kNeedColumns = "Properly formatted 'File Info' is required";

    // Opening: design values; the preset shows only in colour mode.
    void Form_Load(bool colorMode);
    // The import's findings.
    void fill(const std::string& file, int columns, int headers);
    Ok cmdOK_Click();
    void cmdHVC_Click();
    void cmdCancel_Click();
    // What the waiting import reads once chkVisible is 0; nullopt when nothing is to be loaded.
    std::optional<modFileIO::PlotFileHooks::ExtraPlotChoice> choice() const;

    std::string txtFile, txtCols, txtHeader, txtTitle, txtFileCols = "1,2";
    bool chkVisible = false;
    bool chkHVC = false;
    bool presetVisible = false;
};

class frmExtraPlot : public QDialog {
    Q_OBJECT
  public:
    // message shows the OK checks' messages (OK button only); loadData runs the import ("Load Data").
    frmExtraPlot(bool colorMode, std::function<void(const std::string&)> message, QWidget* owner);
    ~frmExtraPlot() override;

    // The import's wait: shows the findings and lets events run until the window is confirmed.
    std::optional<modFileIO::PlotFileHooks::ExtraPlotChoice> wait(const std::string& file, int columns, int headers);

    void Command1_Click();
    void cmdOK_Click();
    void cmdHVC_Click();
    void cmdCancel_Click();

    std::function<void()> loadData;
    std::function<void()> beep;

    ExtraPlotLogic& logic() { return logic_; }
    QLineEdit* field(const char* name) const;
    QGroupBox* fraColor() const { return fraColor_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { cmdCancel_Click(); }

  private:
    void confirmed();
    ExtraPlotLogic logic_;
    std::function<void(const std::string&)> message_;
    QLineEdit *txtFile_ = nullptr, *txtCols_ = nullptr, *txtHeader_ = nullptr, *txtTitle_ = nullptr,
              *txtFileCols_ = nullptr;
    QGroupBox* fraColor_ = nullptr;
    QEventLoop* waiting_ = nullptr;
};

}  // namespace app
