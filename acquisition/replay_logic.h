#pragma once
// The replay tool window without its widgets: Play, Pause and Stop for a log
// that the loader replays point by point. The window runs nothing itself; its
// buttons only set the replay boxes of the advanced options, which the loader
// reads at every point (pause, cancel) and at the end of each pass (loop).
// Play and Pause share one place and exactly one of them is visible.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace core {
class Settings;
}

namespace acq {

inline constexpr const char* kReplayCaption = "Replay";
inline constexpr const char* kReplayStopTip = "Current loop will finish";
// Picture buttons, in twips.
inline constexpr std::int32_t kReplayButtonWidth = 750;
inline constexpr std::int32_t kReplayButtonHeight = 900;

inline constexpr int kReplayPlay = 0;
inline constexpr int kReplayPause = 1;
inline constexpr int kReplayStop = 2;

// The advanced options' replay boxes (section "AdvOptions"), unticked by default.
void declareReplayControls(core::Settings& s);

// Window position in twips, just below the command window's Record button.
// frameHeight is the main window's outer height minus its inner height;
// commandLeft/commandTop the command window's position inside the main window.
struct ReplayPlacement {
    std::int32_t left = 0;
    std::int32_t top = 0;
};
ReplayPlacement replayPlacement(std::int32_t frameHeight, std::int32_t commandLeft, std::int32_t commandTop,
                                std::int32_t buttonLeft, std::int32_t buttonTop, std::int32_t buttonHeight);

class ReplayLogic {
  public:
    // lifetimeOn: decay fitting is on (gLifetimeOn); showProgress: shows the progress window
    // over the main window. Both may be empty.
    ReplayLogic(core::Settings& settings, std::function<bool()> lifetimeOn, std::function<void()> showProgress);

    // The window loads: Play hidden, Pause visible on Play's place, Stop visible, all enabled.
    void load();

    // cmdReplay(index) pressed; public so that the key handler can press a button. The window lets
    // only enabled buttons through; this runs the action whatever the enabled state. Other indices do nothing.
    void click(int index);
    // Key released on the window: the space bar presses the visible one of Pause and Play,
    // also after Stop has disabled them. Other keys are ignored.
    void keyUp(int keyCode);

    bool visible(int index) const;
    bool enabled(int index) const;
    static std::string caption(int index);  // "Play", "Pause", "Stop"
    static std::string tip(int index);      // Stop only

    // Button places in twips (the window gives the design places of Play and Stop).
    void setButtonPosition(int index, std::int32_t left, std::int32_t top);
    std::int32_t buttonLeft(int index) const;
    std::int32_t buttonTop(int index) const;

  private:
    struct Button {
        bool visible = true;
        bool enabled = true;
        std::int32_t left = 0;
        std::int32_t top = 0;
    };
    static bool valid(int index) { return index >= 0 && index <= 2; }

    core::Settings& settings_;
    std::function<bool()> lifetimeOn_;
    std::function<void()> showProgress_;
    std::array<Button, 3> buttons_{};
};

}  // namespace acq
