// The "Least Squares Fit" window: slots A and C give three equal result
// columns with B and D hidden, a run writes the set and the result file, a
// refused basis file leaves its slot as it was, no result means no page, and
// the window picks up the set saved beside the log.
#include "analysis/frm_lsf.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/control_panel/tab_controls.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/draw/plot_picture.h"
#include "display/draw/plot_scale.h"
#include "support/temp_dir.h"

namespace {

struct Rig {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    core::Settings settings;
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    display::PlotScale scale;
    int pages = 0;

    explicit Rig(bool withLog = true) {
        app::declareTabControls(settings);
        for (int k = 0; k < 4; ++k) {
            std::ofstream out(dir.file(std::string(1, static_cast<char>('a' + k)) + "_oil.lif.wav.txt"), std::ios::binary);
            for (int i = 0; i < 400; ++i)
                out << i * 0.4 << "\t" << 100.0 * std::exp(-0.5 * std::pow((i - 60.0 - 40 * k) / (6.0 + 4 * k), 2)) << "\r\n";
        }
        if (!withLog) return;
        data.File_FullPath(dir.file("S1.lif.raw.bin"));
        data.DataPoints(4);
        data.WavePoints(399);
        data.Signal_MaxValue(30);
        data.Depth_Max_Ft(2.0f);
        arrays.gDataTable.assign(4, 5, 0.0f);
        arrays.gWaveMatrix.assign(400, 5, 0.0f);
        for (int p = 0; p < 5; ++p) {
            arrays.gDataTable(0, p) = 0.5f * static_cast<float>(p);
            arrays.gDataTable(1, p) = 20.0f + static_cast<float>(p);
            for (int i = 0; i < 400; ++i)
                arrays.gWaveMatrix(i, p) = static_cast<float>(
                    100.0 * std::exp(-0.5 * std::pow((i - 60.0) / 6.0, 2)) + 50.0 * std::exp(-0.5 * std::pow((i - 140.0) / 14.0, 2)));
        }
    }
    std::string wav(char k) const { return dir.file(std::string(1, k) + "_oil.lif.wav.txt"); }
    std::unique_ptr<analysis::frmLSF> window() {
        analysis::LSFHost host;
        host.savePage = [this] { ++pages; };
        auto w = std::make_unique<analysis::frmLSF>(prompter, settings, data, arrays, modes, scale, host);
        w->resize(1000, 640);
        w->show();
        return w;
    }
};

}  // namespace

TEST(FrmLSF, SlotsAAndCGiveThreeEqualColumns) {
    const std::array<bool, 4> ac{true, false, true, false};
    const auto l = analysis::lsfLayout(15000, 9000, 3600, 60, ac, true);
    EXPECT_TRUE(l.plotVisible[0] && l.plotVisible[1] && l.plotVisible[3]);
    EXPECT_FALSE(l.plotVisible[2] || l.plotVisible[4]);
    EXPECT_EQ(l.picPlot[0].width, l.picPlot[1].width);
    EXPECT_EQ(l.picPlot[1].width, l.picPlot[3].width);
    EXPECT_EQ(l.picPlot[1].left, l.picPlot[0].width + 330);
    EXPECT_EQ(l.picPlot[3].left, 2 * l.picPlot[0].width + 330);
    EXPECT_LE(l.picPlot[3].left + l.picPlot[3].width, l.picFrame[0].width);
    // Without the waveform boxes the result area takes the whole height.
    const auto tall = analysis::lsfLayout(15000, 9000, 3600, 60, ac, false);
    EXPECT_EQ(tall.picFrame[0].height, 9000 - 60 - 30);
    EXPECT_FALSE(tall.frameVisible[1] || tall.frameVisible[2]);

    Rig rig;
    auto w = rig.window();
    ASSERT_TRUE(w->LoadBasisWave(0, rig.wav('a')));
    ASSERT_TRUE(w->LoadBasisWave(2, rig.wav('c')));
    EXPECT_EQ(w->txtFile[0]->text(), "a_oil");
    EXPECT_EQ(w->lblBasis[3]->text(), "c_oil");
    EXPECT_TRUE(w->picPlot[1]->isVisible());
    EXPECT_FALSE(w->picPlot[2]->isVisible());
    EXPECT_TRUE(w->picPlot[3]->isVisible());
    EXPECT_FALSE(w->picPlot[4]->isVisible());
    EXPECT_NEAR(w->picPlot[0]->width(), w->picPlot[1]->width(), 1);
    EXPECT_NEAR(w->picPlot[1]->width(), w->picPlot[3]->width(), 1);

    w->chkBaseline->setChecked(false);  // every point holds the same waveform
    w->cmdRun_Click(0);
    EXPECT_TRUE(w->results.hasResults());
    EXPECT_EQ(w->results.BasisCount, 2);
    EXPECT_EQ(rig.pages, 1);
    EXPECT_NEAR(w->results.ResultTable(3, 0) + w->results.ResultTable(5, 0), 20.0f, 1e-3);
    EXPECT_EQ(rig.scale.gValueMax, 35.0f);  // tick count x step from the log's largest signal
    std::ifstream set(rig.dir.file("S1.lif.nnls.set"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(set)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, rig.wav('a') + "\r\n\r\n" + rig.wav('c') + "\r\n\r\n");

    // Unticking "View waves" hides the waveform boxes.
    w->chkWave->setChecked(false);
    EXPECT_FALSE(w->picFrame[1]->isVisible());

    // A refused basis file: message, the slot as it was.
    std::ofstream(rig.dir.file("bad.lif.wav.txt")) << "1\t2\r\n";
    EXPECT_FALSE(w->LoadBasisWave(0, rig.dir.file("bad.lif.wav.txt")));
    EXPECT_EQ(w->txtFile[0]->text(), "a_oil");
    EXPECT_NE(rig.prompter.lastMessage().find("has only 1 lines"), std::string::npos);

    // Clear empties the slot; the window reopened on the log loads the set again.
    w->cmdClear_Click(0);
    EXPECT_TRUE(w->txtFile[0]->text().isEmpty());
    EXPECT_FALSE(w->basis.loaded(0));
    auto again = rig.window();
    EXPECT_EQ(again->txtFile[0]->text(), "a_oil");
    EXPECT_EQ(again->txtFile[2]->text(), "c_oil");
    EXPECT_TRUE(again->txtFile[1]->text().isEmpty());
}

TEST(FrmLSF, NothingRunsWithoutALogOrASlot) {
    Rig none(false);
    auto w = none.window();
    w->cmdRun_Click(0);
    w->cmdRun_Click(1);
    EXPECT_EQ(none.pages, 0);
    Rig rig;
    auto v = rig.window();
    v->cmdRun_Click(0);  // no slot loaded: no result table, no page
    EXPECT_FALSE(v->results.hasResults());
    EXPECT_EQ(rig.pages, 0);
    v->cmdInfo_Click();
    EXPECT_EQ(rig.prompter.lastMessage().substr(0, 40), "1) Save basis waveforms by loading files");
}

// The window covers the main window's inner area from the command window's left
// edge to the right, top to bottom.
TEST(FrmLSF, ArrangedFromTheCommandWindowsLeftEdge) {
    EXPECT_EQ(analysis::LSFArrange(QRect(100, 50, 1000, 700), 400), QRect(400, 50, 700, 700));
    EXPECT_EQ(analysis::LSFArrange(QRect(0, 0, 1024, 715), 0), QRect(0, 0, 1024, 715));
    EXPECT_EQ(analysis::LSFArrange(QRect(100, 50, 1000, 700), 20), QRect(100, 50, 1000, 700)) << "never left of the main window";
}

// Five result columns at the opening size and narrower, one basis with a long name: each heading
// lies whole inside its box, clear of the box's edges, and far from its neighbours' headings; a
// heading too long for its column ends in "…" and carries the whole name in its tool tip.
TEST(FrmLSFLayout, HeadingsStandApartInNarrowColumns) {
    Rig rig;
    const std::string longName = "gasoline_range_organics_b";
    {
        std::ofstream out(rig.dir.file(longName + ".lif.wav.txt"), std::ios::binary);
        for (int i = 0; i < 400; ++i) out << i * 0.4 << "\t" << 100.0 * std::exp(-0.5 * std::pow((i - 90.0) / 9.0, 2)) << "\r\n";
    }
    auto w = rig.window();
    ASSERT_TRUE(w->LoadBasisWave(0, rig.wav('a')));
    ASSERT_TRUE(w->LoadBasisWave(1, rig.dir.file(longName + ".lif.wav.txt")));
    ASSERT_TRUE(w->LoadBasisWave(2, rig.wav('c')));
    ASSERT_TRUE(w->LoadBasisWave(3, rig.wav('d')));
    for (QSize size : {QSize(1000, 640), QSize(760, 520), QSize(600, 460)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        const std::string at = std::to_string(size.width()) + " px wide";
        std::vector<std::pair<QLabel*, QWidget*>> headings{{w->lblWave[0], w->picWave[0]}, {w->lblWave[1], w->picWave[1]}};
        for (std::size_t i = 0; i < 5; ++i) headings.emplace_back(w->lblBasis[i], w->picPlot[i]);
        std::vector<std::pair<std::string, QRect>> shown;
        for (auto [heading, box] : headings) {
            ASSERT_TRUE(box->isVisible()) << at;
            const std::string name = heading->objectName().toStdString();
            const QFontMetrics fm(heading->font());
            // The whole text it shows fits its label, and the label lies inside its box, 4 pixels at
            // least from either edge.
            EXPECT_LE(fm.horizontalAdvance(heading->text()), heading->contentsRect().width()) << name << " " << at;
            const QRect g = heading->geometry();
            EXPECT_GE(g.left(), 4) << name << " " << at;
            EXPECT_LE(g.right(), box->width() - 5) << name << " " << at;
            if (heading->text().endsWith(QChar(0x2026))) {
                EXPECT_FALSE(heading->toolTip().isEmpty()) << name << " " << at;
            }
            shown.emplace_back(name, QRect(heading->mapTo(w.get(), QPoint(0, 0)), heading->size()));
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].second.adjusted(-8, 0, 8, 0).intersects(shown[j].second))
                    << shown[i].first << " and " << shown[j].first << " at " << at;
        if (size.width() == 1000) {
            EXPECT_EQ(w->lblBasis[1]->text(), "a_oil");
        }
    }
    EXPECT_EQ(w->lblBasis[2]->toolTip().toStdString(), longName);
}
