// Closing the program during a push whose disk has stopped answering: the end stops waiting for the
// disk, asks for another folder once, saves the log there, the window closes, and the program ends
// while the disk still holds its sync.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "core/scripted_prompter.h"
#include "core/sync_worker.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "sim/scope_sim.h"
#include "support/held_disk.h"

namespace {

using apptest::MainRig;

using testsupport::HeldDisk;

TEST(StuckDiskClose, TheProgramEndsWithTheLogSavedElsewhereWhileTheDiskHoldsItsSync) {
    QTemporaryDir work;
    const std::string field = (work.path() + "/field").toStdString();
    const std::string stick = (work.path() + "/stick").toStdString();
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    // Shared, so that a sync still held after the program has gone finds its disk.
    auto disk = std::make_shared<HeldDisk>(true, field);
    {
        MainRig r(std::vector<std::string>{});
        apptest::QuickPush push;
        acq::Recorder& rec = push.ready(r.ryn);
        // Long enough that the other folder's disk, which answers, is never taken for a dead one
        // while the dead disk's hold stops the progress every disk shows here.
        rec.notAnsweringMs = 3000;
        fCH& hub = r.ryn.hub();
        rec.setSyncFunction([disk](int fd, core::SyncKind kind) { return disk->sync(fd, kind); },
                            [disk](std::uint64_t device) { return disk->progress(device); });
        bool closed = false;
        QObject::connect(&r.ryn, &app::Application::closed, [&] { closed = true; });

        r.prompter.answerText(field + "/HELD.lif.raw.bin");
        ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
        for (int i = 0; i < 20000 && hub.arrays.gDataIndex < 5; ++i) QCoreApplication::processEvents();
        disk->setOpen(false);
        for (int i = 0; i < 200000 && disk->waiting.load() == 0; ++i) QCoreApplication::processEvents();
        ASSERT_GT(disk->waiting.load(), 0);

        // Close: Yes to ending the log, then the other folder.
        r.prompter.answerBool(true);
        r.prompter.answerText(stick + "/HELD.lif.raw.bin");
        EXPECT_FALSE(r.ryn.window().close());
        for (int i = 0; i < 200000 && !closed; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(closed) << r.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(stick + "/HELD.lif.raw.bin"));
        EXPECT_FALSE(std::filesystem::exists(field + "/HELD.lif.raw.bin"));
        int asked = 0;
        std::string told;
        for (const auto& m : r.prompter.messages()) {
            if (m.starts_with(std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs)) ++asked;
            told += m + "\n";
        }
        EXPECT_EQ(asked, 1) << told;
        EXPECT_GT(disk->waiting.load(), 0);
    }  // the program's end, with the disk still holding a sync
    // The disk answers after the program has gone: the save left to it, given up since the log was
    // saved elsewhere, ends without putting a second copy at the name, and leaves no temporary file.
    disk->setOpen(true);
    const std::string late = field + "/HELD.lif.raw.bin";
    for (int i = 0; i < 30000 && core::diskWorkOut() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(core::diskWorkOut(), 0u);
    EXPECT_FALSE(std::filesystem::exists(late));
    EXPECT_FALSE(std::filesystem::exists(late + ".part"));
    EXPECT_TRUE(std::filesystem::exists(stick + "/HELD.lif.raw.bin"));
}

}  // namespace
