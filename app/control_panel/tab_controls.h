#pragma once
// The control panel's stored controls and read-outs (section "Tab"), declared
// with their design values in the panel's order.

namespace core {
class Settings;
}

namespace app {

inline constexpr const char* kTab = "Tab";

void declareTabControls(core::Settings& settings);

}  // namespace app
