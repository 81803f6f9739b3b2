// The "File Conversion" window: its direction switch, the list and folder
// pickers, and a Save run over files added through the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "support/click_indicator.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/fvdconvert/frm_fvd_convert.h"
#include "support/quiet_plot_file_hooks.h"

namespace {

namespace fs = std::filesystem;
using utilities::fvdconvert::frmFVDConvert;

// The services returned here point into the Rig, so it has to be declared before the window and
// outlive it.
struct Rig {
    utiltest::Session s;
    testsupport::QuietPlotFileHooks hooks;
    std::vector<std::string> jpgs;
    int busy = 0;
    utilities::fvdconvert::FvdConvertServices services() {
        utilities::fvdconvert::FvdConvertServices f;
        f.ctx = &s.ctx;
        f.svc = &s.svc;
        f.hooks = &hooks;
        // Stands in for the page writer: it notes the path and leaves a small file there, so a
        // test sees which pages were asked for without any drawing.
        f.writeJpg = [this](const std::string& p) {
            jpgs.push_back(p);
            utiltest::spit(p, "jpg");
            return true;
        };
        // Only switching on is counted, so one Save adds exactly 1 however often the state is
        // switched off.
        f.busy = [this](bool on) { busy += on ? 1 : 0; };
        return f;
    }
};

TEST(FvdConvertWindow, DirectionSwitchAndPickers) {
    Rig rig;
    frmFVDConvert w(rig.services());
    EXPECT_EQ(w.windowTitle(), "File Conversion");
    EXPECT_TRUE(w.txtHelp()->toPlainText().startsWith("This utility will clear all current data!"));
    EXPECT_TRUE(w.txtHelp()->toPlainText().contains("Step 3: Click the [Save] button."));
    EXPECT_EQ(w.fraConvInput()->title(), "Input: *.fvd");
    EXPECT_TRUE(w.chkJPG()->isChecked());

    // Index 0 takes *.lif.raw.bin as input and index 1 *.fvd, the state the window opens in.
    // Changing to 0 clears and disables the JPG box; going back to 1 ticks and enables it again.
    w.optConvert_Click(0);
    EXPECT_EQ(w.fraConvInput()->title(), "Input: *.lif.raw.bin");
    EXPECT_FALSE(w.chkJPG()->isChecked());
    EXPECT_FALSE(w.chkJPG()->isEnabled());
    w.optConvert_Click(1);
    EXPECT_TRUE(w.chkJPG()->isChecked());
    EXPECT_TRUE(w.chkJPG()->isEnabled());

    // Folder pickers: a cancel empties the list or the output folder.
    rig.s.prompter.answerText(std::string("/data/field"));
    // Uses up the one queued answer. The next call finds none, which the prompter treats as a
    // cancel.
    w.cmdFolder_Add_Click();
    EXPECT_EQ(w.txtFilelist()->toPlainText(), "/data/field");
    w.cmdFolder_Add_Click();  // cancelled
    EXPECT_EQ(w.txtFilelist()->toPlainText(), "");
    rig.s.prompter.answerText(std::string("/data/out"));
    w.cmdGetFilename_Click();
    EXPECT_EQ(w.txtFileName()->text(), "/data/out");
    w.cmdGetFilename_Click();  // cancelled
    EXPECT_EQ(w.txtFileName()->text(), "");
    const auto& records = rig.s.prompter.records();
    // Cancelled pickers are recorded too: entries 0 and 1 belong to the list, 2 and 3 to the
    // output folder.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].text, "Select Top Folder");
    EXPECT_EQ(records[2].text, "Select Output Folder");
}

TEST(FvdConvertWindow, SaveConvertsTheAddedFilesIntoTheOutputFolder) {
    // Fixes the regional convention until the test ends, so the result does not depend on the
    // machine's own settings.
    core::ScopedRegionalConvention iso(core::RegionalConvention::iso());
    testsupport::TempDir dir;
    // The output folder is separate from the one with the sources, so a file written beside its
    // source by mistake can be told apart.
    fs::create_directories(dir.path() / "out");
    utiltest::writePidSet(dir.path() / "ZN01", 6, ".PST");
    utiltest::writePidSet(dir.path() / "ZN02", 4, ".PST");
    Rig rig;
    frmFVDConvert w(rig.services());
    w.show();

    rig.s.prompter.answerPaths({dir.file("ZN01.fvd"), dir.file("ZN02.fvd")});
    w.cmdInput_Files_Click();
    EXPECT_EQ(w.txtFilelist()->toPlainText().toStdString(), dir.file("ZN01.fvd") + "\n" + dir.file("ZN02.fvd") + "\n");
    // "New directory" while shown asks for the folder.
    rig.s.prompter.answerText((dir.path() / "out").string());
    // The picker opens during this click, so its answer has to be queued beforehand.
    testsupport::clickIndicator(w.findChild<QAbstractButton*>("optConvertDirectory(1)"));
    EXPECT_EQ(w.txtFileName()->text().toStdString(), (dir.path() / "out").string());

    QTest::mouseClick(w.findChild<QPushButton*>("cmdOutput"), Qt::LeftButton);
    EXPECT_EQ(rig.busy, 1);
    const fs::path out = dir.path() / "out";
    // The results are compared in list order, one for each input.
    EXPECT_EQ(w.lastOutcome().written,
              (std::vector<std::string>{(out / "ZN01.lif.raw.bin").string(), (out / "ZN02.lif.raw.bin").string()}));
    EXPECT_TRUE(fs::exists(out / "ZN02.lif.dat.txt"));
    EXPECT_EQ(rig.jpgs, (std::vector<std::string>{(out / "ZN01.lif.jpg").string(), (out / "ZN02.lif.jpg").string()}));
    EXPECT_FALSE(fs::exists(dir.path() / "ZN01.lif.raw.bin"));
    // The progress follows the help text, one line per entry.
    const QStringList lines = w.txtHelp()->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The count starts at 0 and is set against the last index, so two files give "0000 / 0001" and
    // "0001 / 0001".
    EXPECT_EQ(lines[lines.size() - 2], "0000 / 0001");
    EXPECT_EQ(lines.back(), "0001 / 0001");
    // The last converted log is the program's log.
    EXPECT_EQ(rig.s.data.File_FullPath(), (out / "ZN02.lif.raw.bin").string());

    // The other direction converts nothing; without "Auto generate new JPG" no page is written.
    rig.jpgs.clear();
    // The list still holds *.fvd files, which are no input for this direction, so the outcome of
    // the run is empty.
    w.optConvert_Click(0);
    QTest::mouseClick(w.findChild<QPushButton*>("cmdOutput"), Qt::LeftButton);
    EXPECT_TRUE(w.lastOutcome().written.empty());
    w.optConvert_Click(1);
    // Has to follow the switch to direction 1, because that ticks the box again.
    w.chkJPG()->setChecked(false);
    // The files of the first Save are still there, so this run asks before replacing them. One
    // queued yes is enough for both.
    rig.s.prompter.answerBool(true);  // overwrite
    QTest::mouseClick(w.findChild<QPushButton*>("cmdOutput"), Qt::LeftButton);
    EXPECT_EQ(w.lastOutcome().written.size(), 2u);
    // The list was cleared before the last two runs, so this covers both of them.
    EXPECT_TRUE(rig.jpgs.empty());
}

}  // namespace
