#pragma once
// One category of the C library's locale switched to another locale for one test,
// as Qt's application object leaves it on an operator's machine. Restores the
// earlier setting at the end. scripts/install-deps generates the locales named here.
//
// ScopedNumericLocale (LC_NUMERIC): with "de_DE", strtod and printf use a decimal
// comma. Only for tests of code that must not depend on it; tests of regional texts
// choose their convention with core::ScopedRegionalConvention instead.
//
//   ScopedNumericLocale german;
//   ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale: scripts/install-deps generates it";
//
// ScopedCaseLocale (LC_CTYPE): letter classes and case; under Turkish, toupper('i')
// is 'i' and tolower('I') is 'I'.
//
//   for (const char* locale : {"C", testsupport::kTurkish}) {
//       testsupport::ScopedCaseLocale ctype(locale);
//       ASSERT_TRUE(ctype.active()) << locale;
//       ...
#include <clocale>
#include <string>

namespace testsupport {

inline constexpr const char* kTurkish = "tr_TR.UTF-8";
// Dates and times written with modifiers ("%Oy/%Om/%Od", "%d/%m/%Ey", "%-d/%-m/%y")
// and AM/PM marks outside ASCII ("م", "अपराह्न").
inline constexpr const char* kPersian = "fa_IR.UTF-8";
inline constexpr const char* kThai = "th_TH.UTF-8";
inline constexpr const char* kHindi = "hi_IN.UTF-8";
inline constexpr const char* kArabic = "ar_EG.UTF-8";

class ScopedLocale {
public:
    ScopedLocale(int category, const char* name) : category_(category) {
        if (const char* now = std::setlocale(category_, nullptr)) previous_ = now;
        active_ = std::setlocale(category_, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(category_, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the machine lacks the locale (then nothing changed).
    bool active() const { return active_; }

private:
    int category_;
    std::string previous_ = "C";
    bool active_ = false;
};

class ScopedNumericLocale : public ScopedLocale {
public:
    explicit ScopedNumericLocale(const char* name = "de_DE.UTF-8") : ScopedLocale(LC_NUMERIC, name) {}
};

class ScopedCaseLocale : public ScopedLocale {
public:
    explicit ScopedCaseLocale(const char* name) : ScopedLocale(LC_CTYPE, name) {}
};

}  // namespace testsupport
