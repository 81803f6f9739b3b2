#pragma once
// frmSplash, the start-up window: product, version and a status line while the
// instruments are initialised in stages. Its 500 ms timer drives the start
// sequence; Esc hands over to the main window at once.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <string>

class QLabel;

namespace app {

class StartSequence;

class frmSplash : public QWidget {
    Q_OBJECT
  public:
    explicit frmSplash(QWidget* parent = nullptr);

    // "Version " and the three parts of the program version.
    void setVersion(int major, int minor, int revision);
    // Colour mode: the colour picture in place of the standard one.
    void setColourPicture(bool colour);
    // "/E": the CAN encoder library's credit line.
    void showFceCredit(bool show);
    // The status line, painted before the work it announces begins.
    void setStatus(const std::string& text);
    QString status() const;

    // Drives the sequence: Timer1 at 500 ms; each timeout passes on every tick that is due by the
    // clock (ticks missed while a stage held the thread are counted too).
    void run(StartSequence& sequence);
    void stop();
    QTimer Timer1;

    // SplashUnload: the main window comes to the front, the splash goes.
    void SplashUnload(QWidget* mainWindow);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void onTimer();

    QLabel* lblVersion_ = nullptr;
    QLabel* lblWarning_ = nullptr;
    QLabel* lblFCE_ = nullptr;
    bool colour_ = false;
    StartSequence* sequence_ = nullptr;
    QElapsedTimer clock_;
};

}  // namespace app
