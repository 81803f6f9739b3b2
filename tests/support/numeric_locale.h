#pragma once
// The C library's number conventions (LC_NUMERIC) of another locale for one test,
// as Qt's application object leaves them on an operator's machine: with "de_DE",
// strtod and printf use a decimal comma. Restores the earlier ones at the end.
//
// Only for tests of code that must not depend on them; tests of regional texts
// choose their convention with core::ScopedRegionalConvention instead.
//
//   ScopedNumericLocale german;
//   if (!german.active()) GTEST_SKIP() << "no German locale on this machine";
#include <clocale>
#include <string>

namespace testsupport {

class ScopedNumericLocale {
public:
    explicit ScopedNumericLocale(const char* name = "de_DE.UTF-8") {
        if (const char* now = std::setlocale(LC_NUMERIC, nullptr)) previous_ = now;
        active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    ScopedNumericLocale(const ScopedNumericLocale&) = delete;
    ScopedNumericLocale& operator=(const ScopedNumericLocale&) = delete;

    // False when the machine lacks the locale (then nothing changed).
    bool active() const { return active_; }

private:
    std::string previous_ = "C";
    bool active_ = false;
};

}  // namespace testsupport
