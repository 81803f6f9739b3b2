#pragma once
// frmLogStats ("Log Browser"): footage totals of one or more systems over a period,
// from the monthly log catalogues of a folder, with a figure file of the first two
// sections of the footage file. Keeps no settings.

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "utilities/log_stats.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace core {
class Prompter;
}

namespace utilities {

class frmLogStats : public QWidget {
    Q_OBJECT
public:
    // folder: the log folder to start in; empty: the data root's "log" folder.
    explicit frmLogStats(core::Prompter& prompter, const std::string& folder = {}, QWidget* parent = nullptr);

    // Handlers, callable from tests as a click would.
    void cmdPath_Click();
    void chkMode_Click(int index);
    void chkSystem_Click(int index);
    void txtFilter_Date_LostFocus(int index);
    void cmdOutput_Click();
    void Folder_Scan();
    void Stats_Compute();

    // The state of the filter frame as the statistics read it.
    logstats::Filters filters() const;
    const std::string& logFolder() const { return folder_; }
    const std::vector<std::string>& catalogues() const { return names_; }
    const logstats::LogStats& stats() const { return stats_; }

    QLineEdit* txtPath = nullptr;
    QPushButton* cmdPath = nullptr;
    std::array<QCheckBox*, 3> chkMode{};
    std::vector<QCheckBox*> chkSystem;  // 0 "All Systems", 1.. one per system
    std::array<QCheckBox*, 2> chkDate{};
    std::array<QLineEdit*, 2> txtFilter_Date{};
    QCheckBox* chkEmulate = nullptr;
    QLineEdit* txtRefusalCutoff = nullptr;
    std::array<QLineEdit*, 19> txtFootage{};
    QPushButton* cmdOutput = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void System_Add(const std::string& name);
    void showFigures();

    core::Prompter& prompter_;
    std::string folder_;
    std::vector<std::string> names_;
    logstats::LogStats stats_;
    bool busy_ = false;
    QGroupBox* fraFilter_ = nullptr;
    QVBoxLayout* systemBoxes_ = nullptr;
};

// Shows the window (one per owner), made on first use.
frmLogStats* openLogStats(core::Prompter& prompter, QWidget* owner);

}  // namespace utilities
