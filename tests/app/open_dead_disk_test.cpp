// Opening a log whose folder's disk does not answer, through the program's own open: the window
// thread keeps running its events and makes no call on that folder; a disk that stays quiet for the
// limit is given up with the open log as it was, a slow one is waited for, the read's questions are
// asked on the window thread, and a second open meanwhile is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/options/frm_wave_math.h"
#include "app/recording/baseline.h"
#include "core/desktop.h"
#include "core/scripted_prompter.h"
#include "core/sync_worker.h"
#include "logfiles/log_open.h"
#include "support/held_io.h"

namespace {

using testsupport::HeldIo;
using testsupport::IoCalls;

// Long enough that the window thread runs many of its events within it on however busy a machine
// (an open given up at the limit shows that it kept them going).
constexpr auto kLimit = std::chrono::milliseconds(3000);

// The scripted prompter, noting the thread of every message and question.
class ThreadNotingPrompter : public core::ScriptedPrompter {
  public:
    std::vector<std::thread::id> threads;
    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        threads.push_back(std::this_thread::get_id());
        ScriptedPrompter::info(text, title, icon);
    }
    bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        threads.push_back(std::this_thread::get_id());
        return ScriptedPrompter::yesNo(text, title, icon);
    }
};

// The program, offscreen, with a field folder holding a copy of the example log, and the disk of
// that folder under the test's hand.
struct Rig {
    bool fresh = apptest::MainRig::noOptions();
    ThreadNotingPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn{prompter, desktop, app::parseCommandLine({"/F"})};
    QTemporaryDir work;
    std::string field = (work.path() + "/field").toStdString();
    std::string log = field + "/FIELD-7.lif.raw.bin";
    std::optional<HeldIo> disk;
    const std::thread::id window = std::this_thread::get_id();
    int ticks = 0;
    QTimer clock;  // events the window thread runs meanwhile

    Rig() {
        ryn.applyStartSwitches();
        std::filesystem::create_directories(field);
        std::filesystem::copy_file(apptest::kExampleLog, log);
        disk.emplace(field);
        ryn.recorder().syncWorker().setNotAnsweringAfter(kLimit);
        ryn.openServices().readProgress = [p = disk->progressFunction()](long) { return p(0); };
        QObject::connect(&clock, &QTimer::timeout, [this] { ++ticks; });
        clock.start(1);
    }
    // Runs fn once the window thread runs events again (from inside the open's wait).
    void soon(std::function<void()> fn) { QTimer::singleShot(0, &ryn, std::move(fn)); }
    // Runs fn at the first event after done() holds.
    void when(std::function<bool()> done, std::function<void()> fn) {
        auto* t = new QTimer(&ryn);
        QObject::connect(t, &QTimer::timeout, [t, done = std::move(done), fn = std::move(fn)] {
            if (!done()) return;
            t->stop();
            t->deleteLater();
            fn();
        });
        t->start(2);
    }
    // The window thread made no call on the folder since the calls counted `from`.
    void noWindowCalls(std::size_t from = 0) {
        const auto calls = disk->calls();
        for (std::size_t i = from; i < calls.size(); ++i)
            if (calls[i].thread == window)
                ADD_FAILURE() << "window thread: " << calls[i].function << " " << calls[i].path;
    }
    std::vector<float> block() const {
        const auto& m = const_cast<app::Application&>(ryn).hub().arrays.gWaveMatrix;
        return {m.data(), m.data() + m.size()};
    }
    std::string title() { return ryn.hub().cData().File_Title_NoExt(); }
    bool told(const std::string& start) const {
        for (const auto& m : prompter.messages())
            if (m.starts_with(start)) return true;
        return false;
    }
};

// The example log as it opens where nothing is held: the log every open here must take.
std::vector<float> exampleBlock() {
    static const std::vector<float> block = [] {
        Rig r;
        EXPECT_EQ(r.ryn.loadLog(apptest::kExampleLog), modFileIO::kLoadDone) << r.prompter.lastMessage();
        return r.block();
    }();
    return block;
}

TEST(OpenDeadDisk, AQuietDiskIsGivenUpWithTheOpenLogKeptAndTheSameLogOpensOnceItAnswers) {
    const std::vector<float> whole = exampleBlock();
    ASSERT_FALSE(whole.empty());
    Rig r;
    ASSERT_EQ(r.ryn.loadLog(apptest::kExampleLog), modFileIO::kLoadDone);
    const std::string before = r.title();

    // Held at the lookup of the name, and at the open of the file for reading; judged by the
    // disk's progress, and by the reading thread's own (the bytes it reads, the time it runs).
    struct Case {
        const char* name;
        IoCalls held;
        bool threadsOwn;
    };
    const auto diskProgress = r.ryn.openServices().readProgress;
    for (const Case& c :
         {Case{"lookup", IoCalls::reads(), false}, Case{"open", testsupport::IoCall::Read, false},
          Case{"open, the thread's own progress", testsupport::IoCall::Read, true}}) {
        SCOPED_TRACE(c.name);
        r.ryn.openServices().readProgress = c.threadsOwn ? nullptr : diskProgress;
        r.prompter.clear();
        r.disk->hold(c.held);
        const int ticksBefore = r.ticks;
        EXPECT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadRefused);
        EXPECT_GE(r.disk->heldNow(), 1);
        EXPECT_GT(r.ticks, ticksBefore + 20) << "the windows stood still while the disk was held";
        EXPECT_TRUE(r.told("The disk of the folder " + r.field +
                           " is not answering.\r\nThe log has not been opened:\r\n" + r.log))
            << r.prompter.lastMessage();
        EXPECT_EQ(r.title(), before);
        EXPECT_EQ(r.block(), whole);
        r.noWindowCalls();
        // The read left to the disk ends once it answers, touching nothing of the program.
        r.disk->answer(IoCalls::reads());
        ASSERT_TRUE(apptest::runUntil([&] { return r.disk->heldNow() == 0 && core::diskWorkOut() == 0; }));
        EXPECT_EQ(r.title(), before);
    }

    r.prompter.clear();
    ASSERT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadDone) << r.prompter.lastMessage();
    EXPECT_EQ(r.title(), "FIELD-7");
    EXPECT_EQ(r.block(), whole);
}

TEST(OpenDeadDisk, ASlowDiskIsWaitedForPastTheLimitAndTheLogOpensWhole) {
    const std::vector<float> whole = exampleBlock();
    Rig r;
    r.disk->slow(IoCalls::reads());
    // Let go once the slow call has taken twice the limit.
    r.when([&] { return r.disk->longestHeld() > 2 * kLimit; }, [&] { r.disk->answer(IoCalls::reads()); });
    EXPECT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadDone) << r.prompter.lastMessage();
    EXPECT_GT(r.disk->longestHeld(), 2 * kLimit);
    EXPECT_FALSE(r.told("The disk of the folder"));
    EXPECT_EQ(r.title(), "FIELD-7");
    EXPECT_EQ(r.block(), whole);
    r.noWindowCalls();
}

TEST(OpenDeadDisk, TheReadsQuestionIsAskedOnTheWindowThreadAndItsAnswerTaken) {
    Rig r;
    // A stored baseline beside the log: the read asks whether to take it.
    ASSERT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadDone);
    ASSERT_TRUE(r.ryn.openers.open("frmWaveMath"));
    r.ryn.waveMathWindow()->cmdBaseline(1)->click();  // "Store BC"
    ASSERT_TRUE(r.ryn.baseline().available());
    const std::size_t stored = r.disk->calls().size();  // the store's own writes

    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        r.prompter.clear();
        r.prompter.threads.clear();
        r.prompter.answerBool(answer);
        // The open itself waits on a slow disk, so that the question comes while the read is out.
        r.disk->slow(IoCalls::reads());
        r.when([&] { return r.disk->heldNow() > 0; }, [&] { r.disk->answer(IoCalls::reads()); });
        ASSERT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadDone) << r.prompter.lastMessage();
        bool asked = false;
        for (const auto& m : r.prompter.messages())
            asked = asked || m.find("Load baseline?") != std::string::npos;
        EXPECT_TRUE(asked);
        EXPECT_EQ(r.ryn.hub().modes.gBaselineOn, answer);
        for (const auto& t : r.prompter.threads) EXPECT_EQ(t, r.window);
        EXPECT_GT(r.disk->letGo(), 0);
    }
    r.noWindowCalls(stored);
}

TEST(OpenDeadDisk, ASecondOpenDuringAHeldReadIsRefusedAndTheFirstEndsWhole) {
    const std::vector<float> whole = exampleBlock();
    Rig r;
    r.disk->slow(IoCalls::reads());  // waited for: the first open stays out until the disk answers
    // The program's open is refused by its command gate; a load that reaches the loader another way
    // (a timer, a queued call) is refused by the loader itself.
    int second = -1, direct = -1;
    r.when([&] { return r.disk->heldNow() > 0; },
           [&] {
               second = r.ryn.loadLog(apptest::kExampleLog);
               std::string path = apptest::kExampleLog, exportPath;
               bool quiet = false, plan = false;
               direct = modFileIO::LoadRawLog(r.ryn.files(), r.ryn.openServices(), path, quiet, exportPath, plan);
               r.disk->answer(IoCalls::reads());
           });
    EXPECT_EQ(r.ryn.loadLog(r.log), modFileIO::kLoadDone) << r.prompter.lastMessage();
    EXPECT_EQ(second, modFileIO::kLoadCancelled);
    EXPECT_EQ(direct, modFileIO::kLoadRefused);
    EXPECT_TRUE(
        r.told("Another log is being opened. This one has not been opened:\r\n" + apptest::kExampleLog));
    EXPECT_EQ(r.title(), "FIELD-7");
    EXPECT_EQ(r.block(), whole);
    EXPECT_FALSE(r.ryn.hub().modes.gLoading);
    r.noWindowCalls();
}

}  // namespace
