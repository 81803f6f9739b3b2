#pragma once
// Letter case of ASCII text, for comparing names, keys and file endings without
// regard to case (other bytes, as in Windows-1252 text, are left as they are).
#include <string>
#include <string_view>

namespace core {

inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace core
