#pragma once
// "Plot History": after a log with several stored plot schemes has loaded, the
// user picks the scheme to apply (the newest is selected). OK applies it.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace app {

class frmPlotChoice : public QDialog {
    Q_OBJECT
  public:
    // apply(n) loads scheme n (1-based); afterOk runs once the scheme is applied (the Browse list's focus).
    frmPlotChoice(std::function<void(int)> apply, std::function<void()> afterOk, QWidget* owner);

    // One line per scheme, in file order; selected from 0.
    void fill(const std::vector<std::string>& entries, int selected);
    void cmdOK_Click();

    QListWidget* lstPlots() const { return lstPlots_; }
    QPushButton* cmdOK() const { return cmdOK_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

  private:
    std::function<void(int)> apply_;
    std::function<void()> afterOk_;
    QListWidget* lstPlots_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

}  // namespace app
