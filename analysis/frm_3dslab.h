#pragma once
// frm3Dslab ("3D Slab"): the 3-D export window. Boring files, their
// coordinates and start depths, the processing and output options, the run
// (one CSV, or a time series) and the project file. What the buttons do is
// Slab3DLogic; the window binds its widgets to the settings store (section
// "3Dslab", which the options file keeps) and shows the logic's list. The
// boring set outlives the window.
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "analysis/slab3d/slab3d.h"
#include "analysis/slab3d/slab3d_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace core {
class Prompter;
class Settings;
class cInifile;
}  // namespace core

namespace display {
class StoreBinder;
}

namespace analysis {

class frm3Dslab : public QWidget {
    Q_OBJECT
  public:
    // optionsIni: the options file ([3Dslab] restored now, saved when the window closes).
    frm3Dslab(core::Prompter& prompter, core::Settings& settings, core::cInifile& optionsIni, slab3d::BoringSet& set,
              QWidget* parent = nullptr);
    ~frm3Dslab() override;

    QListWidget* lstLogs = nullptr;
    QPushButton *cmdFileList_Load = nullptr, *cmdFileList_Clear = nullptr, *cmdImport = nullptr,
                *cmdGetFilename = nullptr, *cmdOutput = nullptr, *cmdProjectLoad = nullptr,
                *cmdProjectSave = nullptr;
    QLineEdit *txtPath = nullptr, *txtMipCol = nullptr, *txtBoringID = nullptr, *txtEasting = nullptr,
              *txtNorthing = nullptr, *txtElevation_Boring = nullptr, *txtStartDepth_Boring = nullptr,
              *txtStartDepth_Site = nullptr, *txtOutput_Path = nullptr, *txtScript_Start = nullptr;
    std::array<QRadioButton*, 3> optDataType{};
    std::array<QLineEdit*, 5> txtImportCol{};
    std::array<QPlainTextEdit*, 3> txtScript{};
    QLabel* lblLineCount = nullptr;
    QWidget* fraInvisible = nullptr;

    // Procedures and handlers.
    void FillList();
    void cmdFileList_Load_Click();
    void cmdFileList_Clear_Click();
    void cmdImport_Click();
    void cmdGetFilename_Click();
    void cmdOutput_Click();
    void cmdProjectLoad_Click();
    void cmdProjectSave_Click();
    void lstLogs_Click(int index);
    void txtStartDepth_Boring_Change(const QString& text);
    void txtStartDepth_Site_Change(const QString& text);
    // Form_Unload's settings save (also run when the window closes).
    void Save3DSlabSettings();

    slab3d::Slab3DLogic& logic() { return logic_; }
    int selected() const { return logic_.selected(); }
    const std::string& lastFolder() const { return logic_.lastFolder(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* build();
    void showList();
    slab3d::Slab3DLogic logic_;
    std::unique_ptr<display::StoreBinder> binder_;
};

}  // namespace analysis
