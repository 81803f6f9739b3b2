// The program's start when the folder of the last log is on a disk that no longer answers: what a
// killed save left there is looked for away from the window thread, so the start goes on, and it is
// cleared once the disk answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_rig.h"
#include "app/application.h"
#include "core/ini_file.h"
#include "core/options_file.h"
#include "support/held_io.h"

namespace {

using apptest::MainRig;
using testsupport::HeldIo;
using testsupport::IoCall;

TEST(StartDeadDisk, TheLeftoversOfTheLastFolderAreClearedOffTheWindowThread) {
    QTemporaryDir work;
    const std::string field = (work.path() + "/field").toStdString();
    std::filesystem::create_directories(field);
    // A log saved whole, and the copy a save killed before its rename left beside it.
    std::ofstream(field + "/P1.lif.raw.bin") << "the log";
    std::ofstream(field + "/P1.lif.raw.bin.part") << "the log, once more";
    HeldIo disk(field);
    MainRig r(std::vector<std::string>{});
    {
        core::cInifile options;
        modIni::SetInitDir(options, field);
    }
    const auto window = std::this_thread::get_id();
    const auto looks = IoCall::Look | IoCall::List | IoCall::Read | IoCall::Unlink;
    disk.hold(looks);
    r.ryn.MyLoad(apptest::kExampleLog, false);
    r.settle();
    for (const auto& call : disk.callsOn(window, looks))
        ADD_FAILURE() << "the window thread called " << call.function << " on " << call.path;
    EXPECT_GT(disk.heldNow(), 0);  // the disk holds the look (and the leftover with it)

    disk.answer(looks);
    // Waited for on the event, with a bound only a fault reaches.
    bool cleared = false;
    for (int i = 0; i < 6000 && !cleared; ++i) {
        QCoreApplication::processEvents();
        cleared = !std::filesystem::exists(field + "/P1.lif.raw.bin.part");
        if (!cleared) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(std::filesystem::exists(field + "/P1.lif.raw.bin"));
}

}  // namespace
