// The graph screen closed (and gone) while the program goes on: every drawing the
// operator can start afterwards draws on a window that is still there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <string>

#include "acquisition/acquire.h"
#include "app/app_rig.h"
#include "app/dravlin_log.h"
#include "app/main_push_rig.h"
#include "app/main_window/frm_a.h"
#include "app/main_window/frm_graphs.h"
#include "app/main_window/main_menu.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/settings.h"
#include "instruments/depth/cryn_depth.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/print/printer_host.h"

namespace {

using apptest::runUntil;

// Closes the graph screen as its close button does and lets the window go.
void closeGraphs(app::Application& ryn) {
    ASSERT_NE(ryn.graphs(), nullptr);
    ryn.graphs()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ryn.graphs(), nullptr);
}

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(path, ec) > 0 && !ec;
}

TEST(GraphScreenClosed, OutputsLoadsAndRedrawsAfterwardsDrawOnLiveSurfaces) {
    apptest::MainRig r;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // The example log in a folder of its own: the callout pictures are written beside it.
    const std::string log = folder + "/Example_001.lif.raw.bin";
    std::filesystem::copy_file(apptest::kExampleLog, log);
    r.ryn.MyLoad(log, false);
    r.settle();
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    ASSERT_NE(r.ryn.graphs(), nullptr);
    // The screen's own redraw after its resize drew last (its waveform's scale).
    closeGraphs(r.ryn);

    auto* host = static_cast<output::QtPrinterHost*>(r.ryn.outputs().context().printer);
    ASSERT_NE(host, nullptr);
    host->printer().setOutputFormat(QPrinter::PdfFormat);
    host->printer().setOutputFileName(QString::fromStdString(folder + "/printed.pdf"));
    host->dialog = [](QPrinter&, bool) { return true; };

    // An output from the menu, saved under the name given.
    const auto save = [&r, &folder](const char* item, const std::string& name) {
        r.prompter.answerText(folder + "/" + name);
        r.ryn.menu().trigger(item);
        r.settle();
        EXPECT_TRUE(nonEmptyFile(folder + "/" + name)) << name;
    };

    // A resize of the main window: every window drawn again.
    r.ryn.window().resize(r.ryn.window().width() - 40, r.ryn.window().height() - 30);
    r.settle();
    // Outputs from the menu.
    save("mnuOut_Jpg", "a.lif.jpg");
    save("mnuOut_pdf", "b.lif.pdf");
    // A print without the preview: the printer's page, gone with its job, was drawn last.
    r.ryn.settings.setCheckState("AdvOptions", "chkShowLog", 0);
    r.ryn.menu().trigger("mnuOut_Print");
    r.settle();
    EXPECT_TRUE(nonEmptyFile(folder + "/printed.pdf"));
    save("mnuOut_BareJpg", "bare.lif.jpg");
    r.ryn.menu().trigger("mnuOut_Print");
    r.settle();
    r.ryn.hub().cData().Callout_Range(0, 0, 1.0f);
    r.ryn.hub().cData().Callout_Range(0, 1, 2.0f);
    r.ryn.menu().trigger("mnuOut_Sub_Alljpg");
    r.settle();
    r.ryn.settings.setCheckState("AdvOptions", "chkShowLog", 1);
    r.ryn.menu().trigger("mnuOut_Print_Jpg");
    r.settle();
    EXPECT_TRUE(nonEmptyFile(folder + "/Example_001.lif.jpg"));
    // Another log, then one of the other processing mode.
    r.ryn.MyLoad(log, false);
    r.settle();
    apptest::makeDravlin(r.ryn);
    r.ryn.Display_Refresh(false);
    r.settle();
    r.ryn.hub().modes.gHDMode = true;
    r.ryn.Display_Refresh(false);
    r.ryn.hub().modes.gHDMode = false;
    r.settle();
    // The screen again, and closed again straight after a resize (its redraw queued).
    r.ryn.menu().trigger("mnuWin_Graphs");
    r.settle();
    r.ryn.graphs()->resize(700, 500);
    closeGraphs(r.ryn);
    r.settle();
    r.ryn.Display_Refresh(false);
    save("mnuOut_Jpg", "c.lif.jpg");
    EXPECT_TRUE(nonEmptyFile(folder + "/Example_001 - C1.lif.jpg"));
}

struct EmulatedPush : apptest::PushReadyRig {
    bool startPush(const std::string& log) {
        push.emitter();
        ryn.menu().trigger("mnuAcq_Re");
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        push.dark();
        ryn.menu().trigger("mnuAcq_Blank");
        if (!runUntil([&] { return !ryn.references().running(); })) return false;
        prompter.answerText(log);
        push.push(ryn);
        ryn.menu().trigger("mnuAcq_Rec");
        if (!ryn.recorder().busy()) return false;
        if (ryn.hub().cDepth().EmulatePause()) ryn.menu().trigger("mnuAcq_Pause");
        return !ryn.hub().cDepth().EmulatePause();
    }
    int points() { return ryn.hub().arrays.gDataIndex; }
};

// The recording loop draws each new point into the logs and the waveform: the graph screen closed
// in the middle of a push is left out of it from then on.
TEST(GraphScreenClosed, APushGoesOnDrawingAfterTheScreenIsClosed) {
    EmulatedPush e;
    e.ryn.menu().trigger("mnuWin_Graphs");
    e.settle();
    const std::string log = (e.folder.path() + "/CLOSED-01.lif.raw.bin").toStdString();
    ASSERT_TRUE(e.startPush(log)) << e.prompter.lastMessage();
    ASSERT_TRUE(runUntil([&] { return e.points() >= 5; })) << e.points();
    // A step's logs drawn (the graph screen's last), then the operator closes the screen.
    e.ryn.Log_PlotAll();
    closeGraphs(e.ryn);
    const int atClose = e.points();
    ASSERT_TRUE(runUntil([&] { return e.points() >= atClose + 5; })) << e.points();
    // Shown again and closed from a timer while the loop runs.
    e.ryn.menu().trigger("mnuWin_Graphs");
    bool closed = false;
    QTimer::singleShot(0, e.ryn.graphs(), [&] {
        e.ryn.graphs()->close();
        closed = true;
    });
    const int atShow = e.points();
    ASSERT_TRUE(runUntil([&] { return closed && e.points() >= atShow + 5; })) << e.points();
    EXPECT_EQ(e.ryn.graphs(), nullptr);
    e.ryn.menu().trigger("mnuAcq_Rec");
    ASSERT_TRUE(runUntil([&] { return !e.ryn.recorder().busy(); }));
    EXPECT_TRUE(e.ryn.recorder().lastWriteOk());
    e.settle();
    e.ryn.Display_Refresh(false);
}

}  // namespace
