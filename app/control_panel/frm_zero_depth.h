#pragma once
// The zero-depth question "Depth Zero", asked when a log starts with a real depth
// source: GO zeroes the depth and lets the log start, Cancel abandons the start.
// The answer sits in three flags (chkVisible, chkYes, chkCancel) that the record
// start and the remote display's key handler read; the window also hands the
// answer once to the waiting record start.

#include <QDialog>
#include <functional>

#include "acquisition/hub_ui.h"

class QLabel;
class QPushButton;

namespace app {

// The question's answer flags and what each way out does to them.
class ZeroDepthLogic {
  public:
    // Opening: flags cleared, the question visible.
    void Form_Load();
    // GO (button, Enter, or the remote display's down arrow): true when this press answered.
    bool cmdYes_Click();
    // Cancel: true when this press answered.
    bool cmdCancel_Click();
    // Any other way of closing the window counts as Cancel.
    bool closeRequest() { return cmdCancel_Click(); }
    // The window lost the focus: true when it has to come back to the front with a beep.
    bool Form_Deactivate() const { return chkVisible; }

    bool chkVisible = false;
    bool chkYes = false;
    bool chkCancel = false;
};

class frmZeroDepth : public QDialog {
    Q_OBJECT
  public:
    // answer is called once, with Yes or Cancel.
    frmZeroDepth(bool showPresFlow, std::function<void(acq::ZeroAnswer)> answer, QWidget* owner);

    void cmdYes_Click();
    void cmdCancel_Click();

    const ZeroDepthLogic& logic() const { return logic_; }
    bool asking() const { return logic_.chkVisible; }
    QPushButton* cmdYes() const { return cmdYes_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QLabel* lblPresFlow() const { return lblPresFlow_; }

    // The sound made when the question is brought back to the front (the system beep by default).
    std::function<void()> beep;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void finish();
    ZeroDepthLogic logic_;
    std::function<void(acq::ZeroAnswer)> answer_;
    QPushButton* cmdYes_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* lblPresFlow_ = nullptr;
};

}  // namespace app
