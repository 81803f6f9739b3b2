#pragma once
// The notice of a running push ("msgRecordingNotice": a stream beside the log, a side file cannot be
// written) where the desktop places the windows itself (natively on Wayland): a panel inside the
// main window, never a window of its own, so it can never take the keyboard from the push (Space
// pauses, F3 ends wherever the notice stands). Its OK is for the mouse only.
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace app {

class RecordingNoticePanel : public QFrame {
  public:
    // A child of host (the main window's client area), hidden until shown.
    RecordingNoticePanel(const QString& text, QWidget* host);
    QString text() const;
    QPushButton* okButton() const { return ok_; }

  private:
    QLabel* text_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace app
