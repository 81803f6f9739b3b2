#pragma once
// frmFVDConvert ("File Conversion"): turns first-generation logs (".fvd" with
// their side files) into raw logs, one by one over a list of files or a folder
// tree, with the page image of each when "Auto generate new JPG" is ticked.
// The run itself is FvdConvert (fvd_convert.h); this window binds the list,
// the output folder and the options to it and shows the progress.

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "utilities/fvdconvert/fvd_convert.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace utilities::fvdconvert {

struct FvdConvertServices {
    modFileIO::Context* ctx = nullptr;
    modFileIO::OpenServices* svc = nullptr;
    modFileIO::PlotFileHooks* hooks = nullptr;
    // The page image of the current log at a path (Output_Log kind 0).
    std::function<bool(const std::string&)> writeJpg;
    // The hourglass while a run goes on.
    std::function<void(bool)> busy;
};

// The help text shown at load.
std::string FvdConvertHelp();

class frmFVDConvert : public QWidget {
    Q_OBJECT
public:
    explicit frmFVDConvert(FvdConvertServices services, QWidget* parent = nullptr);
    ~frmFVDConvert() override;

    // Converts (mode 1) the list, or path alone; viewOnly writes nothing.
    FvdConvert::Outcome Convert(int mode, const std::string& path, bool viewOnly);

    void optConvert_Click(int index);
    void cmdInput_Files_Click();
    void cmdFolder_Add_Click();
    void cmdOutput_Multiple_Clear_Click();
    void cmdGetFilename_Click();
    void optConvertDirectory_Click(int index);
    void cmdOutput_Click();

    QPlainTextEdit* txtFilelist() const { return txtFilelist_; }
    QPlainTextEdit* txtHelp() const { return txtHelp_; }
    QLineEdit* txtFileName() const { return txtFileName_; }
    QCheckBox* chkJPG() const { return chkJPG_; }
    QGroupBox* fraConvInput() const { return fraConvInput_; }
    const FvdConvert::Outcome& lastOutcome() const { return last_; }

private:
    void build();
    void appendHelp(const std::string& line);

    FvdConvertServices s_;
    FvdConvert convert_;
    FvdConvert::Outcome last_;
    QGroupBox* fraConvInput_ = nullptr;
    std::array<QRadioButton*, 2> optConvert_{};
    std::array<QRadioButton*, 2> optConvertDirectory_{};
    QPlainTextEdit* txtFilelist_ = nullptr;
    QPlainTextEdit* txtHelp_ = nullptr;
    QLineEdit* txtFileName_ = nullptr;
    QCheckBox* chkJPG_ = nullptr;
    QPushButton* cmdOutput_ = nullptr;
};

// The window, made on first use under owner (one per owner).
frmFVDConvert* openFvdConvert(const FvdConvertServices& services, QWidget* owner);

}  // namespace utilities::fvdconvert
