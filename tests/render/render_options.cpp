// Renders the zero-depth question (with and without the dye note), the progress
// window during a reprocessing, the external-data window (LIF and colour mode,
// after the import filled its file fields) and the plot history.
#include "render_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <cstdio>

#include "app/frm_extra_plot.h"
#include "app/frm_plot_choice.h"
#include "app/frm_progress.h"
#include "app/frm_zero_depth.h"

namespace {

bool save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

}  // namespace

RYN_RENDER(options) {
    bool ok = true;
    {
        app::frmZeroDepth q(false, [](acq::ZeroAnswer) {}, nullptr);
        q.beep = [] {};
        ok &= save(q, folder + "/frmZeroDepth.png");
    }
    {
        app::frmZeroDepth q(true, [](acq::ZeroAnswer) {}, nullptr);
        q.beep = [] {};
        ok &= save(q, folder + "/frmZeroDepth_presflow.png");
    }
    {
        app::frmProgress p(nullptr);
        p.progressShow();
        p.progressInfo("Computing Individual Channel Decay");
        p.progressText("1234 of 2816");
        ok &= save(p, folder + "/frmProgress.png");
    }
    for (bool colour : {false, true}) {
        app::frmExtraPlot w(colour, [](const std::string&) {}, nullptr);
        w.field("txtFile")->setText("/home/field/data/site 12/conductivity_B07.txt");
        w.field("txtCols")->setText("6");
        w.field("txtHeader")->setText("2");
        w.field("txtTitle")->setText("Conductivity");
        ok &= save(w, folder + (colour ? "/frmExtraPlot_colour.png" : "/frmExtraPlot.png"));
    }
    {
        app::frmPlotChoice w([](int) {}, [] {}, nullptr);
        w.fill({"PLOT_1    \t3/2/2026 9:14:02 AM\tfirst look",
                "PLOT_2    \t3/2/2026 10:40:51 AM\t",
                "PLOT_3    \t3/3/2026 2:05:33 PM\tfor the report"},
               2);
        ok &= save(w, folder + "/frmPlotChoice.png");
    }
    return ok;
}
