#pragma once
// frmCommand, "Primary Commands": the operator's primary buttons (references,
// record and end, open, JPG, print and PDF, the colour references, acquisition on
// the way up) and the large live read-outs. The window is wider than the 300
// pixels it is shown at; the buttons placed beyond that stay out of sight and
// are reached through the menu. What the buttons do lives in CommandLogic.

#include <QWidget>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class CommandLogic;

class frmCommand : public QWidget {
    Q_OBJECT
  public:
    // Design size in pixels (9975 x 3420 twips); the main window shows it 300 pixels wide.
    static constexpr int kDesignWidth = 665;
    static constexpr int kDesignHeight = 228;
    static constexpr int kShownWidth = 300;

    explicit frmCommand(CommandLogic& logic, QWidget* parent = nullptr);
    ~frmCommand() override;

    CommandLogic& logic() { return logic_; }

    // A control by its object name, e.g. "cmdRecordLog(1)", "txtCurrDepth", "fraColor"; null if none.
    QWidget* control(const QString& name) const;

    // The click procedures the menu calls (the buttons call them too).
    void cmdAcquireWave_Click(int index);
    void cmdRecordLog_Click(int index);
    void cmdLoadLog_Click();
    void cmdPrint_Click(int index);
    void cmdAcquireColorRef_Click(int index);
    void cmdUpAcquire_Click();

    // The End button onto the Record button's place, hidden; Record shown (done at load too).
    void placeEndOnRecord();
    // The colour frame onto the place of the LIF frame (colour mode).
    void placeColorOnLif();

    // Unit labels of depth, rate and hammer.
    void setUnits(const QString& depth, const QString& rate, const QString& hammer);

    QLineEdit* txtCurrDepth() const { return txtCurrDepth_; }
    QLineEdit* txtRate() const { return txtRate_; }
    QLineEdit* txtFluorPercentRE() const { return txtFluorPercentRE_; }
    QLineEdit* txtCond() const { return txtCond_; }
    QLineEdit* txtHammer() const { return txtHammer_; }
    QLineEdit* txtO2() const { return txtO2_; }
    QLabel* lblContinuous() const { return lblContinuous_; }
    QLabel* lblFTP() const { return lblFTP_; }
    // The transfer window's status: the caption of lblFTP and whether picFTP shows.
    void setFtpStatus(const QString& caption, bool shown);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                        int height, const QString& tip = {});
    QLineEdit* readout(QWidget* parent, const QString& name, int left, int top, int width, int height);

    CommandLogic& logic_;
    QFrame* fraLIF_ = nullptr;
    QFrame* fraColor_ = nullptr;
    QLineEdit* txtCurrDepth_ = nullptr;
    QLineEdit* txtRate_ = nullptr;
    QLineEdit* txtFluorPercentRE_ = nullptr;
    QLineEdit* txtCond_ = nullptr;
    QLineEdit* txtHammer_ = nullptr;
    QLineEdit* txtO2_ = nullptr;
    QLabel* lblUnit_Depth_ = nullptr;
    QLabel* lblUnit_Rate_ = nullptr;
    QLabel* lblUnit_Hammer_ = nullptr;
    QLabel* lblContinuous_ = nullptr;
    QLabel* lblFTP_ = nullptr;
    QWidget* picFTP_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* end_ = nullptr;
    QPushButton* print_[9] = {};
};

}  // namespace app
