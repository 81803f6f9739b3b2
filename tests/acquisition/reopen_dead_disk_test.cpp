// The end of a pressure and flow push opens the saved log again from disk: with the folder's disk
// quiet once the log is saved, that open is given up after the limit while the windows run, the log
// stays saved whole, and the operator is told.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "acquisition/record_files.h"
#include "instruments/presflow/cls_pellarin.h"
#include "logfiles/log_open.h"
#include "record_rig.h"
#include "support/held_io.h"
#include "support/quiet_open_display.h"

namespace {

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCalls;

// The push's files, the folder's disk going quiet once the log and its table are written.
struct QuietAfterSave : acq::StreamRecordFiles {
    using StreamRecordFiles::StreamRecordFiles;
    HeldIo* disk = nullptr;
    std::size_t heldFrom = 0;
    std::string exportDatTxt() override {
        std::string told = StreamRecordFiles::exportDatTxt();
        heldFrom = disk->calls().size();
        disk->hold(IoCalls::reads());
        return told;
    }
};

struct LoadCounter : testsupport::QuietOpenDisplay {
    int afterLoad = 0;
    void Display_AfterLoad() override { ++afterLoad; }
};

TEST(ReopenDeadDisk, TheEndsReopenOnAQuietDiskIsGivenUpWhileTheWindowsRun) {
    Rig r;
    r.hub.modes.gPresFlowOn = true;
    r.hub.cPellarin().OnComm_Int("U9800\rUA400\rUE000\r");
    const std::string folder = r.dir.file("field");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/PF.lif.raw.bin";
    HeldIo disk(folder);
    QuietAfterSave files(r.files, r.hub.cWave(), [&](modFileIO::ChosenLog& c) {
        c.path = path;
        return 1;
    });
    files.disk = &disk;
    LoadCounter display;
    modFileIO::declareOpenLogControls(r.settings);
    modFileIO::OpenServices svc{r.hub.cWave(), display};
    svc.readProgress = [p = disk.progressFunction()](long) { return p(0); };
    files.setOpenServices(&svc);
    acq::Recorder rec{r.hub, r.files, r.settings, r.prompter, r.ui, files};
    rec.notAnsweringMs = 300;
    rec.gFirstPushDone = rec.gREFresh = true;
    r.ui.rec = &rec;
    r.ui.stopAt = 3;
    const auto window = std::this_thread::get_id();
    int ticks = 0, ticksAtHold = -1;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        if (ticksAtHold < 0 && disk.heldNow() > 0) ticksAtHold = ticks;
    });
    clock.start(1);

    ASSERT_TRUE(rec.RecordLog_Start());
    rec.waitForEnd();
    ASSERT_TRUE(rec.lastWriteOk()) << r.prompter.lastMessage();
    ASSERT_GE(ticksAtHold, 0) << "the reopen never reached the disk";
    EXPECT_GT(ticks, ticksAtHold + 20) << "the end stood still while the disk was held";
    EXPECT_EQ(display.afterLoad, 0);
    EXPECT_TRUE(r.prompter.saw("The disk of the folder " + folder +
                               " is not answering.\r\nThe log has not been opened:\r\n" + path))
        << r.prompter.lastMessage();
    const auto calls = disk.calls();
    for (std::size_t i = files.heldFrom; i < calls.size(); ++i)
        if (calls[i].thread == window)
            ADD_FAILURE() << "window thread: " << calls[i].function << " " << calls[i].path;

    // The disk answers: the log the push saved is whole, and opens.
    disk.answer(IoCalls::reads());
    Rig::Readback back;
    ASSERT_TRUE(back.load(path)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints(), 2);
}

}  // namespace
