#pragma once
// The box the end of a push shows while its log is saved ("dlgSavingLog"): over the main window. It
// is not modal: the program's command gate refuses every command but the quit and the view until the
// save has ended. The operator cannot close it; Esc, Enter and every other key do nothing. The windows
// behind it go on being drawn. It sets no mouse pointer of its own.
#include <QDialog>

class QCloseEvent;
class QKeyEvent;

namespace app {

inline constexpr const char* kSavingLogText = "Saving the log...";

class SavingLogBox : public QDialog {
  public:
    explicit SavingLogBox(QWidget* owner);
    // Shown over owner and drawn at once (before the save holds the thread).
    void showOver(QWidget& owner);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
};

}  // namespace app
