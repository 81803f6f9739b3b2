#pragma once
// Letter case of ASCII text, for comparing names, keys, modes, file endings and
// instrument commands without regard to case. Only A-Z and a-z change: the C
// library's toupper/tolower follow the process locale (under a Turkish one "i"
// does not become "I"), and these texts are ASCII whatever the user's language.
// Other bytes, as in Windows-1252 or UTF-8 text, are left as they are.
#include <string>
#include <string_view>

namespace core {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

inline std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

// Whether a and b are the same text but for the letter case of A-Z.
constexpr bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

constexpr bool asciiStartsWithNoCase(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && asciiEqualNoCase(s.substr(0, head.size()), head);
}

constexpr bool asciiEndsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && asciiEqualNoCase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace core
