#pragma once
// "Progress": the small status window that long loops (reprocessing all
// waveforms after a load, the replay of a raw log) show while they work: what
// runs (lblInfo) and how far it is (lblProgress).

#include <QDialog>
#include <string>

class QLabel;

namespace app {

class frmProgress : public QDialog {
    Q_OBJECT
  public:
    explicit frmProgress(QWidget* owner);

    // The loop's hooks: show, describe the step, count, hide.
    void progressShow();
    void progressInfo(const std::string& caption);
    void progressText(const std::string& caption);
    void progressHide();

    QLabel* lblInfo() const { return lblInfo_; }
    QLabel* lblProgress() const { return lblProgress_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

  private:
    QLabel* lblInfo_ = nullptr;
    QLabel* lblProgress_ = nullptr;
};

}  // namespace app
