#pragma once
// Declarations of the stored controls that the plots read, with their design
// defaults, so that plots drawn without any window read the right values.
#include <string>

namespace core {
class Settings;
}

namespace display {

// The control panel's stored controls (section "Tab") with their design defaults.
void declareControlPanelControls(core::Settings& settings);

}  // namespace display
