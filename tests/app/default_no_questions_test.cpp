// Questions whose Yes throws data away, put through the program's own boxes: No is the box's
// default button, so Enter (or a key meant for another window landing on the box) keeps the data.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/record_rig.h"
#include "app/platform/qt_prompter.h"
#include "support/temp_dir.h"
#include "utilities/rawlog_edit.h"

namespace {

// Presses Enter on every box that comes up, noting its text and whether No was its default button.
struct EnterOnEveryBox {
    struct Seen {
        std::string text;
        bool defaultNo = false;
    };
    std::vector<Seen> seen;
    QTimer timer;
    EnterOnEveryBox() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            QAbstractButton* no = box->button(QMessageBox::No);
            seen.push_back({box->text().toStdString(), no != nullptr && box->defaultButton() == no});
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start();
    }
};

// The program's boxes; the save dialog answers from a list (nullopt: Cancel).
struct BoxesWithSaveAnswers : app::QtPrompter {
    std::deque<std::optional<std::string>> saves;
    std::optional<std::string> savePath(const std::string&, const std::string&, const std::string&) override {
        if (saves.empty()) return std::nullopt;
        auto answer = saves.front();
        saves.pop_front();
        return answer;
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DefaultNoQuestions, EnterOnGiveUpSavingKeepsTheLogAndTheSaveDialogComesAgain) {
    recordtest::Rig r;
    BoxesWithSaveAnswers boxes;
    acq::Recorder rec{r.hub, r.files, r.settings, boxes, r.ui, r.recFiles};
    rec.gFirstPushDone = rec.gREFresh = true;
    r.ui.rec = &rec;
    r.ui.stopAt = 3;
    // The log's folder goes during the push (a stick pulled out): the end cannot write it there.
    const std::string folder = r.dir.file("stick");
    std::filesystem::create_directories(folder);
    r.recFiles.path = folder + "/PUSH1.lif.raw.bin";
    r.ui.onStored = [&](int n) {
        if (n == 1) std::filesystem::remove_all(folder);
    };
    // The operator cancels the save dialog, presses Enter on the question, then picks a folder.
    const std::string elsewhere = r.dir.file("PUSH_SAVED.lif.raw.bin");
    boxes.saves = {std::nullopt, elsewhere};
    EnterOnEveryBox enter;
    ASSERT_TRUE(rec.RecordLog_Start()) << r.prompter.lastMessage();
    ASSERT_TRUE(rec.waitForEnd());

    ASSERT_FALSE(enter.seen.empty());
    EXPECT_TRUE(enter.seen[0].text.starts_with(acq::kGiveUpQuestion)) << enter.seen[0].text;
    EXPECT_TRUE(enter.seen[0].defaultNo);
    EXPECT_TRUE(boxes.saves.empty());  // the dialog came again
    EXPECT_TRUE(rec.lastWriteOk());
    recordtest::Rig::Readback back;
    ASSERT_TRUE(back.load(elsewhere)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints() + 1, 3);
}

TEST(DefaultNoQuestions, EnterOnReplacingAnEarlierBackupKeepsIt) {
    testsupport::TempDir dir;
    const std::string log = dir.file("PUSH1.lif.raw.bin");
    std::ofstream(log, std::ios::binary) << "the log as edited";
    const std::string backup = utilities::BackupPath(log);
    std::ofstream(backup, std::ios::binary) << "the log as recorded";
    app::QtPrompter boxes;
    EnterOnEveryBox enter;
    std::string error;
    EXPECT_EQ(utilities::RawLog_MakeBackup(log, boxes, error), utilities::BackupResult::Skipped);
    ASSERT_EQ(enter.seen.size(), 1u);
    EXPECT_TRUE(enter.seen[0].defaultNo) << enter.seen[0].text;
    EXPECT_EQ(slurp(backup), "the log as recorded");
}

}  // namespace
