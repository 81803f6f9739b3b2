#pragma once
// frmStatus, "Status": the trouble-shooting window of the instrument chain. A
// wiring diagram drawn in code carries the 15 state circles; every 10 s
// (Timer2) a network check pings the oscilloscope and the electronics unit and
// re-opens the remote display and the depth interface, every second (Timer1)
// the A/D loop shows the string pot, the conductivity and the hammer counts.
// The pings run beside the event loop, so the window never freezes on a dead
// address; the A/D loop waits while they run. Closing the window stops both
// timers and the ping poll at once; a loop under way at that moment (its port
// re-opening runs the event loop, where the close arrives) ends first, on a
// live window, and the window is deleted after it.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "app/start/status_logic.h"

class QLineEdit;
class fCH;
namespace core {
class Pinger;
class Settings;
}  // namespace core

namespace app {

class TabLogic;

// The wiring diagram with the circles of a StatusLogic.
class StatusDiagram : public QWidget {
    Q_OBJECT
  public:
    StatusDiagram(const StatusLogic& logic, QWidget* parent);
    // Centre of a circle in the diagram's coordinates.
    static QPoint circleCentre(int index);
    static constexpr int kRadius = 7;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const StatusLogic& logic_;
};

class frmStatus : public QWidget {
    Q_OBJECT
  public:
    // driverFile: the serial device server's driver file ("" when the platform has none).
    frmStatus(StatusSources& sources, const std::string& driverFile, QWidget* owner);
    ~frmStatus() override;

    StatusLogic& logic() { return logic_; }
    QLineEdit* field(const char* name) const;
    QTimer& Timer1() { return Timer1_; }
    QTimer& Timer2() { return Timer2_; }

    // Timer2: starts a network check (pings beside the event loop); Timer1: the A/D loop.
    void Timer2_Timer();
    void Timer1_Timer();

    // Closed (it is deleted as soon as no handler of it runs).
    bool closed() const { return closed_; }

    // The sources this window owns (the program's); tests pass their own and keep them.
    void own(std::unique_ptr<StatusSources> sources) { owned_ = std::move(sources); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Marks one of the window's own handlers as running; the last to end deletes a window closed
    // meanwhile.
    class Running {
      public:
        explicit Running(frmStatus& w) : w_(w) { ++w_.running_; }
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        frmStatus& w_;
    };
    void pollPings();
    void showLogic();

    StatusSources& sources_;
    std::unique_ptr<StatusSources> owned_;
    StatusLogic logic_;
    StatusDiagram* diagram_ = nullptr;
    QTimer Timer1_, Timer2_, pingPoll_;
    std::future<std::pair<bool, bool>> pings_;
    int running_ = 0;            // own handlers under way (each may run the event loop)
    bool closed_ = false;        // closed: no loop starts again
    bool deleteWhenIdle_ = false;  // closed during a handler: deleted when the last one ends
};

// The version text "major.minor.revision" of the program.
std::string programVersionText();

// Shows the status window (made when it is not open), on the hub, the control panel and a pinger.
frmStatus& showStatusWindow(QPointer<frmStatus>& holder, fCH& hub, core::Settings& settings, TabLogic& tab,
                            core::Pinger& pinger, QWidget* owner);

}  // namespace app
