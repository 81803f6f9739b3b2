// Renders the "Least Squares Fit" window with slots A and C loaded and the
// results of a run on a log that changes from product A to product C with
// depth, and the "3D Slab" and "Full Waveform Output" windows.
#include "render_registry.h"

#include <QCheckBox>
#include <QSize>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <string>

#include "app/application.h"
#include "analysis/frm_3dslab.h"
#include "app/main_window/analysis_openers.h"
#include "analysis/frm_wave_slab.h"
#include "core/desktop.h"
#include "core/ini_file.h"
#include "logfiles/example_log.h"
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QListWidget>
#include "app/control_panel/tab_controls.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/draw/plot_scale.h"

namespace {

// A synthetic decay: a Gaussian of height 100 whose standard deviation is width, plus, for samples
// after the centre, an exponential tail that starts near 25. The tail switches on only past the
// centre, so the highest sample lies just behind it: shape(60, 60, 6, 12) is 100, while shape(61,
// 60, 6, 12) is about 98.6 + 23.0 = 121.6.
double shape(int i, double centre, double width, double tail) {
    const double x = (i - centre) / width;
    return 100.0 * std::exp(-0.5 * x * x) + (i > centre ? 25.0 * std::exp(-(i - centre) / tail) : 0.0);
}

}  // namespace

RYN_RENDER(nnls) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string a = root + "/diesel_a.lif.wav.txt", c = root + "/creosote_c.lif.wav.txt";
    {
        // The streams live in their own block so that both files are flushed and closed before
        // LoadBasisWave reads them. Each has 400 rows, 0 to 159.6 in steps of 0.4.
        std::ofstream fa(a, std::ios::binary), fc(c, std::ios::binary);
        for (int i = 0; i < 400; ++i) {
            fa << i * 0.4 << "\t" << shape(i, 60, 6, 12) << "\r\n";
            fc << i * 0.4 << "\t" << shape(i, 70, 10, 60) << "\r\n";
        }
    }
    core::ScriptedPrompter prompter;
    core::Settings settings;
    app::declareTabControls(settings);
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    display::PlotScale scale;
    const int points = 240;
    data.File_FullPath(root + "/SB-07.lif.raw.bin");
    // DataPoints and WavePoints take the last index, not the count: 239 for 240 points and 399 for
    // 400 samples. The arrays below are sized with the full counts, so a change of points or of
    // the sample count has to be made in both forms.
    data.DataPoints(points - 1);
    data.WavePoints(399);
    arrays.gDataTable.assign(4, points, 0.0f);
    arrays.gWaveMatrix.assign(400, points, 0.0f);
    float maxSignal = 0;
    for (int p = 0; p < points; ++p) {
        const double depth = 0.05 * p;
        // Product A peaks with 40 at depth 3.0 (p = 60), product C with 30 at depth 8.0 (p = 160).
        // The two curves cross between 5.05 and 5.10: above that A is the larger, below it C, and
        // the value in row 2 changes there.
        const double wa = 40.0 * std::exp(-std::pow((depth - 3.0) / 1.2, 2));
        const double wc = 30.0 * std::exp(-std::pow((depth - 8.0) / 1.8, 2));
        const float signal = static_cast<float>(2.0 + wa + wc);
        maxSignal = std::max(maxSignal, signal);
        arrays.gDataTable(0, p) = static_cast<float>(depth);
        arrays.gDataTable(1, p) = signal;
        arrays.gDataTable(2, p) = static_cast<float>(wa > wc ? 0x2080E0 : 0x3030C0);
        // Each waveform is a weighted sum of the same two shapes the basis files hold, so the
        // right answer of the fit is known: at p = 60 the weight of A is 0.02 * 40 = 0.8 and that
        // of C almost 0. The sine adds a ripple of at most 0.5 that neither basis contains, so the
        // fit cannot be exact.
        for (int i = 0; i < 400; ++i)
            arrays.gWaveMatrix(i, p) = static_cast<float>(0.02 * wa * shape(i, 60, 6, 12) + 0.02 * wc * shape(i, 70, 10, 60) +
                                                          0.5 * std::sin(i * 0.7 + p));
    }
    data.Signal_MaxValue(maxSignal);
    // The depth of the last point, 0.05 * 239 = 11.95, to agree with row 0 of the data table.
    data.Depth_Max_Ft(0.05f * (points - 1));
    analysis::frmLSF w(prompter, settings, data, arrays, modes, scale, analysis::LSFHost{});
    w.resize(1100, 700);
    w.show();
    // Slots are counted from 0, so 0 is A and 2 is C; B and D stay empty for this first run. Both
    // must load, and the second is not tried if the first fails.
    bool ok = w.LoadBasisWave(0, a) && w.LoadBasisWave(2, c);
    w.cmdRun_Click(0);
    ok = ok && w.results.hasResults();
    w.relayout();
    // The picture is taken before ok is looked at, so it is still written for inspection when the
    // run gave no results.
    ok = w.grab().save(folder + "/frmLSF_A_and_C.png") && ok;
    w.chkWave->setChecked(false);
    ok = w.grab().save(folder + "/frmLSF_no_waves.png") && ok;

    // All four slots, at the opening size and narrow: five result plots side by side.
    w.chkWave->setChecked(true);
    const std::string b = root + "/gasoline_range_b.lif.wav.txt", d = root + "/coal_tar_d.lif.wav.txt";
    {
        std::ofstream fb(b, std::ios::binary), fd(d, std::ios::binary);
        for (int i = 0; i < 400; ++i) {
            fb << i * 0.4 << "\t" << shape(i, 55, 5, 8) << "\r\n";
            fd << i * 0.4 << "\t" << shape(i, 80, 14, 90) << "\r\n";
        }
    }
    // Slots 0 and 2 keep the waves loaded above, so only the two missing ones are added before the
    // second run.
    ok = w.LoadBasisWave(1, b) && w.LoadBasisWave(3, d) && ok;
    w.cmdRun_Click(0);
    for (QSize size : {QSize(1000, 640), QSize(760, 520)}) {
        w.resize(size);
        w.relayout();
        // The width goes into the name, giving frmLSF_four_1000.png and frmLSF_four_760.png; two
        // sizes of the same width would overwrite each other.
        ok = w.grab().save(folder + QString("/frmLSF_four_%1.png").arg(size.width())) && ok;
    }
    return ok;
}

RYN_RENDER(slab3d) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    core::ScriptedPrompter prompter;
    core::Settings settings;
    core::cInifile ini;
    ini.setPath(root + "/RYN.ini");
    slab3d::BoringSet set;
    std::vector<std::string> names;
    for (int b = 1; b <= 6; ++b) {
        const std::string name = "SB-0" + std::to_string(b) + ".lif.dat.txt";
        // The stream is a temporary that closes at the end of this statement, so each file is
        // complete before its path is handed on.
        std::ofstream(root + "/" + name, std::ios::binary) << "0.5\t3\r\n1.0\t4\r\n";
        names.push_back(root + "/" + name);
    }
    analysis::frm3Dslab w(prompter, settings, ini, set);
    // The answer has to be queued before the click, because the load button asks the prompter for
    // its files.
    prompter.answerPaths(names);
    w.cmdFileList_Load_Click();
    // Coordinates go into the set shared with the window after the load and before row 0 is
    // clicked, so that the click works on a log that has them.
    set.gSlabEasting[0] = 512345.25;
    set.gSlabNorthing[0] = 4123456.5;
    w.lstLogs_Click(0);
    w.show();
    w.adjustSize();
    bool ok = w.grab().save(folder + "/frm3Dslab.png");

    core::cRYN_Data data;
    core::LogArrays arrays;
    analysis::frmWaveSlab ws(prompter, data, arrays, waveslab::RunHost{});
    ws.txtFilelist[4]->setPlainText(QString::fromStdString(names[0] + "\n" + names[1] + "\n"));
    ws.show();
    ok = ws.grab().save(folder + "/frmWaveSlab.png") && ok;
    return ok;
}

// The result page of a run with slots A and C on an example log, through the
// application as the window's "Current File" button makes it.
RYN_RENDER(nnls_page) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // Set before the application is built, so that its data root is the temporary folder and not
    // the operator's.
    qputenv("RYN_DATA_ROOT", dir.path().toLocal8Bit());
    bool ok = false;
    {
        core::ScriptedPrompter prompter;
        core::RecordingDesktop desktop;
        app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
        ryn.applyStartSwitches();
        modFileIO::FillExampleLog(ryn.files(), ryn.hub().cWave(), 200, 400);
        std::string path = root + "/SB-07.lif.raw.bin";
        // The example log goes through the disk: it is saved and then loaded from its path, as a
        // real one would be. If either step fails, ok stays false and no page is made.
        if (modFileIO::SaveRaw_LIF(ryn.files(), path) && ryn.loadLog(path) == 1) {
            for (auto [name, centre] : {std::pair{"diesel_a", 40.0}, std::pair{"creosote_c", 60.0}}) {
                std::ofstream out(root + "/" + name + ".lif.wav.txt", std::ios::binary);
                for (int i = 0; i < 400; ++i) out << i * 0.4 << "\t" << shape(i, centre, 8, 30) << "\r\n";
            }
            // A QPointer becomes null when its window is deleted, so the close at the end is
            // skipped if the window has already gone.
            QPointer<analysis::frmLSF> holder;
            analysis::frmLSF& w = app::openLSF(ryn, holder);
            w.LoadBasisWave(0, root + "/diesel_a.lif.wav.txt");
            w.LoadBasisWave(2, root + "/creosote_c.lif.wav.txt");
            w.cmdRun_Click(0);
            const QString jpg = QString::fromStdString(root + "/SB-07.lif.nnls.jpg");
            QImage page(jpg);
            // QFile::copy refuses to overwrite and returns false, so a leftover target would fail
            // the whole render.
            QFile::remove(folder + "/SB-07.lif.nnls.jpg");  // a picture of an earlier run
            ok = !page.isNull() && QFile::copy(jpg, folder + "/SB-07.lif.nnls.jpg") &&
                 page.save(folder + "/nnls_page.png");
            if (holder) holder->close();
        }
    }
    return ok;
}
