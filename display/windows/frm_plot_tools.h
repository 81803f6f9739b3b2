#pragma once
// The Plot Max and Plot Range tool windows: typed depths and a slot choice,
// and a "Plot" button that captures into the slot. Modeless; closing one
// discards it, so the next opening shows the defaults again.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>

namespace display {

class Callouts;
class DepthCursor;
class DisplayHost;

class frmPlotter_PlotMax : public QWidget {
    Q_OBJECT
public:
    frmPlotter_PlotMax(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, QWidget* owner = nullptr);

    void cmdPlotMax_Click();
    QRadioButton* optCallout(int i) { return optCallout_[static_cast<size_t>(i)]; }
    QCheckBox* chkRange() { return chkRange_; }
    QLineEdit* txtRange(int i) { return txtRange_[static_cast<size_t>(i)]; }
    QPushButton* cmdPlotMax() { return cmdPlotMax_; }

private:
    Callouts& callouts_;
    DepthCursor& cursor_;
    DisplayHost& host_;
    std::array<QRadioButton*, 5> optCallout_{};
    QCheckBox* chkRange_ = nullptr;
    std::array<QLineEdit*, 2> txtRange_{};
    QPushButton* cmdPlotMax_ = nullptr;
};

class frmPlotter_PlotRange : public QWidget {
    Q_OBJECT
public:
    frmPlotter_PlotRange(Callouts& callouts, DepthCursor& cursor, DisplayHost& host, QWidget* owner = nullptr);

    void cmdPlotRange_Click();
    QRadioButton* optCallout(int i) { return optCallout_[static_cast<size_t>(i)]; }
    QLineEdit* txtPlotRange(int i) { return txtPlotRange_[static_cast<size_t>(i)]; }
    QPushButton* cmdPlotRange() { return cmdPlotRange_; }

private:
    Callouts& callouts_;
    DepthCursor& cursor_;
    DisplayHost& host_;
    std::array<QRadioButton*, 5> optCallout_{};
    std::array<QLineEdit*, 2> txtPlotRange_{};
    QPushButton* cmdPlotRange_ = nullptr;
};

}  // namespace display
