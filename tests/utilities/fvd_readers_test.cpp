// The first-generation readers on small files written here: the edge cases of
// both layouts as tables, and truncated or garbled files that must end in a
// message naming the file and the line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/regional.h"
#include "support/temp_dir.h"
#include "utilities/fvdconvert/old_format.h"

namespace {

namespace fs = std::filesystem;
using namespace utilities::fvdconvert;

// Binary mode keeps "\r\n", a lone "\r" and NUL characters exactly as the tests build them; text
// mode could rewrite line ends on some platforms. Opening an existing file truncates it, so loops
// can write case after case to one path.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The fixed six decimals matter to the decimal.fvd case, which expects "0,003000" quoted in its
// message.
std::string fmt(float v) { return core::formatNumber(v, "0.000000"); }  // "." whatever the locale

// A PID-layout data row: the depth and 150 samples (sample j = (j + 1) / 1000 V) joined by `gap`.
std::string pidRow(float depth, const std::string& gap = " ", int samples = 150) {
    // The gap goes before each sample and never at the end, so the row has samples + 1 fields. In
    // millivolts sample j reads back as j + 1, which lets a test name the value at any index.
    std::string s = fmt(depth);
    for (int j = 0; j < samples; ++j) s += gap + fmt(static_cast<float>(j + 1) / 1000.0f);
    return s + "\r\n";
}

std::string pstText(const std::string& gap = "  ", int lines = 150) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "0" + gap + (i == 0 ? std::string("0.0123") : fmt(0.001f * static_cast<float>(i))) + "\r\n";
    return s;
}

// A TAB-layout ".fvd": times 0, 2, 4, ... ns, the marker, then the rows.
std::string tabFvd(const std::string& marker, const std::vector<float>& depths, int t = 4) {
    // Sample j of a data row is j thousandths of a volt, so it reads back as j mV, and the RE row
    // is a flat 0.05 V, or 50 mV. An empty depth list leaves the time and marker rows alone, which
    // is the "no data point" file.
    std::string s = "Time";
    for (int j = 0; j < t; ++j) s += "\t" + std::to_string(j * 2);
    s += "\r\n" + marker;
    for (int j = 0; j < t; ++j) s += "\t0.05";
    s += "\r\n";
    for (float d : depths) {
        s += fmt(d);
        for (int j = 0; j < t; ++j) s += "\t" + fmt(0.001f * static_cast<float>(j));
        s += "\r\n";
    }
    return s;
}

// Pads or cuts the label to exactly 19 characters, so the value starts right after them on its
// line.
std::string label(const std::string& l) { return (l + std::string(19, ' ')).substr(0, 19); }

// The defaults form a header that reads without error. A test changes one or two fields and knows
// that any difference in the result comes from them.
struct InfoSpec {
    std::string date = "2006-05-04", time = "10:00:00", run = "1h30m15s", depth = "Max: 10", units = "Metric";
    std::vector<std::string> tail = {"Latitude: 45 30.5N", "Longitude: 93 15.25W", "Fix: 3", "", "  first note  ",
                                     "second"};
};

// The reader's messages count these lines: date on 3, time on 4, run time on 8, depth on 10.
// Adding or moving a line here shifts the numbers expected in the table of garbled files.
std::string infoText(const InfoSpec& s) {
    std::string t = label("Site:") + "Depot 4\r\n" + label("Client:") + "ACME\r\n" + label("Date:") + s.date + "\r\n" +
                    label("Time:") + s.time + "\r\n" + label("Unit:") + "U7\r\n" + label("Operator:") + "Kim\r\n" +
                    label("Job:") + "J-12\r\n" + label("Run time:") + s.run + "\r\n" + label("Max signal:") +
                    "55.5% @ 7.25\r\n" + label("Depth:") + s.depth + "\r\n";
    for (int i = 11; i <= 16; ++i) t += "ignored\r\n";
    t += label("Units:") + s.units + "\r\n-\r\n-\r\n";
    for (const auto& l : s.tail) t += l + "\r\n";
    return t;
}

std::string plotBlock(const std::string& top, const std::string& bottom, const std::string& a, const std::string& b,
                      const std::string& c) {
    return top + "\r\n" + bottom + "\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n";
}

template <class T>
T ok(ReadResult<T> r) {
    // Throwing ends the running test with the reader's own message, where std::get alone would
    // only report a bad variant access. The value is returned by value, so a `const auto&` bound
    // to the result keeps it alive for the rest of the scope.
    if (const auto* e = std::get_if<ReadError>(&r)) throw std::runtime_error("unexpected failure: " + e->message());
    return std::get<T>(std::move(r));
}

TEST(FvdReaders, PidDataEndsBeforeTheFirstJumpOfMoreThanTwo) {
    testsupport::TempDir dir;
    struct Case {
        std::vector<float> depths;
        std::vector<float> kept;
    };
    // The first depth is compared with 0, and the row that makes the jump is dropped together with
    // all rows after it, even if they are close to each other.
    const std::vector<Case> cases = {
        {{2.0f, 2.1f}, {2.0f, 2.1f}},             // 2.0 from 0 is not more than 2.0
        {{0.5f, 0.6f, 2.7f, 2.8f}, {0.5f, 0.6f}},  // the jump of 2.1 ends the data
        {{0.0f, 1.0f, 3.0f}, {0.0f, 1.0f, 3.0f}},  // exactly 2.0 again is kept
    };
    for (const auto& c : cases) {
        // Blank lines follow the header and, below, each data row. The depths expected further
        // down hold only if the reader passes over them without counting a point or ending the
        // data.
        std::string text = "header line\r\n\r\n";
        for (float d : c.depths) text += pidRow(d) + "\r\n";
        const auto fvd = dir.path() / "p.fvd";
        spit(fvd, text);
        const auto& d = ok(ReadFVD_PID(fvd));
        EXPECT_EQ(d.depth, c.kept);
        // One less than the 150 samples of a row: wavePoints is the index of the last sample,
        // while the rows in `waves` lie end to end with a stride of 150.
        EXPECT_EQ(d.wavePoints, 149);
        EXPECT_EQ(d.dataSets(), 3);
        EXPECT_FALSE(d.dravlin);
        EXPECT_EQ(d.deltaX, 2E-9f);
        ASSERT_EQ(d.waves.size(), 150u * c.kept.size());
        EXPECT_FLOAT_EQ(d.waves[0], 1.0f);      // 0.001 V in mV
        EXPECT_FLOAT_EQ(d.waves[149], 150.0f);  // the last sample of the first point
    }
}

TEST(FvdReaders, RowsAndReSplitAtRunsOfBlanks) {
    testsupport::TempDir dir;
    // Two and three blanks between the fields both give the second field (three
    // blanks once read as an empty field, a sample of 0).
    for (const char* gap : {"  ", "   ", " \t "}) {
        spit(dir.path() / "r.PST", pstText(gap));
        const auto& re = ok(ReadPST(dir.path() / "r.PST"));
        ASSERT_EQ(re.size(), 150u) << "gap '" << gap << "'";
        EXPECT_FLOAT_EQ(re[0], 12.3f);
        EXPECT_FLOAT_EQ(re[149], 149.0f);
    }
    // The two rows use gaps of three and four blanks. Checking the second point at offset 150
    // shows that the first row gave neither too many nor too few samples.
    spit(dir.path() / "r.fvd", "header\r\n" + pidRow(0.5f, "   ") + pidRow(0.75f, "    "));
    const auto& d = ok(ReadFVD_PID(dir.path() / "r.fvd"));
    ASSERT_EQ(d.depth.size(), 2u);
    EXPECT_FLOAT_EQ(d.waves[150 + 0], 1.0f);
    EXPECT_FLOAT_EQ(d.waves[150 + 149], 150.0f);
}

TEST(FvdReaders, RateWindowOverTheDepthSteps) {
    testsupport::TempDir dir;
    spit(dir.path() / "r.fvd", "h\r\n" + pidRow(0.0f) + pidRow(0.5f) + pidRow(1.5f));
    const auto& d = ok(ReadFVD_PID(dir.path() / "r.fvd"));
    ASSERT_EQ(d.rate.size(), 3u);
    // The expected rates fit a window of three values sliding over 0.5, 0.5, 4.2 and 8.4, where
    // the last two are the depth steps 0.5 and 1.0 times 8.4. Point 1 gives 5.2 / 3, about 1.73,
    // and point 2 gives 13.1 / 3, about 4.37.
    EXPECT_FLOAT_EQ(d.rate[0], 0.5f);
    EXPECT_FLOAT_EQ(d.rate[1], (0.5f + 0.5f + 0.5f * 8.4f) / 3.0f);
    EXPECT_FLOAT_EQ(d.rate[2], (0.5f + 0.5f * 8.4f + 1.0f * 8.4f) / 3.0f);
}

TEST(FvdReaders, TabLayoutJumpsEndTheDataOnlyAfterFiveRows) {
    testsupport::TempDir dir;
    struct Case {
        // First field of the second row. Its leading number decides `dravlin` and with it the data
        // sets: -9 and -9.0 give 3, while -8.5 and the 0 read from "abc" give 6.
        std::string marker;
        std::vector<float> depths;
        // Number of rows kept, counted from the first; `waves` must shrink with it, to four
        // samples per kept row.
        std::size_t kept;
        bool dravlin;
    };
    const std::vector<Case> cases = {
        {"-9", {1, 2, 5, 6, 7, 8, 9}, 7, false},      // jump of 3 between rows 2 and 3: all kept
        {"-8.5", {1, 2, 3, 4, 5, 6, 9, 10}, 6, true},  // jump of 3 between rows 6 and 7: ends after row 6
        {"-9.0", {1, 2, 3, 4, 5, 8}, 5, false},        // jump at the sixth row ends after row 5
        {"abc", {1}, 1, true},                         // a marker without a number reads as 0
    };
    for (const auto& c : cases) {
        const auto fvd = dir.path() / "t.fvd";
        spit(fvd, tabFvd(c.marker, c.depths));
        const auto& d = ok(ReadFVD(fvd));
        EXPECT_EQ(d.depth.size(), c.kept) << c.marker;
        EXPECT_EQ(d.dravlin, c.dravlin) << c.marker;
        EXPECT_EQ(d.dataSets(), c.dravlin ? 6 : 3);
        EXPECT_EQ(d.wavePoints, 3);
        EXPECT_FLOAT_EQ(d.deltaX, 2E-9f);  // the second time, 2 ns
        ASSERT_EQ(d.re.size(), 4u);
        EXPECT_FLOAT_EQ(d.re[3], 50.0f);
        ASSERT_EQ(d.waves.size(), 4u * c.kept);
        EXPECT_FLOAT_EQ(d.waves[3], 3.0f);
    }
}

// The sample count is the time row's: one per time after the label, with any
// line ending. Four samples is a waveform of four samples like any other.
TEST(FvdReaders, TabLayoutTakesItsSampleCountFromTheTimeRow) {
    testsupport::TempDir dir;
    const auto fvd = dir.path() / "t.fvd";
    // Two is the smallest count that reads, since a single time is refused elsewhere in these
    // tests. 150 is the sample count of the PID layout and gets no special treatment here.
    for (const int t : {2, 3, 4, 5, 150}) {
        for (const std::string eol : {"\r\n", "\n", "\r"}) {
            std::string text = tabFvd("-9", {1.0f, 1.5f, 2.0f}, t);
            // Stepping past the inserted line end is what ends this loop: with "\r\n" replaced by
            // itself, a search from the same position would find it again forever.
            for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += eol.size())
                text.replace(at, 2, eol);
            spit(fvd, text);
            const auto& d = ok(ReadFVD(fvd));
            const std::string what = std::to_string(t) + " times, end " + std::to_string(eol.size());
            EXPECT_EQ(d.wavePoints, t - 1) << what;
            EXPECT_EQ(d.re.size(), static_cast<std::size_t>(t)) << what;
            EXPECT_EQ(d.depth, (std::vector<float>{1.0f, 1.5f, 2.0f})) << what;
            ASSERT_EQ(d.waves.size(), static_cast<std::size_t>(3 * t)) << what;
            // The last sample of the third row, so a slip in any earlier row would show. With 4
            // times it is index 11 with the value 3 mV.
            EXPECT_FLOAT_EQ(d.waves[static_cast<std::size_t>(3 * t - 1)], static_cast<float>(t - 1)) << what;
        }
    }
}

TEST(FvdReaders, InfoHeader) {
    testsupport::TempDir dir;
    const auto info = dir.path() / "a.info";
    spit(info, infoText({}));
    const auto& h = ok(ReadInfo(info));
    EXPECT_EQ(h.site, "Depot 4");
    EXPECT_EQ(h.client, "ACME");
    EXPECT_EQ(h.unit, "U7");
    EXPECT_EQ(h.operatorName, "Kim");
    EXPECT_EQ(h.jobNumber, "J-12");
    EXPECT_EQ(h.start, (core::DateTime{2006, 5, 4, 10, 0, 0}));
    // The stop is the start plus the run time: 10:00:00 and 1h30m15s give 11:30:15.
    EXPECT_EQ(h.stop, (core::DateTime{2006, 5, 4, 11, 30, 15}));
    EXPECT_FLOAT_EQ(h.signalMaxValue, 55.5f);
    EXPECT_FLOAT_EQ(h.signalMaxDepth, 7.25f);
    EXPECT_FLOAT_EQ(h.depthMax, 10.0f);
    EXPECT_TRUE(h.metric);
    EXPECT_EQ(h.latitude, "45 30.5N");
    EXPECT_EQ(h.longitude, "93 15.25W");
    // Degrees plus minutes over 60: 45 + 30.5 / 60 = 45.508333. The longitude is worked out the
    // same way, and its "W" makes it negative.
    EXPECT_NEAR(h.latitudeDec, 45.508333f, 1e-4);
    EXPECT_NEAR(h.longitudeDec, -93.254167f, 1e-4);
    EXPECT_EQ(h.qualityIndicator, 2);  // "Fix: 3" less one
    // The empty line after "Fix" and the blanks before "first note" do not reach the note. The
    // blanks after it do, and both lines end in "\r\n".
    EXPECT_EQ(h.note, "first note  \r\nsecond\r\n");

    struct Case {
        std::string fix, units;
        int quality;
        bool metric;
    };
    // The quality does not fall below 0 for "Fix: 0" or for text without a number, and 2.6 gives
    // 2, where cutting off the decimals would give 1. Both "Metric" and a bare "m" count as
    // metric; empty units do not.
    for (const auto& c : std::vector<Case>{{"Fix: 0", "Feet", 0, false}, {"Fix: 2.6", "m", 2, true}, {"Fix: x", "", 0, false}}) {
        InfoSpec s;
        s.tail = {c.fix};
        s.units = c.units;
        spit(info, infoText(s));
        const auto& g = ok(ReadInfo(info));
        EXPECT_EQ(g.qualityIndicator, c.quality) << c.fix;
        EXPECT_EQ(g.metric, c.metric) << c.units;
        EXPECT_EQ(g.note, "");
    }
    // A run over midnight moves the date on.
    InfoSpec late;
    late.time = "23:00:00";
    late.run = "2h0m0s";
    spit(info, infoText(late));
    EXPECT_EQ(ok(ReadInfo(info)).stop, (core::DateTime{2006, 5, 5, 1, 0, 0}));
}

TEST(FvdReaders, LeadingNumberRule) {
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are skipped even between digits, so " 1 2.5x" gives 12.5. Reading stops at the first
    // character that cannot continue the number: a second point, a letter, or the "e" of an
    // exponent. Without any digit the result is 0, not an error.
    for (const auto& c : std::vector<Case>{{" 1 2.5x", 12.5}, {"-9", -9.0}, {"+3.2.1", 3.2}, {"", 0.0}, {"abc", 0.0},
                                           {"7e3", 7.0}, {"-", 0.0}})
        EXPECT_DOUBLE_EQ(OldLeadingNumber(c.text), c.value) << c.text;
}

TEST(FvdReaders, PlotCaptionsAndRanges) {
    testsupport::TempDir dir;
    const auto plot = dir.path() / "a.plot";
    // The parts are joined with blanks: text from "<<" on is dropped, an empty middle part adds
    // nothing, and an empty last part still leaves the blank before it, as in "x y ".
    spit(plot, plotBlock("1.5", "2.5", "x << part 1", "y", "z") + plotBlock("-9", "-9", "x", "", "z") +
                   plotBlock("0", "3", "x", "y", "") + plotBlock("-9", "4", "a very long caption part", "that goes on", "") +
                   plotBlock("100", "200", "deep", "", ""));
    auto p = ok(ReadPlot(plot));
    EXPECT_EQ(p.slots[0].caption, "x y z");
    EXPECT_EQ(p.slots[1].caption, "x z");
    EXPECT_EQ(p.slots[2].caption, "x y ");
    // The cut at 25 characters falls just after "part", so the stored caption ends in a blank.
    EXPECT_EQ(p.slots[3].caption, std::string("a very long caption part that goes on").substr(0, 25));
    EXPECT_FALSE(p.slots[1].top.has_value());
    EXPECT_FALSE(p.slots[1].bottom.has_value());
    // The ends are judged separately: a -9 top is left unset while the bottom of 4 stays.
    EXPECT_FALSE(p.slots[3].top.has_value());

    // An end moves up to the first data depth that is not below it: 1.5 to 2.0, 2.5 to 3.0, and 0
    // to the first depth, 0.25. An end that is already a data depth, like 3 or 4, keeps its value.
    SnapPlotRanges(p, {0.25f, 1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(p.slots[0].top, 2.0f);
    EXPECT_EQ(p.slots[0].bottom, 3.0f);
    // Both ends -9: the slot stays empty, no snap to the first depth, nothing to capture.
    EXPECT_FALSE(p.slots[1].top.has_value());
    EXPECT_FALSE(p.slots[1].hasRange());
    EXPECT_EQ(p.slots[2].top, 0.25f);
    EXPECT_FALSE(p.slots[3].top.has_value());
    EXPECT_EQ(p.slots[3].bottom, 4.0f);
    EXPECT_EQ(p.slots[4].top, 100.0f);  // beyond the data: unchanged
    EXPECT_TRUE(p.slots[4].hasRange());

    // A missing fifth block leaves slot 4 empty without a message; so does a short one.
    for (const std::string& tail : {std::string(), std::string("5\r\n6\r\n")}) {
        // Only the fifth block may be absent or cut off; a file that stops before block 4 is an
        // error in the table of garbled files.
        std::string four;
        for (int k = 0; k < 4; ++k) four += plotBlock("1", "2", "c", "", "");
        spit(plot, four + tail);
        const auto& q = ok(ReadPlot(plot));
        EXPECT_EQ(q.slots[3].caption, "c ");
        EXPECT_FALSE(q.slots[4].hasRange());
        EXPECT_EQ(q.slots[4].caption, "");
    }
}

TEST(FvdReaders, PidStartDateFromLinesSixAndFive) {
    // The date text is read by the regional convention, so it must be in place before the read:
    // under the US one "05/04/2006" is the fourth of May.
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    testsupport::TempDir dir;
    spit(dir.path() / "a.PID", "1\r\n2\r\n3\r\n4\r\n[10:20:30]\r\n\"05/04/2006\"\r\n");
    EXPECT_EQ(ok(ReadPID(dir.path() / "a.PID")).start, (core::DateTime{2006, 5, 4, 10, 20, 30}));
}

TEST(FvdReaders, SideFilesMatchWithoutRegardToCase) {
    testsupport::TempDir dir;
    spit(dir.path() / "Log1.fvd", "");
    spit(dir.path() / "LOG1.pid", "");
    spit(dir.path() / "Log1.Info", "");
    // The path returned carries the name as it is on disk, not the spelling asked for. Empty files
    // are enough because only names are compared, and a side file that does not exist gives no
    // value instead of an error.
    EXPECT_EQ(FindSideFile(dir.path() / "Log1.fvd", ".PID"), dir.path() / "LOG1.pid");
    EXPECT_EQ(FindSideFile(dir.path() / "Log1.fvd", ".info"), dir.path() / "Log1.Info");
    EXPECT_FALSE(FindSideFile(dir.path() / "Log1.fvd", ".plot").has_value());
}

// The failure of a read; an empty error when it succeeded.
template <auto Read>
ReadError failureOf(const fs::path& p) {
    // Wrapping the reader gives all of them one signature although their result types differ, so
    // the table below can hold them as plain function pointers. A read that succeeds by mistake is
    // caught there, because the empty error does not name the file.
    const auto r = Read(p);
    if (const auto* e = std::get_if<ReadError>(&r)) return *e;
    return ReadError{};
}

// Truncated and garbled files: each read stops with a message naming the file and line.
TEST(FvdReaders, TruncatedAndGarbledFilesEndInAMessage) {
    testsupport::TempDir dir;
    const auto P = [&](const char* n) { return dir.path() / n; };
    std::string truncatedRow = pidRow(1.0f);
    // Half the row is left, so it begins with a good depth and then runs out of samples.
    truncatedRow.resize(truncatedRow.size() / 2);
    std::string garbled = pidRow(1.0f);
    // The first " 0.05" in the row is the fiftieth sample, 0.050000, which becomes "0.0x0000".
    garbled.replace(garbled.find(" 0.05"), 5, " 0.0x");
    InfoSpec badDate;
    badDate.date = "2006-13-45";
    InfoSpec noRun;
    noRun.run = "90 minutes";
    std::string shortInfo = infoText({});
    // Replaces the 19-character label and "ACME" by 12 characters in all, fewer than the label
    // alone takes.
    shortInfo.replace(shortInfo.find("Client:"), 19 + 4, "Client: ACME");
    std::string cutInfo = infoText({});
    cutInfo.resize(cutInfo.find(label("Depth:")));

    struct Case {
        const char* name;
        std::string text;  // empty: the file does not exist
        // 0 stands for a failure of the file as a whole, such as a missing file or one without a
        // data point; no line is then looked for in the message.
        int line;
        std::string reason;
        ReadError (*read)(const fs::path&);
    };
    const auto pid = &failureOf<ReadPID>;
    const auto pst = &failureOf<ReadPST>;
    const auto fvdPid = &failureOf<ReadFVD_PID>;
    const auto fvdTab = &failureOf<ReadFVD>;
    const auto info = &failureOf<ReadInfo>;
    const auto plot = &failureOf<ReadPlot>;

    std::string tabShort = tabFvd("-9", {1, 2});
    tabShort.resize(tabShort.size() - 12);
    std::string threeBlocks;
    for (int k = 0; k < 3; ++k) threeBlocks += plotBlock("1", "2", "c", "", "");
    // A time row of a million times over rows of one field each: the samples
    // are never sized from the two counts together.
    std::string wide = "Time", re = "-9";
    for (int j = 0; j < 1000000; ++j) {
        wide += "\t2";
        re += "\t0";
    }
    wide += "\r\n" + re + "\r\n";
    for (int i = 0; i < 15000; ++i) wide += "0.1\r\n";
    // One point more than a log holds: the row that is one too many is named.
    std::vector<float> depths(10050);
    for (std::size_t i = 0; i < depths.size(); ++i) depths[i] = 0.01f * static_cast<float>(i);
    const std::string many = tabFvd("-9", depths, 2);

    // Fields separated by commas, or with the comma as the decimal sign; a
    // file of NUL characters (a wrong file picked); a data row far longer than
    // its time row allows.
    const std::string commas = "Time,0,2,4,6\r\n-9,0.05,0.05,0.05,0.05\r\n1.0,0.001,0.002,0.003,0.004\r\n";
    std::string commaDecimal = tabFvd("-9", {1.0f}, 4);
    // Samples are numbered from 0 in the message, so "sample 3" is the fourth and last field after
    // the depth.
    commaDecimal.replace(commaDecimal.rfind("0.003"), 5, "0,003");
    const std::string nuls(300000, '\0');
    // The row also has too few samples, but the message expected is the one about its length, so
    // that check has to come first.
    const std::string longRow = tabFvd("-9", {1.0f}, 4) + "2.0" + std::string(1000, ' ') + "\t1\r\n";

    const std::vector<Case> cases = {
        {"commas.fvd", commas, 1, "separated by commas", fvdTab},
        {"decimal.fvd", commaDecimal, 3, "sample 3 \"0,003000\" is not a number", fvdTab},
        {"nul.fvd", nuls, 1, "longer than any row", fvdTab},
        {"longrow.fvd", longRow, 4, "longer than any row", fvdTab},
        {"nul_pid.fvd", nuls, 1, "longer than any row", fvdPid},
        {"missing.PST", "", 0, "missing", pst},
        {"short.PST", pstText("  ", 80), 81, "ends early", pst},
        {"nofield.PST", "0\r\n" + pstText(), 1, "missing", pst},
        {"short.PID", "1\r\n2\r\n3\r\n4\r\n[\r\n[05/04/2006]\r\n", 5, "too short", pid},
        {"cut.PID", "1\r\n2\r\n3\r\n", 4, "missing", pid},
        {"date.PID", "1\r\n2\r\n3\r\n4\r\n[10:20:30]\r\n[someday]\r\n", 6, "not a date", pid},
        {"nodata.fvd", "h\r\n" + pidRow(2.5f), 0, "no data point", fvdPid},
        {"empty.fvd", "h\r\n\r\n", 0, "no data point", fvdPid},
        {"truncated.fvd", "h\r\n" + pidRow(0.5f) + truncatedRow, 3, "samples", fvdPid},
        {"garbled.fvd", "h\r\n" + garbled, 2, "not a number", fvdPid},
        {"depth.fvd", "h\r\n" + pidRow(0.5f) + "x1 0.1\r\n", 3, "depth", fvdPid},
        {"tabshort.fvd", tabShort, 4, "samples", fvdTab},
        {"tabtime.fvd", "Time\t0\r\n", 1, "two times", fvdTab},
        {"tabre.fvd", "Time\t0\t2\r\n", 2, "RE row", fvdTab},
        {"tabnodata.fvd", tabFvd("-9", {}), 0, "no data point", fvdTab},
        {"wide.fvd", wide, 3, "the row holds 0 samples, 1000000 expected", fvdTab},
        {"many.fvd", many, 10004, "a log holds at most 10001", fvdTab},
        {"date.info", infoText(badDate), 4, "not a date", info},
        {"run.info", infoText(noRun), 8, "run time", info},
        {"short.info", shortInfo, 2, "shorter than its label", info},
        {"cut.info", cutInfo, 10, "missing", info},
        {"three.plot", threeBlocks, 16, "block 4", plot},
    };
    for (const auto& c : cases) {
        if (!c.text.empty()) spit(P(c.name), c.text);
        const ReadError e = c.read(P(c.name));
        EXPECT_EQ(e.file, P(c.name).string()) << c.name;
        EXPECT_EQ(e.line, c.line) << c.name << ": " << e.message();
        // Only a part of the reason is compared, so the wording around it may change, but the file
        // and the line must match exactly.
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.name << ": " << e.message();
        EXPECT_NE(e.message().find(c.name), std::string::npos);
        if (c.line > 0) {
            EXPECT_NE(e.message().find("line " + std::to_string(c.line)), std::string::npos);
        }
    }
}

}  // namespace
