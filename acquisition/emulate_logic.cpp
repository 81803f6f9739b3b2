/*
 * Holds the rules of the emulation window: one play/pause state that buttons and keys both go
 * through, and the pause period taken from the stored settings. Key releases end up in click(),
 * which flips the state and tells the depth driver to play or pause. The settings functions keep
 * no state and read the store on each call.
 */
#include "acquisition/emulate_logic.h"

#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"

namespace acq {

void declareEmulateControls(core::Settings& s) {
    s.declareDefault("Tab", 902, "txtEmulate_Increment", -1, "0.1");
    s.declareDefault("Tab", 903, "chkEmulate_Fixed", -1, "0");
    s.declareDefault("Tab", 904, "txtEmulate_Fixed", -1, "10");
}

std::int16_t emulatePausePeriod(const core::Settings& s) {
    const auto typed = core::numberPrefix(s.text("Tab", "txtEmulate_Fixed"));
    double v = typed && std::isfinite(*typed) ? *typed : 0.0;
    // Narrows to float first, then rounds with ties to even in the default rounding mode: 2.5
    // gives 2 and 3.5 gives 4. Values beyond float's range skip this, as the narrowing would be
    // undefined, and meet the limits below: 40000 or 1e300 both end as 32767.
    if (std::fabs(v) <= std::numeric_limits<float>::max()) v = std::nearbyint(static_cast<double>(static_cast<float>(v)));
    if (!(v >= -32768.0)) v = -32768.0;  // also catches NaN
    if (v > 32767.0) v = 32767.0;
    return static_cast<std::int16_t>(v);
}

std::string emulateFixedLabel(const core::Settings& s) {
    if (!s.checked("Tab", "chkEmulate_Fixed")) return {};
    return std::to_string(emulatePausePeriod(s)) + " per";
}

EmulatePlacement emulatePlacement(std::int32_t commandLeft, std::int32_t commandTop, std::int32_t buttonLeft,
                                  std::int32_t buttonTop, std::int32_t buttonHeight) {
    return {commandLeft + buttonLeft - 240, commandTop + buttonTop + buttonHeight + 60};
}

void EmulateLogic::setButtonEnabled(int index, bool on) {
    if (index == 0 || index == 1) enabled_[index] = on;
}

void EmulateLogic::click(int index) {
    if (index != 0 && index != 1) return;
    if (!enabled_[index]) return;
    // The index only chose which enable flag to test; the visible button decides the action.
    if (playVisible_) {
        playVisible_ = false;
        depth_.Emulate_Play();
    } else {
        playVisible_ = true;
        depth_.Emulate_Pause();
    }
}

void EmulateLogic::keyUp(int keyCode, bool onWindow) {
    if (keyCode == kKeyF3) {
        if (endAvailable_ && endLog_ && endAvailable_()) endLog_();
    } else if (keyCode == kKeyF4 || (onWindow && keyCode == kKeySpace)) {
        // Passes the visible button's index, so a key obeys that button's enable flag.
        click(pauseVisible() ? 1 : 0);
    }
}

}  // namespace acq
