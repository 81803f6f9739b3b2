#pragma once
// The C library's letter classes and case (LC_CTYPE) of another locale for one
// test, as Qt's application object leaves them on an operator's machine: under
// Turkish, toupper('i') is 'i' and tolower('I') is 'I'. Restores the earlier ones
// at the end. scripts/install-deps generates the locales named here.
//
//   for (const char* locale : {"C", testsupport::kTurkish}) {
//       testsupport::ScopedCaseLocale ctype(locale);
//       ASSERT_TRUE(ctype.active()) << locale;
//       ...
#include <clocale>
#include <string>

namespace testsupport {

inline constexpr const char* kTurkish = "tr_TR.UTF-8";

class ScopedCaseLocale {
  public:
    explicit ScopedCaseLocale(const char* name) {
        if (const char* now = std::setlocale(LC_CTYPE, nullptr)) previous_ = now;
        active_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCaseLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    ScopedCaseLocale(const ScopedCaseLocale&) = delete;
    ScopedCaseLocale& operator=(const ScopedCaseLocale&) = delete;

    // False when the machine lacks the locale (then nothing changed).
    bool active() const { return active_; }

  private:
    std::string previous_ = "C";
    bool active_ = false;
};

}  // namespace testsupport
