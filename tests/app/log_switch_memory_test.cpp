// Opening one log after another holds no more memory than the log open now.
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/file_question.h"
#include "app/platform/qt_prompter.h"
#include "app_rig.h"
#include "support/temp_dir.h"

namespace {

std::int64_t heapInUse() { return static_cast<std::int64_t>(mallinfo2().uordblks); }

// The folders this process has the system watch for changes: the watches of its inotify instances.
int folderWatches() {
    int watches = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);) watches += line.rfind("inotify wd:", 0) == 0;
    }
    return watches;
}

// The operator at the keyboard: answers the next file dialog with `path` once it has been on
// screen for a moment (typed into its name box, Enter), and closes any message box, keeping
// its text.
struct Operator {
    QString path;
    int shownFor = 0;
    std::vector<std::string> boxes;
    QTimer timer;
    Operator() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { step(); });
        timer.start();
    }
    void step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<app::FileQuestion*>(modal);
        if (dialog == nullptr || !dialog->isVisible() || path.isEmpty()) return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        if (++shownFor == 2) QTest::keyClicks(name, path);
        if (shownFor < 20) return;  // drawn, with its list
        QTest::keyClick(name, Qt::Key_Return);
        path.clear();
        shownFor = 0;
    }
};

// The program with its real boxes and file dialogs, no log open, and the operator at the keyboard;
// open() asks File > Open Log (Ctrl+O) for a log and lets the load run.
struct ProgramWithDialogs {
    bool fresh = apptest::MainRig::noOptions();
    app::QtPrompter boxes;
    core::RecordingDesktop desktop;
    app::Application ryn{boxes, desktop, app::parseCommandLine({"/F"})};
    Operator op;
    QAction* openItem = nullptr;
    ProgramWithDialogs() {
        ryn.applyStartSwitches();
        ryn.MyLoad("", false);
        boxes.setOwner(&ryn.window());
        ryn.window().activateWindow();
        openItem = ryn.window().findChild<QAction*>(QStringLiteral("mnuFileOpen"));
    }
    void open(const std::string& log) {
        op.path = QString::fromStdString(log);
        openItem->trigger();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
};

// Log after log opened with File > Open Log, its file dialog and the load: after the first few (fonts,
// caches of the windows), the memory in use does not grow with the number of logs opened.
TEST(LogSwitchMemory, OpeningLogAfterLogHoldsNoMoreMemory) {
    testsupport::TempDir dir;
    std::vector<std::string> logs;
    for (int i = 0; i < 40; ++i) {
        logs.push_back(dir.file("PUSH" + std::to_string(100 + i) + ".lif.raw.bin"));
        std::filesystem::copy_file(apptest::kExampleLog, logs.back());
    }
    ProgramWithDialogs p;
    ASSERT_NE(p.openItem, nullptr);
    auto open = [&](const std::string& log) {
        p.open(log);
        ASSERT_EQ(p.ryn.hub().cData().File_FullPath(), log);
    };
    for (size_t i = 0; i < 10; ++i) open(logs[i]);
    const std::int64_t before = heapInUse();
    const size_t opened = logs.size() - 10;
    for (size_t i = 10; i < logs.size(); ++i) open(logs[i]);
    const std::int64_t grown = heapInUse() - before;
    // Some slack for what the allocator and Qt keep on their own (under 2 KB an open here, more on a
    // loaded machine); a dialog's icons held for good were 20 KB an open.
    EXPECT_LT(grown, static_cast<std::int64_t>(opened) * 8192) << grown / static_cast<std::int64_t>(opened)
                                                               << " bytes an open";
    RecordProperty("bytes_an_open", std::to_string(grown / static_cast<std::int64_t>(opened)));
    EXPECT_TRUE(p.op.boxes.empty()) << p.op.boxes.front();
}

// A name typed into the Open dialog shows the box's list of completions; Enter on it answers the
// dialog, and the list goes with the dialog: nothing of it stays on screen over the main window.
TEST(LogSwitchMemory, NoListOfCompletionsStaysOnScreenAfterTheOpen) {
    testsupport::TempDir dir;
    const std::string log = dir.file("PUSH100.lif.raw.bin");
    std::filesystem::copy_file(apptest::kExampleLog, log);
    ProgramWithDialogs p;
    ASSERT_NE(p.openItem, nullptr);
    for (int round = 0; round < 2; ++round) {
        p.open(log);
        ASSERT_EQ(p.ryn.hub().cData().File_FullPath(), log);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->windowType() == Qt::Popup)
                << "left on screen: " << w->metaObject()->className() << " in round " << round;
    }
}

// A path typed into the Open dialog: its name completion reads every folder on the path. Once the
// question is answered nobody sees the dialog, and no folder is watched for it any more (watched,
// each change in a busy folder had every entry of it read again, for the program's life).
TEST(LogSwitchMemory, AnAnsweredDialogWatchesNoFolder) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("site/day 1");
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/PUSH100.lif.raw.bin";
    std::filesystem::copy_file(apptest::kExampleLog, log);
    ProgramWithDialogs p;
    ASSERT_NE(p.openItem, nullptr);
    const int before = folderWatches();
    for (int round = 0; round < 2; ++round) {
        p.open(log);
        ASSERT_EQ(p.ryn.hub().cData().File_FullPath(), log);
        EXPECT_LE(folderWatches(), before) << "folders still watched after round " << round;
    }
}

}  // namespace
