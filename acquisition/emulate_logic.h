#pragma once
// The emulation tool window without its widgets: the play/pause button pair
// that drives the emulated depth, its keys, its two labels and where it sits.
// Exactly one of the two buttons is visible; the visible one names the action
// it performs, and a press follows the visible button, not the one pressed.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class cRYN_Depth;
namespace core {
class Settings;
}

namespace acq {

inline constexpr const char* kEmulateCaption = "Emulate";
inline constexpr const char* kEmulateCountCaption = "Count";          // Label1
inline constexpr const char* kEmulateKeysCaption = "Acquire/Pause [SpcBr]";  // lblEmulate

inline constexpr int kKeyF3 = 114;
inline constexpr int kKeyF4 = 115;
inline constexpr int kKeySpace = 32;

// The emulation settings of the control panel the window's labels come from.
void declareEmulateControls(core::Settings& s);

// The automatic pause period: "txtEmulate_Fixed" rounded to a whole number and held to 16 bits.
std::int16_t emulatePausePeriod(const core::Settings& s);

// The automatic pause label: the period followed by " per", or empty when the
// automatic pause is off (the period is rounded to a whole number and held to 16 bits).
std::string emulateFixedLabel(const core::Settings& s);

// Window position in twips: just under the command window's Record button.
// commandLeft/commandTop are the command window's position in the main window's frame.
struct EmulatePlacement {
    std::int32_t left = 0;
    std::int32_t top = 0;
};
EmulatePlacement emulatePlacement(std::int32_t commandLeft, std::int32_t commandTop, std::int32_t buttonLeft,
                                  std::int32_t buttonTop, std::int32_t buttonHeight);

class EmulateLogic {
  public:
    explicit EmulateLogic(cRYN_Depth& depth) : depth_(depth) {}

    // The command window's End button: whether it is visible and enabled, and its press.
    void setEndLog(std::function<bool()> available, std::function<void()> end) {
        endAvailable_ = std::move(available);
        endLog_ = std::move(end);
    }

    // cmdEmulate(index) pressed (buttons, keys, the recording loop's automatic pause with
    // index 1, the main window's pause menu). A disabled button does nothing.
    void click(int index);
    // Key released: onWindow is true for the window itself (which also takes Space),
    // false for the buttons. Other keys are ignored.
    void keyUp(int keyCode, bool onWindow);

    bool playVisible() const { return playVisible_; }    // cmdEmulate(0)
    bool pauseVisible() const { return !playVisible_; }  // cmdEmulate(1)
    bool buttonEnabled(int index) const { return index == 0 ? enabled_[0] : enabled_[1]; }
    void setButtonEnabled(int index, bool on);

    const std::string& countText() const { return count_; }  // lblEmulate_Count
    const std::string& fixedText() const { return fixed_; }  // lblEmulate_Fixed
    void setCount(std::string text) { count_ = std::move(text); }
    void setFixed(std::string text) { fixed_ = std::move(text); }

  private:
    cRYN_Depth& depth_;
    bool playVisible_ = true;
    bool enabled_[2] = {true, true};
    std::string count_ = "000";
    std::string fixed_ = "10 per";
    std::function<bool()> endAvailable_;
    std::function<void()> endLog_;
};

}  // namespace acq
