// A start that fails anywhere, and the end of a log whose disk is full.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "acquisition/acquire.h"
#include "acquisition/record_files.h"
#include "record_rig.h"

namespace {

using recordtest::Rig;
using recordtest::sent;

bool startsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

TEST(RecordStart, EveryFailureEndsInTheStartsMessageWithEverythingUndone) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> set;
        const char* says;
    };
    const Case cases[] = {
        // The scope accepts this range; a log of 10,001 such waveforms would need 200 GB.
        {"record length beyond a log's tables", [](Rig& r) { r.sim.dataStop = 5000001; }, "record length 5000000"},
        {"record range the scope refuses", [](Rig& r) { r.sim.dataStop = 2000000000; }, "record length 0"},
        {"an exception from the file dialog", [](Rig& r) { r.recFiles.throwOnChoose = true; }, "stoi"},
        {"no memory for the recovery stream", [](Rig& r) { r.recFiles.throwOnOpen = true; }, "bad_alloc"},
    };
    for (const Case& c : cases) {
        Rig r;
        r.settings.setChecked("Tab", "chkPhosph", true);
        c.set(r);
        EXPECT_FALSE(r.rec.RecordLog_Start()) << c.name;
        const std::string message = r.prompter.lastMessage();
        EXPECT_TRUE(startsWith(message, acq::kStartFailedMessage)) << c.name << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        EXPECT_FALSE(r.rec.busy()) << c.name;
        EXPECT_FALSE(r.hub.modes.gAcquiring) << c.name;
        EXPECT_FALSE(r.hub.modes.gLoopRunning) << c.name;
        EXPECT_TRUE(r.ui.recordEnabled) << c.name;
        EXPECT_EQ(r.ui.date, "") << c.name;
        if (!r.recFiles.throwOnChoose) {
            // The scope was locked and put in phosphor mode: both are undone.
            EXPECT_TRUE(sent(r.sim, "LOC NON")) << c.name;
        }
        // A later start with sound settings records.
        r.sim.dataStop = 400;
        r.recFiles.throwOnChoose = r.recFiles.throwOnOpen = false;
        r.ui.stopAt = 3;
        r.rec.gREFresh = true;
        ASSERT_TRUE(r.rec.RecordLog_Start()) << c.name << ": " << r.prompter.lastMessage();
        r.rec.waitForEnd();
        EXPECT_TRUE(r.rec.lastWriteOk()) << c.name << ": " << r.prompter.lastMessage();
    }
}

// The GPS track opened by a start that then fails is closed by the undoing; a track its close
// cannot write whole (here a folder stands at its name) is told after the start's message.
TEST(RecordStart, AFailedStartTellsAGpsTrackItCouldNotCloseWhole) {
    Rig r;
    r.sim.dataStop = 400;
    r.rec.gGPSLog = true;
    r.recFiles.throwOnOpen = true;
    const std::string track = r.dir.file("PUSH1.lif.gps.txt");
    std::filesystem::create_directories(track + "/in the way");
    EXPECT_FALSE(r.rec.RecordLog_Start());
    const std::vector<std::string> told = r.prompter.messages();
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(startsWith(told[told.size() - 2], acq::kStartFailedMessage)) << told[told.size() - 2];
    EXPECT_TRUE(startsWith(told.back(), "The GPS track could not be written whole:\r\n" + track + "\r\n("))
        << told.back();
    EXPECT_NE(told.back().find(std::strerror(EISDIR)), std::string::npos) << told.back();
    EXPECT_FALSE(r.rec.busy());
}

class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(RecordEnd, MessageSaysWhatTheRecoveryFileReallyHolds) {
    for (const int fullAfter : {0, 2}) {
        Rig r;
        const std::string path = r.dir.file("FULL.lif.raw.bin");
        acq::StreamRecordFiles files(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
            c.path = path;
            return 1;
        });
        // The disk fills once the start has found room for the log, before the first point.
        struct Ui : recordtest::TestUi {
            std::function<void()> onEmulation;
            void showEmulation() override { onEmulation(); }
        } ui;
        acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, ui, files};
        rec.gFirstPushDone = rec.gREFresh = true;
        ui.rec = &rec;
        ui.stopAt = 5;
        std::uintmax_t record = 0;
        std::unique_ptr<FullDisk> full;
        ui.onEmulation = [&] {
            if (fullAfter == 0) full = std::make_unique<FullDisk>(16);
        };
        ui.onStored = [&](int stored) {
            record = logfiles::tempRecordBytes({static_cast<std::uint32_t>(r.hub.arrays.gDataRow.size()), 0,
                                                static_cast<std::uint32_t>(r.hub.arrays.gWave.size())});
            // Half a point of room left once two are in the stream.
            if (stored == fullAfter && !full)
                full = std::make_unique<FullDisk>(logfiles::kTempStreamHeaderBytes + 2 * record + record / 2);
        };
        ASSERT_TRUE(rec.RecordLog_Start());
        rec.waitForEnd();
        full.reset();
        EXPECT_FALSE(rec.lastWriteOk());
        const std::string end = r.prompter.records().back().text;
        if (fullAfter == 0) {
            EXPECT_NE(end.find("none of its 5 points is kept on disk"), std::string::npos) << end;
            EXPECT_EQ(std::filesystem::file_size(path + ".temp"), 0u);
        } else {
            EXPECT_NE(end.find("holds only 2 of its 5 points"), std::string::npos) << end;
            // The points that failed left nothing behind the two whole ones.
            EXPECT_EQ(std::filesystem::file_size(path + ".temp"), logfiles::kTempStreamHeaderBytes + 2 * record);
        }
        EXPECT_NE(end.find(std::strerror(EFBIG)), std::string::npos) << end;
        EXPECT_EQ(end.find(acq::kRecoveryKeptMessage), std::string::npos);
    }
}

}  // namespace
