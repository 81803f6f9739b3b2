#pragma once
// Setting texts are read as their leading decimal number with "." as the
// decimal point; a text that does not begin with a number reads as 0.
#include <string_view>

namespace display {

double leadingNumber(std::string_view text);

}  // namespace display
