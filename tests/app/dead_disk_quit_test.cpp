// Quitting the program during a push whose disk has stopped answering, through its main window: the
// end asks once for another folder; the log goes there, or, given up, its recovery stream stays on
// the dead disk and the operator is told what it holds. The window closes and the program ends
// while the disk still holds what it was given, and the window thread never asked that disk to put
// anything on disk itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "sim/scope_sim.h"
#include "support/held_io.h"

namespace {

using apptest::MainRig;
using testsupport::HeldIo;
using testsupport::IoCall;

bool anyHas(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

TEST(DeadDiskQuit, TheProgramEndsWithTheLogElsewhereOrItsStreamKept) {
    struct Case {
        const char* what;
        bool elsewhere;  // the operator names another folder (else gives the log up)
    };
    for (const Case c : {Case{"saved elsewhere", true}, Case{"given up", false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const std::string field = (work.path() + "/field").toStdString();
        const std::string stick = (work.path() + "/stick").toStdString();
        std::filesystem::create_directories(field);
        std::filesystem::create_directories(stick);
        const std::string log = field + "/QUIT.lif.raw.bin";
        // Outlives the program: a sync still held when it has gone finds its disk.
        HeldIo disk(field);
        const auto window = std::this_thread::get_id();
        std::int64_t points = 0;
        std::vector<std::string> told;
        {
            MainRig r(std::vector<std::string>{});
            apptest::QuickPush push;
            acq::Recorder& rec = push.ready(r.ryn);
            // Long enough that the other folder's disk, which answers, is never taken for a dead one
            // while the dead disk's hold stops the progress every disk shows here.
            rec.notAnsweringMs = 3000;
            fCH& hub = r.ryn.hub();
            rec.syncWorker().setProgressFunction(disk.progressFunction());
            bool closed = false;
            QObject::connect(&r.ryn, &app::Application::closed, [&] { closed = true; });

            r.prompter.answerText(log);
            ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
            ASSERT_TRUE(apptest::runWithin([&] { return hub.arrays.gDataIndex >= 5; }));
            disk.hold(IoCall::Sync);
            ASSERT_TRUE(apptest::runWithin([&] { return disk.heldNow() > 0; }));
            points = hub.arrays.gDataIndex;

            // Close: Yes to ending the log; then another folder, or none and Yes to giving it up.
            r.prompter.answerBool(true);
            if (c.elsewhere) {
                r.prompter.answerText(stick + "/QUIT.lif.raw.bin");
            } else {
                r.prompter.answerText(std::nullopt);
                r.prompter.answerBool(true);
            }
            EXPECT_FALSE(r.ryn.window().close());
            ASSERT_TRUE(apptest::runWithin([&] { return closed; })) << r.prompter.lastMessage();
            told = r.prompter.messages();
            EXPECT_GT(disk.heldNow(), 0);
        }  // the program's end, with the disk still holding a sync
        EXPECT_GT(disk.heldNow(), 0) << "the program's end waited for the disk";
        ASSERT_GE(points, 5);
        EXPECT_TRUE(anyHas(told, std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs));
        EXPECT_FALSE(anyHas(told, "Input/output error"));
        EXPECT_FALSE(anyHas(told, "Connection timed out"));
        if (c.elsewhere) {
            EXPECT_TRUE(std::filesystem::exists(stick + "/QUIT.lif.raw.bin"));
            EXPECT_FALSE(std::filesystem::exists(log));
        } else {
            // The stream is where the message says, with every point written to it (the disk took
            // the writes; only their syncs are held).
            EXPECT_FALSE(std::filesystem::exists(log));
            ASSERT_TRUE(std::filesystem::exists(log + ".temp"));
            const std::string kept = "Its recovery file beside it (\".temp\") is kept in " + field +
                                     ", whose disk is not answering: ";
            EXPECT_TRUE(anyHas(told, kept)) << (told.empty() ? "" : told.back());
            EXPECT_TRUE(anyHas(told, " points are known to be on disk; the others were handed to that disk"))
                << (told.empty() ? "" : told.back());
            EXPECT_FALSE(anyHas(told, "could not be written either"));
            EXPECT_GT(std::filesystem::file_size(log + ".temp"), 0u);
        }
        // The window thread asked the dead disk for no sync.
        for (const auto& call : disk.callsOn(window, IoCall::Sync)) ADD_FAILURE() << call.function << " " << call.path;
        disk.answer();
    }
}

}  // namespace
