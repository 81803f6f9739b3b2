#pragma once
// frmFileUtilities ("File Utilities"): one tab per batch tool on stored raw
// logs, the numbered help of the selected tab below, the admin frame of the
// header editor beside it while tab 0 is selected. The tools themselves are
// plain functions beside this window (rawlog_edit, info_editor, summary,
// text_tools, stitch); the window binds widgets to them.

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/file_pick.h"
#include "core/ini_file.h"
#include "core/prompter.h"
#include "utilities/file_utilities_logic.h"
#include "utilities/gps_import.h"
#include "utilities/info_editor.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace output {
class OutputDispatcher;
}

namespace utilities {

class CurrentLog;

// What the window works with; the application hands its own, tests theirs.
struct FileUtilitiesServices {
    core::Prompter* prompter = nullptr;
    core::Desktop* desktop = nullptr;
    CurrentLog* log = nullptr;           // the program's log (cutoff, conversion, stitch); may be null
    std::function<void()> beep;          // the system beep
    std::string optionsPath;             // the options file ([FileUtilities]); empty: not kept
    bool metric = false;                 // the program runs in metric units
    // A log's file was rewritten in place (its header edited): the main window opens it again when
    // it is the log it shows, so that its Info tab and its pages hold what the file now holds.
    std::function<void(const std::string&)> logRewritten;
    output::OutputDispatcher* outputs = nullptr;      // the page output (batch pages); null: tab 5 makes nothing
    // The classification chart window (batch pages): whether chart pages are
    // made, and its print command (index 0: ".lif.cls.jpg" beside the log,
    // 9: the chart into the given file). Empty: no chart pages.
    std::function<bool()> classificationEnabled;
    std::function<bool(int, const std::string&)> classificationPrint;
};

class frmFileUtilities : public QWidget {
    Q_OBJECT
public:
    explicit frmFileUtilities(FileUtilitiesServices services, QWidget* parent = nullptr);
    ~frmFileUtilities() override;

    // The window's file dialog: [folder, names...], empty on cancel.
    std::vector<std::string> FileDialog(bool open, const std::string& filter, bool single,
                                        const std::string& title = {}, const std::string& folder = {},
                                        const std::string& fileName = {});

    void selectTab(int tab);
    int currentTab() const;
    // The action buttons by dispatcher index (0..5, 15, 16).
    void cmdOutput_Click(int index);
    void cmdOutput_Multiple_Click(int index);
    void cmdOutput_Multiple_Clear_Click(int index);
    void cmdGetFilename_Stitch_Click(int index);
    void cmdGetFilename_Click(int index);
    void cmdFolder_Add_Click();
    void cmdLoadTemplate_Click();
    void cmdEdit_Admin_Click();
    void optOutput_Click(int index);
    void optBatchOutput_Click(int index);

    // Puts a tool in place of a button's own (the window's own tools are in cmdOutput_Click); what
    // a tool does while it runs (the other buttons disabled, a second click ignored) is tried this way.
    void setTool(int index, std::function<void()> tool) { tools_[index] = std::move(tool); }

    FileUtilitiesSettings settings() const;
    void applySettings(const FileUtilitiesSettings& s);
    void LoadFileUtilitiesSettings();
    void SaveFileUtilitiesSettings();

    bool busy() const { return busy_; }
    InfoEditValues infoValues() const;
    void setInfoValues(const InfoEditValues& v);

    // Controls, by their names.
    QTabWidget* SSTab1 = nullptr;
    QPlainTextEdit* txtHelp = nullptr;
    QGroupBox* Frame10 = nullptr;
    QGroupBox* fraAdmin = nullptr;
    std::array<QPlainTextEdit*, 6> txtFilelist{};
    std::array<QPushButton*, 6> cmdOutput_Multiple{};
    std::array<QPushButton*, 6> cmdOutput_Multiple_Clear{};
    std::map<int, QPushButton*> cmdOutput;
    std::map<int, QLineEdit*> txtFileName;
    // tab 0
    QPushButton* cmdLoadTemplate = nullptr;
    std::array<QLabel*, 10> lblKey{};
    std::array<QLineEdit*, 10> txtValue{};
    std::array<QCheckBox*, 10> chkModify{};
    QLabel* lblKey_Notes = nullptr;
    QLineEdit* txtValue_Notes = nullptr;
    QCheckBox* chkModify_Notes = nullptr;
    QCheckBox* chkModify_DO = nullptr;
    QLineEdit* txtModify_DO = nullptr;
    std::array<QRadioButton*, 2> optOutput{};
    QLineEdit* txtOutput_Single = nullptr;
    // admin frame
    QCheckBox* chkEditDay = nullptr;
    QCheckBox* chkDepthShift = nullptr;
    QLineEdit* txtDepthShift_Amount = nullptr;
    QLineEdit* txtDepthShift_Below = nullptr;
    QCheckBox* chkModify_DM = nullptr;
    QLineEdit* txtModify_DM = nullptr;
    QCheckBox* chkDepthCutoff = nullptr;
    QLineEdit* txtDepthCutoff = nullptr;
    QPushButton* cmdEdit_Admin = nullptr;
    // tab 1
    std::array<QRadioButton*, 2> optSummary_NameFormat{};
    std::array<QRadioButton*, 3> optSummary_GPSFormat{};
    QCheckBox* chkSummary_Total = nullptr;
    QCheckBox* chkSummary_Area = nullptr;
    // tab 2
    std::map<int, QRadioButton*> optConvertDirectory;
    QPushButton* cmdGetFilename2 = nullptr;
    // tab 3
    QPushButton* cmdFolder_Add = nullptr;
    QCheckBox* chkFootage_Date = nullptr;
    QLineEdit* txtRefusalCutoff = nullptr;
    std::array<QLineEdit*, 19> txtFootage{};
    QPlainTextEdit* txtOutput = nullptr;  // hidden scratch box: the date summary of the last calculation
    // tab 4
    std::array<QPushButton*, 2> cmdGetFilename_Stitch{};
    std::array<QLineEdit*, 2> txtFileName_Stitch{};
    QLineEdit* txtStitch_Offset = nullptr;
    std::array<QLineEdit*, 6> txtStitch_Depth{};
    // tab 5
    std::array<QRadioButton*, 4> optBatchOutput{};
    std::array<QRadioButton*, 2> optBatchJPGName{};
    QCheckBox* chkJpg_Output = nullptr;
    QCheckBox* chkPDFBookmark = nullptr;
    QCheckBox* chkJpg_UtilBare = nullptr;
    std::array<QLabel*, 4> lblStatus{};  // (0), (1) tab 5; (2), (3) tab 7
    // tab 7
    std::array<QLineEdit*, 4> txtGPS_Col{};
    QCheckBox* chkGPS_Header = nullptr;
    std::array<QRadioButton*, 2> optGPS_ElevUnit{};
    QLineEdit* txtGPS_System = nullptr;
    QPushButton* cmdGPS_Load = nullptr;
    QLineEdit* txtGPS_File = nullptr;
    QPlainTextEdit* txtGPS_Data = nullptr;
    QPushButton* cmdGPS_Example = nullptr;
    QPushButton* cmdGPS_Apply = nullptr;
    QPlainTextEdit* txtGPS_Output = nullptr;
    void cmdGPS_Example_Click();
    void cmdGPS_Load_Click();
    void cmdGPS_Apply_Click();
    void GPS_ShowData();
    void GPS_Status(const std::string& line);
    const GpsTable& gpsTable() const { return gpsTable_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTab0(QWidget* tab);
    void buildAdmin();
    // Fits the admin frame to its rows once the window's layouts are set; how
    // much taller the window must be for it (0 when it fits as drawn).
    // The tab control as high as its fullest page needs in the window's fonts, with the frames
    // under it moved down as far; returns how much higher it became.
    int fitTabsToPages();
    int placeAdmin();
    void buildTab1(QWidget* tab);
    void buildTab2(QWidget* tab);
    void buildTab3(QWidget* tab);
    void buildTab4(QWidget* tab);
    void buildTab5(QWidget* tab);
    void buildTab6(QWidget* tab);
    void buildTab7(QWidget* tab);
    QWidget* listFrame(int index, const QString& caption);
    void SSTab1_Click();
    void InfoEdit_Clear();
    void InfoEdit_Save();
    void Summary_Save();
    void ConvertToText();
    void Stitch_Save();
    void Stitch_ShowDepthRange(int index);
    void Footage_Calculate();
    void Footage_SaveFile();
    void Callouts_ToText();
    void Batch_JpgPdf();
    void setBusy(bool on);

    FileUtilitiesServices s_;
    core::cInifile optionsIni_;
    std::map<int, std::function<void()>> tools_;
    GpsTable gpsTable_;  // the last loaded import table
    std::map<QWidget*, bool> enabledBeforeBusy_;
    bool busy_ = false;
    bool batchOutputGuard_ = false;
    bool settingsSaved_ = false;
};

// Shows the window with `owner` as its parent (creating it when it is not
// open), then selects the tab.
frmFileUtilities* openFileUtilities(int tab, const FileUtilitiesServices& services, QWidget* owner);

}  // namespace utilities
