// Naming a new log in a folder whose disk has stopped answering, through the program: the folder's
// trial file is made on the sync worker while the window thread goes on with its events; at the
// limit the operator is told that the disk is not answering and the dialog comes again, and the
// push starts in the folder then chosen. The window thread never touches the dead disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "support/held_io.h"

namespace {

using apptest::MainRig;
using testsupport::HeldIo;
using testsupport::IoCall;

TEST(NamingDeadDisk, TheDialogComesAgainAndThePushStartsInTheFolderThenChosen) {
    QTemporaryDir work;
    const std::string field = (work.path() + "/field").toStdString();
    const std::string good = (work.path() + "/good").toStdString();
    std::filesystem::create_directories(field);
    std::filesystem::create_directories(good);
    HeldIo disk(field);
    const auto window = std::this_thread::get_id();
    MainRig r(std::vector<std::string>{});
    apptest::QuickPush push;
    acq::Recorder& rec = push.ready(r.ryn);
    rec.notAnsweringMs = 300;
    rec.syncWorker().setProgressFunction(disk.progressFunction());
    fCH& hub = r.ryn.hub();

    // The window thread's timer events while the disk holds the trial file.
    int eventsWhileHeld = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { eventsWhileHeld += disk.heldNow() > 0; });
    tick.start(10);

    disk.hold(IoCall::Open | IoCall::Unlink);
    r.prompter.answerText(field + "/NAMED.lif.raw.bin");
    r.prompter.answerText(good + "/NAMED.lif.raw.bin");
    ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
    ASSERT_TRUE(apptest::runWithin([&] { return hub.arrays.gDataIndex >= 3; }));
    EXPECT_EQ(hub.cData().File_FullPath(), good + "/NAMED.lif.raw.bin");

    // Told in its own words, then asked again.
    const std::string told = "The disk of the folder \"" + field + "\" is not answering.";
    bool toldThenAsked = false;
    const auto& records = r.prompter.records();
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        if (records[i].text.starts_with(told) && records[i + 1].kind == core::ScriptedPrompter::Kind::SavePath)
            toldThenAsked = true;
    EXPECT_TRUE(toldThenAsked) << r.prompter.lastMessage();
    // The trial file waited on the worker, never on the window thread, which went on.
    ASSERT_FALSE(disk.calls().empty());
    EXPECT_GT(disk.heldNow(), 0);
    EXPECT_TRUE(disk.callsOn(window).empty()) << disk.callsOn(window).front().function;
    EXPECT_GT(eventsWhileHeld, 2);

    rec.RequestStop();
    ASSERT_TRUE(rec.waitForEnd());
    EXPECT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    EXPECT_TRUE(std::filesystem::exists(good + "/NAMED.lif.raw.bin"));

    // The disk answers: the trial file left to it is made and removed there.
    disk.answer();
    EXPECT_TRUE(apptest::runWithin([&] { return disk.heldNow() == 0 && std::filesystem::is_empty(field); }));
    EXPECT_TRUE(disk.callsOn(window).empty());
}

}  // namespace
