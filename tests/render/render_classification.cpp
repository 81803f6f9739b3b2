// The classification chart of a reprocessed log (with its JPG), the butterfly
// window with both frames (and its JPG), and the File Conversion window after
// converting a first-generation log with the converted log's page image. Every
// JPG is checked with djpeg and turned into a PNG to look at.
#include "render_logs.h"
#include "render_registry.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/frm_butterfly.h"
#include "analysis/frm_classification.h"
#include "app/application.h"
#include "app/main_window/frm_a.h"
#include "core/desktop.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "utilities/fvdconvert/frm_fvd_convert.h"

namespace {

namespace fs = std::filesystem;

using render::checkJpg;
using render::grab;

// A first-generation log of the PID kind: base.fvd, base.PID, base.PST.
void writePidSet(const std::string& base, int points) {
    auto pulse = [](int j, float h) { return j < 18 ? 0.0f : h * std::exp(-static_cast<float>(j - 18) / 12.0f); };
    std::ofstream fvd(base + ".fvd", std::ios::binary);
    fvd << "Depth and samples\r\n";
    for (int i = 0; i < points; ++i) {
        const float depth = 0.1f * static_cast<float>(i);
        fvd << depth;
        const float height = 0.02f + 0.03f * std::pow(std::sin(depth / 3.0f), 2.0f);
        for (int j = 0; j < 150; ++j) fvd << "  " << pulse(j, height);
        fvd << "\r\n";
    }
    std::ofstream(base + ".PID", std::ios::binary) << "a\r\nb\r\nc\r\nd\r\n[10:20:30]\r\n[2006-05-04]\r\n";
    std::ofstream pst(base + ".PST", std::ios::binary);
    for (int j = 0; j < 150; ++j) pst << j << "   " << pulse(j, 0.05f) << "\r\n";
}

}  // namespace

RYN_RENDER(classification) {
    QTemporaryDir root;
    qputenv("RYN_DATA_ROOT", root.path().toLocal8Bit());
    const std::string dir = root.path().toStdString();
    bool ok = true;

    core::ScriptedPrompter prompter;
    prompter.setDefaultBool(true);
    core::RecordingDesktop desktop;
    app::Application ryn(prompter, desktop, app::parseCommandLine({"/F"}));
    ryn.applyStartSwitches();
    ryn.MyLoad("", false);

    // The chart: lifetime fitting on, the chart shown, the log reloaded so every point is classified.
    const std::string logA = dir + "/MW-07.lif.raw.bin", logB = dir + "/MW-08.lif.raw.bin";
    ok = render::writeExampleLog(logA, 241, 120.5f) && render::writeExampleLog(logB, 161, 118.0f) && ok;
    ryn.hub().modes.gLifetimeOn = true;
    ryn.openers.open("frmClassification", 1);
    auto* chart = ryn.window().findChild<analysis::frmClassification*>("frmClassification");
    if (chart == nullptr) {
        std::fprintf(stderr, "classification: no chart window\n");
        return false;
    }
    chart->setBlankPicture(std::string(RYN_PROGRAM_DATA_DIR) + "/lib/Classify blank.bmp");
    ryn.loadLog(logA);
    std::fprintf(stderr, "classification: %d points charted\n", chart->ChartPoints().count());
    ok = chart->ChartPoints().count() > 0 && ok;
    ok = grab(*chart, folder + "/chart_window.png") && ok;
    ok = chart->renderChart().save(folder + "/chart.png", "PNG") && ok;
    const std::string clsJpg = chart->cmdPrint_Click(0);
    ok = clsJpg == dir + "/MW-07.lif.cls.jpg" && checkJpg(clsJpg, folder + "/chart_jpg.png") && ok;
    chart->hide();
    ryn.hub().modes.gLifetimeOn = false;

    // The butterfly: A on the left mirrored, B on the right, one fixed depth window.
    ryn.settings.setText("Tab", "txtDepthMin", "0");
    ryn.settings.setText("Tab", "txtDepthMax", "30");
    ryn.window().resize(1280, 800);
    ryn.openers.open("frmButterfly");
    auto* butterfly = ryn.window().findChild<analysis::frmButterfly*>("frmButterfly");
    if (butterfly == nullptr) {
        std::fprintf(stderr, "classification: no butterfly window\n");
        return false;
    }
    butterfly->resize(1100, 720);
    butterfly->ButterflyLoad(0, logA);
    butterfly->ButterflyLoad(1, logB);
    ok = grab(*butterfly, folder + "/butterfly_window.png") && ok;
    ok = butterfly->renderFrame(0).save(folder + "/butterfly_frame_A.png", "PNG") && ok;
    ok = butterfly->renderFrame(1).save(folder + "/butterfly_frame_B.png", "PNG") && ok;
    prompter.answerText(dir + "/BtrFly_MW-07_MW-08.jpg");  // the picture's save dialog
    butterfly->cmdPrint_Click();
    std::string btr;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind("BtrFly_", 0) == 0 && e.path().extension() == ".jpg")
            btr = e.path().string();
    ok = !btr.empty() && checkJpg(btr, folder + "/butterfly_jpg.png") && ok;
    butterfly->hide();

    // The conversion: one old log converted with its page image.
    writePidSet(dir + "/ZN01", 180);
    ryn.openers.open("frmFVDConvert");
    auto* conv = ryn.window().findChild<utilities::fvdconvert::frmFVDConvert*>("frmFVDConvert");
    if (conv == nullptr) {
        std::fprintf(stderr, "classification: no conversion window\n");
        return false;
    }
    conv->txtFilelist()->setPlainText(QString::fromStdString(dir + "/ZN01.fvd\n"));
    conv->cmdOutput_Click();
    for (const auto& f : conv->lastOutcome().failed) std::fprintf(stderr, "conversion: %s\n", f.c_str());
    ok = conv->lastOutcome().written.size() == 1 && ok;
    ok = grab(*conv, folder + "/conversion_window.png") && ok;
    ok = checkJpg(dir + "/ZN01.lif.jpg", folder + "/converted_page.png") && ok;
    for (const auto& m : prompter.messages()) std::fprintf(stderr, "classification: message: %s\n", m.c_str());
    return ok;
}
