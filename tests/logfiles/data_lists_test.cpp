// The number lists of a raw log's DATA section: lists of numbers as they stand
// (the writer's form) are read in one pass; every other form goes through the
// shared number parser. Either way each value has the bits the shared parser
// gives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "core/number_text.h"
#include "rawlog_fixture.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Kind;
using rawlogtest::Session;

std::uint32_t bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Reads into r a standard log of `points` points written with `depths` as
// its DATA section's DEPTH list.
void loadWithDepths(Session& r, testsupport::TempDir& dir, std::int32_t points, const std::string& depths) {
    Session w;
    rawlogtest::fillLog(w, Kind::Standard, points, 12);
    std::string path = dir.file("L_001");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path)) << w.ctx.lastError;
    {
        core::cInifile ini;
        ini.setPath(path);
        ini.setSection("DATA");
        ini.setKey("DEPTH");
        ini.setValue(depths);
    }
    ASSERT_TRUE(rawlogtest::loadLog(r, path, Kind::Standard)) << r.ctx.lastError;
}

TEST(DataLists, EveryFormReadsAsTheSharedParserReadsIt) {
    struct Case {
        const char* depths;
        bool damaged;  // some piece unreadable: read as 0, with the message
        const char* reads = nullptr;  // the text the header gives back, when not depths itself
    };
    const Case cases[] = {
        {"1.000,-2.125,3.5,0", false},
        {"0.1,16777217,0.30000001192092896,-0.0", false},  // rounding to float, negative zero
        {"123456789012,.5,7.,-0.000001", false},
        {"1e3,2E-2,-3.5e+1,4", false},
        {" 1.5,+2,1e3,4.25\t", false},  // blanks and a sign: the shared parser
        {"1.5,,3,4", true},
        {"1.5,2..5,3,4", true},
        {"1.5,-,3,4", true},
        {"1.5,2,3,1e39", true},  // beyond a float
        {"inf,2,nan,4", true},
        // Quoted, with a character beyond ASCII, with a line break: the list
        // is the text the header reads back.
        {"'1.5,2,3,4'", false, "1.5,2,3,4"},
        {"1.5,2,3,4\u00b5", true},
        {"1.5,2,3\r,4", true, "1.5,2,3\r\n,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depths);
        testsupport::TempDir dir;
        Session r;
        ASSERT_NO_FATAL_FAILURE(loadWithDepths(r, dir, 4, c.depths));

        std::vector<float> expected;
        const std::string text = c.reads != nullptr ? c.reads : c.depths;
        if (!core::modTools::SplitToSingles(text, expected, ",")) {
            expected.clear();
            size_t at = 0;
            for (;;) {
                const size_t comma = text.find(',', at);
                expected.push_back(
                    core::parseSingle(text.substr(at, comma == std::string::npos ? comma : comma - at))
                        .value_or(0.0f));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        }
        ASSERT_EQ(expected.size(), 4u);
        for (std::int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(bits(r.arrays.gDataTable(core::kColDepth, p)), bits(expected[static_cast<size_t>(p)]))
                << "point " << p;
        bool toldDamaged = false;
        for (const std::string& m : r.prompter.messages())
            toldDamaged = toldDamaged || m.find("could not be read and were set to 0") != std::string::npos;
        EXPECT_EQ(toldDamaged, c.damaged);
    }
}

TEST(DataLists, ShortDecimalsOfEveryLengthHaveTheSharedParsersBits) {
    // Decimals as the writer makes them, and longer ones around the limits of
    // the quick reading (24-bit digit strings, ten decimals): each value has
    // the bits the shared parser gives it.
    constexpr std::int32_t kPoints = 3000;
    std::string depths;
    std::uint32_t x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const char* fixed[] = {"16777216", "16777217", "1677721.7", "167772.17", "0.0000000001", "0.00000000001",
                           "-0", "-0.000", "999999999", "1000000000", "0.1", "8388607.5", "0.30000001"};
    for (std::int32_t p = 0; p < kPoints; ++p) {
        std::string piece;
        if (p < static_cast<std::int32_t>(std::size(fixed))) {
            piece = fixed[p];
        } else {
            const int decimals = static_cast<int>(next() % 12);
            const std::uint32_t digits = next() % 1000000000u >> (next() % 24);
            piece = std::to_string(digits);
            if (decimals > 0) {
                if (piece.size() <= static_cast<size_t>(decimals))
                    piece.insert(0, static_cast<size_t>(decimals) + 1 - piece.size(), '0');
                piece.insert(piece.size() - static_cast<size_t>(decimals), ".");
            }
            if (next() % 3 == 0) piece.insert(0, "-");
        }
        depths += (p > 0 ? "," : "") + piece;
    }
    testsupport::TempDir dir;
    Session r;
    ASSERT_NO_FATAL_FAILURE(loadWithDepths(r, dir, kPoints, depths));
    std::vector<float> expected;
    ASSERT_TRUE(core::modTools::SplitToSingles(depths, expected, ","));
    ASSERT_EQ(expected.size(), static_cast<size_t>(kPoints));
    for (std::int32_t p = 0; p < kPoints; ++p)
        ASSERT_EQ(bits(r.arrays.gDataTable(core::kColDepth, p)), bits(expected[static_cast<size_t>(p)]))
            << "point " << p;
    for (const std::string& m : r.prompter.messages())
        EXPECT_EQ(m.find("could not be read and were set to 0"), std::string::npos) << m;
}

}  // namespace
