// The Browse tab on a folder whose disk does not answer: choosing a drive, setting or opening a
// folder, the preview of a log, opening a log and "Open" make no call on that folder from the
// window thread, and the panel keeps drawing; the tab says the folder is not answering, and what
// the disk answers later is shown where the operator still looks (and dropped where the selection
// has moved on).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/control_panel/browse_looker.h"
#include "app/control_panel/frm_tab.h"
#include "panel_rig.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using app::TabLogic;
using apptest::PanelRig;
using testsupport::HeldIo;
using testsupport::IoCall;
using testsupport::IoCalls;

// Runs the window thread's events until done (a bound only a fault reaches).
template <typename F>
bool until(F done) {
    for (int i = 0; i < 6000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A field folder of two logs, the first with its page image, and a subfolder.
struct Field {
    testsupport::TempDir dir;
    std::string path;
    Field() : path((dir.path() / "field").string()) {
        std::filesystem::create_directories(path + "/Site A");
        for (const char* f : {"P12.lif.raw.bin", "P13.clr.raw.bin"}) std::ofstream(path + "/" + f) << "x";
        picture("P12.lif.jpg", 40, 30);
    }
    void picture(const std::string& name, int w, int h) const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        ASSERT_TRUE(img.save(QString::fromStdString(path + "/" + name), "JPG"));
    }
};

// The panel on the field folder, listed while its disk answers.
struct OpenPanel {
    PanelRig r;
    app::frmTab panel{r.tab};
    explicit OpenPanel(const std::string& folder) {
        r.tab.setLookLimit(200);
        panel.show();
        r.tab.FileBrowser_SetFolder(folder);
        EXPECT_TRUE(r.looked());
        (void)r.tab.subfolders();
        EXPECT_TRUE(until([&] { return r.tab.browseSettled(); }));
    }
    QString previewText() const { return qobject_cast<QLabel*>(panel.control("picBrowse"))->text(); }
};

TEST(BrowseDeadDisk, AHeldFolderLeavesThePanelAnsweringAndWhatItAnswersLaterIsShown) {
    Field field;
    OpenPanel p(field.path);
    PanelRig& r = p.r;
    ASSERT_EQ(r.tab.files(), (std::vector<std::string>{"P12.lif.raw.bin", "P13.clr.raw.bin"}));
    const auto window = std::this_thread::get_id();
    int ticks = 0;
    QTimer clock;  // events the window thread runs while the folder is held
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(1);
    HeldIo disk(field.path);
    disk.hold(IoCalls::reads());

    // The preview, the opening of the log and "Open" of a subfolder: all wait on the disk.
    r.tab.FilList_Click(0);
    EXPECT_TRUE(r.tab.preview().isNull());
    EXPECT_EQ(r.tab.browseNotice(), TabLogic::kReading);
    EXPECT_EQ(p.previewText(), TabLogic::kReading);
    r.tab.FilList_DblClick();
    r.set("txtBrowse_File", field.path + "/Site A");
    r.tab.cmdOpenExplorer_Click();
    const std::string siteQuiet = TabLogic::notAnsweringText(field.path + "/Site A");
    ASSERT_TRUE(
        until([&] { return disk.heldNow() >= 3 && r.tab.browseNotice() == siteQuiet && ticks >= 50; }));
    EXPECT_EQ(p.previewText(), QString::fromStdString(siteQuiet));
    EXPECT_FALSE(p.panel.grab().isNull());
    disk.answer(IoCalls::reads());
    // The preview of the log still selected appears; the openings told as not answering are given up.
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.tab.preview().width(), 40);
    EXPECT_EQ(r.tab.fileIndex(), 0);
    EXPECT_EQ(r.tab.browseNotice(), "");
    EXPECT_TRUE(r.host.calls.empty());
    EXPECT_TRUE(r.desktop.folders.empty());
    EXPECT_FALSE(r.state.gLoadedFromBrowse);

    // A drive chosen, then a folder typed: the folder typed last is the one shown once the disk answers.
    disk.hold(IoCalls::reads());
    const int ticksBefore = ticks;
    r.tab.drvList_Change(field.path);
    r.tab.FileBrowser_SetFolder(field.path + "/Site A/");
    ASSERT_TRUE(until([&] {
        return r.tab.browseNotice() == siteQuiet && disk.heldNow() >= 2 && ticks >= ticksBefore + 50;
    }));
    EXPECT_EQ(r.text("Dir1"), field.path);
    EXPECT_EQ(r.tab.files().size(), 2u);
    disk.answer(IoCalls::reads());
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.text("Dir1"), field.path + "/Site A");
    EXPECT_EQ(r.host.browseFolder, field.path + "/Site A");
    EXPECT_TRUE(r.tab.preview().isNull()) << "the page of a log of the folder left";
    ASSERT_TRUE(until([&] { return r.tab.browseSettled(); }));
    EXPECT_TRUE(r.tab.files().empty());

    // Back up to the field folder, whose listing does not answer: told so; shown once it answers.
    disk.hold(IoCalls::reads());
    r.tab.dir1Up();
    EXPECT_EQ(r.text("Dir1"), field.path);
    const std::string fieldQuiet = TabLogic::notAnsweringText(field.path);
    ASSERT_TRUE(until([&] { return r.tab.browseNotice() == fieldQuiet; }));
    EXPECT_EQ(p.previewText(), QString::fromStdString(fieldQuiet));
    disk.answer(IoCalls::reads());
    ASSERT_TRUE(until([&] { return r.tab.browseSettled() && r.tab.files().size() == 2; }));
    EXPECT_EQ(r.tab.browseNotice(), "");

    for (const auto& c : disk.callsOn(window, IoCalls::all() | IoCalls::reads()))
        ADD_FAILURE() << "window thread: " << c.function << " " << c.path;
    EXPECT_GT(disk.letGo(), 0);
}

// A picture that comes late, for a log no longer selected, is not shown for the one selected since.
TEST(BrowseDeadDisk, ALateAnswerForAnEarlierLogIsNotShownForTheLaterOne) {
    Field field;
    field.picture("P13.clr.jpg", 30, 40);
    OpenPanel p(field.path);
    PanelRig& r = p.r;
    HeldIo firstPage(field.path + "/P12.lif.jpg");  // only the first log's page is held
    firstPage.hold(IoCall::Look);
    r.tab.FilList_Click(0);
    ASSERT_TRUE(until([&] { return firstPage.heldNow() > 0; }));
    r.tab.FilList_Click(1);
    ASSERT_TRUE(until([&] { return r.tab.preview().width() == 30; }));
    const int answered = r.tab.browseLooksAnswered();
    firstPage.answer(IoCall::Look);
    ASSERT_TRUE(until([&] { return r.tab.browseLooksAnswered() > answered && r.tab.browseLooksOut() == 0; }));
    EXPECT_EQ(r.tab.preview().width(), 30);
    EXPECT_EQ(r.tab.fileIndex(), 1);
    EXPECT_EQ(r.tab.browseNotice(), "");
}

// The drive list: the system's mount table at once, then the volumes that answered, read off the
// window thread; a drive that cannot be read goes back to the root of the folder shown.
TEST(BrowseDeadDisk, DriveListIsReadOffTheWindowThreadAndAnUnreadableDriveGoesBackToTheRoot) {
    Field field;
    OpenPanel p(field.path);
    PanelRig& r = p.r;
    const auto hasRoot = [&] { return std::count(r.tab.drives().begin(), r.tab.drives().end(), "/") == 1; };
    EXPECT_TRUE(hasRoot()) << "the mount table's list";
    ASSERT_TRUE(until([&] { return r.tab.drivesRead(); }));
    EXPECT_TRUE(hasRoot()) << "the volumes that answered";
    // (Volumes mounted meanwhile by other programs may differ from a second reading: none is made.)
    auto* combo = qobject_cast<QComboBox*>(p.panel.control("drvList"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), static_cast<int>(r.tab.drives().size()));
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_EQ(combo->itemText(i).toStdString(), r.tab.drives()[static_cast<size_t>(i)]);

    r.tab.drvList_Change(field.path + "/Site A");
    ASSERT_TRUE(r.looked());
    EXPECT_EQ(r.text("Dir1"), field.path + "/Site A");
    r.tab.drvList_Change(field.path + "/gone");
    ASSERT_TRUE(r.looked());
    const std::string root = app::BrowseLooker::volumeRoot(field.path);
    EXPECT_EQ(r.text("Dir1"), root);
    EXPECT_EQ(r.text("drvList"), root);
}

// The mount table as the system writes it: blanks in a mount point come escaped, the system's own
// file systems are left out, a line cut short is skipped.
TEST(BrowseDeadDisk, MountTableNamesTheMountPointsWithoutAskingAnyVolume) {
    std::istringstream table(
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
        "24 22 0:5 / /dev rw - devtmpfs udev rw\n"
        "25 22 0:24 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "26 22 8:17 / /media/op/FIELD\\040STICK rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "27 22 0:50 / /mnt/share rw - fuse.sshfs op@host: rw\n"
        "28 22 0:51 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "29 22 8:3 /home /home rw - ext4 /dev/sda3 rw\n"
        "30 22 8:3 /home /home rw - ext4 /dev/sda3 rw\n"
        "31 22 8:4 / /cut rw\n");
    EXPECT_EQ(app::BrowseLooker::mountPoints(table),
              (std::vector<std::string>{"/", "/home", "/media/op/FIELD STICK", "/mnt/share"}));
}

}  // namespace
