#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
#include <filesystem>

#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "support/temp_dir.h"
#include "util_fixture.h"
#include "utilities/frm_file_utilities.h"
#include "utilities/frm_temp_recovery.h"
#include "utilities/rawlog_edit.h"

namespace {

namespace fs = std::filesystem;
using utilities::frmFileUtilities;

struct WindowRig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    utiltest::Session session;
    QWidget owner;
    utilities::FileUtilitiesServices services() {
        utilities::FileUtilitiesServices s;
        s.prompter = &prompter;
        s.desktop = &desktop;
        s.log = &session.log;
        s.optionsPath = dir.file("RYN_Options.ini");
        return s;
    }
};

std::string box(const QPlainTextEdit* e) { return e->toPlainText().toStdString(); }

TEST(FileUtilitiesWindow, HelpAndAdminFramePerTab) {
    WindowRig rig;
    auto* w = utilities::openFileUtilities(3, rig.services(), &rig.owner);
    EXPECT_EQ(w->objectName(), "frmFileUtilities");
    EXPECT_EQ(w->windowTitle(), "File Utilities");
    EXPECT_EQ(w->SSTab1->count(), 8);
    EXPECT_EQ(w->currentTab(), 3);
    for (int tab = 0; tab < 8; ++tab) {
        SCOPED_TRACE(tab);
        w->selectTab(tab);
        EXPECT_EQ(w->fraAdmin->isVisible(), tab == 0);
        std::string help = utilities::FileUtilitiesHelpText(tab);
        std::string lf;
        for (char c : help)
            if (c != '\r') lf += c;
        EXPECT_EQ(box(w->txtHelp), lf);
    }
    EXPECT_EQ(box(w->txtHelp).rfind("All log names must match exactly", 0), 0u);
    // The same window comes back for the next menu item.
    EXPECT_EQ(utilities::openFileUtilities(0, rig.services(), &rig.owner), w);
    EXPECT_TRUE(w->fraAdmin->isVisible());
    EXPECT_EQ(box(w->txtHelp).rfind("Step 1: Load a template lif.raw.bin file", 0), 0u);
    // The help line of tab 1 with the summary headers.
    EXPECT_EQ(utilities::FileUtilitiesHelp(1).back(),
              "File\tDate/Time\tY Coord.\tX Coord.\tElevation\tFinal Depth\tMax Signal\tMax Signal Depth");
    w->close();
}

// The admin frame beside the help shows each of its boxes and captions whole: every box is as
// high as its size hint and wide enough for its value (and a longer one an operator may type),
// every caption as large as its size hint, all inside the frame and clear of one another.
TEST(FileUtilitiesWindow, AdminFrameShowsEachBoxAndCaptionWhole) {
    WindowRig rig;
    auto* w = utilities::openFileUtilities(0, rig.services(), &rig.owner);
    ASSERT_TRUE(w->fraAdmin->isVisible());
    const QRect inside = w->fraAdmin->contentsRect();
    auto inFrame = [&](QWidget* c) { return QRect(c->mapTo(w->fraAdmin, QPoint(0, 0)), c->size()); };
    std::vector<std::pair<std::string, QRect>> taken;
    auto place = [&](QWidget* c, const std::string& name) {
        const QRect r = inFrame(c);
        EXPECT_TRUE(inside.contains(r)) << name;
        for (const auto& [other, o] : taken) EXPECT_FALSE(o.intersects(r)) << name << " over " << other;
        taken.emplace_back(name, r);
    };
    for (QLineEdit* e :
         {w->txtDepthShift_Amount, w->txtDepthShift_Below, w->txtModify_DM, w->txtDepthCutoff}) {
        const std::string name = e->objectName().toStdString();
        SCOPED_TRACE(name);
        EXPECT_GE(e->height(), e->sizeHint().height());
        // The size hint holds 17 'x' inside the box's frame and margins.
        const QFontMetrics fm(e->font());
        const int chrome = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
        for (const QString& value : {e->text(), QStringLiteral("-100.5")})
            EXPECT_GE(e->width(), chrome + fm.horizontalAdvance(value)) << value.toStdString();
        place(e, name);
    }
    for (QWidget* c : w->fraAdmin->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(c) != nullptr ||
            (qobject_cast<QAbstractButton*>(c) == nullptr && qobject_cast<QLabel*>(c) == nullptr))
            continue;
        const std::string name =
            (c->objectName().isEmpty() ? c->property("text").toString() : c->objectName()).toStdString();
        SCOPED_TRACE(name);
        EXPECT_GE(c->width(), c->sizeHint().width());
        EXPECT_GE(c->height(), c->sizeHint().height());
        place(c, name);
    }
    w->close();
}

TEST(FileUtilitiesWindow, AddFilesSortsAndAppends) {
    WindowRig rig;
    frmFileUtilities w(rig.services());
    EXPECT_FALSE(w.cmdOutput[1]->isEnabled());
    w.cmdOutput_Multiple_Click(1);  // cancelled: the Save button is enabled all the same
    EXPECT_TRUE(w.cmdOutput[1]->isEnabled());
    EXPECT_EQ(box(w.txtFilelist[1]), "");
    rig.prompter.answerPaths({"/d/c.lif.raw.bin", "/d/a.lif.raw.bin", "/d/b.lif.raw.bin"});
    w.cmdOutput_Multiple_Click(1);
    rig.prompter.answerPaths({"/e/0.lif.raw.bin"});
    w.cmdOutput_Multiple_Click(1);
    EXPECT_EQ(box(w.txtFilelist[1]), "/d/a.lif.raw.bin\n/d/b.lif.raw.bin\n/d/c.lif.raw.bin\n/e/0.lif.raw.bin\n");
    w.cmdOutput_Multiple_Clear_Click(1);
    EXPECT_EQ(box(w.txtFilelist[1]), "");

    // Tab 0's list works only in list mode; going back to the template empties it.
    EXPECT_FALSE(w.cmdOutput_Multiple[0]->isEnabled());
    w.optOutput_Click(1);
    EXPECT_TRUE(w.cmdOutput_Multiple[0]->isEnabled());
    rig.prompter.answerPaths({"/d/x.lif.raw.bin"});
    w.cmdOutput_Multiple_Click(0);
    EXPECT_FALSE(w.cmdOutput[0]->isEnabled());  // index 0 enables nothing
    EXPECT_EQ(box(w.txtFilelist[0]), "/d/x.lif.raw.bin\n");
    w.optOutput_Click(0);
    EXPECT_EQ(box(w.txtFilelist[0]), "");

    // The four batch output options exclude each other across their frames.
    w.optBatchOutput[2]->setChecked(true);
    EXPECT_FALSE(w.optBatchOutput[0]->isChecked());
    EXPECT_TRUE(w.optBatchOutput[2]->isChecked());
    w.optBatchOutput[3]->setChecked(true);
    EXPECT_FALSE(w.optBatchOutput[2]->isChecked());
}

TEST(FileUtilitiesWindow, SettingsRoundTrip) {
    WindowRig rig;
    const std::string options = rig.dir.file("RYN_Options.ini");
    {
        frmFileUtilities w(rig.services());
        EXPECT_EQ(w.settings(), utilities::FileUtilitiesSettings{});  // no section: design values
        w.optSummary_NameFormat[1]->setChecked(true);
        w.optSummary_GPSFormat[0]->setChecked(true);
        w.optBatchJPGName[1]->setChecked(true);
        w.chkSummary_Area->setChecked(true);
        w.chkPDFBookmark->setChecked(false);
        w.chkFootage_Date->setChecked(true);
        w.show();
        w.close();
    }
    const std::string text = utiltest::slurp(options);
    EXPECT_NE(text.find("[FileUtilities]\r\noptSummary_NameFormat=1\r\noptSummary_GPSFormat=0\r\noptBatchJPGName=1\r\n"
                        "chkSummary_Area=1\r\nchkJpg_Output=0\r\nchkPDFBookmark=0\r\nchkSummary_Total=0\r\n"
                        "chkFootage_Date=1\r\n"),
              std::string::npos)
        << text;
    {
        frmFileUtilities w(rig.services());
        EXPECT_TRUE(w.optSummary_NameFormat[1]->isChecked());
        EXPECT_TRUE(w.optSummary_GPSFormat[0]->isChecked());
        EXPECT_TRUE(w.optBatchJPGName[1]->isChecked());
        EXPECT_TRUE(w.chkSummary_Area->isChecked());
        EXPECT_FALSE(w.chkPDFBookmark->isChecked());
        EXPECT_TRUE(w.chkFootage_Date->isChecked());
    }
    // An empty or impossible value leaves the design value.
    utiltest::spit(options, "[FileUtilities]\r\noptSummary_GPSFormat=\r\noptSummary_NameFormat=7\r\nchkPDFBookmark=x\r\n");
    frmFileUtilities w(rig.services());
    EXPECT_EQ(w.settings(), utilities::FileUtilitiesSettings{});
}

TEST(FileUtilitiesWindow, StitchTabAndBusyGuard) {
    WindowRig rig;
    const std::string a = rig.dir.file("L7.lif.raw.bin"), b = rig.dir.file("L8.lif.raw.bin");
    utiltest::writeLog(a, utiltest::LogSpec{}.pts(21).by(0.5f));
    utiltest::writeLog(b, utiltest::LogSpec{}.pts(11).by(0.5f));
    frmFileUtilities w(rig.services());
    rig.prompter.answerText(a);
    w.cmdGetFilename_Stitch_Click(0);
    EXPECT_EQ(w.txtStitch_Depth[0]->text(), "0");
    EXPECT_EQ(w.txtStitch_Depth[1]->text(), "10");
    rig.prompter.answerText(b);
    w.cmdGetFilename_Stitch_Click(1);
    EXPECT_EQ(w.txtStitch_Depth[3]->text(), "5");
    EXPECT_TRUE(w.cmdOutput[15]->isEnabled());

    // While one tool runs, the others are disabled and a click does nothing.
    bool ran = false;
    w.setTool(5, [&] {
        ran = true;
        EXPECT_TRUE(w.busy());
        EXPECT_FALSE(w.cmdOutput[15]->isEnabled());
        EXPECT_FALSE(w.cmdLoadTemplate->isEnabled());
        w.cmdOutput_Click(15);
    });
    w.cmdOutput_Click(5);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fs::exists(rig.dir.file("L7_L8.lif.raw.bin")));
    EXPECT_TRUE(w.cmdOutput[15]->isEnabled());
    EXPECT_FALSE(w.cmdOutput[1]->isEnabled());  // as before the run

    w.cmdOutput_Click(15);
    const std::string out = rig.dir.file("L7_L8.lif.raw.bin");
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(w.txtFileName[3]->text().toStdString(), out);
    EXPECT_EQ(w.txtStitch_Depth[5]->text(), "15.01");
    EXPECT_EQ(rig.session.ctx.data.File_FullPath(), out);  // the joined log is the one on screen
    EXPECT_TRUE(fs::exists(rig.dir.file("L7_L8.lif.dat.txt")));
}

TEST(FileUtilitiesWindow, TemplateLoadAndSaveThroughTheWindow) {
    WindowRig rig;
    const std::string a = rig.dir.file("A.lif.raw.bin");
    utiltest::writeLog(a);
    frmFileUtilities w(rig.services());
    EXPECT_FALSE(w.cmdOutput[0]->isEnabled());
    rig.prompter.answerText(a);
    w.cmdLoadTemplate_Click();
    EXPECT_TRUE(w.cmdOutput[0]->isEnabled());
    EXPECT_EQ(w.lblKey[6]->text(), "Elevation (ft)");
    EXPECT_EQ(w.txtValue[0]->text(), "Example site");
    w.txtValue[0]->setText("New site");
    w.chkModify[0]->setChecked(true);
    rig.prompter.answerText(std::string("yes"));
    w.cmdOutput_Click(0);
    EXPECT_EQ(utiltest::key(a, "INFO", "Site"), "New site");
    EXPECT_EQ(rig.prompter.lastMessage().rfind("Operation Complete", 0), 0u);
}

// A depth or time change is written once: after a save its tick is cleared (its value stays), so
// a later save of another key, on this template or the next, does not move the depths again.
TEST(FileUtilitiesWindow, DepthAndTimeChangesAreWrittenOnce) {
    WindowRig rig;
    const std::string a = rig.dir.file("A.lif.raw.bin");
    const std::string b = rig.dir.file("B.lif.raw.bin");
    utiltest::writeLog(a);
    utiltest::writeLog(b);
    utiltest::setKey(a, "INFO", "Time_Start", "2015-01-01 00:30:00");
    utiltest::setKey(a, "INFO", "Time_Stop", "2015-01-01 01:10:00");
    std::string e;
    ASSERT_TRUE(utilities::RawLog_FixTrailer(a, e)) << e;
    const std::string depthsBefore = utiltest::key(a, "DATA", "DEPTH");
    const std::string startBefore = utiltest::key(a, "INFO", "Time_Start");
    frmFileUtilities w(rig.services());
    rig.prompter.answerText(a);
    w.cmdLoadTemplate_Click();
    w.txtModify_DO->setText("1.5");
    w.chkModify_DO->setChecked(true);
    w.chkEditDay->setChecked(true);
    w.chkDepthShift->setChecked(true);
    w.chkModify_DM->setChecked(true);
    w.txtModify_DM->setText("1");
    rig.prompter.answerText(std::string("yes"));
    w.cmdOutput_Click(0);
    const std::string depthsOnce = utiltest::key(a, "DATA", "DEPTH");
    const std::string startOnce = utiltest::key(a, "INFO", "Time_Start");
    EXPECT_NE(depthsOnce, depthsBefore);
    EXPECT_NE(startOnce, startBefore);
    for (QCheckBox* c : {w.chkModify_DO, w.chkEditDay, w.chkDepthShift, w.chkModify_DM}) {
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    }
    EXPECT_EQ(w.txtModify_DO->text(), "1.5");

    // The same template again, then the next one: only the client changes.
    for (const std::string& log : {a, b}) {
        rig.prompter.answerText(log);
        w.cmdLoadTemplate_Click();
        w.txtValue[1]->setText("Another client");
        w.chkModify[1]->setChecked(true);
        rig.prompter.answerText(std::string("yes"));
        w.cmdOutput_Click(0);
        EXPECT_EQ(utiltest::key(log, "INFO", "Client"), "Another client");
    }
    EXPECT_EQ(utiltest::key(a, "DATA", "DEPTH"), depthsOnce);
    EXPECT_EQ(utiltest::key(a, "INFO", "Time_Start"), startOnce);
    EXPECT_EQ(utiltest::key(b, "DATA", "DEPTH"), depthsBefore);

    // A refused confirmation writes nothing and keeps the ticks for the next try.
    w.chkModify_DO->setChecked(true);
    rig.prompter.answerText(std::string("no"));
    w.cmdOutput_Click(0);
    EXPECT_TRUE(w.chkModify_DO->isChecked());
    EXPECT_EQ(utiltest::key(b, "DATA", "DEPTH"), depthsBefore);
}

// A stream of three records beside the future log, the complete log of the job.
std::string writeStream(const std::string& completePath, const std::string& streamPath) {
    utiltest::Session probe;
    std::string p = completePath;
    bool quiet = true, plan = false;
    std::string folder;
    if (modFileIO::LoadRawLog(probe.ctx, probe.svc, p, quiet, folder, plan) != modFileIO::kLoadDone) return {};
    std::string bytes;
    auto put = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (std::int32_t k = 0; k < 3; ++k) {
        put(0.25f * static_cast<float>(k));
        for (std::int32_t c = 1; c <= probe.data.DataSets(); ++c) put(0.0f);
        if (probe.data.PresFlow())
            for (int r = 0; r < 5; ++r) put(0.0f);
        for (float v : probe.arrays.gWaveMatrix.point(k)) put(v);
    }
    utiltest::spit(streamPath, bytes);
    return streamPath;
}

TEST(TempRecoveryWindow, SaveOnceBothAreChosenInEitherOrder) {
    for (const bool streamFirst : {true, false}) {
        SCOPED_TRACE(streamFirst ? "stream first" : "complete log first");
        WindowRig rig;
        const std::string complete = rig.dir.file("LIF_01A.lif.raw.bin");
        utiltest::writeLog(complete);
        const std::string stream = writeStream(complete, rig.dir.file("LIF_01.lif.raw.bin.temp"));
        ASSERT_FALSE(stream.empty());
        utilities::TempRecoveryServices s{&rig.prompter, &rig.session.ctx, &rig.session.svc};
        auto* w = utilities::openTempRecovery(s, &rig.owner);
        // The caption and the input's label name both kinds of file it recovers from.
        EXPECT_EQ(w->windowTitle(), "raw.bin.temp / lif.raw.hd Recovery");
        QStringList labels;
        for (const QLabel* label : w->findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains("Temp file to recover (*.raw.bin.temp) or HD record file (*.lif.raw.hd)"))
            << labels.join(" | ").toStdString();
        EXPECT_TRUE(w->txtNote->toPlainText().startsWith("1) Get everything running again\n"));
        EXPECT_TRUE(w->txtNote->toPlainText().endsWith("11) Select top and bottom files, hit save"));
        EXPECT_FALSE(w->cmdOutput->isEnabled());
        const int first = streamFirst ? 0 : 1, second = 1 - first;
        w->cmdGetFilename_Temp_Click(first);  // cancelled: nothing changes
        EXPECT_TRUE(w->txtFileName_Temp[static_cast<std::size_t>(first)]->text().isEmpty());
        rig.prompter.answerText(first == 0 ? stream : complete);
        w->cmdGetFilename_Temp_Click(first);
        EXPECT_FALSE(w->cmdOutput->isEnabled());
        rig.prompter.answerText(second == 0 ? stream : complete);
        w->cmdGetFilename_Temp_Click(second);
        EXPECT_TRUE(w->cmdOutput->isEnabled());
        const std::string out = w->cmdOutput_Click();
        EXPECT_EQ(out, rig.dir.file("LIF_01_Recovered.lif.raw.bin")) << rig.prompter.lastMessage();
        EXPECT_TRUE(fs::exists(out));
        EXPECT_EQ(rig.session.ctx.data.File_FullPath(), out);  // the recovered log is the one on screen
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.owner.findChild<utilities::frmTempRecovery*>(), nullptr);  // closed and gone
    }
}

// The stream of a colour push can be chosen as well as a LIF push's, and the complete log's dialog
// then offers colour logs.
TEST(TempRecoveryWindow, DialogsOfferColourStreamsAndThenColourLogs) {
    struct FilterPrompter : core::ScriptedPrompter {
        std::vector<std::string> filters;
        std::optional<std::string> openPath(const std::string& title, const std::string& initial,
                                            const std::string& filter) override {
            filters.push_back(filter);
            return ScriptedPrompter::openPath(title, initial, filter);
        }
    };
    for (const bool colorMode : {false, true}) {
        SCOPED_TRACE(colorMode ? "colour mode" : "LIF mode");
        WindowRig rig;
        FilterPrompter prompter;
        rig.session.modes.gColorMode = colorMode;
        utilities::TempRecoveryServices s{&prompter, &rig.session.ctx, &rig.session.svc};
        auto* w = utilities::openTempRecovery(s, &rig.owner);
        w->cmdGetFilename_Temp_Click(1);  // no stream chosen yet: the logs of the mode
        prompter.answerText(rig.dir.file("CLR_01_Interrupted.clr.raw.bin.temp"));
        w->cmdGetFilename_Temp_Click(0);
        w->cmdGetFilename_Temp_Click(1);  // the stream's kind
        prompter.answerText(rig.dir.file("LIF_01.lif.raw.bin.temp"));
        w->cmdGetFilename_Temp_Click(0);
        w->cmdGetFilename_Temp_Click(1);
        const std::string streams = colorMode ? "Temp file (*.clr.raw.bin.temp *.lif.raw.bin.temp *.lif.raw.hd)"
                                              : "Temp file (*.lif.raw.bin.temp *.lif.raw.hd *.clr.raw.bin.temp)";
        EXPECT_EQ(prompter.filters,
                  (std::vector<std::string>{
                      colorMode ? "Data file (*.clr.raw.bin)" : "Data file (*.lif.raw.bin)", streams,
                      "Data file (*.clr.raw.bin)", streams, "Data file (*.lif.raw.bin)"}));
        w->close();
    }
}

// The recovery reads, rebuilds and writes away from the window thread, under the box the end of a
// push shows: the window thread goes on with its events (the windows drawn), and what the
// recovery tells the operator is shown from the window thread.
TEST(TempRecoveryWindow, RunsAwayFromTheWindowThreadUnderTheSavingBox) {
    struct TellingPrompter : core::ScriptedPrompter {
        std::function<void()> onInfo;
        void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
            if (onInfo) onInfo();
            ScriptedPrompter::info(text, title, icon);
        }
    };
    WindowRig rig;
    TellingPrompter prompter;
    const std::string stream = rig.dir.file("LIF_02.lif.raw.bin.temp");
    utiltest::spit(stream, std::string(64, '\0'));
    const std::string complete = rig.dir.file("GONE.lif.raw.bin");  // removed since it was chosen
    auto& log = rig.session;
    modFileIO::Context ctx{log.data, log.arrays, log.modes, log.settings, prompter, log.hooks};
    utilities::TempRecoveryServices s{&prompter, &ctx, &log.svc};
    std::vector<std::string> order;
    s.savingLog = [&](bool on) { order.push_back(on ? "box shown" : "box gone"); };
    auto* w = utilities::openTempRecovery(s, &rig.owner);
    prompter.answerText(stream);
    w->cmdGetFilename_Temp_Click(0);
    prompter.answerText(complete);
    w->cmdGetFilename_Temp_Click(1);
    prompter.onInfo = [&] {
        order.push_back(QThread::currentThread() == QCoreApplication::instance()->thread() ? "told on the window thread"
                                                                                          : "told elsewhere");
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { order.push_back("events served"); },
                              Qt::QueuedConnection);
    EXPECT_EQ(w->cmdOutput_Click(), "");
    // Within the box, the window thread serves its events and shows the message; which comes first
    // depends on how soon the recovery gets to its message.
    ASSERT_EQ(order.size(), 4u) << ::testing::PrintToString(order);
    EXPECT_EQ(order.front(), "box shown");
    EXPECT_EQ(order.back(), "box gone");
    std::vector<std::string> within(order.begin() + 1, order.end() - 1);
    std::sort(within.begin(), within.end());
    EXPECT_EQ(within, (std::vector<std::string>{"events served", "told on the window thread"}));
    EXPECT_EQ(prompter.lastMessage(), "The complete log could not be loaded:\r\n" + complete +
                                          "\r\nthe file does not exist\r\nNothing was recovered.");
}

}  // namespace
