#pragma once
// frmReplay, "Replay": Play, Pause and Stop for a log that the loader replays
// point by point, on acq::ReplayLogic (the buttons set the advanced options'
// replay boxes the loader reads). Replay_End is what the loader calls when a
// load ends: the boxes back and the window unloaded.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QPushButton;

namespace acq {
class ReplayLogic;
}
namespace core {
class Settings;
}

namespace app {

class frmReplay : public QWidget {
    Q_OBJECT
  public:
    frmReplay(acq::ReplayLogic& logic, QWidget* owner = nullptr);
    ~frmReplay() override;

    // The window's load: Pause shown on Play's place, Stop, all enabled.
    void Form_Load();
    // Shown just below the command window's Record button (screen coordinates).
    void showBelow(QWidget* commandWindow);
    void cmdReplay_Click(int index);
    QPushButton* cmdReplay(int index) const { return buttons_.at(static_cast<size_t>(index)); }

  protected:
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void sync();

    acq::ReplayLogic& logic_;
    std::array<QPushButton*, 3> buttons_{};
    int inset_ = 0;  // pixels the buttons stand right of their design places
};

// The loader's replayShow: loads the window when it is not loaded (owned by owner) and shows it
// below the command window's Record button.
frmReplay* replayShow(QPointer<frmReplay>& window, acq::ReplayLogic& logic, QWidget* owner,
                      QWidget* commandWindow);

// Unloads the replay window when it is loaded (window becomes null).
void replayUnload(QPointer<frmReplay>& window);

// frmAdvOptions.Replay_End: unticks the pause and cancel boxes, unloads the replay window
// (window becomes null), and sets the loop box to the value of the replay box.
void Replay_End(core::Settings& settings, QPointer<frmReplay>& window);

}  // namespace app
