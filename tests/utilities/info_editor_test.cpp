/*
 * Drives the info editor's save over real log files in a temporary folder and reads the results
 * back key by key or byte by byte. InfoEdit_LoadTemplate fills the rows from one log, a test ticks
 * what should change, and InfoEdit_Save asks for a typed confirmation before it edits the targets
 * in turn. Ordinary logs must end up with a trailer that equals the length of their text part, so
 * that they open without a message. HD-board logs have no trailer and must keep the bytes after
 * the text part unchanged. The last test covers the trailer and line-list helpers on their own.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "core/number_text.h"
#include "core/regional.h"
#include "logfiles/raw_log_file.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/info_editor.h"
#include "utilities/rawlog_edit.h"

namespace {

namespace fs = std::filesystem;
using utiltest::key;

// Holds everything one save needs. The values stay as they are between saves, so a second save in
// the same test repeats the edits ticked for the first unless the test changes them.
struct EditorRig {
    testsupport::TempDir dir;
    utiltest::Session session;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    int beeps = 0;
    // Members are initialised in the order they are declared, so the session, prompter, desktop
    // and beep counter have to stand above this line. The beep callback captures this, so a copied
    // rig would still count beeps in the original.
    utilities::InfoEditServices services{prompter, desktop, &session.log, [this] { ++beeps; }, {}};
    utilities::InfoEditValues values;

    std::string log(const std::string& name, const utiltest::LogSpec& spec = {}) {
        const std::string p = dir.file(name);
        utiltest::writeLog(p, spec);
        return p;
    }
    // Queues one accepted answer for each call. Tests that refuse the confirmation, or spell it
    // differently, queue their own answer and call InfoEdit_Save directly.
    utilities::InfoEditOutcome save(const std::vector<std::string>& targets) {
        prompter.answerText(std::string("Yes"));
        return utilities::InfoEdit_Save(targets, values, services);
    }
    // Reads the depths back from the DEPTH text in the log, not from anything the save returned,
    // so the checks see what was really written.
    std::vector<float> depths(const std::string& path) {
        std::vector<float> d;
        core::modTools::SplitToSingles(key(path, "DATA", "DEPTH"), d);
        return d;
    }
};

TEST(InfoEditor, TemplateFillsRowsByUnits) {
    EditorRig rig;
    const std::string ft = rig.log("ft.lif.raw.bin");
    const std::string m = rig.log("m.lif.raw.bin", utiltest::LogSpec{}.inMetres());
    std::string error;
    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(ft, rig.values, error)) << error;
    EXPECT_EQ(rig.values.keyNames[0], "Site");
    EXPECT_EQ(rig.values.values[0], "Example site");
    EXPECT_EQ(rig.values.keyNames[4], "Y Coord.");
    // The caption of row 6 follows the unit of the loaded log, and loading another log over the
    // same values replaces it.
    EXPECT_EQ(rig.values.keyNames[6], "Elevation (ft)");
    EXPECT_EQ(rig.values.keyNames[7], "Coord. System");
    EXPECT_EQ(rig.values.notesCaption, "Notes");
    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(m, rig.values, error));
    EXPECT_EQ(rig.values.keyNames[6], "Elevation (m)");

    // Ticked first so that the check below proves Clear removes ticks as well as captions. A tick
    // left behind would let the next save write a row the user can no longer see.
    rig.values.modify[0] = true;
    utilities::InfoEdit_Clear(rig.values);
    EXPECT_EQ(rig.values.keyNames[3], "-");
    EXPECT_FALSE(rig.values.modify[0]);
    EXPECT_EQ(rig.values.notesCaption, "Notes");  // the notes row stays

    EXPECT_FALSE(utilities::InfoEdit_LoadTemplate(rig.dir.file("none.lif.raw.bin"), rig.values, error));
}

// A header that grows, Notes holding the marker's words and longer than any
// old read buffer, an empty elevation: the trailer follows the text and the
// log opens without the corruption message.
TEST(InfoEditor, KeyEditsKeepTheLogWhole) {
    EditorRig rig;
    const std::string p = rig.log("a.lif.raw.bin");
    std::string error;
    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(p, rig.values, error));
    // The marker's words stand in the middle of a line here. Only a line that is the marker as a
    // whole ends the text part, so a plain search for the words would stop inside the notes.
    std::string notes = "Pump Appended at 3 ft; DATA=Binary Appended by hand. ";
    while (notes.size() < 700) notes += "More notes. ";
    rig.values.values[0] = "A much longer site name than before, to grow the header";
    rig.values.modify[0] = true;
    // An empty elevation is written as zero in both units: 0 under the log's own unit and 0.000
    // under the converted one, which is printed with three decimals.
    rig.values.values[6] = "";
    rig.values.modify[6] = true;
    rig.values.notes = notes;
    rig.values.modifyNotes = true;

    const auto out = rig.save({p});
    ASSERT_EQ(out.edited.size(), 1u) << (out.failed.empty() ? "" : out.failed[0].second);
    const auto shape = utiltest::shapeOf(p);
    EXPECT_EQ(shape.trailer, shape.textLength);
    EXPECT_TRUE(utiltest::opensSilently(p));
    EXPECT_EQ(key(p, "INFO", "Site"), rig.values.values[0]);
    // The notes were built with a space at the end, and the value reads back without it, so the
    // expected text is trimmed the same way.
    EXPECT_EQ(key(p, "INFO", "Notes"), notes.substr(0, notes.find_last_not_of(' ') + 1));
    EXPECT_EQ(key(p, "GPS", "Altitude_Ft"), "0");
    EXPECT_EQ(key(p, "GPS", "Altitude_M"), "0.000");
    EXPECT_EQ(rig.desktop.recycled, std::vector<std::string>{p + ".backup"});
    EXPECT_EQ(rig.prompter.lastMessage().rfind("Operation Complete", 0), 0u);
    EXPECT_NE(rig.prompter.lastMessage().find(p), std::string::npos);
}

TEST(InfoEditor, ElevationTwinsFromMetres) {
    EditorRig rig;
    const std::string p = rig.log("m.lif.raw.bin", utiltest::LogSpec{}.inMetres());
    std::string error;
    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(p, rig.values, error));
    // The log is in metres, so 10 is stored as typed and the feet key is worked out: 10 / 0.3048 =
    // 32.808 with three decimals.
    rig.values.values[6] = "10";
    rig.values.modify[6] = true;
    ASSERT_EQ(rig.save({p}).edited.size(), 1u);
    EXPECT_EQ(key(p, "GPS", "Altitude_M"), "10");
    EXPECT_EQ(key(p, "GPS", "Altitude_Ft"), "32.808");
}

TEST(InfoEditor, DepthShiftBelowThreshold) {
    EditorRig rig;
    // 0 .. 30 ft at 0.1
    const std::string p = rig.log("a.lif.raw.bin", utiltest::LogSpec{}.pts(301).by(0.1f));
    rig.values.depthShift = true;  // amount 3 below 16 by design
    ASSERT_EQ(rig.save({p}).edited.size(), 1u);
    const auto d = rig.depths(p);
    ASSERT_EQ(d.size(), 301u);
    // The threshold itself belongs to the shifted part. Sample 159 at 15.9 stays, sample 160 at
    // 16.0 moves to 19.0, and the last one goes from 30 to 33, which leaves a gap in the depths
    // between 15.9 and 19.0.
    EXPECT_FLOAT_EQ(d[159], 15.9f);
    EXPECT_FLOAT_EQ(d[160], 19.0f);
    EXPECT_FLOAT_EQ(d[300], 33.0f);
    EXPECT_EQ(key(p, "STATS", "Depth_Max_Ft"), "33");
    // The expected text is computed in single precision through the same formatter, because a
    // hand-written decimal could differ in its last digits.
    EXPECT_EQ(key(p, "STATS", "Depth_Max_M"), core::formatGeneral(33.0f * 0.3048f));
    const auto shape = utiltest::shapeOf(p);
    EXPECT_EQ(shape.trailer, shape.textLength);

    // A threshold below the whole log changes nothing, Depth_Max included.
    rig.values.shiftBelow = "100";
    const std::string before = key(p, "DATA", "DEPTH");
    ASSERT_EQ(rig.save({p}).edited.size(), 1u);
    // Compared as text and not as numbers, so a save that only reformatted the depths would fail
    // too.
    EXPECT_EQ(key(p, "DATA", "DEPTH"), before);
    EXPECT_EQ(key(p, "STATS", "Depth_Max_Ft"), "33");
}

TEST(InfoEditor, MultiplierOnAFeetLog) {
    EditorRig rig;
    const std::string p = rig.log("a.lif.raw.bin", utiltest::LogSpec{}.pts(26).by(1.0f));
    ASSERT_EQ(key(p, "STATS", "Depth_Max_Ft"), "25");
    rig.values.depthMultiplier = true;  // 0.8
    ASSERT_EQ(rig.save({p}).edited.size(), 1u);
    // The deepest sample goes from 25 to 25 * 0.8 = 20 ft, and the metre key follows from the new
    // value: 20 * 0.3048 = 6.096.
    EXPECT_EQ(key(p, "STATS", "Depth_Max_Ft"), "20");
    EXPECT_EQ(key(p, "STATS", "Depth_Max_M"), "6.096");
    EXPECT_FLOAT_EQ(rig.depths(p).back(), 20.0f);
    EXPECT_TRUE(utiltest::opensSilently(p));
}

TEST(InfoEditor, DayShiftAcrossTheYear) {
    EditorRig rig;
    const std::string p = rig.log("a.lif.raw.bin");
    utiltest::setKey(p, "INFO", "Time_Start", "2015-01-01 00:30:00");
    utiltest::setKey(p, "INFO", "Time_Stop", "2015-01-01 01:10:00");
    std::string e;
    // setKey changes the header without touching the trailer, so the trailer is set again here.
    // The save then starts from a log whose parts agree.
    ASSERT_TRUE(utilities::RawLog_FixTrailer(p, e)) << e;
    rig.values.editDay = true;
    ASSERT_EQ(rig.save({p}).edited.size(), 1u);
    // The default shift is one day back. Only the date moves, through the month and the year,
    // while the time of day stays.
    EXPECT_EQ(core::regional::parseDate(key(p, "INFO", "Time_Start")), (core::DateTime{2014, 12, 31, 0, 30, 0}));
    EXPECT_EQ(core::regional::parseDate(key(p, "INFO", "Time_Stop")), (core::DateTime{2014, 12, 31, 1, 10, 0}));
}

// The shifted times are written in the form of this machine's language and read back as the
// same instant, at 12 AM too, whatever its marks and date format.
TEST(InfoEditor, DayShiftUnderEveryLanguage) {
    for (const char* locale : {"C", "en_GB.UTF-8", testsupport::kPersian, testsupport::kThai,
                               testsupport::kHindi, testsupport::kArabic}) {
        // newlocale returns null for a locale that is not installed. The probe is freed at once,
        // since only the answer matters and the convention is built from the name.
        locale_t probe = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) continue;  // not on this machine
        freelocale(probe);
        SCOPED_TRACE(locale);
        // Declared before the rig, so it is in force for the save and for the parsing below, and
        // is lifted only after the rig is gone. Writing under one convention and reading under
        // another would test nothing.
        core::ScopedRegionalConvention on(core::RegionalConvention::fromLocale(locale));
        EditorRig rig;
        const std::string p = rig.log("a.lif.raw.bin");
        utiltest::setKey(p, "INFO", "Time_Start", "2014-03-08 00:30:00");
        utiltest::setKey(p, "INFO", "Time_Stop", "2014-03-08 16:50:54");
        std::string e;
        ASSERT_TRUE(utilities::RawLog_FixTrailer(p, e)) << e;
        rig.values.editDay = true;
        ASSERT_EQ(rig.save({p}).edited.size(), 1u);
        const std::string start = key(p, "INFO", "Time_Start"), stop = key(p, "INFO", "Time_Stop");
        // The two times cover both halves of the day: 00:30 is the 12 AM case and 16:50:54 needs
        // its afternoon kept. Losing either mark would move the result by twelve hours.
        EXPECT_EQ(core::regional::parseDate(start), (core::DateTime{2014, 3, 7, 0, 30, 0})) << start;
        EXPECT_EQ(core::regional::parseDate(stop), (core::DateTime{2014, 3, 7, 16, 50, 54})) << stop;
        EXPECT_EQ(stop.find('?'), std::string::npos) << stop;
    }
}

TEST(InfoEditor, DepthCutoffWritesAShorterLog) {
    EditorRig rig;
    const std::string p = rig.log("L7.lif.raw.bin", utiltest::LogSpec{}.pts(301).by(0.1f));
    rig.values.depthCutoff = true;  // 25.0
    auto dateText = [] {
        const auto today = core::localNow();
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year, today.month, today.day);
        return std::string(date);
    };
    // The date is taken before and after the save, and the notes may carry either one, so a run
    // across midnight does not fail.
    const std::string dayBefore = dateText();
    const auto out = rig.save({p});
    const std::string dayAfter = dateText();
    ASSERT_EQ(out.edited.size(), 1u) << (out.failed.empty() ? "" : out.failed[0].second);
    const std::string cut = rig.dir.file("L7_cutoff.lif.raw.bin");
    // The new log's name gets _cutoff before the .lif.raw.bin ending, and a text file with the
    // same stem is written beside it.
    ASSERT_EQ(out.cutoffLogs, std::vector<std::string>{cut});
    EXPECT_TRUE(fs::exists(rig.dir.file("L7_cutoff.lif.dat.txt")));
    // At 0.1 ft a step, index 250 lies at 25.0 ft. The new log gives 250 as its Data_Points, and
    // both its last depth and its Depth_Max_Ft are 25.
    EXPECT_EQ(key(cut, "DATA_INFO", "Data_Points"), "250");
    EXPECT_FLOAT_EQ(rig.depths(cut).back(), 25.0f);
    EXPECT_EQ(key(cut, "STATS", "Depth_Max_Ft"), "25");
    // Stamped with the day of the edit (midnight may pass while it runs).
    const std::string notes = key(cut, "INFO", "Notes");
    EXPECT_TRUE(notes.rfind(dayBefore + ": Depth cutoff", 0) == 0 || notes.rfind(dayAfter + ": Depth cutoff", 0) == 0)
        << notes;
    EXPECT_EQ(key(cut, "DATA_INFO", "Wave_Delay"), key(p, "DATA_INFO", "Wave_Delay"));
    EXPECT_TRUE(utiltest::opensSilently(cut));
    // Only the edited log had a backup to recycle; the cut-off log is a new file.
    EXPECT_EQ(rig.desktop.recycled.size(), 1u);

    // Deeper than the log: no cut-off log, the edit itself still completes.
    const std::string q = rig.log("L8.lif.raw.bin", utiltest::LogSpec{}.pts(301).by(0.1f));
    // The log ends at 30 ft, so a cutoff at 40 has nothing to remove. The cutoff stays ticked from
    // the first save.
    rig.values.cutoff = "40";
    const auto out2 = rig.save({q});
    EXPECT_EQ(out2.edited.size(), 1u);
    EXPECT_TRUE(out2.cutoffLogs.empty());
    EXPECT_FALSE(fs::exists(rig.dir.file("L8_cutoff.lif.raw.bin")));
    EXPECT_EQ(rig.desktop.recycled.size(), 2u);
}

TEST(InfoEditor, RefusedConfirmationWritesNothing) {
    EditorRig rig;
    const std::string p = rig.log("a.lif.raw.bin");
    const std::string before = utiltest::slurp(p);
    rig.values.values[0] = "X";
    rig.values.modify[0] = true;
    rig.values.depthCutoff = true;
    // The empty optional stands for a cancelled prompt. It must be treated like a wrong answer:
    // not confirmed, a message, and no write or backup.
    for (std::optional<std::string> answer : {std::optional<std::string>("no"), std::optional<std::string>()}) {
        rig.prompter.answerText(answer);
        const auto out = utilities::InfoEdit_Save({p}, rig.values, rig.services);
        EXPECT_FALSE(out.confirmed);
        EXPECT_EQ(rig.prompter.lastMessage(), "Input not accepted, no changes made.");
    }
    // With the cutoff ticked, the question has to name the extra files the save would create, so
    // that the user knows about them before answering.
    EXPECT_NE(rig.prompter.records()[0].text.find("_cutoff.lif.raw.bin & *_cutoff.lif.dat.txt"), std::string::npos);
    EXPECT_EQ(utiltest::slurp(p), before);
    EXPECT_FALSE(fs::exists(p + ".backup"));

    // "yES" is accepted; an empty list beeps.
    rig.prompter.answerText(std::string("yES"));
    EXPECT_TRUE(utilities::InfoEdit_Save({}, rig.values, rig.services).confirmed);
    EXPECT_EQ(rig.beeps, 1);
}

// Missing, a bad date, a block that does not fit the file, an earlier backup
// the user keeps: each is named with its reason and left as it was (the log
// that does not fit gets no backup: it is refused before anything is
// written); the good log is edited.
TEST(InfoEditor, FailuresAreNamedAndKeepTheirBackup) {
    EditorRig rig;
    const std::string good = rig.log("good.lif.raw.bin");
    const std::string badDate = rig.log("date.lif.raw.bin");
    utiltest::setKey(badDate, "INFO", "Time_Start", "not a date");
    const std::string broken = rig.log("broken.lif.raw.bin");
    // Two extra bytes at the end are enough: the length of the file no longer agrees with what the
    // header says about the waveform block.
    utiltest::spit(broken, utiltest::slurp(broken) + "xx");
    const std::string kept = rig.log("kept.lif.raw.bin");
    utiltest::spit(kept + ".backup", "old backup");
    const std::string missing = rig.dir.file("missing.lif.raw.bin");
    // Only one yes-or-no answer is queued, for the one log that already has a backup beside it.
    rig.prompter.answerBool(false);  // do not replace kept's backup

    rig.values.editDay = true;
    // The good log comes last on purpose. It is edited only if the four failures before it do not
    // end the run, and the failures are then listed in the order of the targets.
    const auto out = rig.save({missing, badDate, broken, kept, good});
    EXPECT_EQ(out.edited, std::vector<std::string>{good});
    ASSERT_EQ(out.failed.size(), 4u);
    EXPECT_EQ(out.failed[0].first, missing);
    EXPECT_EQ(out.failed[1].second, "Time_Start is not a date");
    EXPECT_EQ(out.failed[2].second, "the waveform block does not fit the file's length");
    EXPECT_FALSE(fs::exists(broken + ".backup"));
    EXPECT_EQ(utiltest::slurp(kept + ".backup"), "old backup");
    EXPECT_EQ(rig.desktop.recycled, std::vector<std::string>{good + ".backup"});
    const std::string msg = rig.prompter.lastMessage();
    EXPECT_EQ(msg.rfind("Operation Complete", 0), 0u);
    EXPECT_NE(msg.find(missing + ": file not found"), std::string::npos);
    // In the closing message the edited logs stand before the failed ones.
    EXPECT_LT(msg.find(good), msg.find(missing));
}

// Where the text part of a raw log ends: just past its first "DATA=Binary Appended" line.
std::size_t textEnd(const std::string& path) {
    // Gives npos when there is no marker line. Callers have to check for that before they use the
    // result as an offset, as the HD test does with its ASSERT_NE lines.
    logfiles::BinaryFile f(path, logfiles::BinaryFile::Mode::Read);
    const auto end = logfiles::findTextEnd(f);
    return end ? static_cast<std::size_t>(*end) : std::string::npos;
}

// An HD-board log: the header word and records after the text part, no trailer. One of its records
// reads as an end-of-header line, another ends in bytes a trailer would overwrite.
std::string hdLog(testsupport::TempDir& dir, const std::string& name) {
    const std::string p = dir.file(name);
    std::string bytes = utiltest::slurp(std::string(RYN_TEST_DATA_DIR) + "/saved_logs/SV_HD.lif.raw.bin");
    // The marker line with the line breaks on both sides is 2 + 20 + 2 = 24 bytes, so end is the
    // offset of the first byte after the text part. The saved log has to contain that line, or the
    // offset is meaningless.
    const std::size_t end = bytes.find("\r\nDATA=Binary Appended\r\n") + 24;
    // The 32-bit little-endian header word right after the text part tells how many fields a
    // record has. At 4 bytes a field, the records added below must be exactly 4 * fields bytes
    // long or the reader would lose its place.
    const int fields = logfiles::hdFieldCount(logfiles::readInt32LE(reinterpret_cast<const unsigned char*>(&bytes[end])));
    std::string record = "\r\nDATA=Binary Appended\r\n";
    record.resize(static_cast<std::size_t>(4 * fields), 'x');
    bytes += record;
    // The second record is zeros with 01 02 03 04 as its last four bytes, which makes it easy to
    // see if anything was written over the end of the file.
    bytes += std::string(static_cast<std::size_t>(4 * fields - 4), '\0') + "\x01\x02\x03\x04";
    utiltest::spit(p, bytes);
    return p;
}

// Info Editor on HD-board logs: a Site, the Notes and a GPS key written give the file byte for byte
// as it was but for those lines, its records whole after the new text part and no trailer written
// over its last record; the log reopens with every record. The depth edits and the cutoff, which
// would part the header from the depths its records hold, are refused with the log untouched.
TEST(InfoEditor, HdLogsKeepTheirRecordsByteForByte) {
    EditorRig rig;
    const std::string p = hdLog(rig.dir, "HD_1.lif.raw.bin");
    const std::string before = utiltest::slurp(p);
    const std::size_t end0 = textEnd(p);
    ASSERT_NE(end0, std::string::npos);
    // The bytes from the end of the text part onward, header word included. After the edit they
    // must follow the new text part unchanged, although their offset in the file has moved.
    const std::string block = before.substr(end0);
    const logfiles::HdRecords records0 = logfiles::readHdRecords(p, static_cast<std::int64_t>(end0));
    ASSERT_EQ(records0.status, logfiles::HdRecords::Status::Ok);

    // Setting the trailer of an HD log writes nothing.
    std::string error;
    EXPECT_TRUE(utilities::RawLog_FixTrailer(p, error)) << error;
    EXPECT_EQ(utiltest::slurp(p), before);

    ASSERT_TRUE(utilities::InfoEdit_LoadTemplate(p, rig.values, error)) << error;
    ASSERT_EQ(rig.values.values[0], "North yard");
    ASSERT_EQ(rig.values.keyNames[6], "Elevation (ft)");
    rig.values.values[0] = "South yard, by the gate";
    rig.values.modify[0] = true;
    rig.values.values[7] = "UTM 32N";
    rig.values.modify[7] = true;
    const auto out = rig.save({p});
    ASSERT_EQ(out.edited, std::vector<std::string>{p}) << (out.failed.empty() ? "" : out.failed[0].second);

    const std::string after = utiltest::slurp(p);
    const std::size_t end1 = textEnd(p);
    ASSERT_NE(end1, std::string::npos);
    // The expected text is built from the old one by replacing just two lines. Comparing the whole
    // text part shows that no other key was added, dropped or reordered.
    std::string expected = before.substr(0, end0);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Site=North yard\r\n", "Site=South yard, by the gate\r\n"},
                                   {"CoordSystem=WGS-84\r\n", "CoordSystem=UTM 32N\r\n"}}) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(after.substr(0, end1), expected);
    EXPECT_EQ(after.substr(end1), block) << "the HD records changed";
    EXPECT_EQ(rig.desktop.recycled, std::vector<std::string>{p + ".backup"});
    EXPECT_TRUE(utiltest::opensSilently(p));
    // Read from the new end of the text part. The records are compared with those read before the
    // edit, so the one that looks like a marker line must not have been taken for the end of the
    // header.
    const logfiles::HdRecords records1 = logfiles::readHdRecords(p, static_cast<std::int64_t>(end1));
    EXPECT_EQ(records1.records, records0.records);
    EXPECT_EQ(records1.values.size(), records0.values.size());
    fs::remove(p + ".backup");  // taken by the recycle bin

    // The depth edits and the cutoff: refused, nothing written, no backup left.
    struct Refusal {
        const char* what;
        std::function<void(utilities::InfoEditValues&)> tick;
        const char* reason;
    };
    const Refusal refusals[] = {
        {"depth shift", [](auto& v) { v.depthShift = true; },
         "the depth edits do not apply to an HD-board log (its depths are in its records)"},
        {"depth offset", [](auto& v) { v.depthOffset = true; },
         "the depth edits do not apply to an HD-board log (its depths are in its records)"},
        {"depth cutoff", [](auto& v) { v.depthCutoff = true; }, "the depth cutoff does not apply to an HD-board log"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // A fresh copy for each case, so that only one depth edit is ticked at a time. The key
        // edits from before stay ticked in it, and the refusal covers the whole save for that log,
        // not only its depth part.
        utilities::InfoEditValues v = rig.values;
        r.tick(v);
        rig.prompter.answerText(std::string("yes"));
        const auto refused = utilities::InfoEdit_Save({p}, v, rig.services);
        ASSERT_EQ(refused.failed.size(), 1u);
        EXPECT_EQ(refused.failed[0].second, r.reason);
        EXPECT_EQ(utiltest::slurp(p), after);
        EXPECT_FALSE(fs::exists(p + ".backup"));
    }
}

TEST(RawLogEdit, TrailerSkipsMarkerWordsInTheHeader) {
    testsupport::TempDir dir;
    const std::string p = dir.file("a.lif.raw.bin");
    utiltest::writeLog(p, utiltest::LogSpec{}.withNotes("Appended Appended DATA=Binary Appended"));
    utiltest::setKey(p, "INFO", "Site", std::string(12000, 'S'));  // the marker moves past 10,000 bytes
    const auto stale = utiltest::shapeOf(p);
    // Makes sure the long Site really left the trailer out of date. Without this check the test
    // could pass even if RawLog_FixTrailer did nothing.
    ASSERT_NE(stale.trailer, stale.textLength);
    std::string error;
    ASSERT_TRUE(utilities::RawLog_FixTrailer(p, error)) << error;
    const auto fixed = utiltest::shapeOf(p);
    EXPECT_EQ(fixed.trailer, fixed.textLength);

    utiltest::spit(dir.file("text.lif.raw.bin"), "[INFO]\r\nSite=x\r\n");
    // A file without a marker line has no text end to record, so the call returns false and the
    // file must keep its exact bytes.
    EXPECT_FALSE(utilities::RawLog_FixTrailer(dir.file("text.lif.raw.bin"), error));
    EXPECT_EQ(utiltest::slurp(dir.file("text.lif.raw.bin")), "[INFO]\r\nSite=x\r\n");

    // The list ends at the first empty line, so c is dropped, and the line break after the last
    // entry does not add an empty one.
    EXPECT_EQ(utilities::ListLines("a\r\nb\r\n\r\nc\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(utilities::ListLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
