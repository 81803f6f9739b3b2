// The "3D Slab" window: reopening keeps the boring set (a start depth is not
// zeroed by filling the boxes), section [3Dslab] round trip with the load
// overrides, Load Logs asks before replacing the set, and the project is
// written only after a completed run.
#include "analysis/frm_3dslab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>

#include "core/ini_file.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "support/temp_dir.h"

namespace {

struct Rig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::cInifile ini;
    slab3d::BoringSet set;
    Rig() {
        ini.setPath(dir.file("RYN.ini"));
        std::ofstream(dir.file("B1.lif.dat.txt"), std::ios::binary) << "0.5\t3\r\n1.0\t4\r\n1.5\t2\r\n";
        std::ofstream(dir.file("B2.lif.dat.txt"), std::ios::binary) << "0.5\t1\r\n1.0\t9\r\n";
    }
};

}  // namespace

TEST(Frm3Dslab, ReopeningKeepsTheBoringSetAndTheSettingsRoundTrip) {
    Rig rig;
    core::Settings settings;
    {
        analysis::frm3Dslab w(rig.prompter, settings, rig.ini, rig.set);
        EXPECT_EQ(w.windowTitle(), "3D Slab");
        EXPECT_FALSE(w.fraInvisible->isVisible());
        rig.prompter.answerPaths({rig.dir.file("B2.lif.dat.txt"), rig.dir.file("B1.lif.dat.txt")});
        w.cmdFileList_Load_Click();
        ASSERT_EQ(w.lstLogs->count(), 2);
        EXPECT_EQ(w.lstLogs->item(0)->text(), "B1.lif.dat.txt");
        EXPECT_EQ(w.txtBoringID->text(), "B1");
        EXPECT_EQ(w.txtOutput_Path->text().toStdString(), rig.dir.path().string() + "/3D LIF Output");
        w.txtStartDepth_Boring->setText("2.5");
        w.txtStartDepth_Boring_Change("2.5");  // as typed
        EXPECT_EQ(rig.set.gSlabStartDepth[0], 2.5);
        // Loading again while the list is filled asks first; Cancel keeps the set.
        rig.prompter.answerBool(false);
        w.cmdFileList_Load_Click();
        EXPECT_EQ(rig.prompter.lastMessage(), "Warning, this will clear all current boring data");
        EXPECT_EQ(rig.set.count(), 2);
        settings.setChecked("3Dslab", "chkAverage", true);
        settings.setText("3Dslab", "txtDensity_Min", "0.5");
        settings.setText("3Dslab", "txtStartDepth_Site", "1.25");
        settings.setText("3Dslab", "txtScript", 1, "body @F");
        settings.setText("3Dslab", "optDataType", 1, "True");
        settings.setText("3Dslab", "optDataType", 0, "False");
    }  // closed: [3Dslab] saved
    core::Settings fresh;
    analysis::frm3Dslab again(rig.prompter, fresh, rig.ini, rig.set);
    EXPECT_EQ(again.lstLogs->count(), 0);                // a new opening starts with an empty list
    EXPECT_EQ(rig.set.gSlabStartDepth[0], 2.5);          // the set kept its start depth
    EXPECT_TRUE(again.txtStartDepth_Boring->text().isEmpty());
    EXPECT_TRUE(fresh.checked("3Dslab", "chkAverage"));
    EXPECT_EQ(fresh.text("3Dslab", "txtDensity_Min"), "0.5");
    EXPECT_EQ(rig.set.gSlabSiteStartDepth, 1.25);
    EXPECT_TRUE(again.txtScript[1]->toPlainText().isEmpty());  // the script boxes start empty
    EXPECT_EQ(fresh.text("3Dslab", "optDataType", 0), "True");  // the data type starts at LIF
    EXPECT_TRUE(again.txtOutput_Path->text().isEmpty());
}

TEST(Frm3Dslab, TheProjectIsWrittenOnlyAfterACompletedRun) {
    Rig rig;
    core::Settings settings;
    analysis::frm3Dslab w(rig.prompter, settings, rig.ini, rig.set);
    rig.prompter.answerPaths({rig.dir.file("B1.lif.dat.txt"), rig.dir.file("B2.lif.dat.txt")});
    w.cmdFileList_Load_Click();
    const std::string out = rig.dir.file("3D LIF Output");
    rig.prompter.answerText(std::string());  // "Filename?" answered with nothing
    w.cmdOutput_Click();
    EXPECT_FALSE(std::filesystem::exists(out + "/X.lif.evsprj.txt"));
    rig.prompter.answerText(std::string("site"));
    w.cmdOutput_Click();
    EXPECT_TRUE(std::filesystem::exists(out + "/site.csv"));
    EXPECT_TRUE(std::filesystem::exists(out + "/site.lif.evsprj.txt"));
    EXPECT_EQ(w.lblLineCount->text(), "5");

    // The project loads back into a set that was cleared.
    slab3d::BoringSet other;
    core::Settings s2;
    analysis::frm3Dslab v(rig.prompter, s2, rig.ini, other);
    rig.prompter.answerText(out + "/site.lif.evsprj.txt");
    v.cmdProjectLoad_Click();
    EXPECT_EQ(other.count(), 2);
    EXPECT_EQ(v.lstLogs->count(), 2);
    EXPECT_EQ(v.txtBoringID->text(), "B1");
}
