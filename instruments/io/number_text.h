#pragma once
// Numbers as the instruments and the rig display expect them: "." as the decimal
// point whatever the locale, and fixed patterns such as "#0.00" rounded half away
// from zero on the value's 15-significant-digit decimal form.

#include <string>

namespace io {

// "#0" with decimals = 0, "#0.0" with 1, "#0.00" with 2, and so on.
std::string formatFixed(double value, int decimals);

}  // namespace io
