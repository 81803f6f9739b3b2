#pragma once
// frmEmulate, "Emulate": the small tool window that drives the emulated depth
// while a log is recorded without a push. Its play/pause pair, keys and labels
// follow acq::EmulateLogic; the window only shows the logic's state. The display
// states reach its buttons by their object names: a button they enable, disable
// or show is told to the logic, so the logic and the window never disagree.

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class cRYN_Depth;

namespace acq {
class EmulateLogic;
}

namespace app {

class frmCommand;

class frmEmulate : public QWidget {
    Q_OBJECT
  public:
    // command: the command window whose End button F3 presses (may be null: F3 does nothing).
    frmEmulate(acq::EmulateLogic& logic, cRYN_Depth& depth, frmCommand* command, QWidget* owner = nullptr);
    ~frmEmulate() override;

    // cmdEmulate(index) pressed: the buttons, the keys, the recording loop and the pause menu.
    void cmdEmulate_Click(int index);
    // The main window's pause menu (F4, the remote display's pause key) with the emulated depth:
    // resume when the depth is paused, else pause.
    void pauseMenu();
    // HubUi hooks.
    void showEmulation();
    void emulationLabels(const std::string& fixed, const std::string& count);
    void emulationCount(const std::string& count);
    // The recording loop's automatic pause: the pause button pressed, so the buttons follow the depth.
    void pressEmulatePause(const std::function<void()>& toggle);

    // Loaded at record start, hidden: its frame (title bar and all) placed over the JPG button of the
    // command window (or of the oxygen or water-table panel over it), which is disabled while a log is
    // recorded, inside the main window and the screen, clear of the Record and End buttons and the
    // live read-outs (emulateFramePlace). It is shown once, by the push. Where the desktop
    // places windows itself (natively on Wayland) it would lie where the desktop likes, over the live
    // read-outs: there (inside) the panel lies in the main window, over the same button.
    void loadAndPlace(QWidget& commandWindow);
    void loadAndPlace(QWidget& commandWindow, bool inside);

    QPushButton* cmdEmulate(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    QLabel* lblEmulate_Count() const { return count_; }
    QLabel* lblEmulate_Fixed() const { return fixed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // The command window's End button is shown and enabled: a log is being recorded.
    bool pushRunning() const;
    // Space while a push runs (the program's every window, through the application): true when taken.
    // A box that takes text keeps its Space.
    bool pushKeyFilter(QObject* watched, QEvent* event);
    // The frame's room around the client area, as far as it can be known before the window is shown.
    QMargins frameMargins(const QWidget& main);
    // Keeps the frame the window manager drew around this window, once it is known.
    void noteFrame();
    void sync();
    void keyUp(int qtKey, bool onWindow);

    acq::EmulateLogic& logic_;
    cRYN_Depth& depth_;
    frmCommand* command_;
    std::array<QPushButton*, 2> buttons_{};
    QLabel* count_ = nullptr;
    QLabel* fixed_ = nullptr;
    bool syncing_ = false;
    QMargins seenMargins_;
};

// Where a window of the outer (frame) size goes, in screen coordinates: over anchor, inside room,
// clear of every rectangle of keepClear; where no such place is found, over anchor inside room.
QRect emulateFramePlace(QSize frame, const QRect& anchor, const QRect& room, const std::vector<QRect>& keepClear);

}  // namespace app
