// What the output dispatcher writes for the example log, as an operator gets
// it: the JPG and PDF beside the log (F8), the bare plot, the callout images,
// the butterfly picture and a three-page bookmarked PDF (full page, tall and
// square picture). Every file is checked with the outside tools (qpdf --check,
// pdftoppm, djpeg) and turned into PNGs to look at.
#include "render_logs.h"
#include "render_registry.h"

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/draw_layer.h"
#include "display/plots/colour_index.h"
#include "display/plots/log_plot.h"
#include "logfiles/example_log.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/page/log_page.h"
#include "output/pdf/kqz_pdf.h"
#include "output/print/printer_host.h"

#include <QDir>
#include <QImage>
#include <QPageLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

using render::checkJpg;
using render::haveTool;

bool runTool(const std::string& command) {
    const int rc = std::system(command.c_str());
    if (rc != 0) std::fprintf(stderr, "render output: failed: %s\n", command.c_str());
    return rc == 0;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A PDF checked by qpdf and drawn page by page by pdftoppm (<stem>-<n>.png).
bool checkPdf(const std::string& pdf, const std::string& stem) {
    bool ok = fs::exists(pdf);
    if (ok && haveTool("qpdf")) ok = runTool("qpdf --check " + quoted(pdf) + " >/dev/null");
    if (ok && haveTool("pdftoppm")) ok = runTool("pdftoppm -png -r 60 " + quoted(pdf) + " " + quoted(stem));
    return ok;
}

// The temporary page image goes to the data root: a private one inside the output folder.
struct PrivateDataRoot {
    explicit PrivateDataRoot(const std::string& root) {
        fs::create_directories(root);
        setenv("RYN_DATA_ROOT", root.c_str(), 1);
    }
};

struct OutputLog {
    std::string folder;
    PrivateDataRoot root{folder + "/data-root"};
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Data data;
    core::LogArrays log;
    core::Modes modes;
    modFileIO::FileIOHooks hooks;
    modFileIO::Context files{data, log, modes, settings, prompter, hooks};
    core::cRYN_Waveform wave{modes, log, settings, prompter};
    display::DrawLayer layer{&settings};
    display::LogPlotState plotState;
    output::page::LogPageExtras extras;
    std::unique_ptr<output::OutputDispatcher> out;

    explicit OutputLog(const std::string& where) : folder(where) {
        // The program's colour map and channel colours, as the start sets them, so the signal
        // column is coloured and the insets show the screen's channels.
        display::Color_SetupIndices(plotState.gPlotScale, wave);
        modFileIO::FillExampleLog(files, wave, 441, 300);
        data.File_FullPath(folder + "/EX-001.lif.raw.bin");
        data.File_Title_NoExt("EX-001");
        extras.programFolder = RYN_PROGRAM_DATA_DIR;
        output::OutputContext c(data, log, modes, settings, prompter, layer, plotState, extras);
        c.wave = &wave;
        c.programDataFolder = RYN_PROGRAM_DATA_DIR;
        // Both halves of the butterfly are the example log.
        c.loadRawLog = [](const std::string&) { return true; };
        out = std::make_unique<output::OutputDispatcher>(c);
        // Callouts: the RE, a product range and a single depth with a note.
        const float ranges[3][2] = {{-666, -666}, {7.5f, 9.5f}, {15.0f, 15.0f}};
        const char* captions[3] = {"Reference", "Product: layer", "Thin seam"};
        for (int j = 0; j < 3; ++j) {
            data.Callout_Range(j, 0, ranges[j][0]);
            data.Callout_Range(j, 1, ranges[j][1]);
            settings.setText("Callout", "txtWave", j, captions[j]);
            // A capture as the callouts make it: the strongest point of the range (the RE itself
            // for the RE), its waveform processed and its figures handed to the slot.
            int p = -1;
            if (ranges[j][0] >= 0) {
                p = static_cast<int>(ranges[j][0] / 0.05f);
                for (int k = p; k <= static_cast<int>(ranges[j][1] / 0.05f + 0.5f); ++k)
                    if (log.gDataTable(1, k) > log.gDataTable(1, p)) p = k;
            }
            const std::vector<float> w = p < 0 ? log.gREWave
                                               : std::vector<float>(log.gWaveMatrix.point(p).begin(),
                                                                    log.gWaveMatrix.point(p).end());
            std::copy(w.begin(), w.end(), log.gCalloutWaves.point(j).begin());
            std::vector<float> processed = w;
            wave.Process_Wave(processed);
            wave.CalloutTransfer(j);
            plotState.gPlotScale.gCalloutScale[static_cast<size_t>(2 * j)] = 0;
            plotState.gPlotScale.gCalloutScale[static_cast<size_t>(2 * j + 1)] =
                *std::max_element(w.begin(), w.end()) * 1.1f;
        }
        settings.setCheckState("Callout", "chkTxt", 1, 2);
        settings.setText("Callout", "txtNote", 2, "Sheen on the rods.");
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }
};

}  // namespace

RYN_RENDER(output) {
    const std::string dir = folder.toStdString();
    OutputLog x(dir);
    bool ok = true;

    // F8: the PDF and the JPG beside the log, without a dialog.
    x.out->Output_Log(9);
    ok &= checkJpg(x.file("EX-001.lif.jpg"), x.file("kind9_jpg.png"));
    ok &= checkPdf(x.file("EX-001.lif.pdf"), x.file("kind9_pdf"));
    // The preview window's page (8.5 x 11 in at 1000 twips an inch).
    ok &= x.out->preview().canvas().image().save(QString::fromStdString(x.file("preview.png")));

    // The bare plot.
    std::string bare = x.file("EX-001_Bare.lif.jpg");
    bool f = false, q = false, np = false, b = true, inv = false, gen = false;
    x.out->Output_Log(0, bare, f, q, np, b, inv, gen);
    ok &= checkJpg(bare, x.file("bare_jpg.png"));

    // The callout images.
    x.out->Output_CalloutJPG(5);
    ok &= checkJpg(x.file("EX-001 - C1 - Reference.lif.jpg"), x.file("callout1.png"));
    ok &= checkJpg(x.file("EX-001 - C2 - Product_ layer.lif.jpg"), x.file("callout2.png"));
    ok &= checkJpg(x.file("EX-001 - C3 - Thin seam.lif.jpg"), x.file("callout3.png"));

    // The butterfly picture.
    x.out->gButterflyFiles = {x.file("EX-001.lif.raw.bin"), x.file("EX-001.lif.raw.bin")};
    x.out->gButterflySel = {true, false};
    x.prompter.answerText(x.file("BtrFly_EX-001_EX-001.lif.jpg"));  // the save dialog proposes the name
    x.out->Output_ButterflyJPG();
    ok &= checkJpg(x.file("BtrFly_EX-001_EX-001.lif.jpg"), x.file("butterfly_jpg.png"));

    // Three bookmarked pages: the full page, the bare plot in the tall box, the butterfly in the
    // square box.
    {
        x.out->Output_PreparePage();
        output::kqzPDF writer(x.prompter, RYN_PROGRAM_DATA_DIR);
        x.out->PDF_Setup(writer);
        writer.PDFUseOutlines(true);
        writer.PDFFileName(x.file("three_pages.pdf"));
        writer.PDFBeginDoc();
        std::string jpg = output::temporaryJpgPath();
        x.out->JPG_Save(jpg, false, 0, 0, false, false);
        x.out->PDF_AddPage(writer, 0, jpg, "EX-001 page", false, false);
        jpg = output::temporaryJpgPath();
        x.out->JPG_Save(jpg, true, 0, 0, false, false);
        x.out->PDF_AddPage(writer, 1, jpg, "EX-001 bare", true, false);
        fs::copy_file(x.file("BtrFly_EX-001_EX-001.lif.jpg"), output::temporaryJpgPath(),
                      fs::copy_options::overwrite_existing);
        x.out->PDF_AddPage(writer, 2, output::temporaryJpgPath(), "Butterfly", false, true);
        try {
            writer.PDFEndDoc();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "render output: %s\n", e.what());
            ok = false;
        }
        ok &= checkPdf(x.file("three_pages.pdf"), x.file("three_pages"));
    }
    // The printed page, on a printer that writes PDF: upright letter whatever the dialog chose.
    {
        output::QtPrinterHost host;
        host.printer().setOutputFormat(QPrinter::PdfFormat);
        host.printer().setOutputFileName(QString::fromStdString(x.file("printed.pdf")));
        host.dialog = [](QPrinter& p, bool) {
            p.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        output::OutputContext c = x.out->context();
        c.printer = &host;
        output::OutputDispatcher printing(c);
        printing.Output_Log(1);
        ok &= checkPdf(x.file("printed.pdf"), x.file("printed"));
    }

    bool quiet = true;
    for (const auto& r : x.prompter.records()) {
        if (r.kind != core::ScriptedPrompter::Kind::Info) continue;
        std::fprintf(stderr, "render output: message: %s\n", r.text.c_str());
        quiet = false;
    }
    return ok && quiet;
}
