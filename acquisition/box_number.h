#pragma once
// The number a recording box holds, as the recording reads it.
#include <cmath>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace acq {

// A box's number: its leading number with "." as the decimal point, 0 when there is
// none or it is beyond a Single.
inline float numberOf(const std::string& text) {
    const double v = core::leadingNumber(text);
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}

}  // namespace acq
