#pragma once
// frmClassification ("XY Plot"): the classification chart of the loaded log.
// One filled dot per classified point on a 668 x 668 picture of 10000 x 10000
// chart units, a marker on the point under the log cursor, hover and click
// links back to the log, cutoffs drawn with the mouse, the coefficient and
// cutoff boxes the classification reads (settings section "Classification"),
// and a JPG of the chart. The arithmetic lives in class_chart.h and
// classification.h; this window binds widgets to it.
//
// The window owns the coefficient sets (its Classification); closing it with
// its close box unloads it and puts the "Classification" controls back to
// their defaults. ClassificationHost makes it on first use.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/class_chart.h"
#include "analysis/classification.h"
#include "core/decay_fit_services.h"
#include "display/draw/canvas.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class Prompter;
class Settings;
}  // namespace core

namespace display {
class StoreBinder;
}

namespace analysis {

class ChartPointClassifier;

// What the chart asks of the program; every member may be left unset.
struct ClassChartServices {
    core::Prompter* prompter = nullptr;
    // Depth of a data point (data-table column 0); nullopt outside the log.
    std::function<std::optional<float>(std::int32_t)> depthOf;
    // Moves the log cursor to a data point (Cursor_ShowIndex).
    std::function<void(std::int32_t)> showIndex;
    // Sets gBaselineAutoLoad and reloads the current log (the main window's F5).
    std::function<void()> reload;
    // Full path of the loaded raw log (empty: none).
    std::function<std::string()> logPath;
    // The chart's background picture ("lib/Classify blank.bmp" under the program folder).
    std::string blankPicture;
};

class frmClassification : public QWidget, public ClassChart {
    Q_OBJECT
public:
    static constexpr int kChartPx = 668;

    frmClassification(core::Settings& settings, ClassChartServices services, QWidget* parent = nullptr);
    ~frmClassification() override;

    Classification& classification() { return classification_; }

    // ClassChart
    void PlotClassPoint(float x, float y, std::int32_t index, std::int32_t pointColor, bool cut) override;
    void optMode_Click(int index) override;
    bool isShown() const override { return isVisible(); }
    void MyClear() override;
    void showLogTitle(const std::string& title) override;

    // The background picture the next MyClear loads.
    void setBlankPicture(const std::string& path) { services_.blankPicture = path; }
    void TargetBox(std::int32_t index);
    // JPG of the chart (index 0 beside the log, 9 the batch output's temporary
    // file); returns the file written, empty when there is no log or it failed.
    std::string cmdPrint_Click(int index);
    void ShowCoefficients(int mode);
    void LockCoefficientBoxes(bool lock);
    void cmdApplyValues_Click(int index);
    void cmdRefresh_Click();
    void cmdCutoff_XY_Click(int index);
    // Shows fraAdmin and fraCutoff_XY (lifetime fitting switched on).
    void showAdminFrames(bool show);

    // Chart mouse handlers, in chart units; left: the left button.
    void chartMouseDown(bool left, double x, double y);
    void chartMouseMove(bool left, double x, double y);
    void chartMouseUp(bool left, double x, double y);

    // State for tests and the picture program.
    const ChartPointTable& ChartPoints() const { return points_; }
    bool CutDrawArmed() const { return armed_; }
    bool targetShown() const { return targetShown_; }
    ChartPoint targetAt() const { return target_; }
    const CutoffLines& linesShown() const { return lines_; }
    bool cutoffShown() const { return cutoffShown_; }
    const CutoffPreview& cutoffPreview() const { return preview_; }
    const QImage& chartImage() { return chart_.image(); }
    // The chart as shown: picture, title and overlays.
    QImage renderChart();
    QWidget* picClass() const { return picClass_; }
    QLineEdit* txtCx(int k) const { return txtCx_[static_cast<std::size_t>(k)]; }
    QLineEdit* txtCy(int k) const { return txtCy_[static_cast<std::size_t>(k)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class ChartView;
    void build();
    void bindStore();
    void showStore();
    void paintOverlays(QPainter& p);
    void loadBlank();

    core::Settings& settings_;
    ClassChartServices services_;
    Classification classification_;
    display::Canvas chart_;
    ChartPointTable points_;
    std::unique_ptr<display::StoreBinder> binder_;
    bool placed_ = false;
    int lockState_ = -1;

    bool armed_ = false;
    CutoffLines lines_;
    double mouseX_ = 0, mouseY_ = 0;
    bool cutoffShown_ = false;
    CutoffPreview preview_;
    bool targetShown_ = false;
    ChartPoint target_;

    QWidget* picClass_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QGroupBox* fraAdmin_ = nullptr;
    QGroupBox* fraCutoffXY_ = nullptr;
    std::array<QLineEdit*, 5> txtCx_{};
    std::array<QLineEdit*, 5> txtCy_{};
    std::array<QPushButton*, 2> cmdApplyValues_{};
};

// Makes the chart window on first use and hands the reprocessing its
// classification. The processing options window shows and hides the chart
// through the program's opener "frmClassification".
class ClassificationHost : public core::PointClassifier {
public:
    ClassificationHost(core::Settings& settings, ClassChartServices services, QWidget* owner);
    ~ClassificationHost() override;

    // The window, made (hidden) when it is not there.
    frmClassification& window();
    frmClassification* existing() const { return window_.data(); }
    // 0 shows the chart, 1 shows it with the admin frames, 2 hides it.
    void open(int how);

    void TargetBox(std::int32_t index);

    // core::PointClassifier
    bool visible() const override;
    void MyClear(const std::string& title) override;
    void MyMode(std::int32_t processMode) override;
    void MyClassify(const std::array<float, 4>& A, const std::array<float, 4>& T, float tauAvg, float signalRE,
                    std::int32_t index, std::int32_t pointColor, std::vector<bool>& pointCut) override;

private:
    // The window's classification on the window, made when it is not there.
    ChartPointClassifier classifier();

    core::Settings& settings_;
    ClassChartServices services_;
    QPointer<QWidget> owner_;
    QPointer<frmClassification> window_;
};

}  // namespace analysis
