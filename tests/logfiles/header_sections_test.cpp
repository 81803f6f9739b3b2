// The header sections read back from hand-written headers, the stored
// baseline, the catalogue and the field side files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/ini_file.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "rawlog_fixture.h"
#include "support/held_io.h"
#include "support/scoped_locale.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/write_only_folder.h"

namespace {

using rawlogtest::Session;
using rawlogtest::slurp;
using rawlogtest::spit;

// A header file with the given section text (lines without CR LF are fine for the INI reader).
std::string header(const testsupport::TempDir& dir, const std::string& text) {
    // The file name is fixed, so a second call in the same folder reuses the path. A caller has to
    // read one header before it writes the next, as the loops over cases below do.
    const std::string path = dir.file("h.lif.raw.bin");
    spit(path, text);
    return path;
}

// Points the session's INI reader at the file and runs the three section readers one after another
// on the same session, so a check sees their combined effect. The DATA_INFO section is left out:
// its readers return a result, and the tests that need it call them and assert on that themselves.
void readAll(Session& s, const std::string& path) {
    s.ctx.gLogIni.setPath(path);
    modFileIO::ReadSection_INFO(s.ctx);
    modFileIO::ReadSection_STATS(s.ctx);
    modFileIO::ReadSection_GPS(s.ctx);
}

// The mode names compare in any letter case, also under a Turkish locale ("i" is not "I" there).
TEST(InfoSection, ModeNamesAndTheChannelOneBox) {
    // One folder serves all cases, since each case writes its header and reads it back before the
    // next one starts.
    testsupport::TempDir dir;
    struct Case {
        const char* mode;
        bool channel1;
        std::int32_t processMode;  // starting from 5 ("as it was")
        int normalize;
        int ignore1st;
    };
    // With the channel box set, "Dravlin" gives process mode 1 and "zanto" and "KILD 2" give 0.
    // The quoted " ZANTO" keeps its leading blank, so it matches no mode and leaves everything as
    // it was, like "Color" and an empty name. With the box clear, even DRAVLIN gives mode 0 with
    // normalizing off, and ignore1st becomes 1.
    for (const char* locale : {"C", testsupport::kTurkish})
        for (const Case& c :
             {Case{"Dravlin", true, 1, 1, 0}, Case{"zanto", true, 0, 0, 0}, Case{"KILD 2", true, 0, 0, 0},
              Case{"\" ZANTO\"", true, 5, -1, 0}, Case{"Color", true, 5, -1, 0}, Case{"", true, 5, -1, 0},
              Case{"DRAVLIN", false, 0, 0, 1}}) {
            SCOPED_TRACE(std::string(locale) + " " + c.mode);
            testsupport::ScopedCaseLocale ctype(locale);
            ASSERT_TRUE(ctype.active()) << locale;
            // A new session for each case, so that no hook value set by the case before can pass
            // for this one's.
            Session s;
            // None of the recognized names gives 5, so a 5 after the read shows that the reader
            // did not touch the mode.
            s.modes.gProcessMode = 5;
            s.settings.setChecked("WaveMath", "chkChannel", c.channel1, 0);
            readAll(s, header(dir, std::string("[INFO]\r\nMode=") + c.mode + "\r\n"));
            EXPECT_EQ(s.modes.gProcessMode, c.processMode);
            EXPECT_EQ(s.hooks.normalizeByScatter, c.normalize);
            EXPECT_EQ(s.hooks.ignore1st, c.ignore1st);
        }
}

// The unit letter is compared with its case: "M" is metric while "m" is not, and neither are "ft"
// and an empty value. The unit name loses characters on the way in, "U7.-" arriving as "U7" and "A
// b!" as "A b", while a blank inside it stays.
TEST(InfoSection, UnitsUnitNameTimesVersionAndEmulate) {
    testsupport::TempDir dir;
    struct Case {
        const char* units;
        bool metric;
        const char* unit;
        const char* unitRead;
    };
    for (const Case& c :
         {Case{"M", true, "U7", "U7"}, Case{"m", false, "U7.-", "U7"}, Case{"ft", false, "--", "-"},
          Case{"", false, "", ""}, Case{" M", true, "A b!", "A b"}}) {
        SCOPED_TRACE(c.units);
        Session s;
        // Both start values differ from what a plain default would leave. The version must drop
        // from 320 to 0 because its key is missing, while Emulate must stay true because its key
        // is there but cannot be read.
        s.modes.gLogVersion = 320.0f;
        s.data.Emulate(true);
        readAll(s, header(dir, std::string("[INFO]\r\nUnits=") + c.units + "\r\nRYN_Unit=" + c.unit +
                                   "\r\nEmulate=yes\r\n"));
        // The INI reader trims blanks, so " M" arrives as "M".
        EXPECT_EQ(s.data.Metric(), c.metric);
        // The metric flag is held twice, in the data and in the modes, and the reader has to set
        // both alike.
        EXPECT_EQ(s.modes.gMetric, c.metric);
        EXPECT_EQ(s.data.RYN_Unit(), c.unitRead);
        EXPECT_EQ(s.modes.gLogVersion, 0.0f);  // no Version key
        EXPECT_TRUE(s.data.Emulate());         // "yes" is not a Boolean
        // No Time_Start: the moment of loading.
        EXPECT_GE(s.data.Time_Start().year, 2024);
    }
}

// A log stamped at midnight on a day that also reads as a month reads back as the same day
// on a machine with another date order, and the date alone of an older header still reads.
TEST(InfoSection, MidnightTimesReadAsTheSameDayOnAnotherMachine) {
    testsupport::TempDir dir;
    // The German convention puts the day first. With the slash as its separator it writes dates
    // that look like US ones but mean something else, which is the hardest pair to tell apart.
    core::RegionalConvention british = core::RegionalConvention::german();
    british.decimal = '.';
    british.dateSeparator = '/';
    const std::pair<const char*, core::RegionalConvention> machines[] = {
        {"US", core::RegionalConvention::us()}, {"British", british}, {"German", core::RegionalConvention::german()}};
    // Both days are 12 or less, so a swapped reading would still be a valid date and raise no
    // error: 11/10/2014 is 10 November with the month first and 11 October with the day first. The
    // times are left at midnight.
    const core::DateTime start{2014, 11, 10}, stop{2014, 12, 11};
    for (const auto& [writerName, writer] : machines)
        for (const auto& [readerName, reader] : machines) {
            SCOPED_TRACE(std::string(writerName) + " to " + readerName);
            // Each pair of machines gets its own file, so a reader cannot pick up the text of
            // another writer.
            const std::string path = dir.file(std::string(writerName) + readerName + ".lif.raw.bin");
            {
                // The writer's convention lasts to the end of this block, so it is gone before the
                // reader's is put in place.
                core::ScopedRegionalConvention on(writer);
                Session w;
                w.data.Time_Start(start);
                w.data.Time_Stop(stop);
                w.ctx.gLogIni.setPath(path);
                // The section is written inside an update, and EndUpdate reports whether it went
                // through. Without that check a failed write would show up further down as a wrong
                // date.
                w.ctx.gLogIni.BeginUpdate();
                modFileIO::WriteSection_INFO(w.ctx);
                ASSERT_TRUE(w.ctx.gLogIni.EndUpdate());
            }
            core::ScopedRegionalConvention on(reader);
            Session r;
            readAll(r, path);
            EXPECT_EQ(r.data.Time_Start(), start) << slurp(path);
            EXPECT_EQ(r.data.Time_Stop(), stop);
        }
    // Under the US convention the slashed date is read month first, so 3/7/2014 is 7 March. The
    // dotted one is read day first all the same, so 07.03.2014 is 7 March too.
    core::ScopedRegionalConvention on(core::RegionalConvention::us());
    Session r;
    readAll(r, header(dir, "[INFO]\r\nTime_Start=3/7/2014\r\nTime_Stop=07.03.2014\r\n"));
    EXPECT_EQ(r.data.Time_Start(), (core::DateTime{2014, 3, 7}));
    EXPECT_EQ(r.data.Time_Stop(), (core::DateTime{2014, 3, 7}));
}

TEST(InfoSection, NotesWithLineBreaksAndTimesRoundTrip) {
    testsupport::TempDir dir;
    // The convention stays in force for both the save and the load, so the times and the comma
    // figures are written and read back by the same rules.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Standard, 2, 6);
    // An INI value ends with its line, so a note with a CR LF in it comes back whole only if the
    // break is stored in some other form and restored on reading.
    w.data.Note("first line\r\nsecond line");
    w.data.Site("Caf\xC3\xA9 yard");  // UTF-8 in memory
    std::string path = dir.file("t.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    const std::string text = slurp(path);
    EXPECT_NE(text.find("Time_Start=07.03.2014 14:25:30\r\n"), std::string::npos);
    // The header mixes two number forms. Under the German convention Latitude_Dec and
    // Hammer_Offset still have a point, while HDOP and DGPS_Age have a comma. Changing the form of
    // one of these keys changes what the other side has to read.
    EXPECT_NE(text.find("Latitude_Dec=48.1173\r\n"), std::string::npos);
    EXPECT_NE(text.find("HDOP=0,9\r\n"), std::string::npos);
    EXPECT_NE(text.find("DGPS_Age=2,5\r\n"), std::string::npos);
    EXPECT_NE(text.find("Hammer_Offset=0.5\r\n"), std::string::npos);
    Session r;
    ASSERT_TRUE(rawlogtest::loadLog(r, path, rawlogtest::Kind::Standard))
        << r.ctx.lastError << r.prompter.lastMessage();
    EXPECT_EQ(r.data.Note(), "first line\r\nsecond line");
    EXPECT_EQ(r.data.Site(), "Caf\xC3\xA9 yard");
    EXPECT_EQ(r.data.Time_Start(), w.data.Time_Start());
    EXPECT_FLOAT_EQ(r.data.HDOP(), 0.9f);
    EXPECT_FLOAT_EQ(r.data.DGPS_Age(), 2.5f);
}

TEST(StatsAndGps, MetreKeysDecideAndDefaults) {
    testsupport::TempDir dir;
    Session s;
    // The feet and metre values contradict each other on purpose, so the result shows which one
    // was used.
    readAll(s, header(dir,
                      "[STATS]\r\nDepth_Max_Ft=99\r\nDepth_Max_M=10\r\nSignal_MaxDepth_Ft=3\r\n"
                      "[GPS]\r\nCoordSystem=\r\nLongitude_Dec=-122.25\r\nAltitude_Ft=0\r\nAltitude_M=100\r\n"
                      "Fix=abc\r\n"));
    EXPECT_FLOAT_EQ(s.data.Depth_Max_M(), 10.0f);
    // The feet are worked out from the metres: 10 m times 3.28084 is 32.8084 ft, and the 99 in the
    // file is dropped.
    EXPECT_FLOAT_EQ(s.data.Depth_Max_Ft(), 32.8084f);
    EXPECT_FLOAT_EQ(s.data.Signal_MaxDepth_Ft(), 0.0f);  // no metre key: both 0
    // A CoordSystem left empty beside a longitude of -122.25 becomes WGS-84. In the second header,
    // where the longitude is 0 and the key is missing, the name stays empty.
    EXPECT_EQ(s.data.CoordSystem(), "WGS-84");
    EXPECT_FLOAT_EQ(s.data.Altitude_M(), 100.0f);
    // A stored altitude of 0 ft counts as not given and is worked out from the metres, 100 times
    // 3.28084. The second header has 12.5 ft beside the same 100 m, and there the stored feet
    // stand. This is unlike the depths above, where the metres win.
    EXPECT_FLOAT_EQ(s.data.Altitude_Ft(), 328.084f);
    // "abc" is not a number, so the fix quality falls back to 0.
    EXPECT_EQ(s.data.QualityIndicator(), 0);

    Session z;
    readAll(z, header(dir, "[GPS]\r\nLongitude_Dec=0\r\nAltitude_Ft=12.5\r\nAltitude_M=100\r\n"));
    EXPECT_EQ(z.data.CoordSystem(), "");
    EXPECT_FLOAT_EQ(z.data.Altitude_Ft(), 12.5f);
}

TEST(DataInfoSection, OptionalKeysAndTheirDefaults) {
    testsupport::TempDir dir;
    Session s;
    // These three start out different from what the header should lead to, or at a value no
    // default would give, so the checks can tell a key that was reset from one that was left
    // alone.
    s.data.Emulate(false);
    s.data.CondOffset(7.0f);
    s.modes.gCondOn = true;
    s.ctx.gLogIni.setPath(header(dir,
                                 "[DATA_INFO]\r\nData_Points=9\r\nData_Cols=3\r\nWave_Points=3\r\n"
                                 "Wave_DeltaX=1E-09\r\nCutoff_Index=4,5,6,7\r\nDepthMode=0\r\n"));
    ASSERT_TRUE(modFileIO::ReadSection_DATA_INFO(s.ctx));
    // Three wave points make this an HD log, and both the mode flag and the hook have to say so.
    // The second header, with 499 points, must not be taken for one.
    EXPECT_TRUE(s.modes.gHDMode);
    EXPECT_TRUE(s.hooks.hd);
    EXPECT_TRUE(s.data.Emulate());
    // The list is counted from 0, so index 2 of 4,5,6,7 is 6.
    EXPECT_EQ(s.data.Cutoff_Index(2), 6);
    // Missing keys are not all treated alike. The conductivity flag is switched off although it
    // was on, the conductivity offset keeps the 7 it had, and the blow offset takes its default of
    // 0.75.
    EXPECT_FALSE(s.modes.gCondOn);
    EXPECT_FALSE(s.hooks.scatterMin());
    EXPECT_FLOAT_EQ(s.data.CondOffset(), 7.0f);
    EXPECT_FLOAT_EQ(s.data.Blow_Offset(), 0.75f);
    EXPECT_FALSE(s.modes.gLogPresFlow);
    EXPECT_FLOAT_EQ(s.data.Wave_DeltaX(), 1e-9f);

    // The operator's check box outranks the file: ScatterMin=False is stored, yet the hook ends up
    // true because the box is set.
    Session forced;
    forced.settings.setChecked("WaveMath", "chkDravlinMinScatter", true);
    forced.ctx.gLogIni.setPath(header(dir,
                                      "[DATA_INFO]\r\nData_Points=9\r\nData_Cols=3\r\nWave_Points=499\r\n"
                                      "Wave_DeltaX=1E-09\r\nScatterMin=False\r\nDepthMode=1\r\n"));
    ASSERT_TRUE(modFileIO::ReadSection_DATA_INFO(forced.ctx));
    EXPECT_FALSE(forced.modes.gHDMode);
    EXPECT_TRUE(forced.hooks.scatterMin());
    EXPECT_FALSE(forced.data.Emulate());

    // The color reader has rules of its own. It leaves the conductivity flag as it finds it, where
    // the other reader clears it, and it fills the missing spectrometer keys with 1 for the
    // integration time and 0 to 11111 for the wavelength range.
    Session color;
    color.modes.gCondOn = true;
    color.ctx.gLogIni.setPath(header(dir,
                                     "[DATA_INFO]\r\nData_Points=9\r\nData_Cols=3\r\nWave_Points=9\r\n"
                                     "Wave_DeltaX=1\r\n"));
    ASSERT_TRUE(modFileIO::ReadSection_DATA_INFO_Color(color.ctx));
    EXPECT_TRUE(color.modes.gCondOn);  // kept
    EXPECT_FLOAT_EQ(color.data.IntegrationTime(), 1.0f);
    EXPECT_FLOAT_EQ(color.data.Spec_WaveMax(), 11111.0f);
    EXPECT_FLOAT_EQ(color.data.Spec_WaveMin(), 0.0f);
}

TEST(NumberText, PointWhateverTheRegion) {
    // German figures have a decimal comma, so a conversion that followed the region would give
    // "1,5" below. A text that already holds a comma is turned to the point as well, "0,25"
    // becoming "0.25".
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    EXPECT_EQ(modFileIO::NumToText(1.5f), "1.5");
    EXPECT_EQ(modFileIO::NumToText(2.0f), "2");
    EXPECT_EQ(modFileIO::NumToText(std::string_view("0,25")), "0.25");
}

TEST(StoredBaseline, SaveTestLoadDeleteKeepTheIniPlace) {
    testsupport::TempDir dir;
    Session s;
    const std::string plt = dir.file("ZN_001.lif.plt");
    const std::string other = dir.file("other.ini");
    // The baseline functions work on a file of their own through the session's shared INI object.
    // A caller may be in the middle of another file, so they have to put back its path, its
    // section and its string mode.
    auto& ini = s.ctx.gLogIni;
    ini.setPath(other);
    ini.setSection("Scheme1");
    ini.setBigGetString(false);

    // Three decimals in the first value show the rounding: the file holds two, so 1.234 is stored
    // as 1.23 and comes back as 1.23.
    s.arrays.gBaselineWave = {1.234f, -0.5f, 2.0f};
    modFileIO::Baseline_Save(s.ctx, plt);
    EXPECT_NE(slurp(plt).find("BASELINE=1.23,-0.50,2.00"), std::string::npos);
    EXPECT_TRUE(modFileIO::Baseline_Exists(s.ctx, plt));
    // Emptied first, so that the values checked next can have come from the file alone.
    s.arrays.gBaselineWave.clear();
    modFileIO::Baseline_Load(s.ctx, plt);
    EXPECT_EQ(s.arrays.gBaselineWave, (std::vector<float>{1.23f, -0.5f, 2.0f}));
    // The place is checked after a save, a test and a load together; a restore left out of the
    // last of them would show here.
    EXPECT_EQ(ini.path(), other);
    EXPECT_EQ(ini.Section(), "Scheme1");
    EXPECT_FALSE(ini.BigGetString());

    modFileIO::Baseline_Delete(s.ctx, plt);
    EXPECT_FALSE(modFileIO::Baseline_Exists(s.ctx, plt));
    modFileIO::Baseline_Load(s.ctx, plt);  // nothing stored: unchanged
    EXPECT_EQ(s.arrays.gBaselineWave.size(), 3u);
    // A key that holds nothing but a blank counts as no baseline, and so does a file that does not
    // exist.
    spit(plt, "[DATA_INFO]\r\nBASELINE= \r\n");
    EXPECT_FALSE(modFileIO::Baseline_Exists(s.ctx, plt));
    EXPECT_FALSE(modFileIO::Baseline_Exists(s.ctx, dir.file("missing.plt")));
    EXPECT_EQ(ini.path(), other);

    Session none;  // no file named: nothing is written anywhere
    none.arrays.gBaselineWave = {1.0f};
    modFileIO::Baseline_Save(none.ctx, "");
    EXPECT_EQ(none.ctx.gLogIni.path(), "");
}

TEST(StoredBaseline, WrittenWithALogAndOfferedFromThePlotScheme) {
    testsupport::TempDir dir;
    Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Standard, 3, 6);
    // The check box and the mode flag are both set for this log, and the four values are ones that
    // two decimals hold exactly.
    w.settings.setChecked("WaveMath", "chkBaseline", true);
    w.modes.gBaselineOn = true;
    w.arrays.gBaselineWave = {0.5f, 0.25f, 0.0f, -0.25f};
    std::string path = dir.file("bl.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    const std::string text = slurp(path);
    const size_t baseline = text.find("BASELINE=0.50,0.25,0.00,-0.25\r\n");
    ASSERT_NE(baseline, std::string::npos);
    // The baseline has to stand inside the DATA_INFO section, ahead of the data. The closing
    // bracket in the search text keeps "[DATA]" from matching "[DATA_INFO]".
    EXPECT_LT(text.find("[DATA_INFO]"), baseline);
    EXPECT_LT(baseline, text.find("[DATA]"));

    Session r;  // the plot-scheme file has none: no question
    ASSERT_TRUE(rawlogtest::loadLog(r, path, rawlogtest::Kind::Standard))
        << r.ctx.lastError << r.prompter.lastMessage();
    EXPECT_TRUE(r.prompter.records().empty());
    // The baseline stored in the log itself raises no question. The hook is called once, with both
    // flags false.
    EXPECT_EQ(r.hooks.baselineToggles, (std::vector<std::pair<bool, bool>>{{false, false}}));

    // The plot-scheme file lies beside the log under the same name, with .plt in place of
    // .raw.bin. Its two values differ from the four in the log, so the result shows which file
    // they came from.
    spit(dir.file("bl.lif.plt"), "[DATA_INFO]\r\nBASELINE=1.00,2.00\r\n");
    Session q;
    // The answer is queued before the load, because the question comes up while the load is
    // running.
    q.prompter.answerBool(true);
    ASSERT_TRUE(rawlogtest::loadLog(q, path, rawlogtest::Kind::Standard)) << q.ctx.lastError;
    ASSERT_EQ(q.prompter.records().size(), 1u);
    EXPECT_EQ(q.prompter.lastMessage(),
              "This file has a stored baseline. Loading this file will replace the current baseline and will "
              "be used "
              "for any further acquistions.\r\nLoad baseline?");
    // After a yes, the two values of the plot-scheme file are the current baseline, not the four
    // written with the log.
    EXPECT_EQ(q.arrays.gBaselineWave, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(q.hooks.baselineToggles, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // Looking into the plot-scheme file must leave the INI object on the log, as the rest of the
    // program goes on using it.
    EXPECT_EQ(q.ctx.gLogIni.path(), path);
}

TEST(LogCatalogue, OneSectionPerLogKeysInOrderAndASafeName) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    testsupport::TempDir dir;
    // The catalogues lie under the data root named by the environment, not in the test's own
    // folder, so they are shared by the tests of this group. Each test uses a unit name of its own
    // and so gets its own file, and each makes the "log" folder itself, since one of them removes
    // it.
    const std::string root = std::getenv("RYN_DATA_ROOT");
    std::filesystem::create_directories(root + "/log");
    const core::DateTime march{2014, 3, 7, 14, 25, 30};
    // The name is built from the unit, the year and the month, with .lif.log for ordinary logs and
    // .clr.log for color ones. An empty unit leaves the name starting with an underscore.
    EXPECT_EQ(modFileIO::LogCatalogPath("U7", march, false), root + "/log/U7_2014_03.lif.log");
    EXPECT_EQ(modFileIO::LogCatalogPath("", march, true), root + "/log/_2014_03.clr.log");
    // The unit name comes from data and becomes part of a path. Separators, a drive colon or ".."
    // in it must not lead out of the "log" folder, whatever the file is then called.
    for (const char* unit : {"../../etc/x", "a\\b", "..", "c:d"}) {
        const std::string p = modFileIO::LogCatalogPath(unit, march, false);
        EXPECT_EQ(std::filesystem::path(p).parent_path(), std::filesystem::path(root + "/log")) << unit;
    }

    Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Standard, 3, 6);
    w.data.RYN_Unit("CatUnit");
    // The same log is saved twice. The second entry must take the place of the first, so the
    // section heading is found at one position from both ends of the text.
    for (int i = 0; i < 2; ++i) {
        std::string path = dir.file("ZN_003");
        w.data.File_Title_NoExt("ZN_003.lif.raw.bin");
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    }
    // The entry is filed under the month of saving, not the month of the log: the filled log
    // starts in March 2014, yet the catalogue is looked for under the current date.
    const std::string catalogue = modFileIO::LogCatalogPath("CatUnit", core::localNow(), false);
    const std::string text = slurp(catalogue);
    EXPECT_EQ(text.find("[ZN_003]"), text.rfind("[ZN_003]"));
    const std::string keys[] = {"Time_Start=",
                          "Site=North yard",
                          "Client=",
                          "Mode=ZANTO",
                          "Emulate=True",
                          "Signal_MaxValue=84.5",
                          "Signal_MaxDepth_Ft=",
                          "Signal_MaxDepth_M=3.75",
                          "Depth_Max_Ft=",
                          "Depth_Max_M=9.5",
                          "RE_Area=1523.25",
                          "Background_Area=12.75",
                          "Latitude=4807.038N",
                          "Longitude=",
                          "CoordSystem=WGS-84",
                          "Data_Points=2",
                          "Folder=" + dir.path().string() + "\r\n"};
    // Each search starts where the last key was found, so a key that exists but stands too early
    // in the text fails as well as one that is missing.
    size_t at = 0;
    for (const std::string& key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    // Color logs go to a catalogue of their own, whose entries leave out the RE_Area and Emulate
    // keys.
    Session c;
    rawlogtest::fillLog(c, rawlogtest::Kind::Color, 2, 4);
    c.data.RYN_Unit("CatUnit");
    c.data.File_Title_NoExt("C_1");
    std::string cpath = dir.file("C_1");
    ASSERT_TRUE(modFileIO::SaveRaw_Color(c.ctx, cpath));
    const std::string ctext = slurp(modFileIO::LogCatalogPath("CatUnit", core::localNow(), true));
    EXPECT_NE(ctext.find("[C_1]"), std::string::npos);
    EXPECT_EQ(ctext.find("RE_Area"), std::string::npos);
    EXPECT_EQ(ctext.find("Emulate"), std::string::npos);
}

// Whatever a log's name holds, its entry is one section with every key, replaced whole by a
// later push of that name; a catalogue holding a name split into a section per key (as a name
// with a blank at an end used to be written) is mended by the next push of that name.
TEST(LogCatalogue, AnyNameIsOneSectionReplacedByTheNextPush) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    const std::string root = std::getenv("RYN_DATA_ROOT");
    std::filesystem::create_directories(root + "/log");
    const std::string catalogue = modFileIO::LogCatalogPath("NameUnit", core::localNow(), false);
    const std::vector<std::string> keys = {"Time_Start",   "Site",        "Client",       "Mode",
                                           "Emulate",      "Signal_MaxValue", "Signal_MaxDepth_Ft",
                                           "Signal_MaxDepth_M", "Depth_Max_Ft", "Depth_Max_M", "RE_Area",
                                           "Background_Area", "Latitude",  "Longitude",    "CoordSystem",
                                           "Data_Points",  "Folder"};
    // Builds the damaged catalogue: seventeen sections with the same name, its trailing blank
    // included, each holding a single key.
    std::string damaged;
    for (const std::string& key : keys) damaged += "[PUSH08 ]\r\n" + key + "=old\r\n";
    spit(catalogue, damaged);

    struct Case {
        const char* title;
        const char* section;  // the name the entry is read under
    };
    // Blanks at the ends are dropped, and brackets and tabs become underscores, so "[F]" is
    // entered as "_F_". The characters "=" and ";" stay, also at the start, and so do letters
    // outside ASCII. PUSH08 is the name the damaged sections carry.
    const Case cases[] = {{"PUSH07 ", "PUSH07"}, {" PUSH09", "PUSH09"}, {"  PUSH10  ", "PUSH10"},
                          {"PUSH08 ", "PUSH08"}, {"A=B", "A=B"},       {";C", ";C"},
                          {"D;E", "D;E"},        {"[F]", "_F_"},       {"G]H", "G_H"},
                          {"Zürich é", "Zürich é"}, {"x\ty", "x_y"}};
    Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Standard, 3, 6);
    w.data.RYN_Unit("NameUnit");
    // All names are pushed once and then once more with another site. After the second round an
    // entry that was added to rather than replaced would show the old site or doubled keys.
    for (const char* site : {"first", "second"})
        for (const Case& c : cases) {
            // The file extension follows the title, so a blank at its end sits in the middle of
            // the file name and comes to the end once the extension is cut off.
            w.data.File_Title_NoExt(std::string(c.title) + ".lif.raw.bin");
            w.data.Site(site);
            modFileIO::WriteLogCatalog_LIF(w.ctx);
            ASSERT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
        }
    const std::string text = slurp(catalogue);
    const core::IniDocument doc(text);
    EXPECT_EQ(doc.sectionNames().size(), std::size(cases)) << text;
    // Headings are counted in the raw text as well, in case sections of the same name are seen as
    // one by the parser. A heading at the very start has no line break before it and is added
    // separately below.
    size_t headers = 0;
    for (size_t at = 0; (at = text.find("\r\n[", at)) != std::string::npos; ++at) ++headers;
    EXPECT_EQ(headers + (text.starts_with("[") ? 1 : 0), std::size(cases)) << text;
    for (const Case& c : cases) {
        // The comparison is of the whole list, so a missing, doubled, extra or misplaced key
        // fails.
        EXPECT_EQ(doc.keyNames(c.section), keys) << c.title;
        EXPECT_EQ(doc.value(c.section, "Site"), "second") << c.title;
    }
}

// The data root's folders are made at start, the catalogues' "log" among them; a catalogue entry
// that still cannot be written is reported with its path and the reason, and the log stays saved.
TEST(LogCatalogue, DataFoldersAtStartAndAnEntryThatCannotBeWrittenIsReported) {
    testsupport::TempDir fresh;
    const std::string root = fresh.file("RYN");
    EXPECT_TRUE(modFileIO::CreateDataFolders(root).empty());
    for (const char* name : {"ini", "images", "ref", "log", "help", "example data"})
        EXPECT_TRUE(std::filesystem::is_directory(root + "/" + name)) << name;
    // A plain file takes the place of one folder. The second call finds the others already there,
    // which is no failure, and reports this one alone, as its path, a colon and the reason.
    std::filesystem::remove(root + "/help");
    spit(root + "/help", "a file where the folder belongs");
    const std::vector<std::string> failed = modFileIO::CreateDataFolders(root);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind(root + "/help: ", 0), 0u) << failed[0];

    // A "log" that is a file, not a folder: the entry cannot be written.
    testsupport::TempDir dir;
    const std::string dataRoot = std::getenv("RYN_DATA_ROOT");
    std::filesystem::remove_all(dataRoot + "/log");
    spit(dataRoot + "/log", "not a folder");
    Session w;
    rawlogtest::fillLog(w, rawlogtest::Kind::Standard, 3, 6);
    w.data.RYN_Unit("NoFolder");
    w.data.File_Title_NoExt("ZN_009");
    std::string path = dir.file("ZN_009");
    // The save must report success although the catalogue entry fails, because the log file itself
    // is written.
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    const std::string message = w.prompter.lastMessage();
    EXPECT_EQ(message.rfind("The log catalogue entry could not be written:\r\n" +
                                modFileIO::LogCatalogPath("NoFolder", core::localNow(), false) + "\r\n",
                            0),
              0u)
        << message;
    // The system's own reason, in the language the C library gives it here.
    EXPECT_NE(message.find(std::generic_category().message(ENOTDIR)), std::string::npos) << message;
    // With the blocking file gone there is no "log" at all, neither file nor folder.
    std::filesystem::remove(dataRoot + "/log");
    // Removed while the program runs: made again, and the entry is written.
    w.prompter.clear();
    std::string again = dir.file("ZN_010");
    w.data.File_Title_NoExt("ZN_010");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, again));
    EXPECT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
    EXPECT_NE(slurp(modFileIO::LogCatalogPath("NoFolder", core::localNow(), false)).find("[ZN_010]"), std::string::npos);

    // A log never named is entered under the name of its raw file; with no name at all the entry
    // cannot be made, and the operator is told.
    for (const char* title : {"", "   "}) {
        w.prompter.clear();
        w.data.File_Title_NoExt(title);
        // The blank title and the empty one each save to a file of their own, so each has to
        // produce its own entry, [untitled1] or [untitled2].
        std::string untitled = dir.file(std::string("untitled") + (*title ? "2" : "1") + ".lif.raw.bin");
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(w.ctx, untitled));
        EXPECT_TRUE(w.prompter.records().empty()) << w.prompter.lastMessage();
        EXPECT_NE(slurp(modFileIO::LogCatalogPath("NoFolder", core::localNow(), false))
                      .find(std::string("[untitled") + (*title ? "2" : "1") + "]\r\nTime_Start="),
                  std::string::npos)
            << "'" << title << "'";
    }
    const std::string before = slurp(modFileIO::LogCatalogPath("NoFolder", core::localNow(), false));
    // The title is still the three blanks from the loop. Taking the path away as well removes the
    // last thing an entry could be named after.
    w.ctx.gLogIni.setPath("");
    modFileIO::WriteLogCatalog_LIF(w.ctx);
    EXPECT_EQ(w.prompter.lastMessage(), "The log catalogue entry could not be written:\r\n" +
                                            modFileIO::LogCatalogPath("NoFolder", core::localNow(), false) +
                                            "\r\nThe log has no title to enter it under.\r\nThe log itself is saved.");
    // An entry that cannot be named must not touch those already in the catalogue.
    EXPECT_EQ(slurp(modFileIO::LogCatalogPath("NoFolder", core::localNow(), false)), before);
}

TEST(SideFiles, TotalFlowGpsTrackOxygenAndDissipationLog) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    testsupport::TempDir dir;
    Session s;
    EXPECT_EQ(modFileIO::TotalFlow_FromTable(s.ctx, 4, 0), 0.0f);  // never allocated
    // Five columns by ten points. The flow under test is in column 4, and the other columns stay
    // out of the sum.
    s.arrays.gPresFlowTable.assign(5, 10);
    for (std::int32_t p = 0; p < 10; ++p) s.arrays.gPresFlowTable(4, p) = 100.0f;
    s.data.Time_Start(core::DateTime{2014, 3, 7, 14, 25, 30});
    s.data.Time_Stop(core::DateTime{2014, 3, 7, 14, 27, 0});
    // A flow of 100 held from 14:25:30 to 14:27:00, which is 1.5 minutes, gives 150. A last point
    // of 0 takes in the whole table.
    EXPECT_FLOAT_EQ(modFileIO::TotalFlow_FromTable(s.ctx, 4, 0), 150.0f);
    // The last point now stands out. Counted in, it would raise the mean from 100 to 200 and the
    // total to 300, so a result of 150 shows that it was left out.
    s.arrays.gPresFlowTable(4, 9) = 1100.0f;
    EXPECT_FLOAT_EQ(modFileIO::TotalFlow_FromTable(s.ctx, 4, 8), 150.0f);  // points 0..8 only

    s.data.File_FullPath(dir.file("ZN_003.lif.raw.bin"));
    s.data.File_Title_NoExt("ZN_003.lif.raw.bin");
    ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
    modFileIO::GpsTxt_AppendLine(s.ctx, 1.0f, 2.5f, 0.0f, 0.0f);
    modFileIO::GpsTxt_Close(s.ctx);
    // The heading line ends with a tab before its line break and the data lines do not. Depth and
    // signal have three decimals, while a position of 0 is written as a bare 0.
    EXPECT_EQ(slurp(dir.file("ZN_003.lif.gps.txt")), "Depth\tSignal\tLat\tLong\t\r\n1.000\t2.500\t0\t0\r\n");

    // The first value of the current data row is the depth that closes each oxygen reading, 3.456
    // below.
    s.arrays.gDataRow = {3.456f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(modFileIO::AppendO2RealTimeText(s.ctx, 12, 20.95f, 1234.0f, 45.67f));
    // A second reading goes after the first in the same file; neither call may start the file
    // again.
    ASSERT_TRUE(modFileIO::AppendO2RealTimeText(s.ctx, 13, 20.95f, 1234.0f, 45.67f));
    EXPECT_EQ(
        slurp(dir.file("ZN_003.lif.raw.bin.rt.txt")),
        "\"12\",\"20.95\",\"1234\",\"45.67\",\"3.456\"\r\n\"13\",\"20.95\",\"1234\",\"45.67\",\"3.456\"\r\n");

    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));
    // The decimal point of the depth becomes an underscore in the file name, while the heading
    // inside the file keeps 12.35 as it was given.
    EXPECT_EQ(s.ctx.gPPDTPath, dir.file("ZN_003. - 12_35.ppdt.txt"));
    modFileIO::PPDT_AppendLine(s.ctx, 0, 1.5f);
    modFileIO::PPDT_CloseLog(s.ctx);
    EXPECT_EQ(slurp(s.ctx.gPPDTPath), "Time\tPressure\tLog: ZN_003\tDepth: 12.35\r\n0\t1.500\r\n");
    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));  // same name again: the time is added
    // The test already recorded at this depth must not be overwritten, so the new name differs but
    // still starts with the same log and depth.
    EXPECT_NE(s.ctx.gPPDTPath, dir.file("ZN_003. - 12_35.ppdt.txt"));
    EXPECT_EQ(s.ctx.gPPDTPath.rfind(dir.file("ZN_003. - 12_35"), 0), 0u);
    modFileIO::PPDT_CloseLog(s.ctx);

    // A read-out with a decimal comma names the file the same way.
    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "7,50"));
    EXPECT_EQ(s.ctx.gPPDTPath, dir.file("ZN_003. - 7_50.ppdt.txt"));
    modFileIO::PPDT_CloseLog(s.ctx);
    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "0,00"));  // depth 0: named by the time
    // Cutting off the log's part leaves the time and the extension. The time itself cannot be
    // known here, so its length is checked, and that the comma of the read-out did not get into
    // the name.
    const std::string zeroName = s.ctx.gPPDTPath.substr(dir.file("ZN_003. - ").size());
    EXPECT_EQ(zeroName.size(), std::string("hh_nn_ss.ppdt.txt").size()) << zeroName;
    EXPECT_EQ(zeroName.find(','), std::string::npos) << zeroName;
    modFileIO::PPDT_CloseLog(s.ctx);
}

// A log saved under another name takes its GPS track and oxygen readings along; where the new
// place cannot take one, it stays whole where it was and the message names both places.
TEST(SideFiles, FollowTheLogToItsNewNameOrStayWholeWhereTheyWere) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "new place blocked" : "new place free");
        core::ScopedRegionalConvention us(core::RegionalConvention::us());
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.file("stick"));
        std::filesystem::create_directories(dir.file("other"));
        const std::string first = dir.file("stick/ZN_003.lif.raw.bin");
        const std::string saved = dir.file("other/ZN_SAVED.lif.raw.bin");
        const std::string oldTrack = dir.file("stick/ZN_003.lif.gps.txt");
        const std::string newTrack = dir.file("other/ZN_SAVED.lif.gps.txt");
        const std::string track = "Depth\tSignal\tLat\tLong\t\r\n1.000\t2.500\t48.1173\t11.51667\r\n";
        const std::string readings = "\"12\",\"20.95\",\"1234\",\"45.67\",\"0.000\"\r\n";
        Session s;
        s.data.File_FullPath(first);
        // The track is still open when the log is renamed, so the move has to carry along a file
        // that is being written, lines not yet on disk included.
        ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
        modFileIO::GpsTxt_AppendLine(s.ctx, 1.0f, 2.5f, 48.1173f, 11.51667f);
        s.arrays.gDataRow = {0.0f, 0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(modFileIO::AppendO2RealTimeText(s.ctx, 12, 20.95f, 1234.0f, 45.67f));
        if (blocked) {
            // A folder standing under the wanted file name blocks it: neither a new file nor a
            // rename can take its place.
            std::filesystem::create_directories(newTrack);
            std::filesystem::create_directories(saved + ".rt.txt");
        }

        // The follow is given both names and runs before the session learns the new one. The track
        // is closed after that, so its remaining lines must go to wherever the follow left it.
        const std::string told = modFileIO::SideFiles_Follow(s.ctx, first, saved);
        s.data.File_FullPath(saved);
        modFileIO::GpsTxt_Close(s.ctx);
        if (!blocked) {
            EXPECT_EQ(told, "");
            EXPECT_EQ(slurp(newTrack), track);
            EXPECT_EQ(slurp(saved + ".rt.txt"), readings);
            EXPECT_FALSE(std::filesystem::exists(oldTrack));
            EXPECT_FALSE(std::filesystem::exists(first + ".rt.txt"));
            continue;
        }
        EXPECT_EQ(slurp(oldTrack), track);
        EXPECT_EQ(slurp(first + ".rt.txt"), readings);
        // The message has one part for each file that stayed behind, the track first and the
        // readings second, with an empty line between them.
        EXPECT_TRUE(told.starts_with("The GPS track could not be put beside the log as\r\n" + newTrack + "\r\n("))
            << told;
        EXPECT_NE(told.find("It stays beside the log's first name:\r\n" + oldTrack + "\r\n\r\nThe oxygen readings"),
                  std::string::npos)
            << told;
        EXPECT_TRUE(told.ends_with("It stays beside the log's first name:\r\n" + first + ".rt.txt")) << told;
        // Nothing left in the new place but what blocked it (no temporary file).
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("other")),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// A side file follows its log, in a wait (the end of a push), on its writer, or on the sync worker
// where it has none (none is given outside a push): the waiting thread opens and writes nothing in
// the new place. A new place whose disk does not answer is told with that reason, and the file stays
// whole where it was, its later lines going on there: the move left to that disk, once it answers,
// never takes the file away and leaves no copy in the new place.
TEST(SideFiles, FollowTheLogOffTheWaitingThreadAndADeadNewPlaceLeavesThemWhereTheyWere) {
    struct Case {
        const char* name;
        bool writer, dead;
    };
    for (const Case c : {Case{"no writer, new place answering", false, false},
                         Case{"no writer, new place not answering", false, true},
                         Case{"writer, new place answering", true, false},
                         Case{"writer, new place not answering", true, true}}) {
        SCOPED_TRACE(c.name);
        const bool dead = c.dead;
        core::ScopedRegionalConvention us(core::RegionalConvention::us());
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir.file("stick"));
        std::filesystem::create_directories(dir.file("other"));
        const std::string first = dir.file("stick/ZN_003.lif.raw.bin");
        const std::string saved = dir.file("other/ZN_SAVED.lif.raw.bin");
        const std::string oldTrack = dir.file("stick/ZN_003.lif.gps.txt");
        const std::string newTrack = dir.file("other/ZN_SAVED.lif.gps.txt");
        // Records the file calls made under the new place and the thread each came from, and can
        // hold them back, so a disk that does not answer can be played without one.
        testsupport::HeldIo disk(dir.file("other"));
        Session s;
        s.data.File_FullPath(first);
        // The writer gets the same observed calls and the same short limit as the worker below, so
        // both ways of moving the file give up after about 100 milliseconds.
        if (c.writer) {
            s.ctx.writer = std::make_shared<core::FileWriter>();
            s.ctx.writer->setProgressFunction(disk.progressFunction());
            s.ctx.writer->setNotAnsweringAfter(std::chrono::milliseconds(100));
        }
        // The track is opened before anything is held. The old place goes on answering throughout;
        // it is the new one that stops.
        ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
        modFileIO::GpsTxt_AppendLine(s.ctx, 1.0f, 2.5f, 48.1173f, 11.51667f);
        core::SyncWorker worker;
        worker.setSyncFunction(core::syncDescriptor);
        worker.setProgressFunction(disk.progressFunction());
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        if (dead) disk.hold(testsupport::IoCall::Open | testsupport::IoCall::Write | testsupport::IoCall::Rename);
        std::string told;
        {
            // The waiting thread does nothing but ask every millisecond whether the work is done.
            // The scope ends with the follow, so the later append and close run outside the wait.
            core::SyncWaitScope scope(worker, [](const std::function<bool()>& done) {
                while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            told = modFileIO::SideFiles_Follow(s.ctx, first, saved);
        }
        // No call to the new place came from this thread. The check after it makes sure that there
        // were calls at all, as without them the first would hold for nothing.
        EXPECT_TRUE(disk.callsOn(std::this_thread::get_id()).empty());
        EXPECT_FALSE(disk.calls().empty());
        // A line added after the follow shows which file the track now goes to: the new one after
        // a move, the old one after a refusal.
        modFileIO::GpsTxt_AppendLine(s.ctx, 2.0f, 3.5f, 48.1173f, 11.51667f);
        const std::string track =
            "Depth\tSignal\tLat\tLong\t\r\n1.000\t2.500\t48.1173\t11.51667\r\n2.000\t3.500\t48.1173\t11.51667\r\n";
        if (!dead) {
            EXPECT_EQ(told, "");
            EXPECT_EQ(modFileIO::GpsTxt_Close(s.ctx), "");
            EXPECT_EQ(slurp(newTrack), track);
            EXPECT_FALSE(std::filesystem::exists(oldTrack));
            continue;
        }
        // The message is compared whole. It has a single part, since no oxygen readings were taken
        // in this session.
        EXPECT_EQ(told, "The GPS track could not be put beside the log as\r\n" + newTrack + "\r\n(" +
                            modFileIO::kDiskNotAnsweringWhy + ").\r\nIt stays beside the log's first name:\r\n" +
                            oldTrack);
        EXPECT_EQ(s.ctx.gpsTrack.path(), oldTrack);
        // Lets the held calls go on. The abandoned move now runs to its end, and the checks below
        // see what it does by then. Each wait gives up after 10000 steps of a millisecond, so a
        // thread that never ends fails the test instead of hanging it.
        disk.answer();
        for (int i = 0; i < 10000 && worker.leftThreads() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(worker.leftThreads(), 0u);
        // The writer is through what it held (a close asked meanwhile would still find it not answering).
        for (int i = 0; i < 10000 && s.ctx.writer && s.ctx.writer->held(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(modFileIO::GpsTxt_Close(s.ctx), "");
        EXPECT_EQ(slurp(oldTrack), track);
        // Empty means that the late move cleaned up after itself, with no copy and no temporary
        // file left behind.
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("other")));
    }
}

// A disk that fills while the track is recorded: the lines it could not take are written with the
// rest once the track goes to another disk, or once the room is back when it is closed; a disk
// still full at the close is said, with the file's name and the reason.
TEST(SideFiles, TheGpsTrackKeepsTheLinesAFullDiskCouldNotTake) {
    enum class End { Followed, InPlace, StillFull };
    for (const End end : {End::Followed, End::InPlace, End::StillFull}) {
        const bool followed = end == End::Followed;
        SCOPED_TRACE(followed ? "followed the log" : end == End::InPlace ? "closed in place" : "still full");
        core::ScopedRegionalConvention us(core::RegionalConvention::us());
        testsupport::TempDir dir;
        // A disk of one mebibyte, which can be filled for real. Where the machine cannot provide
        // one, the test is skipped, because the full disk is the whole point of it.
        disktest::SmallDisk disk(dir.file("stick"), std::size_t{1} << 20);
        if (!disk.real()) GTEST_SKIP() << disk.why();
        Session s;
        s.data.File_FullPath(disk.file("ZN_003.lif.raw.bin"));
        ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
        std::string track = "Depth\tSignal\tLat\tLong\t\r\n";
        // More lines after the fill than the file's last block has room for.
        for (int p = 0; p < 300; ++p) {
            // The heading and the first five lines come before the fill, the other 295 after it.
            if (p == 5) disk.fill();
            modFileIO::GpsTxt_AppendLine(s.ctx, 0.1f * static_cast<float>(p), 2.5f, 48.1173f, 11.51667f);
            // The expected text is built with the same formatter and region as the track, so the
            // two can differ in the lines kept but not in the rounding.
            track += core::regional::formatNumber(0.1f * static_cast<float>(p), "#0.000") +
                     "\t2.500\t48.1173\t11.51667\r\n";
        }
        std::string where = disk.file("ZN_003.lif.gps.txt");
        if (followed) {
            // The new place is on another disk that has room. The follow must report nothing,
            // although the old disk never took all the lines.
            EXPECT_EQ(modFileIO::SideFiles_Follow(s.ctx, disk.file("ZN_003.lif.raw.bin"),
                                                  dir.file("ZN_003.lif.raw.bin")),
                      "");
            where = dir.file("ZN_003.lif.gps.txt");
        } else if (end == End::InPlace) {
            disk.free();
        }
        const std::string told = modFileIO::GpsTxt_Close(s.ctx);
        if (end == End::StillFull) {
            EXPECT_NE(told.find("The GPS track could not be written whole:\r\n" + where + "\r\n("),
                      std::string::npos)
                << told;
            EXPECT_NE(told.find("lacks some or all of the positions"), std::string::npos) << told;
            continue;
        }
        EXPECT_EQ(told, "");
        const std::string written = slurp(where);
        // The heading and 300 positions make 301 lines.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 301);
        // Compared inside a truth check, so a difference prints the short message and not two
        // texts of 301 lines each.
        EXPECT_TRUE(written == track) << "the track differs from the lines recorded";
    }
}

// The oxygen readings of a push whose disk fills: the file never holds a broken line, a later log of
// the same path continues it, and the close writes every reading, or says which file lacks some.
TEST(SideFiles, OxygenReadingsOnAFullDiskKeepNoBrokenLineAndComeBackWhole) {
    for (const bool stillFull : {false, true}) {
        SCOPED_TRACE(stillFull ? "still full at the close" : "room back at the close");
        core::ScopedRegionalConvention us(core::RegionalConvention::us());
        testsupport::TempDir dir;
        disktest::SmallDisk disk(dir.file("stick"), std::size_t{1} << 20);
        Session s;
        s.data.File_FullPath(disk.file("O2_004.o2.raw.bin"));
        const std::string file = disk.file("O2_004.o2.raw.bin.rt.txt");
        const std::string earlier = "\"0\",\"20.90\",\"1200\",\"45.00\",\"0.000\"\r\n";
        // The file already holds a reading from an earlier log of the same path. It has to stay at
        // the front, with the new readings after it.
        spit(file, earlier);
        s.arrays.gDataRow = {3.456f, 0.0f, 0.0f, 0.0f};
        std::string all = earlier;
        int firstRefused = -1;
        for (int k = 0; k < 300; ++k) {
            if (k == 5) disk.fill();
            // The call returns false once a reading could not be put in the file. The reading is
            // not lost by that: it stays in the expected text, and the close has to bring it.
            if (!modFileIO::AppendO2RealTimeText(s.ctx, k, 20.95f, 1234.0f, 45.67f) && firstRefused < 0)
                firstRefused = k;
            all += "\"" + std::to_string(k) + "\",\"20.95\",\"1234\",\"45.67\",\"3.456\"\r\n";
        }
        // If nothing had been refused the value would still be -1, so this also proves that the
        // disk was full.
        EXPECT_GE(firstRefused, 5);
        EXPECT_NE(modFileIO::O2RealTimeText_Why(s.ctx).find(disk.reason()), std::string::npos)
            << modFileIO::O2RealTimeText_Why(s.ctx);
        // While the disk is full the file holds whole readings only, as recorded.
        const std::string onFullDisk = slurp(file);
        // Being the start of the expected text rules out gaps and changed readings, and ending in
        // a line break rules out half a reading at the end.
        EXPECT_TRUE(all.starts_with(onFullDisk)) << "the file holds a broken reading";
        EXPECT_TRUE(onFullDisk.ends_with("\r\n"));
        if (!stillFull) disk.free();
        const std::string told = modFileIO::O2RealTimeText_Close(s.ctx);
        if (stillFull) {
            EXPECT_TRUE(
                told.starts_with("The oxygen readings could not be written whole:\r\n" + file + "\r\n("))
                << told;
            // A close that fails must leave the file as it was, still in whole readings.
            EXPECT_EQ(slurp(file), onFullDisk);
            continue;
        }
        EXPECT_EQ(told, "");
        EXPECT_TRUE(slurp(file) == all) << "the readings differ from those recorded";
    }
}

// A side file made in a folder that cannot be put on disk (its name could go with a power cut): its
// close says so, with the file and the reason, also where the next file of its kind closes it.
TEST(SideFiles, AFolderThatCannotBePutOnDiskIsToldAtTheClose) {
    enum class Kind { Gps, Oxygen, PorePressure };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Gps, "The GPS track"}, {Kind::Oxygen, "The oxygen readings"}, {Kind::PorePressure, "The pore pressure test file"}};
    for (const auto& entry : kinds) {
        const Kind kind = entry.first;  // a copy: the lambdas below take it (clang 14 takes no binding)
        const char* what = entry.second;
        for (const bool byNextOpen : {false, true}) {
            SCOPED_TRACE(std::string(what) + (byNextOpen ? ", closed by the next open" : ", closed"));
            testsupport::TempDir dir;
            Session s;
            // A folder in which files can be made but which cannot be read. Putting a folder on
            // disk means opening it first, and that is refused here with EACCES.
            testsupport::WriteOnlyFolder folder(dir.file("dropbox"));
            // Without the refusal really in force, the checks below would say nothing.
            ASSERT_TRUE(folder.holds());
            // (A line may be refused already: the file's folder is put on disk when it is made.)
            auto open = [&](const std::string& log) {
                s.data.File_FullPath(log);
                if (kind == Kind::Gps) {
                    ASSERT_TRUE(modFileIO::GpsTxt_Open(s.ctx));
                    modFileIO::GpsTxt_AppendLine(s.ctx, 0.5f, 2.5f, 48.1173f, 11.51667f);
                } else if (kind == Kind::Oxygen) {
                    // The result is left unchecked on purpose, as the first line may already be
                    // refused for the folder's sake.
                    modFileIO::AppendO2RealTimeText(s.ctx, 0, 20.95f, 1234.0f, 45.67f);
                } else {
                    ASSERT_TRUE(modFileIO::PPDT_OpenLog(s.ctx, "12.35"));
                    modFileIO::PPDT_AppendLine(s.ctx, 5, 31.5f);
                }
            };
            auto close = [&] {
                return kind == Kind::Gps      ? modFileIO::GpsTxt_Close(s.ctx)
                       : kind == Kind::Oxygen ? modFileIO::O2RealTimeText_Close(s.ctx)
                                              : modFileIO::PPDT_CloseLog(s.ctx);
            };
            open(folder.file("ZN_003.lif.raw.bin"));
            // Each kind builds its name in its own way: the track replaces .raw.bin, the readings
            // add to the full name, and the pressure test puts the depth after the title.
            const std::string file = kind == Kind::Gps      ? folder.file("ZN_003.lif.gps.txt")
                                     : kind == Kind::Oxygen ? folder.file("ZN_003.lif.raw.bin.rt.txt")
                                                            : folder.file("ZN_003. - 12_35.ppdt.txt");
            ASSERT_TRUE(std::filesystem::exists(file));
            std::string told;
            if (byNextOpen) {
                // Opening the next log, in an ordinary folder, closes the first file. There is no
                // return value to carry the message then, so it goes to the operator's prompt, and
                // the second file's own close has nothing to tell.
                open(dir.file("ZN_004.lif.raw.bin"));
                told = s.prompter.lastMessage();
                EXPECT_EQ(close(), "");
            } else {
                told = close();
            }
            // The reason names the file whose folder failed and gives the system's text for the
            // error, and both ways of closing must give the same wording.
            EXPECT_TRUE(told.starts_with(std::string(what) + " could not be written whole:\r\n" + file +
                                         "\r\n(cannot put the folder of " + file +
                                         " on disk: " + std::strerror(EACCES) + ")."))
                << told;
        }
    }
}

}  // namespace
