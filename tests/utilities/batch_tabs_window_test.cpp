/*
 * Drives the batch tabs of the file utilities form through its own handlers, with no dialog shown.
 * A test selects a tab, fills that tab's list, queues the answers the scripted prompter will give,
 * and calls the click handler. It then reads the result from the form's boxes, the prompter's
 * records or the file written to a temporary folder. Answers have to be queued before the click,
 * because the handler asks its questions while it runs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/regional.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/footage.h"
#include "utilities/frm_file_utilities.h"

namespace {

// Holds what the form works with. The services carry pointers into this object, so each test
// declares it before the form; locals are destroyed in reverse order, and the form goes first.
struct Rig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utiltest::Session session;
    int beeps = 0;
    utilities::FileUtilitiesServices services() {
        utilities::FileUtilitiesServices s;
        s.prompter = &prompter;
        s.desktop = &desktop;
        s.log = &session.log;
        // The lambda captures this object's address, so a copied or moved Rig would leave the
        // beeps counted in the old one.
        s.beep = [this] { ++beeps; };
        return s;
    }
};

TEST(BatchTabsWindow, FootageCalculateShowsAndSaves) {
    // Set before anything is calculated, since the expected texts below use a decimal point.
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    Rig rig;
    utilities::frmFileUtilities w(rig.services());
    w.selectTab(3);
    w.cmdOutput_Click(3);  // an empty list only beeps
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_FALSE(w.cmdOutput[16]->isEnabled());

    utiltest::headerLog(rig.dir.file("a.lif.raw.bin"), "3.9", "2014-06-02", 0);
    utiltest::headerLog(rig.dir.file("b.lif.raw.bin"), "4.0", "2014-06-02", 0);
    utiltest::headerLog(rig.dir.file("c.lif.raw.bin"), "12.0", "2014-06-01", 0);
    // The list gets the folder, not the three names, so the calculation has to find the logs in
    // it.
    w.txtFilelist[3]->setPlainText(QString::fromStdString(rig.dir.path().string()));
    rig.prompter.answerText("0");
    w.cmdOutput_Click(3);
    // 3.9 + 4.0 + 12.0 = 19.9. Box 11 shows 4.0, the middle one of the three depths and not their
    // mean, which would be 6.6.
    EXPECT_EQ(w.txtFootage[0]->text(), "19.9");
    EXPECT_EQ(w.txtFootage[8]->text(), "3");
    EXPECT_EQ(w.txtFootage[11]->text(), "4.0");
    EXPECT_EQ(w.txtFootage[17]->text(), "1");
    EXPECT_TRUE(w.cmdOutput[16]->isEnabled());
    // One row per date in date order, though the later date's logs come first by name. 3.9 + 4.0 =
    // 7.9 ft, times 0.3048 is 2.408, shown as 2.4 m.
    EXPECT_EQ(w.txtHelp->toPlainText(), "Date\tTotal Ft\tTotal M\n2014-06-01\t12.0\t3.7\n2014-06-02\t7.9\t2.4");

    // The help box may show other text by Save; the date summary saved is the calculation's.
    w.selectTab(0);
    w.selectTab(3);
    // The date summary is expected in the saved file with this box checked.
    w.chkFootage_Date->setChecked(true);
    rig.prompter.answerText(rig.dir.file("footage.txt"));
    w.cmdOutput_Click(16);
    const std::string saved = utiltest::slurp(rig.dir.file("footage.txt"));
    // A search that may only match at position 0, so this tests how the file begins. The file has
    // CR LF line ends where the help box has plain LF.
    EXPECT_EQ(saved.rfind("---- All Files ----\r\nTotal Logs\t3\r\n", 0), 0u);
    EXPECT_NE(saved.find("Refusal Depth\t4 ft\r\n"), std::string::npos);
    EXPECT_NE(saved.find("---- Date Summary ----\r\nDate\tTotal Ft\tTotal M\r\n2014-06-01\t12.0\t3.7\r\n"
                         "2014-06-02\t7.9\t2.4\r\n"),
              std::string::npos);

    // A log that cannot be read: the message, the boxes as they were.
    utiltest::headerLog(rig.dir.file("d.lif.raw.bin"), "deep", "2014-06-01", 0);
    rig.prompter.answerText("0");
    w.cmdOutput_Click(3);
    EXPECT_TRUE(rig.prompter.saw(utilities::kFootageErrorMessage));
    // The list still names the folder, so the second run meets the bad log too. The total of the
    // first run stays, and so does the right to save it.
    EXPECT_EQ(w.txtFootage[0]->text(), "19.9");
    EXPECT_TRUE(w.cmdOutput[16]->isEnabled());
}

// The summary saved under the proposed name, or a name typed without an ending, ends in
// ".lif.sum.txt"; a name with its own ".txt" ending is kept as typed.
TEST(BatchTabsWindow, SummarySavedUnderTheProposedNameKeepsItsEnding) {
    Rig rig;
    utilities::frmFileUtilities w(rig.services());
    w.selectTab(1);
    utiltest::writeLog(rig.dir.file("a.lif.raw.bin"));
    w.txtFilelist[1]->setPlainText(QString::fromStdString(rig.dir.file("a.lif.raw.bin")));
    struct Case {
        std::string answer, written;
    };
    const std::vector<Case> cases = {
        {rig.dir.file("Summary"), rig.dir.file("Summary.lif.sum.txt")},
        {rig.dir.file("Site 4"), rig.dir.file("Site 4.lif.sum.txt")},
        {rig.dir.file("Site 5.txt"), rig.dir.file("Site 5.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Old records are dropped so that front() is this pass's file dialog and not an earlier
        // one.
        rig.prompter.clear();
        rig.prompter.answerText(c.answer);
        w.cmdOutput_Click(1);
        ASSERT_FALSE(rig.prompter.records().empty());
        EXPECT_EQ(rig.prompter.records().front().text, "Save Summary File As...");
        // The proposal stays "Summary" beside the log on each pass, whatever name the pass before
        // saved under.
        EXPECT_EQ(rig.prompter.records().front().initial, rig.dir.file("Summary"));
        EXPECT_TRUE(std::filesystem::exists(c.written)) << rig.prompter.lastMessage();
        EXPECT_EQ(w.txtFileName[0]->text().toStdString(), c.written);
    }
    // The names as typed must not exist as well: the ending is part of the one file written, not a
    // second copy.
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("Summary")));
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("Site 4")));
    // The proposed name again, now that its file exists: asked before it is replaced.
    rig.prompter.clear();
    rig.prompter.answerText(rig.dir.file("Summary"));
    // No to the replace question; the empty answer after it cancels a further request for a name.
    rig.prompter.answerBool(false);
    rig.prompter.answerText(std::nullopt);
    w.cmdOutput_Click(1);
    EXPECT_TRUE(rig.prompter.saw("Summary.lif.sum.txt already exists.\r\nDo you want to replace it?"));
}

// The "GPS Format" chosen on the tab is the form of the summary's coordinates.
TEST(BatchTabsWindow, SummaryWritesTheChosenGpsFormat) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());
    Rig rig;
    utilities::frmFileUtilities w(rig.services());
    w.selectTab(1);
    const std::string log = rig.dir.file("a.lif.raw.bin");
    utiltest::writeLog(log);
    utiltest::setKey(log, "GPS", "Latitude", "48 07.0380 N");
    utiltest::setKey(log, "GPS", "Longitude", "011 31.0000 W");
    w.txtFilelist[1]->setPlainText(QString::fromStdString(log));
    // One position in three forms: 7.0380 / 60 = 0.1173 gives 48.117300, and 0.0380 * 60 = 2.28
    // gives 48 07 02.28. West is a minus sign in decimal degrees and a letter in the other two.
    const std::pair<int, std::string> cases[] = {{2, "48.117300\t-11.516667"},
                                                 {1, "48 07.0380,N\t011 31.0000,W"},
                                                 {0, "48 07 02.28,N\t011 31 00.00,W"}};
    ASSERT_TRUE(w.optSummary_GPSFormat[2]->isChecked());  // "Decimal Degrees" by default
    for (const auto& [option, coordinates] : cases) {
        SCOPED_TRACE(option);
        w.optSummary_GPSFormat[static_cast<std::size_t>(option)]->click();
        rig.prompter.clear();
        // A name of its own for each format, so no pass runs into the replace question.
        const std::string out = rig.dir.file("Summary " + std::to_string(option) + ".lif.sum.txt");
        rig.prompter.answerText(out);
        w.cmdOutput_Click(1);
        const std::string text = utiltest::slurp(out);
        // The row is matched from its line start, and the closing tab makes the longitude a whole
        // cell, so extra digits would fail.
        EXPECT_NE(text.find("\r\na\t" + utiltest::key(log, "INFO", "Time_Start") + "\t" + coordinates + "\t"),
                  std::string::npos)
            << text;
    }
}

// Two ways to end without a file: a cancelled dialog is silent, an empty list beeps. This tab has
// index 6, but its list and button have index 5.
TEST(BatchTabsWindow, CalloutSaveWithoutAFileDoesNothing) {
    Rig rig;
    utilities::frmFileUtilities w(rig.services());
    w.selectTab(6);
    w.txtFilelist[5]->setPlainText(QString::fromStdString(rig.dir.file("a.lif.raw.bin")));
    rig.prompter.answerText(std::nullopt);
    w.cmdOutput_Click(5);
    EXPECT_EQ(rig.beeps, 0);
    w.txtFilelist[5]->clear();
    rig.prompter.answerText(rig.dir.file("out.txt"));
    w.cmdOutput_Click(5);  // no logs: a beep
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("out.txt")));
}

TEST(BatchTabsWindow, GpsLoadCancelKeepsTheLoadedColumns) {
    Rig rig;
    utilities::frmFileUtilities w(rig.services());
    w.selectTab(7);
    const auto log = rig.dir.file("LIF_01.lif.raw.bin");
    utiltest::writeLog(log);
    // A known altitude, so that any later write to it would show.
    utiltest::setKey(log, "GPS", "Altitude_Ft", "401.5");
    utiltest::spit(rig.dir.file("gps.txt"), "File,Long,Lat\r\nLIF_01,W87.634,N41.872\r\n");

    w.txtGPS_Col[0]->setText("");
    w.cmdGPS_Load_Click();
    EXPECT_TRUE(rig.prompter.saw(utilities::kGpsMustInputLogColumn));
    w.txtGPS_Col[0]->setText("1");
    rig.prompter.answerText(rig.dir.file("gps.txt"));
    w.cmdGPS_Load_Click();
    EXPECT_EQ(w.txtGPS_File->text().toStdString(), rig.dir.file("gps.txt"));
    EXPECT_EQ(w.txtGPS_Data->toPlainText(), "Log          X            Y            Elev       \n"
                                            "LIF_01       W87.634      N41.872                 ");
    // An elevation column switched on, then the dialog cancelled: the table
    // keeps the columns it was loaded with, so no altitude is written.
    w.txtGPS_Col[3]->setText("4");
    rig.prompter.answerText(std::nullopt);
    w.cmdGPS_Load_Click();
    // Yes to whatever the apply step asks.
    rig.prompter.setDefaultBool(true);
    w.cmdGPS_Apply_Click();
    EXPECT_EQ(w.txtGPS_Output->toPlainText(), "001:LIF_0~    OK  ");
    // The third column of the file, shown under Y, lands in the latitude.
    EXPECT_EQ(utiltest::key(log, "GPS", "Latitude"), "N41.872");
    EXPECT_EQ(utiltest::key(log, "GPS", "Altitude_Ft"), "401.5");
    EXPECT_TRUE(rig.prompter.saw(utilities::kGpsOperationComplete));
    EXPECT_FALSE(w.lblStatus[3]->isVisible());
    EXPECT_EQ(w.lblStatus[3]->text(), "001/001");
}

}  // namespace
