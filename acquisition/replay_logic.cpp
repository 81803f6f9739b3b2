/*
 * Holds the state of three buttons and turns each press into replay settings, which are the only
 * link to the loader. The constructor declares the defaults for those settings, load puts the
 * buttons into their starting state, and click changes buttons and settings together. The space
 * bar goes through click as well, so both ways of pressing have the same effect. The button
 * functions check the index first, so an unknown one changes nothing and reads as false, zero or
 * empty text.
 */
#include "acquisition/replay_logic.h"

#include "acquisition/emulate_logic.h"
#include "core/settings.h"

namespace acq {

namespace {
constexpr const char* kSection = "AdvOptions";
}  // namespace

void declareReplayControls(core::Settings& s) {
    s.declareDefault(kSection, 0, "chkReplay", -1, "0");
    s.declareDefault(kSection, 0, "chkReplay_Loop", -1, "0");
    s.declareDefault(kSection, 0, "chkReplay_Cancel", -1, "0");
    s.declareDefault(kSection, 0, "chkReplay_Pause", -1, "0");
}

ReplayPlacement replayPlacement(std::int32_t frameHeight, std::int32_t commandLeft, std::int32_t commandTop,
                                std::int32_t buttonLeft, std::int32_t buttonTop, std::int32_t buttonHeight) {
    // With commandLeft 1000 and buttonLeft 300 the window's left is 1060; with frameHeight 400,
    // commandTop 600, buttonTop 1200 and buttonHeight 900 its top is 3160.
    return {commandLeft + buttonLeft - 240, frameHeight + commandTop + buttonTop + buttonHeight + 60};
}

ReplayLogic::ReplayLogic(core::Settings& settings, std::function<bool()> lifetimeOn,
                         std::function<void()> showProgress)
    : settings_(settings), lifetimeOn_(std::move(lifetimeOn)), showProgress_(std::move(showProgress)) {
    declareReplayControls(settings_);
}

void ReplayLogic::load() {
    // An earlier Stop left all three disabled, and the array outlives a load.
    for (auto& b : buttons_) b.enabled = true;
    buttons_[kReplayPlay].visible = false;
    buttons_[kReplayPause].visible = true;
    buttons_[kReplayStop].visible = true;
    // Copies the place Play has at this moment, so Play must be positioned before load; moving
    // Play later does not carry Pause along.
    buttons_[kReplayPause].left = buttons_[kReplayPlay].left;
    buttons_[kReplayPause].top = buttons_[kReplayPlay].top;
}

void ReplayLogic::click(int index) {
    switch (index) {
        case kReplayPlay:
            buttons_[kReplayPlay].visible = false;
            buttons_[kReplayPause].visible = true;
            settings_.setChecked(kSection, "chkReplay_Pause", false);
            break;
        case kReplayPause:
            buttons_[kReplayPause].visible = false;
            buttons_[kReplayPlay].visible = true;
            settings_.setChecked(kSection, "chkReplay_Pause", true);
            break;
        case kReplayStop:
            // The loader finishes this pass without showing the rest, does not repeat it,
            // and a paused replay is released so the load can end.
            settings_.setChecked(kSection, "chkReplay_Loop", false);
            settings_.setChecked(kSection, "chkReplay_Cancel", true);
            settings_.setChecked(kSection, "chkReplay_Pause", false);
            settings_.setChecked(kSection, "chkReplay", false);
            for (auto& b : buttons_) b.enabled = false;
            // Calling an empty std::function throws, so both are tested before use. The settings
            // are already written here, so the callbacks see the replay as stopped.
            if (lifetimeOn_ && lifetimeOn_() && showProgress_) showProgress_();
            break;
        default:
            break;
    }
}

void ReplayLogic::keyUp(int keyCode) {
    if (keyCode != kKeySpace) return;
    // The else is needed: click on Pause makes Play visible, and a second separate test would
    // resume the replay on the same key release.
    if (buttons_[kReplayPause].visible) {
        click(kReplayPause);
    } else if (buttons_[kReplayPlay].visible) {
        click(kReplayPlay);
    }
}

bool ReplayLogic::visible(int index) const { return valid(index) && buttons_[static_cast<std::size_t>(index)].visible; }

bool ReplayLogic::enabled(int index) const { return valid(index) && buttons_[static_cast<std::size_t>(index)].enabled; }

std::string ReplayLogic::caption(int index) {
    switch (index) {
        case kReplayPlay:
            return "Play";
        case kReplayPause:
            return "Pause";
        case kReplayStop:
            return "Stop";
        default:
            return {};
    }
}

std::string ReplayLogic::tip(int index) { return index == kReplayStop ? kReplayStopTip : std::string(); }

void ReplayLogic::setButtonPosition(int index, std::int32_t left, std::int32_t top) {
    if (!valid(index)) return;
    buttons_[static_cast<std::size_t>(index)].left = left;
    buttons_[static_cast<std::size_t>(index)].top = top;
}

std::int32_t ReplayLogic::buttonLeft(int index) const {
    return valid(index) ? buttons_[static_cast<std::size_t>(index)].left : 0;
}

std::int32_t ReplayLogic::buttonTop(int index) const {
    return valid(index) ? buttons_[static_cast<std::size_t>(index)].top : 0;
}

}  // namespace acq
