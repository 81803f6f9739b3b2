/*
 * Saves callouts as numbered sections of a plot file and loads them back, checking the file's text
 * and the display calls that follow. SchemeSession ties a temporary log path to a recording
 * display, and the tests either save from its callouts or write a plot file by hand. Saving
 * compares the current callouts with the stored schemes, so what earlier saves left in the file
 * decides whether a section is added. One test holds the disk to check which thread touches it,
 * and the last feeds in damaged files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "core/number_text.h"
#include "core/sync_worker.h"
#include "logfiles/plot_scheme.h"
#include "rawlog_fixture.h"
#include "support/held_io.h"
#include "support/quiet_plot_file_hooks.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

namespace {

using rawlogtest::Session;

// Every display call the loaders make, as text.
struct RecordingDisplay : testsupport::QuietPlotFileHooks {
    // Calls go into one list in the order they arrive, so a test can check the sequence as well as
    // the arguments.
    std::vector<std::string> calls;
    std::vector<std::string> choice;
    // Stays -1 until a choice is shown.
    int selected = -1;
    void Callouts_Clear(int mode) override { calls.push_back("clear " + std::to_string(mode)); }
    void Wave_PlotREorBlank(int i) override { calls.push_back("re/blank " + std::to_string(i)); }
    void Cursor_ShowIndex(std::int16_t a, std::int16_t b, int r) override {
        calls.push_back("index " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(r));
    }
    void Cursor_GoToDepth(float a, float b, int r) override {
        calls.push_back("depth " + core::formatGeneral(a) + " " + core::formatGeneral(b) + " " +
                        std::to_string(r));
    }
    void Callout_Capture(int slot, int mode) override {
        calls.push_back("capture " + std::to_string(slot) + " " + std::to_string(mode));
    }
    void showPlotChoice(const std::vector<std::string>& entries, int sel) override {
        choice = entries;
        selected = sel;
    }
};

struct SchemeSession : Session {
    testsupport::TempDir dir;
    RecordingDisplay display;
    // The plot file's name follows from this path: ZN_001.lif.raw.bin goes with ZN_001.lif.plt in
    // the same folder.
    SchemeSession() { data.File_FullPath(dir.file("ZN_001.lif.raw.bin")); }
    std::string plt() const { return dir.file("ZN_001.lif.plt"); }
    std::string save(bool quiet = false) { return modFileIO::SavePlotScheme(ctx, quiet); }
    // Sets two callouts: number 0 spans indices 3 to 7 and depths 1.5 to 2.5, and number 1 is the
    // RE callout, marked by -666 at both ends in place of a depth.
    void callouts() {
        data.Callout_Index(0, 0, 3);
        data.Callout_Index(0, 1, 7);
        data.Callout_Range(0, 0, 1.5f);
        data.Callout_Range(0, 1, 2.5f);
        data.Callout_Caption(0, "Sand");
        // The page prefix up to the lone \r is not stored. The line break inside the note is
        // stored as the character \x03, since a value must stay on one line of the file.
        data.Callout_Note(0, "Note 1:\rfirst\r\nsecond");
        settings.setChecked("Callout", "chkTxt", true, 0);
        data.Callout_Range(1, 0, -666.0f);
        data.Callout_Range(1, 1, -666.0f);
        data.Callout_Caption(1, "RE");
    }
};

TEST(PlotScheme, PagePrefixRemoval) {
    EXPECT_EQ(modFileIO::StripPagePrefix(modFileIO::CalloutNotePrefix(1) + "\nthe text"), "\nthe text");
    EXPECT_EQ(modFileIO::StripPagePrefix("the text\rmore"), "the text\rmore");
    // Starts like a prefix but has no colon after the number, so nothing is removed.
    EXPECT_EQ(modFileIO::StripPagePrefix("Note 2 the text\r"), "Note 2 the text\r");
}

TEST(PlotScheme, SavedTwiceIdenticalGivesOneSection) {
    SchemeSession s;
    s.callouts();
    EXPECT_EQ(s.save(), "PLOT_1");
    EXPECT_TRUE(s.prompter.records().empty());  // the first scheme is "Field" without a question
    // Nothing has changed since the first save, so no section is added and the returned name is
    // empty.
    EXPECT_EQ(s.save(), "");
    const std::string text = rawlogtest::slurp(s.plt());
    EXPECT_EQ(text.find("[PLOT_2]"), std::string::npos);
    EXPECT_NE(
        text.find(
            "Label=Field\r\nIndex C0=3,7\r\nRange C0=1.5,2.5\r\nNote C0=Sand\r\nText C0=first\x03second\r\n"
            "Index C1=0,0\r\nRange C1=-666,-666\r\nNote C1=RE\r\nText C1= \r\n"),
        std::string::npos)
        << text;

    // A changed caption makes a new scheme, with the label asked for.
    s.data.Callout_Caption(0, "Clay");
    // The answer must be queued before the save, which asks for the label while it runs.
    s.prompter.answerText(std::string("second"));
    EXPECT_EQ(s.save(), "PLOT_2");
    EXPECT_EQ(s.prompter.lastMessage(), "Input label for this plot scheme, or leave blank");
    EXPECT_NE(rawlogtest::slurp(s.plt()).find("Label=second"), std::string::npos);
}

// The schemes stored are read, and the new one written, by the disk's own work: the thread that
// saves (the window thread) makes no call on the log's folder and keeps its waits going. A disk
// that stops keeps no scheme, and leaves nothing when it answers at last; one that answers later
// is waited for. The same save then stores the scheme.
TEST(PlotScheme, TheSchemeFileIsReadAndWrittenOffTheSavingThread) {
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops ? "the disk stops" : "the disk answers later");
        SchemeSession s;
        s.callouts();
        testsupport::HeldIo disk(s.dir.path().string());
        core::SyncWorker worker;
        worker.setProgressFunction(disk.progressFunction());
        // The disk that answers later is only ever waited for.
        worker.setNotAnsweringAfter(std::chrono::milliseconds(stops ? 100 : testsupport::kStateWaitMs));
        const auto saver = std::this_thread::get_id();
        const auto everyCall = testsupport::IoCalls::all() | testsupport::IoCalls::reads();
        int waitedWhileHeld = 0;
        std::string saved;
        // The hold comes before the save, so the first call on the folder is already caught.
        disk.hold(everyCall);
        {
            // This function is the saving thread's wait: it loops until the work is done and
            // counts the turns during which a call is held. At the twentieth such turn the slow
            // disk is answered, once, because the count passes 20 a single time. The stopped disk
            // gets no answer here, so the save has to give up by itself.
            core::SyncWaitScope wait(worker, [&](const std::function<bool()>& done) {
                while (!done()) {
                    if (disk.heldNow() > 0 && ++waitedWhileHeld == 20 && !stops) disk.answer(everyCall);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            // Should the saving thread itself wait on the held disk, the disk answers after a while:
            // the test then fails on what that thread did rather than hang.
            std::promise<void> returned;
            std::thread rescue([&disk, everyCall, over = returned.get_future()] {
                if (over.wait_for(std::chrono::milliseconds(testsupport::kStateWaitMs)) ==
                    std::future_status::timeout)
                    disk.answer(everyCall);
            });
            saved = s.save(true);
            // Must come before the join: it wakes the rescue thread at once, where otherwise the
            // join would last until the timeout.
            returned.set_value();
            rescue.join();
        }
        // Shows that a call really was held while the saving thread kept turning; without it the
        // check on that thread could pass with nothing tested.
        EXPECT_GT(waitedWhileHeld, 0);
        for (const auto& call : disk.callsOn(saver, everyCall))
            ADD_FAILURE() << "the saving thread called " << call.function << " on " << call.path;
        if (stops) {
            EXPECT_EQ(saved, "");
            // Lets the abandoned work run on. The loop below then waits for the left threads and
            // the outstanding disk work to finish, because a file written late would be missed if
            // existence were checked too early.
            disk.answer(everyCall);
            for (int i = 0;
                 i < testsupport::kStateWaitMs && (worker.leftThreads() > 0 || core::diskWorkOut() > 0); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_FALSE(std::filesystem::exists(s.plt()));
            saved = s.save(true);
        }
        EXPECT_EQ(saved, "PLOT_1");
        EXPECT_NE(rawlogtest::slurp(s.plt()).find("[PLOT_1]\r\n"), std::string::npos);
    }
}

TEST(PlotScheme, StoredWithoutIndicesComparesDepthsToOneDecimal) {
    SchemeSession s;
    // The section has no Index line, so depths decide. To one decimal 1.52 and 2.48 are 1.5 and
    // 2.5, which match the callout; 2.6 below does not and makes a second scheme.
    rawlogtest::spit(s.plt(), "[PLOT_1]\r\nRange C0=1.52,2.48\r\nNote C0=Sand\r\n");
    s.data.Callout_Range(0, 0, 1.5f);
    s.data.Callout_Range(0, 1, 2.5f);
    s.data.Callout_Caption(0, "Sand");
    EXPECT_EQ(s.save(), "");
    s.data.Callout_Range(0, 1, 2.6f);
    EXPECT_EQ(s.save(true), "PLOT_2");
}

TEST(PlotScheme, NewSchemeNumberedAfterTheHighest) {
    // Other sections, such as ExtraPlots, and names without a number, such as PLOT_x, do not
    // count. Numbering by the last section would give PLOT_3 in the third case, and numbering by
    // the count could collide with a later one.
    const std::pair<const char*, const char*> cases[] = {
        {"[PLOT_1]\r\nLabel=a\r\n[PLOT_2]\r\nLabel=b\r\n[ExtraPlots]\r\nFile_1=x\r\n", "PLOT_3"},
        {"[ExtraPlots]\r\nFile_1=x\r\n", "PLOT_1"},
        // The last section in file order is not the highest: PLOT_5 is kept.
        {"[PLOT_1]\r\nLabel=a\r\n[PLOT_5]\r\nLabel=keep\r\n[PLOT_2]\r\nLabel=c\r\n[PLOT_x]\r\n", "PLOT_6"},
    };
    for (const auto& [file, next] : cases) {
        SchemeSession s;
        s.callouts();
        s.data.Callout_Caption(0, "new");
        rawlogtest::spit(s.plt(), file);
        EXPECT_EQ(s.save(true), next) << file;
        // Finding the whole original text in the result shows that the new section was added
        // without rewriting the old ones.
        EXPECT_NE(rawlogtest::slurp(s.plt()).find(file), std::string::npos);  // nothing before it changed
    }
}

TEST(PlotScheme, LoadRestoresTheCallouts) {
    SchemeSession s;
    s.callouts();
    s.data.Callout_Range(2, 0, 4.0f);
    s.data.Callout_Range(2, 1, 4.0f);
    ASSERT_EQ(s.save(true), "PLOT_1");
    // Strip the indices of callout 2 so it is placed by depth; end the scheme after it.
    {
        std::string text = rawlogtest::slurp(s.plt());
        const auto at = text.find("Index C2=0,0");
        // The 12 characters are the whole of "Index C2=0,0"; what remains is a key with no value.
        text.replace(at, 12, "Index C2=");
        rawlogtest::spit(s.plt(), text);
    }
    // Cleared so that the values checked below can have come from the file alone.
    s.data.Callout_Caption(0, "");
    s.data.Callout_Note(0, "");
    s.settings.setChecked("Callout", "chkTxt", false, 0);
    std::int32_t n = 1;
    modFileIO::LoadPlotScheme(s.ctx, s.display, n);
    EXPECT_EQ(s.data.Callout_Caption(0), "Sand");
    EXPECT_EQ(s.data.Callout_Note(0), "first\r\nsecond");
    EXPECT_EQ(s.settings.text("Callout", "txtWave", 0), "Sand");
    EXPECT_EQ(s.settings.text("Callout", "txtNote", 0), "first\r\nsecond");
    EXPECT_TRUE(s.settings.checked("Callout", "chkTxt", 0));
    EXPECT_FALSE(s.settings.checked("Callout", "chkTxt", 1));
    // Callout 0 is placed by its indices, callout 1 as the RE, and callout 2 by depth since its
    // indices are gone. Each is captured before the next is placed, and the display ends on the
    // RE.
    EXPECT_EQ(s.display.calls,
              (std::vector<std::string>{"clear 2", "index 3 7 1", "capture 0 0", "re/blank 0", "capture 1 0",
                                        "depth 4 4 0", "capture 2 0", "re/blank 0"}));
}

TEST(PlotScheme, DepthsKeptInTheAcquisitionUnit) {
    SchemeSession s;
    s.modes.gUnitsConverted = true;
    s.settings.select("AdvOptions", "optDepth_Secondary", 3);  // a metric log shown in feet
    // 32.8084 feet are 10 metres, so the file must hold 10. The -666 of the RE callout is a
    // marker, not a depth, and must be stored and loaded without conversion.
    s.data.Callout_Range(0, 0, 32.8084f);
    s.data.Callout_Range(0, 1, 32.8084f);
    s.data.Callout_Range(1, 0, -666.0f);
    s.data.Callout_Range(1, 1, -666.0f);
    ASSERT_EQ(s.save(true), "PLOT_1");
    const std::string text = rawlogtest::slurp(s.plt());
    EXPECT_NE(text.find("Range C0=10,10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Range C1=-666,-666\r\n"), std::string::npos);
    // Overwritten so that the check after loading proves the depth was read and turned back into
    // feet.
    s.data.Callout_Range(0, 0, 0.0f);
    std::int32_t n = 1;
    modFileIO::LoadPlotScheme(s.ctx, s.display, n);
    EXPECT_FLOAT_EQ(s.data.Callout_Range(0, 0), 32.8084f);
    EXPECT_FLOAT_EQ(s.data.Callout_Range(1, 0), -666.0f);
}

TEST(PlotScheme, PlotFileChoice) {
    SchemeSession s;
    // A plot file present only in its ".txt" form, with two schemes.
    rawlogtest::spit(s.plt() + ".txt",
                     "[PLOT_1]\r\nTime=t1\r\nLabel=Field\r\nRange C0=1,2\r\nNote C0=a\r\n"
                     "[PLOT_2]\r\nTime=t2\r\nLabel=later one\r\nRange C0=3,4\r\nNote C0=b\r\n");
    bool quiet = false;
    modFileIO::LoadPlotFile_LIF(s.ctx, s.display, quiet);
    EXPECT_EQ(s.display.choice,
              (std::vector<std::string>{"PLOT_1    \tt1\tField", "PLOT_2    \tt2\tlater one"}));
    // The later scheme, at index 1, is the one preselected.
    EXPECT_EQ(s.display.selected, 1);

    // With the replay loop ticked the last scheme is loaded without the choice.
    s.display.choice.clear();
    s.settings.setChecked("AdvOptions", "chkReplay_Loop", true);
    modFileIO::LoadPlotFile_LIF(s.ctx, s.display, quiet);
    EXPECT_TRUE(s.display.choice.empty());
    EXPECT_EQ(s.data.Callout_Caption(0), "b");
}

}  // namespace

namespace {

TEST(PlotScheme, GarbledSchemesNeitherStopNorDamage) {
    // Index and range values that are no numbers, an index far too large, missing parts, odd
    // section names, and control characters with an unclosed bracket.
    const char* files[] = {
        "[PLOT_1]\r\nIndex C0=abc,\r\nRange C0=x,y\r\n",
        "[PLOT_1]\r\nIndex C0=99999,1\r\nRange C0=1\r\nNote C0=a\r\n",
        "[PLOT_]\r\n[PLOT_-3]\r\nRange C0=,\r\n[PLOT_1.5]\r\n",
        "\x01\x02[PLOT_1\r\nRange C0=1,2\r\n=\r\n",
    };
    for (const char* f : files) {
        SchemeSession s;
        rawlogtest::spit(s.plt(), f);
        bool quiet = true;
        modFileIO::LoadPlotFile_LIF(s.ctx, s.display, quiet);
        std::int32_t n = 1;
        modFileIO::LoadPlotScheme(s.ctx, s.display, n);
        s.callouts();
        const std::string saved = s.save(true);
        // None of these files holds the callouts just set, so the save must add a scheme and
        // return its name.
        EXPECT_FALSE(saved.empty()) << f;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the file still begins with the original text, byte for byte.
        EXPECT_EQ(rawlogtest::slurp(s.plt()).rfind(f, 0), 0u) << f;  // what was there is kept
    }
}

}  // namespace
