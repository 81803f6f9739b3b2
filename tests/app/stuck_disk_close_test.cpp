// Closing the program during a push whose disk has stopped answering: the end stops waiting for the
// disk, asks for another folder once, saves the log there, the window closes, and the program ends
// while the disk still holds its sync.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "core/scripted_prompter.h"
#include "core/sync_worker.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/scope/cryn_scope.h"
#include "sim/scope_sim.h"

namespace {

using apptest::MainRig;

// The disk of one folder, which holds every sync of a file there while it is stopped.
struct StoppedDisk {
    std::string folder;
    std::mutex m;
    std::condition_variable cv;
    bool stopped = false;
    int holding = 0;
    int sync(int fd, core::SyncKind kind) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        if (std::filesystem::read_symlink(link, ec).string().starts_with(folder)) {
            std::unique_lock lock(m);
            ++holding;
            cv.wait(lock, [&] { return !stopped; });
            --holding;
        }
        return core::syncDescriptor(fd, kind);
    }
    void stop(bool s) {
        {
            std::lock_guard lock(m);
            stopped = s;
        }
        cv.notify_all();
    }
    int held() {
        std::lock_guard lock(m);
        return holding;
    }
};

TEST(StuckDiskClose, TheProgramEndsWithTheLogSavedElsewhereWhileTheDiskHoldsItsSync) {
    QTemporaryDir work;
    const std::string field = (work.path() + "/field").toStdString();
    const std::string stick = (work.path() + "/stick").toStdString();
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(stick);
    // Shared, so that a sync still held after the program has gone finds its disk.
    auto disk = std::make_shared<StoppedDisk>();
    disk->folder = field;
    {
        MainRig r(std::vector<std::string>{});
        sim::ScopeSim sim;
        apptest::NoPauseClock clock;
        r.ryn.MyLoad("", false);
        sim.curve = sim::ScopeSim::syntheticPulseTrain();
        fCH& hub = r.ryn.hub();
        hub.cScope().setClock(&clock);
        std::string resource = sim.resource();
        hub.cScope().Init(resource);
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();
        acq::Recorder& rec = r.ryn.recorder();
        rec.gFirstPushDone = rec.gREFresh = true;
        rec.notAnsweringMs = 300;
        rec.setSyncFunction([disk](int fd, core::SyncKind kind) { return disk->sync(fd, kind); });
        bool closed = false;
        QObject::connect(&r.ryn, &app::Application::closed, [&] { closed = true; });

        r.prompter.answerText(field + "/HELD.lif.raw.bin");
        ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
        for (int i = 0; i < 20000 && hub.arrays.gDataIndex < 5; ++i) QCoreApplication::processEvents();
        disk->stop(true);
        for (int i = 0; i < 200000 && disk->held() == 0; ++i) QCoreApplication::processEvents();
        ASSERT_GT(disk->held(), 0);

        // Close: Yes to ending the log, then the other folder.
        r.prompter.answerBool(true);
        r.prompter.answerText(stick + "/HELD.lif.raw.bin");
        EXPECT_FALSE(r.ryn.window().close());
        for (int i = 0; i < 200000 && !closed; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(closed) << r.prompter.lastMessage();
        EXPECT_TRUE(std::filesystem::exists(stick + "/HELD.lif.raw.bin"));
        EXPECT_FALSE(std::filesystem::exists(field + "/HELD.lif.raw.bin"));
        int asked = 0;
        for (const auto& m : r.prompter.messages())
            if (m.starts_with(std::string(acq::kDiskNotAnswering) + field + acq::kDiskNotAnsweringIs)) ++asked;
        EXPECT_EQ(asked, 1);
        EXPECT_GT(disk->held(), 0);
    }  // the program's end, with the disk still holding a sync
    disk->stop(false);
}

}  // namespace
