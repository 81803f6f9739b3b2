// The NNLS result page through the real application offscreen: slots A and C
// give two extra columns and the basis waveforms in callouts 1 and 3, callout
// 0 holds the note, the page is written beside the log as ".lif.nnls.jpg",
// and the secondary-plot boxes are ticked again afterwards.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/main_window/analysis_openers.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/options_file.h"
#include "core/scripted_prompter.h"
#include "logfiles/example_log.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "display/callouts/callouts.h"
#include "support/temp_dir.h"

// The log is saved and reopened from a temporary folder, two basis files are loaded into a window
// opened by the application, and one run is then checked through its files, the shared arrays, the
// callouts and the settings. The saved options are removed first so that those of an earlier run
// cannot change the result.
TEST(NNLSPage, SlotsAAndCOnTheResultPage) {
    std::filesystem::remove(modIni::OptionsPath());
    core::ScriptedPrompter prompter;
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
    ryn.applyStartSwitches();
    testsupport::TempDir dir;
    modFileIO::FillExampleLog(ryn.files(), ryn.hub().cWave(), 60, 400);
    std::string path = dir.file("P1.lif.raw.bin");
    ASSERT_TRUE(modFileIO::SaveRaw_LIF(ryn.files(), path)) << ryn.files().lastError;
    ASSERT_EQ(ryn.loadLog(path), 1);
    for (char k : {'a', 'c'}) {
        // Binary mode keeps the written "\r\n" as it is on platforms that would expand the "\n"
        // again.
        std::ofstream out(dir.file(std::string(1, k) + "_oil.lif.wav.txt"), std::ios::binary);
        // A bell curve of height 100 that peaks at sample 40 for 'a' and, 2 * 20 further on, at
        // sample 80 for 'c'.
        for (int i = 0; i < 400; ++i)
            out << i * 0.4 << "\t" << 100.0 * std::exp(-0.5 * std::pow((i - 40.0 - (k - 'a') * 20) / 8.0, 2)) << "\r\n";
    }
    // Ticked before the run, so that the same check afterwards can show a box left unticked.
    ryn.settings.setChecked("AdvOptions", "chk2nd_Plot_Rate", true);
    QPointer<analysis::frmLSF> holder;
    analysis::frmLSF& w = app::openLSF(ryn, holder);
    ASSERT_TRUE(w.LoadBasisWave(0, dir.file("a_oil.lif.wav.txt")));
    ASSERT_TRUE(w.LoadBasisWave(2, dir.file("c_oil.lif.wav.txt")));
    w.cmdRun_Click(0);
    ASSERT_TRUE(w.results.hasResults()) << prompter.lastMessage();

    EXPECT_TRUE(std::filesystem::exists(dir.file("P1.lif.nnls.jpg")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("P1.lif.nnls.txt")));
    EXPECT_TRUE(ryn.settings.checked("AdvOptions", "chk2nd_Plot_Rate"));
    const auto& a = ryn.files().arrays;
    EXPECT_EQ(a.gExtraPlotCount, 2);
    // Stops here on a wrong size, since the checks below index items up to 4.
    ASSERT_EQ(a.gExtraPlotData.itemCount(), 5);
    EXPECT_EQ(a.gExtraPlotData(2, 0), static_cast<float>(analysis::kBasisColours[0]));
    EXPECT_EQ(a.gExtraPlotData(4, 0), static_cast<float>(analysis::kBasisColours[2]));
    // Slot C is index 2: its values are row 3 + 2 = 5 of the result table, and item 3 here, just
    // before its colour in item 4.
    EXPECT_EQ(a.gExtraPlotData(3, 7), w.results.ResultTable(5, 7));
    EXPECT_EQ(a.gExtraPlotTitle[1], "c_oil");
    const auto& d = ryn.files().data;
    EXPECT_EQ(d.Callout_Range(1, 0), -444.0f);
    EXPECT_EQ(d.Callout_Range(3, 1), -444.0f);
    // Slot B is empty, so callout 2 between the two used ones has no marker value.
    EXPECT_EQ(d.Callout_Range(2, 0), 0.0f);
    EXPECT_EQ(ryn.callouts().slotViews[1].caption, "Basis A");
    EXPECT_EQ(ryn.callouts().slotViews[3].caption, "Basis C");
    EXPECT_EQ(ryn.settings.text("Callout", "txtNote", 0),
              "LIF Advanced Analysis by\r\nNon-Negative Least Squares\r\n\r\nError(RMS) shown as grey line");
    // Sample 40 is the peak of basis A, where the exponent is 0 and the value is exactly 100.
    EXPECT_FLOAT_EQ(a.gCalloutWaves(40, 1), 100.0f);
    EXPECT_FALSE(ryn.outputs().context().extras.gNNLSPage);
}
