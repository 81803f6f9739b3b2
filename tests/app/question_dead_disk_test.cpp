// The question of another folder at the end of a push whose disk has stopped answering, asked with
// the program's own dialog at the operator's keyboard: it opens on a folder that answers, a dead
// folder opened in it leaves the windows answering and the typed answer is taken, and a save left
// to the dead disk that lands meanwhile takes the question back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "app/app_rig.h"
#include "app/application.h"
#include "app/main_push_rig.h"
#include "app/platform/file_question.h"
#include "app/platform/qt_prompter.h"
#include "core/file_system.h"
#include "support/held_io.h"

namespace {

// The tests' own limit for a disk that shows no progress: long enough that no disk that answers, on
// however busy a machine, is ever taken for one that does not.
constexpr int kLimitMs = 3000;

using testsupport::HeldIo;
using testsupport::IoCall;
using testsupport::IoCalls;

// The operator: closes each message box with its default button (keeping its text) and answers
// each file dialog with the next step given, called at each look until it says it is done.
struct Operator {
    using Step = std::function<bool(app::FileQuestion&)>;
    std::deque<Step> steps;
    std::vector<std::string> boxes;
    int dialogs = 0;  // dialogs seen
    QTimer timer;
    app::FileQuestion* last = nullptr;
    Operator() {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            if (box->defaultButton() != nullptr)
                box->defaultButton()->click();
            else
                box->accept();
            return;
        }
        auto* d = qobject_cast<app::FileQuestion*>(modal);
        if (d == nullptr || !d->isVisible()) return;
        if (d != last) {
            last = d;
            ++dialogs;
        }
        if (!steps.empty() && steps.front()(*d)) steps.pop_front();
    }
    bool told(const std::string& part) const {
        for (const auto& b : boxes)
            if (b.find(part) != std::string::npos) return true;
        return false;
    }
};

// Types text into the dialog's box of that name and presses Enter.
void type(app::FileQuestion& d, const char* box, const std::string& text) {
    auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(box));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

// Lets the held disk go should the test stop waiting on it (so that a failure ends instead of hanging).
struct Watchdog {
    HeldIo& disk;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool fired = false;
    std::thread t;
    explicit Watchdog(HeldIo& d) : disk(d) {
        t = std::thread([this] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, std::chrono::seconds(90), [this] { return done; })) {
                fired = true;
                disk.answer(IoCalls::all() | IoCalls::reads());
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_all();
        t.join();
    }
};

// The program with its own boxes and dialogs, pushing into `field` on a disk a test holds.
struct DeadEndRig {
    QTemporaryDir work;
    std::string field = (work.path() + "/field").toStdString();
    std::string stick = (work.path() + "/stick").toStdString();
    std::string log = field + "/Q.lif.raw.bin";
    bool made = std::filesystem::create_directories(field) && std::filesystem::create_directories(stick);
    HeldIo disk{field};  // outlives the program: a call still held when it has gone finds its disk
    bool fresh = apptest::MainRig::noOptions();
    app::QtPrompter boxes;
    core::RecordingDesktop desktop;
    app::Application ryn{boxes, desktop, app::parseCommandLine({})};
    apptest::QuickPush push;
    acq::Recorder* rec = nullptr;
    Operator op;
    std::thread::id window = std::this_thread::get_id();

    DeadEndRig() {
        ryn.applyStartSwitches();
        boxes.setOwner(&ryn.window());
        rec = &push.ready(ryn);
        rec->notAnsweringMs = kLimitMs;
        rec->syncWorker().setProgressFunction(disk.progressFunction());
    }
    // Names the log in field, pushes a few points, then the disk stops taking syncs.
    void pushUntilTheDiskStops() {
        op.steps.push_back([this](app::FileQuestion& d) {
            type(d, "fileNameEdit", log);
            return true;
        });
        ASSERT_TRUE(rec->RecordLog_Start()) << (op.boxes.empty() ? "" : op.boxes.back());
        ASSERT_TRUE(apptest::runWithin([&] { return ryn.hub().arrays.gDataIndex >= 5; }));
        disk.hold(IoCall::Sync);
        ASSERT_TRUE(apptest::runWithin([&] { return disk.heldNow() > 0; }));
    }
    // The calls of field the window thread made from call number `from` on.
    std::vector<HeldIo::Call> windowCalls(std::size_t from) const {
        std::vector<HeldIo::Call> out;
        const auto all = disk.calls();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].thread == window) out.push_back(all[i]);
        return out;
    }
};

TEST(QuestionDeadDisk, OpensOnAFolderThatAnswersAndTakesTheTypedAnswerWhileADeadFolderIsOpen) {
    DeadEndRig r;
    ASSERT_TRUE(r.made);
    r.pushUntilTheDiskStops();
    const std::size_t from = r.disk.calls().size();
    Watchdog dog(r.disk);
    std::string proposed;
    int ticksWhileHeld = 0;
    int heldBefore = 1 << 20;  // calls held before the folder was opened in the dialog
    QTimer clock;  // an event every millisecond: counts those the window thread runs during the hold
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (r.disk.heldNow() > heldBefore) ++ticksWhileHeld;
    });
    clock.start(1);
    const std::string saved = r.stick + "/Q.lif.raw.bin";
    // The dialog opens; the operator opens the dead folder in it (its lookups and listing now held
    // as well as its syncs), waits until it is told as not answering, then types a whole path.
    r.op.steps.push_back([&](app::FileQuestion& d) {
        proposed = d.folder();
        heldBefore = r.disk.heldNow();
        r.disk.hold(IoCalls(IoCall::Sync) | IoCalls::reads());
        type(d, "lookIn", r.field);
        return true;
    });
    r.op.steps.push_back([&](app::FileQuestion& d) {
        auto* status = d.findChild<QLabel*>(QStringLiteral("status"));
        if (status->text() != app::FileQuestion::notAnsweringText(r.field) || ticksWhileHeld < 50) return false;
        type(d, "fileNameEdit", saved);
        return true;
    });
    r.rec->RequestStop();
    ASSERT_TRUE(apptest::runWithin([&] { return !r.rec->busy(); }, 60000));
    EXPECT_FALSE(dog.fired) << "the test let the disk go";
    EXPECT_EQ(proposed, core::modTools::GetDataRoot() + "/log");
    EXPECT_TRUE(r.op.told(std::string(acq::kDiskNotAnswering) + r.field + acq::kDiskNotAnsweringIs));
    EXPECT_TRUE(r.rec->lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_GE(ticksWhileHeld, 50);
    // The window thread asked the dead folder nothing: no lookup, listing, open, write or sync.
    for (const auto& c : r.windowCalls(from)) ADD_FAILURE() << c.function << " " << c.path;
    r.disk.answer(IoCalls::reads());
    EXPECT_FALSE(std::filesystem::exists(r.log));
    r.disk.answer();
}

TEST(QuestionDeadDisk, ASaveThatLandsWhileTheQuestionStandsTakesItBack) {
    DeadEndRig r;
    ASSERT_TRUE(r.made);
    r.pushUntilTheDiskStops();
    Watchdog dog(r.disk);
    int dialogsAtEnd = 0;
    // While the dialog stands, the disk answers: the save left to it ends there.
    r.op.steps.push_back([&](app::FileQuestion&) {
        dialogsAtEnd = r.op.dialogs;
        r.disk.answer(IoCall::Sync);
        return true;
    });
    r.rec->RequestStop();
    ASSERT_TRUE(apptest::runWithin([&] { return !r.rec->busy(); }, 60000));
    EXPECT_FALSE(dog.fired);
    EXPECT_GT(dialogsAtEnd, 0);
    EXPECT_EQ(r.op.dialogs, dialogsAtEnd) << "the question came again";
    // As the box shows it (its line ends).
    const QString landed = app::boxText(std::string(acq::kDiskNotAnswering) + r.field + acq::kLeftSaveLanded + r.log);
    EXPECT_TRUE(r.op.told(landed.toStdString())) << ::testing::PrintToString(r.op.boxes);
    EXPECT_FALSE(r.op.told("already exists"));
    EXPECT_FALSE(r.op.told("Give up"));
    EXPECT_TRUE(r.rec->lastWriteOk());
    EXPECT_TRUE(std::filesystem::exists(r.log));
    EXPECT_FALSE(std::filesystem::exists(r.log + ".part"));
    EXPECT_FALSE(std::filesystem::exists(r.log + ".temp"));
    EXPECT_EQ(r.ryn.hub().cData().File_FullPath(), r.log);
    EXPECT_FALSE(std::filesystem::exists(core::modTools::GetDataRoot() + "/log/Q.lif.raw.bin"));
}

}  // namespace
