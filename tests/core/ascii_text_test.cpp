// Letter case of names, keys and endings: ASCII only, the same under every locale.
#include <gtest/gtest.h>

#include "core/ascii_text.h"
#include "support/scoped_locale.h"

namespace {

TEST(AsciiText, CaseOfAsciiLettersOnlyUnderAnyLocale) {
    for (const char* locale : {"C", testsupport::kTurkish}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCaseLocale ctype(locale);
        ASSERT_TRUE(ctype.active()) << locale;
        EXPECT_EQ(core::asciiUpper("a.lif.raw.bin"), "A.LIF.RAW.BIN");
        EXPECT_EQ(core::asciiLower("DRAVLIN"), "dravlin");
        // Bytes outside ASCII (UTF-8 "é", Windows-1252 "é") are kept as they are.
        EXPECT_EQ(core::asciiUpper("caf\xC3\xA9 \xE9"), "CAF\xC3\xA9 \xE9");
        EXPECT_TRUE(core::asciiEqualNoCase("Density_Pad", "DENSITY_PAD"));
        EXPECT_FALSE(core::asciiEqualNoCase("Density_Pad", "Density_Pa"));
        EXPECT_FALSE(core::asciiEqualNoCase("\xC3\xA9", "\xC3\x89"));  // "é" and "É" are not ASCII
        EXPECT_TRUE(core::asciiEndsWithNoCase("/d/B.Lif.Raw.Bin", "lif.raw.bin"));
        EXPECT_FALSE(core::asciiEndsWithNoCase("bin", ".bin"));
        EXPECT_TRUE(core::asciiStartsWithNoCase("tcpip::10.0.0.1::INSTR", "TCPIP::"));
        EXPECT_FALSE(core::asciiStartsWithNoCase("TCP", "TCPIP::"));
    }
}

}  // namespace
