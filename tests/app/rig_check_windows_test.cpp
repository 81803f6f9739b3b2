// The string-pot check, pore-pressure test and conductivity calibration
// windows: named widgets, timers armed by their logic, the close refused while
// a test runs, the scale keys, and what reaches the picture and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "acquisition/fch.h"
#include "app/application.h"
#include "app/field_checks/frm_eccal.h"
#include "app/field_checks/frm_pot.h"
#include "app/field_checks/frm_ppdt.h"
#include "app/start/command_line.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/plot_picture.h"
#include "display/windows/frm_wave.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/io/event_wait.h"
#include "logfiles/file_io.h"
#include "sim/depth_board_sim.h"
#include "support/absent_port.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

// Counts the pixels of one row that are exactly full red; a blended or antialiased shade does not
// count. Each comparison adds 0 or 1. The row must lie inside the image, since QImage::pixel gives
// no usable value outside it.
int redPixelsInRow(const QImage& img, int y) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
}

TEST(PotCheckWindow, ACaptureAtTwoPointSevenFiveVoltsDrawsRedAcrossHalfThePlot) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    core::Settings settings;
    core::ScriptedPrompter prompter;
    fCH hub{settings, prompter};
    sim::BoardSim board;
    // Number 5, the one given to Init further down, leads to the simulated board; any other number
    // gets the absent port, so the test does not depend on the ports of the machine it runs on.
    hub.setDeviceResolver([&](int n) { return n == 5 ? board.slaveName() : testsupport::absentPort(); });
    QPointer<app::frmPot> holder;
    app::frmPot& w = app::showStringPotCheck(holder, hub, prompter, RYN_TEST_DATA_DIR "/../../data", nullptr);
    // Asked again with the same holder, the opener must hand back the window already there, hence
    // the comparison of addresses and not of contents.
    EXPECT_EQ(&app::showStringPotCheck(holder, hub, prompter, RYN_TEST_DATA_DIR "/../../data", nullptr), &w);
    EXPECT_EQ(w.windowTitle(), "String Pot Check");
    EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
    for (const char* name : {"cmdRecord", "txtHelp", "txtRawDepth", "Label10", "picFrame", "picPlot", "Text1(0)",
                             "Text1(1)", "Frame1", "Frame10", "fraDepthInput"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;

    w.cmdRecord()->click();  // emulation: refused
    EXPECT_EQ(prompter.lastMessage(), "Cannot record, check depth status");
    EXPECT_FALSE(w.Timer1().isActive());

    auto& depth = hub.cDepth();
    depth.setCommandPauseMs(1);
    depth.setInt_A0_Enable(true);
    depth.setInt_CalVal(10);
    depth.Init(1, 5, false);
    // The reading is sent only after the board has received the M command; sent earlier it could
    // arrive before the depth side is ready for it, and the wait for StatusOK could run out.
    ASSERT_TRUE(io::waitUntil([&] { return board.commands().contains("M"); }, 3000));
    board.sendLine("U28CD");  // 0x8CD = 2253 counts: 2.750 V
    ASSERT_TRUE(io::waitUntil([&] { return depth.StatusOK(); }, 3000));
    w.cmdRecord()->click();
    EXPECT_TRUE(w.Timer1().isActive());
    EXPECT_EQ(w.Timer1().interval(), 100);
    EXPECT_FALSE(w.cmdRecord()->isEnabled());
    // The ticks are called by hand: 301 of them at 100 ms would otherwise take about 30 seconds.
    // By the last one the capture must have ended by itself, with the timer stopped and the button
    // given back.
    for (int n = 0; n <= 300; ++n) w.Timer1_Timer();
    EXPECT_FALSE(w.Timer1().isActive());
    EXPECT_TRUE(w.cmdRecord()->isEnabled());
    EXPECT_EQ(w.txtRawDepth()->text(), "2.750");

    w.cmdRecord()->click();  // a capture stops when the window is closed
    EXPECT_TRUE(w.Timer1().isActive());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.Timer1().isActive());
    EXPECT_TRUE(w.cmdRecord()->isEnabled());

    // The picture is read after the window was closed, so the drawn line has to outlast both the
    // close and the second capture that the close cut short.
    const QImage& img = w.picPlot()->canvas().image();
    const int half = img.height() / 2;
    // The line may fall one row above or below the middle through rounding, so three rows are
    // tried. A row counts when more than nine tenths of its width is red: for a width of 300 that
    // is at least 271 pixels. If no row does, -1 stays and the check fails.
    int row = -1;
    for (int y = half - 1; y <= half + 1; ++y)
        if (redPixelsInRow(img, y) > img.width() * 9 / 10) row = y;
    EXPECT_NE(row, -1);
    // The window was made without a parent and a QPointer does not own what it points to, so it is
    // deleted here, while the hub and prompter it was given still exist.
    delete holder.data();
}

// The order of the members matters: the waveform is built on the modes, arrays, settings and
// prompter, the hooks on the waveform, and the context on nearly all of them. Members are built
// from top to bottom and destroyed in reverse, so moving one up could hand out a reference to
// something not yet built.
struct PpdtWindowRig {
    testsupport::TempDir dir;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    QPointer<app::frmPPDT> holder;
    // Every state the window asks for its Run button, in order: false when a test starts, true
    // when it ends or could not start.
    std::vector<bool> runButton;
    PpdtWindowRig() { data.File_FullPath(dir.file("SB-3.lif.raw.bin")); }
    // Each call passes the same holder and sets the button callback again. The callback keeps a
    // pointer to this rig, so the window must not outlive it.
    app::frmPPDT& window() {
        app::frmPPDT& w = app::ppdtWindow(holder, ctx, prompter, [] { return std::string("8.40"); }, nullptr);
        w.setRunPpdtEnabled([this](bool on) { runButton.push_back(on); });
        return w;
    }
    // The body of a destructor runs before the members go, so the window is deleted while the
    // context and the list its callback writes to are still there.
    ~PpdtWindowRig() { delete holder.data(); }
};

TEST(PorePressureWindow, RunShowsTheWindowAndTheCloseIsRefusedUntilEndTest) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    PpdtWindowRig r;
    app::frmPPDT& w = r.window();
    EXPECT_EQ(w.windowTitle(), "Pore Pressure Dissipation Test");
    EXPECT_FALSE(w.isVisible());
    w.presFlowReadouts("12.0", "3.00", "45.00", 45.0f);  // hidden: nothing taken
    EXPECT_EQ(w.logic().sampleCount(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w.txtScale(k)->objectName(), QStringLiteral("txtScale(%1)").arg(k));
    EXPECT_EQ(w.txtScale(3)->text(), "60");
    EXPECT_EQ(w.txtScale(0)->toolTip(), "Hit Enter to Apply");

    ASSERT_TRUE(w.runPPDT(45.0f));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.cmdEnd()->isEnabled());
    EXPECT_TRUE(w.tmrPPDT().isActive());
    EXPECT_EQ(w.tmrPPDT().interval(), 5000);
    EXPECT_EQ(r.runButton, std::vector<bool>{false});
    // Five readings, as a 5 s interval brings at one a second. The average must be 44.00 over a
    // count of 5: the starting 45.0 is not part of it, or six values would give 265 / 6 = 44.17.
    for (int s = 0; s < 5; ++s) w.presFlowReadouts("12.0", "3.00", "44.00", 44.0f);
    EXPECT_EQ(w.findChild<QLineEdit*>("txtPresDown")->text(), "44.00");
    w.tmrPPDT_Timer();
    EXPECT_EQ(w.txtPresAvg()->text(), "44.00");
    EXPECT_EQ(w.lblPresCount()->text(), "5");

    // QWidget::close returns false when the window refuses the close event; here that must hold
    // for as long as the test runs.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.cmdEnd()->click();
    EXPECT_FALSE(w.tmrPPDT().isActive());
    EXPECT_FALSE(w.cmdEnd()->isEnabled());
    // Still only two entries: the refused close in between must not have given the button back.
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    // Typed but not applied with Enter, to leave something that the next show has to replace: the
    // 3 must give way to 10.
    w.txtScale(1)->setText("3");
    EXPECT_TRUE(w.close());
    // Shown again, it is as freshly loaded.
    w.show();
    EXPECT_EQ(w.txtScale(1)->text(), "10");
    EXPECT_EQ(w.txtPresAvg()->text(), "0.00");
    EXPECT_EQ(w.lblPresCount()->text(), "0");
    EXPECT_EQ(w.logic().scales().timeMax, 10.0f);
}

TEST(PorePressureWindow, EnterOrTheNineKeyRedrawsWithTheTextBeforeTheKey) {
    PpdtWindowRig r;
    app::frmPPDT& w = r.window();
    w.show();
    std::vector<float> drawnTimeMax;
    // This takes the place of the plot callback, so it draws by itself after noting the time scale
    // in force at that moment.
    w.logic().onPlot = [&] {
        drawnTimeMax.push_back(w.logic().scales().timeMax);
        w.PPDT_Plot();
    };
    QLineEdit* tMax = w.txtScale(1);
    tMax->setFocus();
    // With the old text selected, the typed 2 replaces it instead of being added to it.
    tMax->selectAll();
    QTest::keyClicks(tMax, "2");
    EXPECT_TRUE(drawnTimeMax.empty());
    QTest::keyClick(tMax, Qt::Key_Return);
    // The 9 key draws before its own character reaches the box: the plot still uses 2, and only
    // then does the text become 29. That is why the list holds 2 twice and no 29.
    QTest::keyClick(tMax, Qt::Key_9);
    EXPECT_EQ(tMax->text(), "29");
    EXPECT_EQ(drawnTimeMax, (std::vector<float>{2.0f, 2.0f}));
}

// The read-outs are shown only and start in the operator's decimal sign, as the control panel
// fills them later; the scale boxes are read back as numbers and stay as typed.
TEST(PorePressureWindow, StartingReadoutsFollowTheRegionalDecimalSign) {
    struct Case {
        core::RegionalConvention convention;
        const char *pressure, *flow;
    };
    for (const Case& c : {Case{core::RegionalConvention::us(), "0.00", "0.0"},
                          Case{core::RegionalConvention::german(), "0,00", "0,0"}}) {
        // Set before the rig, because the starting texts are already in place when the window is
        // made.
        core::ScopedRegionalConvention pinned(c.convention);
        SCOPED_TRACE(c.pressure);
        PpdtWindowRig r;
        app::frmPPDT& w = r.window();
        // The four read-outs joined by blanks, three pressures and then the flow: "0,00 0,00 0,00
        // 0,0" under the German convention.
        auto texts = [&] {
            QStringList t;
            for (const char* n : {"txtPresAvg", "txtPresDown", "txtPres", "txtFlow"})
                t << w.findChild<QLineEdit*>(QString::fromLatin1(n))->text();
            return t.join(' ').toStdString();
        };
        const std::string expected = std::string(c.pressure) + " " + c.pressure + " " + c.pressure + " " + c.flow;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(w.txtScale(3)->text(), "60");
        // Closed and shown again: as freshly loaded.
        ASSERT_TRUE(w.runPPDT(45.0f));
        // Moves the read-outs away from their starting texts; without this the check after the
        // second show would pass even if nothing were reset.
        w.presFlowReadouts("12.0", "3.00", "44.00", 44.0f);
        w.tmrPPDT_Timer();
        w.cmdEnd()->click();
        ASSERT_TRUE(w.close());
        w.show();
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(w.logic().scales().presMax, 60.0f);
    }
}

TEST(PorePressureWindow, AFileThatCannotBeMadeLeavesRunPpdtUsable) {
    PpdtWindowRig r;
    // The folder "gone" is never made, so the test's file, which follows the log's path, cannot be
    // created.
    r.data.File_FullPath(r.dir.file("gone/SB-3.lif.raw.bin"));
    app::frmPPDT& w = r.window();
    EXPECT_FALSE(w.runPPDT(45.0f));
    EXPECT_FALSE(w.tmrPPDT().isActive());
    EXPECT_FALSE(w.cmdEnd()->isEnabled());
    // The button is taken away first and given back on the failure, and the operator is told once.
    // With no test running, the close is then not refused.
    EXPECT_EQ(r.runButton, (std::vector<bool>{false, true}));
    EXPECT_EQ(r.prompter.records().size(), 1u);
    EXPECT_TRUE(w.close());
}

TEST(ConductivityWindow, RunArmsTheTimersAndCopyPutsTheResultsOnTheClipboard) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // regional figures
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    fCH hub{settings, prompter};
    // The results show a thousand times this figure with one decimal: 1.2345 becomes 1234.5.
    hub.cDepth().EC_VtoMS(1.2345f);
    QPointer<app::frmECcal> holder;
    app::frmECcal& w = app::showECTestBlock(holder, hub, desktop, nullptr);
    EXPECT_EQ(w.windowTitle(), "EC Value Average");
    EXPECT_EQ(w.lblStatus()->text(), "Click Run When Ready");
    EXPECT_EQ(w.txtResults()->toPlainText(), "0.0\n0.0\n0.0\n0.0");

    w.cmdRun()->click();
    EXPECT_FALSE(w.cmdRun()->isEnabled());
    EXPECT_TRUE(w.tmrAvg().isActive());
    EXPECT_TRUE(w.tmrRun().isActive());
    EXPECT_FALSE(w.tmrPause().isActive());
    EXPECT_EQ(w.tmrAvg().interval(), 500);
    EXPECT_EQ(w.tmrRun().interval(), 10000);
    EXPECT_EQ(w.tmrPause().interval(), 7000);
    EXPECT_EQ(w.lblStatus()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Four steps of 20 samples, as a run of 10000 ms holds at one every 500 ms. A pause follows
    // the first three steps; the fourth completes the sequence. In real time this would take 4 x
    // 10 + 3 x 7 = 61 seconds.
    for (int step = 0; step < 4; ++step) {
        for (int s = 0; s < 20; ++s) w.tmrAvg_Timer();
        w.tmrRun_Timer();
        if (step < 3) {
            EXPECT_TRUE(w.tmrPause().isActive());
            EXPECT_FALSE(w.tmrAvg().isActive());
            EXPECT_EQ(w.lblStatus()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            w.tmrPause_Timer();
        }
    }
    EXPECT_EQ(w.lblStatus()->text(), "Complete");
    EXPECT_TRUE(w.cmdRun()->isEnabled());
    EXPECT_FALSE(w.tmrAvg().isActive() || w.tmrRun().isActive() || w.tmrPause().isActive());
    EXPECT_EQ(w.txtResults()->toPlainText(), "1234.5\n1234.5\n1234.5\n1234.5");
    w.cmdCopy()->click();
    // The heading has 14 characters and its line end two, hence 16. The text box separates its
    // lines with a bare line feed, while the clipboard text must use carriage return and line
    // feed.
    EXPECT_EQ(desktop.clipboard.substr(0, 16), "EC Test Values\r\n");
    EXPECT_NE(desktop.clipboard.find("\r\n\r\n1234.5\r\n1234.5\r\n1234.5\r\n1234.5"), std::string::npos);

    // Closed during a sequence: the timers stop; shown again, it starts afresh.
    w.cmdRun()->click();
    // One sample and the end of the run bring the sequence into its first pause, so that the close
    // has the pause timer to stop.
    w.tmrAvg_Timer();
    w.tmrRun_Timer();
    EXPECT_TRUE(w.tmrPause().isActive());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.tmrAvg().isActive() || w.tmrRun().isActive() || w.tmrPause().isActive());
    // The reference w is used on after the close, so closing must only hide the window, and the
    // opener must show that same one again.
    app::showECTestBlock(holder, hub, desktop, nullptr);
    EXPECT_EQ(w.lblStatus()->text(), "Click Run When Ready");
    EXPECT_TRUE(w.cmdRun()->isEnabled());
    EXPECT_EQ(w.txtResults()->toPlainText(), "0.0\n0.0\n0.0\n0.0");
    delete holder.data();
}

}  // namespace

namespace {

TEST(RigCheckOpeners, TheMenuOpensThePotAndEcWindowsAndRunPpdtStartsATest) {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({}));
    ASSERT_TRUE(ryn.openers.has("frmPot"));
    ASSERT_TRUE(ryn.openers.has("frmECcal"));
    ryn.openers.open("frmECcal");
    auto* ec = ryn.window().findChild<app::frmECcal*>("frmECcal");
    ASSERT_NE(ec, nullptr);
    EXPECT_TRUE(ec->isVisible());
    // Opening twice must leave a single window. It is a child of the main window and goes with it,
    // so this test deletes nothing itself.
    ryn.openers.open("frmECcal");
    EXPECT_EQ(ryn.window().findChildren<app::frmECcal*>().size(), 1);
    ryn.openers.open("frmPot");
    EXPECT_NE(ryn.window().findChild<app::frmPot*>("frmPot"), nullptr);

    // "Run PPDT" on the waveform window: the test runs, the button waits for End Test.
    ryn.hub().cData().File_FullPath(dir.file("MW-09.lif.raw.bin"));
    ryn.panelHost().presFlowReadouts("1.0", "2.00", "33.25", 33.25f);  // the panel's 1-s update
    EXPECT_EQ(ryn.waveWindow().txtPresDown()->text(), "33.25");
    QPushButton* run = ryn.waveWindow().cmdDtest();
    run->click();
    auto* ppdt = ryn.window().findChild<app::frmPPDT*>("frmPPDT");
    ASSERT_NE(ppdt, nullptr);
    EXPECT_TRUE(ppdt->isVisible());
    EXPECT_TRUE(ppdt->tmrPPDT().isActive());
    EXPECT_FALSE(run->isEnabled());
    // The reading given before the click is the test's starting pressure. It is not counted as a
    // sample, so the one reading that follows makes the count 1.
    EXPECT_FLOAT_EQ(ppdt->logic().pressures()[0], 33.25f);
    ryn.panelHost().presFlowReadouts("1.0", "2.00", "31.50", 31.5f);
    EXPECT_EQ(ppdt->logic().sampleCount(), 1);
    ppdt->cmdEnd()->click();
    EXPECT_TRUE(run->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(ppdt->logic().filePath()));
}

// The program closed while a dissipation test runs on a disk that has filled: the test ends as End
// Test ends it, and the file the disk could not take whole is told with its name and the reason.
TEST(RigCheckOpeners, ClosingTheProgramEndsARunningTestAndTellsAFileNotWrittenWhole) {
    testsupport::TempDir dir;
    // The disk first: the program's threads (the file's rewrite at its close runs on the sync
    // worker) then see it as its window thread does.
    disktest::SmallDisk disk(dir.file("stick"), std::size_t{1} << 20);
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({}));
    // The log lies on the small disk, and so the test's file does too.
    ryn.hub().cData().File_FullPath(disk.file("MW-09.lif.raw.bin"));
    ryn.panelHost().presFlowReadouts("1.0", "2.00", "33.25", 33.25f);
    ryn.waveWindow().cmdDtest()->click();
    auto* ppdt = ryn.window().findChild<app::frmPPDT*>("frmPPDT");
    ASSERT_NE(ppdt, nullptr);
    ASSERT_TRUE(ppdt->logic().running());
    const std::string file = ppdt->logic().filePath();
    // Filled only now that the test is running, since its file had to be created first.
    disk.fill();
    // More intervals than the file's last block has room for.
    for (int tick = 0; tick < 400; ++tick) {
        // One reading for each interval, then the tick that ends it. The 400 intervals stand for
        // 2000 seconds of testing.
        ryn.panelHost().presFlowReadouts("1.0", "2.00", "31.50", 31.5f);
        ppdt->tmrPPDT_Timer();
    }
    ASSERT_TRUE(ppdt->logic().running());
    // Unlike the test window's own close, which is refused during a test, closing the program must
    // go through and end the test.
    EXPECT_TRUE(ryn.window().close());
    // Stays empty when no such message came, and the checks below then fail.
    std::string told;
    for (const auto& m : prompter.messages())
        if (m.starts_with("The pore pressure test file could not be written whole:")) told = m;
    // Given back before the checks: where a file-size limit stands in for the disk, it holds for
    // the whole process.
    disk.free();
    EXPECT_TRUE(told.starts_with("The pore pressure test file could not be written whole:\r\n" + file + "\r\n("))
        << told;
    EXPECT_NE(told.find(disk.reason()), std::string::npos) << told;
}

}  // namespace
