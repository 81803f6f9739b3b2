#pragma once
// The program's own texts (captions, labels, messages) are English. Under a right-to-left language
// (Arabic, Persian, Urdu, Hebrew...) the desktop's face for "sans-serif" is one of that script (Noto
// Kufi Arabic), whose Latin letters stand on lines half as tall again as a Latin face's, and the
// windows' rows would not fit: there the faces are chosen as for English (FC_LANG), and texts in the
// user's script (a site name, a file name) still get a face that writes them. A language the user
// set for the fonts (FC_LANG) is kept. Call before the application object is made.
#include <cstdlib>
#include <functional>
#include <string>

namespace app {

// The language to choose faces for ("en"), or "" to leave the desktop's; env looks up a variable.
inline std::string facesLanguage(const std::function<const char*(const char*)>& env) {
    if (const char* chosen = env("FC_LANG"); chosen != nullptr && *chosen != '\0') return {};
    std::string language;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* v = env(name); v != nullptr && *v != '\0') {
            language = v;
            break;
        }
    language = language.substr(0, language.find_first_of("_.@"));
    for (const char* rightToLeft : {"ar", "fa", "ur", "ps", "ckb", "sd", "ug", "he", "yi", "dv"})
        if (language == rightToLeft) return "en";
    return {};
}

inline void chooseFacesForEnglish() {
    const std::string language = facesLanguage([](const char* name) { return std::getenv(name); });
    if (!language.empty()) setenv("FC_LANG", language.c_str(), 1);
}

}  // namespace app
