/*
 * Checks number and string sorting, two filters for number series, picture mirroring, and version
 * stamps with the hexadecimal arithmetic beneath them. A stamp is a short hexadecimal text made
 * from three version parts, and decoding it gives the parts back joined by points. The modular
 * power and the base conversions are also called directly, with results small enough to work out
 * by hand. The tests share no changing state.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/sorting.h"
#include "core/version_stamp.h"

namespace {

using namespace core::modTools;
namespace bme = core::basModExp;

// The permutation gives, for each sorted place, the index the number had in the input: {3, 1, 2}
// ascending takes its 1 from index 1, its 2 from index 2 and its 3 from index 0, hence {1, 2, 0}.
TEST(Sorting, IndexedSortKeepsEveryNumberAndItsOrigin) {
    struct Case {
        std::vector<double> in;
        bool ascending;
        std::vector<double> sorted;
        std::vector<std::int32_t> permutation;
    };
    const Case cases[] = {{{3, 1, 2}, true, {1, 2, 3}, {1, 2, 0}},
                          {{3, 1, 2}, false, {3, 2, 1}, {0, 2, 1}},
                          {{5, 1, 3}, true, {1, 3, 5}, {1, 2, 0}}};
    for (const auto& c : cases) {
        std::vector<double> v = c.in;
        // Starts with stale values and one element too many, so the sort has to resize and
        // overwrite it.
        std::vector<std::int32_t> perm{9, 9, 9, 9};
        SortDoublesIndexed(v, perm, c.ascending);
        EXPECT_EQ(v, c.sorted);
        EXPECT_EQ(perm, c.permutation);
    }
    std::vector<double> big(50000);
    // 7919 shares no factor with 50000, so the products run through every value from 0 to 49999
    // exactly once, and place k must hold k after sorting.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<double>((i * 7919) % 50000);
    const std::vector<double> original = big;
    std::vector<std::int32_t> perm;
    SortDoublesIndexed(big, perm, true);
    for (size_t k = 0; k < big.size(); ++k) {
        ASSERT_EQ(big[k], static_cast<double>(k));
        ASSERT_EQ(original[static_cast<size_t>(perm[k])], big[k]);
    }
}

TEST(Sorting, StringsByCharacterCode) {
    std::vector<std::string> t{"b", "A", "a"};
    SortStrings(t, true, false);
    EXPECT_EQ(t, (std::vector<std::string>{"A", "a", "b"}));
    SortStrings(t, false, false);
    EXPECT_EQ(t, (std::vector<std::string>{"b", "a", "A"}));
    // By character code "B.raw" and "C.raw" would both come before "a.raw"; the last argument
    // makes the comparison ignore case.
    std::vector<std::string> mixed{"B.raw", "a.raw", "C.raw"};
    SortStrings(mixed, true, true);
    EXPECT_EQ(mixed, (std::vector<std::string>{"a.raw", "B.raw", "C.raw"}));
    std::vector<std::string> one{"x"};
    SortStrings(one);
    EXPECT_EQ(one, std::vector<std::string>{"x"});
}

TEST(Filters, ClampRiseAndMovingAverage) {
    struct Case {
        std::vector<double> in, out;
    };
    // A value above 10 times the previous output is replaced by 1.2 times that output: after 1, 50
    // becomes 1.2, and 60, compared with 1.2 and not with 50, becomes 1.44. 30 after 4 stays,
    // being under 40. Values after the first are also raised to at least 0.5, which is why 0.3
    // becomes 0.5 and a start of 0 does not hold the rest at 0.
    const Case clamp[] = {{{1, 50, 60}, {1, 1.2, 1.44}}, {{4, 30, 5}, {4, 30, 5}}, {{0.2, 0.3}, {0.2, 0.5}},
                          {{0, 100}, {0, 0.5}}};
    for (const auto& c : clamp) {
        const auto y = ClampRise(c.in, 10.0f, 1.2f);
        ASSERT_EQ(y.size(), c.out.size());
        for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.out[i], 1e-6) << i;
    }
    EXPECT_EQ(SmoothMovingAverage(std::vector<double>{4, 4, 4, 4}), (std::vector<double>{4, 4, 4, 4}));
    EXPECT_EQ(SmoothMovingAverage(std::vector<double>{7}), std::vector<double>{7});
    const auto s = SmoothMovingAverage(std::vector<double>{0, 0, 0, 6, 0, 0, 0});
    // The input is symmetric but the result rises from left to right, so an evenly weighted
    // centred window would not reproduce these figures.
    const double expected[] = {0.825, 0.8583, 1.0, 1.0667, 1.15, 1.1694, 1.2042};
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(s[i], expected[i], 1e-4) << i;
    EXPECT_THROW(SmoothMovingAverage(std::vector<double>{}), std::domain_error);
}

TEST(Filters, MirrorTwiceRestores) {
    std::vector<int> px{1, 2, 3, 4, 5, 6};  // 3 x 2
    // False reverses each row in place, true swaps the rows from top to bottom. The second call
    // undoes the first, so the last one starts from the original picture.
    MirrorPicture<int>(px, 3, 2, false);
    EXPECT_EQ(px, (std::vector<int>{3, 2, 1, 6, 5, 4}));
    MirrorPicture<int>(px, 3, 2, false);
    MirrorPicture<int>(px, 3, 2, true);
    EXPECT_EQ(px, (std::vector<int>{4, 5, 6, 1, 2, 3}));
}

TEST(VersionStamp, RoundTripsAndEdgeCases) {
    const std::string stamp = core::MyVersion_Encode(3, 1, 12);
    // The stamp must not simply show the parts 3, 1 and 12 as the hex digits 03, 01 and 0C.
    EXPECT_NE(stamp, "103010C");
    EXPECT_EQ(stamp.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_LE(stamp.size(), 8u);
    EXPECT_EQ(core::MyVersion_Decode(stamp), "3.1.12");
    // 322 = 3 * 100 + 1 * 10 + 12.
    EXPECT_EQ(LogVersionNumber(stamp), 322.0f);
    EXPECT_EQ(core::MyVersion_Decode(""), "0.0.0");
    EXPECT_EQ(LogVersionNumber(""), 0.0f);
    // G is no hexadecimal digit: decoding reports this by an empty result, whereas ModExp below
    // throws on bad digits.
    EXPECT_FALSE(core::MyVersion_Decode("12G4"));
    EXPECT_EQ(core::MyVersion_Decode(core::MyVersion_Encode(0, 0, 1)), "0.0.1");
    EXPECT_EQ(core::MyVersion_Decode(core::MyVersion_Encode(255, 255, 255)), "255.255.255");
    // Another key pair writes stamps of its own.
    const core::VersionKey small{"0D", "05", "05"};  // 13 = 13, 5 * 5 = 25 = 1 mod 12
    // 2^5 = 32, and 32 - 2 * 13 = 6.
    EXPECT_EQ(bme::ModExp("2", small.publicExponent, small.modulus), "6");

    EXPECT_EQ(bme::ModExp("5", "1", "FFFF"), "5");
    EXPECT_EQ(bme::ModExp("00", "3", "7"), "0");
    // Exponents are hexadecimal too, so "10" means 16.
    EXPECT_EQ(bme::ModExp("2", "10", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), "10000");  // 2^16
    EXPECT_THROW(bme::ModExp("xyz", "3", "7"), std::invalid_argument);
    EXPECT_EQ(bme::DecimalToHex(0), "0");
    EXPECT_EQ(bme::DecimalToHex(12), "C");
    EXPECT_EQ(bme::DecimalToHex(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(bme::HexToDecimal("A"), "10");
    // 24 digits of F are 2^96 - 1, well past 64 bits; one digit more gives the text "Cannot
    // convert" instead of an exception.
    EXPECT_EQ(bme::HexToDecimal("FFFFFFFFFFFFFFFFFFFFFFFF"), "79228162514264337593543950335");
    EXPECT_EQ(bme::HexToDecimal(std::string(25, '1')), "Cannot convert");
}

TEST(VersionStamp, LongStampsAreReducedAtOnce) {
    // A stamp S + m x 16^k (the modulus' digits, then S padded to k digits)
    // decodes as S does, however long it is; the longest an INFO value holds
    // is 254 characters.
    const core::VersionKey& key = core::kVersionKey();
    const std::string stamp = core::MyVersion_Encode(3, 1, 12);
    for (size_t k : {size_t{32}, size_t{100}, size_t{246}}) {
        // The modulus in front adds a multiple of itself, which vanishes in the reduction. The
        // stamp has at most 8 digits and k is at least 32, so the padding length cannot wrap below
        // zero.
        const std::string padded = key.modulus + std::string(k - stamp.size(), '0') + stamp;
        EXPECT_EQ(core::MyVersion_Decode(padded), "3.1.12") << padded.size();
    }
    // Any long stamp: the base reduced modulo a small modulus digit by digit.
    EXPECT_EQ(bme::ModExp(std::string(240, 'F'), "1", "7"), "0");               // 16 = 2, 2^3 = 1 mod 7
    EXPECT_EQ(bme::ModExp("1" + std::string(200, '0'), "1", "3"), "1");         // 16 = 1 mod 3
    // The modulus has its top bit set, so even doubling a remainder can pass 32 bits.
    EXPECT_EQ(bme::ModExp(std::string(60, 'F'), "2", "8EA494ED"), "1AC38487");  // (16^60 - 1)^2 mod m
}

}  // namespace
