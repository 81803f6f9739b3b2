// The output dispatcher and its page preparation, JPG, PDF, print and preview
// paths, run headless on the example log with a scripted prompter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/regional.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/sync_worker.h"
#include "core/waveform.h"
#include "display/draw/draw_layer.h"
#include "display/plots/log_plot.h"
#include "logfiles/example_log.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/plot_scheme.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/page/log_page.h"
#include "output/pdf/kqz_pdf.h"
#include "output/print/frm_print_page.h"
#include "output/print/printer_host.h"
#include "support/child_process.h"
#include "support/held_io.h"
#include "support/quiet_open_display.h"
#include "support/state_wait.h"
#include "support/temp_dir.h"

using output::OutputDispatcher;

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using testsupport::run;

struct RecordingUploader : output::Uploader {
    bool on = true;
    std::vector<std::string> sent;
    bool autoUpload() const override { return on; }
    void FTP_Upload(const std::string& path) override { sent.push_back(path); }
};

class Output : public ::testing::Test {
protected:
    testsupport::TempDir dir;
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
    RecordingUploader uploader;
    int schemes = 0;
    std::unique_ptr<OutputDispatcher> out;
    std::string raw;

    void SetUp() override {
        modFileIO::FillExampleLog(files, wave, 201, 250);
        raw = dir.file("X.lif.raw.bin");
        data.File_FullPath(raw);
        data.File_Title_NoExt("X");
        extras.programFolder = RYN_PROGRAM_DATA_DIR;
        uploader.on = false;
        out = std::make_unique<OutputDispatcher>(context());
    }

    output::OutputContext context() {
        output::OutputContext c(data, log, modes, settings, prompter, layer, plotState, extras);
        c.wave = &wave;
        c.uploader = &uploader;
        c.programDataFolder = RYN_PROGRAM_DATA_DIR;
        c.savePlotScheme = [this](bool&) { ++schemes; };
        return c;
    }

    display::PlotScale& plot() { return out->gPlotInfo(); }
    bool previewShown() { return out->preview().previewVisible(); }
    QImage image(const std::string& path) { return QImage(QString::fromStdString(path)); }
    size_t dialogs() const {
        size_t n = 0;
        for (const auto& r : prompter.records()) n += r.kind == core::ScriptedPrompter::Kind::SavePath;
        return n;
    }
};

// ---------------------------------------------------------------------------
// The column table of the page

TEST_F(Output, ColumnTableFollowsTheOptionsAndTheLog) {
    // Dravlin order: conductivity, scatter, fluorescence, rate.
    modes.gProcessMode = core::kProcessDravlin;
    modes.gCondOn = true;
    data.Cond_Max(0.4f);  // 0.44 is lifted to 1.0
    data.Rate_Max(10);
    data.Blow_Max(3);
    out->Output_PreparePage();
    auto& p = plot();
    EXPECT_EQ(p.ColData[0], 7);
    EXPECT_EQ(p.ColTitle[0], "Cond (mS/m)");
    EXPECT_FLOAT_EQ(p.ColMax[0], 1.0f);
    EXPECT_FLOAT_EQ(p.ColWidth[0], 1.5f);
    EXPECT_EQ(p.ColTitle[1], "Sctr (%RE)");
    EXPECT_EQ(p.ColData[2], 5);
    EXPECT_TRUE(p.ColKey[2] && p.ColMulti[2]);
    EXPECT_EQ(p.ColData[3], 3);
    EXPECT_EQ(p.ColTitle[3], "Rate (in/s)");
    EXPECT_FLOAT_EQ(p.ColMax[3], 11.0f);
    EXPECT_TRUE(p.ColBlows[3]);
    EXPECT_EQ(p.ColData[4], 0);

    // Rate off: the conductivity column is wider.
    settings.setCheckState("AdvOptions", "chk2nd_Plot_Rate", 0);
    out->Output_PreparePage();
    EXPECT_FLOAT_EQ(p.ColWidth[0], 2.5f);
    EXPECT_EQ(p.ColData[3], 0);

    // Logarithmic scales become whole powers of ten, rounded up.
    settings.setCheckState("Tab", "chk2ndLog_Cond", 1);
    settings.setCheckState("Tab", "chk2ndScale_Cond", 1);
    settings.setText("Tab", "txt2ndScale_Cond", 0, "3");
    settings.setText("Tab", "txt2ndScale_Cond", 1, "450");
    out->Output_PreparePage();
    EXPECT_FLOAT_EQ(p.ColMin[0], 10.0f);
    EXPECT_FLOAT_EQ(p.ColMax[0], 1000.0f);
    settings.setText("Tab", "txt2ndScale_Cond", 0, "0");
    settings.setText("Tab", "txt2ndScale_Cond", 1, "0.5");
    out->Output_PreparePage();
    EXPECT_FLOAT_EQ(p.ColMin[0], 1.0f);
    EXPECT_FLOAT_EQ(p.ColMax[0], 1.0f);
}

TEST_F(Output, ExtraPlotsTakeThePressureOffsetOfOldLogsAndLeaveNoStaleFlag) {
    data.PresFlow(true);
    log.gExtraPlotCount = 1;
    log.gExtraPlotTitle[0] = "Pres Up";
    log.gExtraPlotColumn[0] = 1;
    log.gExtraPlotMax[0] = 0.5f;
    log.gExtraPlotFactor[0] = 1;
    log.gExtraPlotDepthOffset[0] = 1.25f;
    settings.setCheckState("AdvOptions", "chk2nd_Plot_Rate", 0);
    struct Case {
        core::DateTime start;
        bool metric;
        float offset;
    } cases[] = {{{2011, 6, 1}, false, 0.708f}, {{2011, 6, 1}, true, 0.2158f}, {{2012, 2, 2}, false, 1.25f}};
    for (const Case& c : cases) {
        data.Time_Start(c.start);
        modes.gMetric = c.metric;
        out->Output_PreparePage();
        EXPECT_TRUE(plot().ColExtra[0]);
        EXPECT_NEAR(plot().ColDepthOffset[0], c.offset, 1e-4);
        EXPECT_FLOAT_EQ(plot().ColMax[0], 1.0f);
    }
    // The next page has a built-in column in that entry: it is not an extra plot any more.
    log.gExtraPlotCount = 0;
    settings.setCheckState("AdvOptions", "chk2nd_Plot_Rate", 1);
    out->Output_PreparePage();
    EXPECT_EQ(plot().ColData[0], 3);
    EXPECT_FALSE(plot().ColExtra[0]);
}

TEST_F(Output, MoreThanTenColumnsKeepTheFirstTen) {
    modes.gCondOn = true;
    log.gPresFlowTable.assign(5, 10);
    log.gExtraPlotCount = 8;
    for (size_t k = 0; k < 8; ++k) log.gExtraPlotTitle[k] = "E" + std::to_string(k);
    out->Output_PreparePage();
    // cond, rate, three pressure and flow columns, then extra plots 0 to 4.
    EXPECT_EQ(plot().ColTitle[2], "P Up (PSI)");
    EXPECT_EQ(plot().ColTitle[9], "E4");
    EXPECT_TRUE(plot().ColExtra[9]);
}

TEST_F(Output, CalloutNotesAndTheCustomLegend) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the texts' decimal sign
    data.Callout_Range(2, 0, 12.5f);
    data.Callout_Range(2, 1, 13.0f);
    settings.setText("Callout", "txtWave", 2, "Sand");
    for (int i : {1, 2}) {
        settings.setCheckState("Callout", "chkTxt", 1, i);
        settings.setText("Callout", "txtNote", i, "wet");
    }
    settings.setCheckState("WaveMath", "chkCustomLegend", 1);
    settings.setText("WaveMath", "txtCustomLegend", 0, "O2");
    settings.setText("WaveMath", "txtCustomLegend", 1, "%");
    out->Output_PreparePage();
    EXPECT_FALSE(plot().CalloutOn()[1]);
    EXPECT_TRUE(plot().CalloutOn()[2]);
    EXPECT_EQ(data.Callout_Note(1), "wet");
    EXPECT_EQ(data.Callout_Note(2), "Note 12.50-13.00:\rwet");
    EXPECT_EQ(data.Callout_Caption(2), "Sand");
    EXPECT_EQ(modFileIO::StripPagePrefix(data.Callout_Note(2)), "wet");
    EXPECT_EQ(plot().gSignalAxisTitle, "O2 (%)");
    EXPECT_EQ(plot().SignalUnit, "%");
    EXPECT_EQ(output::calloutCaptionFromRange(data, 2, false), "Callout 3: 12.50-13.00");
    data.Callout_Range(0, 0, -666);
    data.Callout_Range(0, 1, -666);
    EXPECT_EQ(output::calloutCaptionFromRange(data, 0, false), "Callout 1: RE");
    EXPECT_EQ(output::calloutCaptionFromRange(data, 4, false), "Callout 5");
    // Shown and printed only: the operator's decimal sign, as the callout window's own captions.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    EXPECT_EQ(output::calloutCaptionFromRange(data, 2, false), "Callout 3: 12,50-13,00");
    EXPECT_EQ(output::calloutCaptionFromRange(data, 2, true), "Callout 3: 12,5-13,0");
}

// ---------------------------------------------------------------------------
// Dispatcher kinds

TEST_F(Output, Kind9WritesPdfAndJpgBesideTheLogWithoutADialog) {
    std::string name;
    bool printer = false, quiet = false, noPreview = false, bare = true, inverse = false, generic = false;
    out->Output_Log(9, name, printer, quiet, noPreview, bare, inverse, generic);
    const std::string jpg = dir.file("X.lif.jpg"), pdf = dir.file("X.lif.pdf");
    EXPECT_EQ(name, jpg);
    EXPECT_FALSE(bare);  // cleared by the PDF writer: every output of the call is a full page
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
    EXPECT_EQ(image(jpg).size(), QSize(1417, 1833));
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_FALSE(fs::exists(output::temporaryJpgPath()));
    EXPECT_TRUE(previewShown());
    EXPECT_EQ(schemes, 1);
}

TEST_F(Output, Kind8AsksForTheNameAndACancelWritesNothing) {
    out->gBrowseFolder = dir.path().string();  // the Browse tab's folder
    prompter.answerText(std::nullopt);
    out->Output_Log(8);
    ASSERT_EQ(dialogs(), 1u);
    EXPECT_EQ(prompter.records()[0].text, "Save PDF image as...");
    EXPECT_EQ(prompter.records()[0].initial, dir.path().string() + "/X");
    // A PDF alone that was cancelled ends the call: no preview, no plot scheme, no file.
    EXPECT_EQ(fs::directory_iterator(dir.path()) == fs::directory_iterator(), true);
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(schemes, 0);
    EXPECT_EQ(prompter.records().size(), 1u);

    const std::string chosen = dir.file("Y.lif.pdf");
    prompter.answerText(chosen);
    out->Output_Log(8);
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_TRUE(previewShown());
    EXPECT_EQ(schemes, 1);
}

// The JPG and PDF dialogs start in the Browse tab's folder (one folder for all the file dialogs),
// propose the log's name in its own case, and a start path never begins with "//".
TEST_F(Output, SaveDialogsShareTheBrowseFolderAndKeepTheNamesCase) {
    std::string browse = dir.path().string();
    auto c = context();
    c.browseFolder = &browse;
    OutputDispatcher shared(c);
    data.File_Title_NoExt("Std_Cond");
    prompter.answerText(std::nullopt);
    shared.Output_Log(8);
    prompter.answerText(std::nullopt);
    shared.Output_Log(0);
    ASSERT_EQ(dialogs(), 2u);
    EXPECT_EQ(prompter.records()[0].initial, browse + "/Std_Cond");
    EXPECT_EQ(prompter.records()[1].initial, browse + "/Std_Cond");

    // A folder chosen in the JPG dialog is the Browse folder from then on.
    fs::create_directories(dir.file("sub"));
    prompter.answerText(dir.file("sub/Picked"));
    shared.Output_Log(0);
    EXPECT_TRUE(fs::exists(dir.file("sub/Picked.lif.jpg")));
    EXPECT_EQ(browse, dir.file("sub"));

    const struct {
        const char *folder, *name, *start;
    } cases[] = {{"/", "Std_Cond", "/Std_Cond"},         {"/data/", "A", "/data/A"}, {"/data", "A", "/data/A"},
                 {"/data//", "A", "/data/A"},            {"/x", "/y/B", "/y/B"},     {"", "C", "C"}};
    for (const auto& k : cases) EXPECT_EQ(output::dialogStartPath(k.folder, k.name), k.start) << k.folder;
}

TEST_F(Output, JpgNamesDialogsAndSizes) {
    // A name with the ending in capitals needs no dialog.
    std::string name = dir.file("A.LIF.JPG");
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, name, f, q, np, bare, inv, gen);
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(image(name).size(), QSize(1417, 1833));

    // The bare plot: proposed as "_Bare" (or "_generic"), 4 x 8 in.
    const std::string bareName = dir.file("X_Bare.lif.jpg");
    prompter.answerText(dir.file("X_Bare"));
    out->Output_Log(0, false, true);
    ASSERT_EQ(dialogs(), 1u);
    EXPECT_EQ(prompter.records().back().initial, dir.path().string() + "/X_Bare");
    EXPECT_EQ(image(bareName).size(), QSize(667, 1334));
    prompter.answerText(std::nullopt);
    out->Output_Log(0, true, true);
    EXPECT_EQ(prompter.records().back().initial, dir.path().string() + "/X_generic");

    // The 17 x 11 landscape page.
    settings.select("AdvOptions", "optPrintSize", 1);
    settings.select("AdvOptions", "optOrientation", 1);
    name = dir.file("B.lif.jpg");
    out->Output_Log(0, name, f, q, np, bare, inv, gen);
    EXPECT_EQ(image(name).size(), QSize(2833, 1833));
}

TEST_F(Output, CancelledJpgDialogEndsTheOutput) {
    settings.setCheckState("AdvOptions", "chkPrint_Black", 1);
    uploader.on = true;
    settings.setCheckState("FTP", "chkAuto_RAW", 1);
    out->preview().showPreview();
    prompter.answerText(std::nullopt);
    std::string name;
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, name, f, q, np, bare, inv, gen);
    EXPECT_TRUE(inv);
    EXPECT_FALSE(previewShown());
    EXPECT_FALSE(layer.gInverseColors);
    EXPECT_EQ(schemes, 0);
    EXPECT_TRUE(uploader.sent.empty());
}

// The dialog is given the name without its ending; the page file it names is asked about before
// it is replaced, for JPG and PDF alike. "No" shows the dialog again.
TEST_F(Output, SaveDialogsAskBeforeReplacingAPageFile) {
    out->gBrowseFolder = dir.path().string();
    for (const char* ending : {".lif.jpg", ".lif.pdf"}) {
        SCOPED_TRACE(ending);
        const int kind = std::string(ending) == ".lif.jpg" ? 0 : 8;
        const std::string old = dir.file(std::string("X") + ending);
        std::ofstream(old) << "the old page";
        prompter.clear();
        // No, then a cancelled dialog: the old file stays, nothing else is written.
        prompter.answerText(dir.file("X"));
        prompter.answerBool(false);
        prompter.answerText(std::nullopt);
        out->Output_Log(kind);
        ASSERT_GE(prompter.records().size(), 3u);
        EXPECT_EQ(prompter.records()[1].kind, core::ScriptedPrompter::Kind::YesNo);
        EXPECT_EQ(prompter.records()[1].text,
                  std::string("X") + ending + " already exists.\r\nDo you want to replace it?");
        EXPECT_EQ(prompter.records()[2].initial, old);  // the dialog again, on the same name
        EXPECT_EQ(slurp(old), "the old page");
        // Yes replaces it.
        prompter.clear();
        prompter.answerText(dir.file("X"));
        prompter.answerBool(true);
        out->Output_Log(kind);
        EXPECT_EQ(dialogs(), 1u);
        EXPECT_NE(slurp(old), "the old page");
        // A new name is not asked about.
        prompter.clear();
        prompter.answerText(dir.file("Fresh"));
        out->Output_Log(kind);
        EXPECT_TRUE(fs::exists(dir.file(std::string("Fresh") + ending)));
        for (const auto& r : prompter.records()) EXPECT_NE(r.kind, core::ScriptedPrompter::Kind::YesNo);
    }
}

TEST_F(Output, FailedJpgEndsTheOutputAndKeepsTheOldFile) {
    const std::string jpg = dir.file("X.lif.jpg");
    std::ofstream(jpg) << "the old page";
    uploader.on = true;
    settings.setCheckState("FTP", "chkAuto_JPG", 1);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string name = jpg;
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, name, f, q, np, bare, inv, gen);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(prompter.lastMessage().find("Failed to save to JPG"), std::string::npos);
    EXPECT_EQ(slurp(jpg), "the old page");
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(schemes, 0);
    EXPECT_TRUE(uploader.sent.empty());
}

// The PDF's page picture goes into the document from memory: a data root that is gone costs
// nothing, and nothing is made outside the document's folder. A document that another program
// holds locked is not replaced: said once, the old file kept.
TEST_F(Output, PdfPageNeedsNoFileOfItsOwnAndALockedDocumentStays) {
    const std::string pdf = dir.file("X.lif.pdf");
    std::ofstream(pdf) << "the old document";
    uploader.on = true;
    settings.setCheckState("FTP", "chkAuto_PDF", 1);
    const std::string root = core::modTools::GetDataRoot();
    setenv("RYN_DATA_ROOT", dir.file("missing").c_str(), 1);
    std::string name = pdf;
    bool bare = true;
    const bool ok = out->PDF_Write(name, bare);
    setenv("RYN_DATA_ROOT", root.c_str(), 1);
    EXPECT_TRUE(ok) << prompter.lastMessage();
    EXPECT_FALSE(bare);
    EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
    EXPECT_EQ(slurp(pdf).substr(0, 8), "%PDF-1.3");
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    EXPECT_EQ(uploader.sent, std::vector<std::string>{pdf});
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().string(), pdf);

    std::ofstream(pdf, std::ios::trunc) << "the old document";
    uploader.sent.clear();
    const int holder = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_FALSE(out->PDF_Write(name, bare));
    ::close(holder);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage(), output::kPdfLockedMessage);
    EXPECT_EQ(out->lastFailure.file, pdf);
    EXPECT_EQ(slurp(pdf), "the old document");
    EXPECT_TRUE(uploader.sent.empty());
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().string(), pdf);
}

// A PDF that the disk cannot take whole (here a file size limit that its page picture fits
// under): one message with the file and the system's reason, the old document kept, nothing
// else left behind, and a PDF alone ends the call.
TEST_F(Output, PdfTheDiskCannotTakeSaysWhyAndKeepsTheOldFile) {
    // The page picture's size, to set the limit just above it.
    {
        std::string probe = dir.file("probe.lif.jpg");
        bool f = false, q = false, np = true, bare = false, inv = false, gen = false;
        out->Output_Log(0, probe, f, q, np, bare, inv, gen);
    }
    const auto pictureSize = static_cast<rlim_t>(fs::file_size(dir.file("probe.lif.jpg")));
    fs::remove(dir.file("probe.lif.jpg"));
    schemes = 0;

    const std::string pdf = dir.file("X.lif.pdf");
    std::ofstream(pdf) << "the old document";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = pictureSize + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string name = pdf;
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(8, name, f, q, np, bare, inv, gen);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage(), output::pdfNotSavedMessage(pdf, std::strerror(EFBIG)));
    EXPECT_EQ(out->lastFailure.file, pdf);
    EXPECT_EQ(slurp(pdf), "the old document");
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().string(), pdf);
    EXPECT_FALSE(fs::exists(output::temporaryJpgPath()));
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(schemes, 0);
}

TEST_F(Output, PdfPagesBoxesAndBookmarks) {
    output::kqzPDF writer(prompter, RYN_PROGRAM_DATA_DIR);
    out->PDF_Setup(writer);
    writer.PDFUseOutlines(true);
    const std::string pdf = dir.file("book.pdf");
    writer.PDFFileName(pdf);
    writer.PDFBeginDoc();
    const char* titles[3] = {"Page", "Tall", "Square"};
    for (int16_t i = 0; i < 3; ++i) {
        std::string jpg = output::temporaryJpgPath();
        ASSERT_TRUE(out->JPG_Save(jpg, false, 0, 0, false, false));
        out->PDF_AddPage(writer, i, jpg, titles[i], i == 1, i == 2);
        EXPECT_FALSE(fs::exists(jpg));
    }
    writer.PDFEndDoc();
    const std::string text = slurp(pdf);
    // Portrait letter: the full page, the tall box at 2.25, 1.5 in (4 x 8 in), the square box.
    EXPECT_NE(text.find("612.00 0 0 792.00 0.00 0.00 cm"), std::string::npos);
    EXPECT_NE(text.find("288.00 0 0 576.00 162.00 108.00 cm"), std::string::npos);
    EXPECT_NE(text.find("/Title (Square)"), std::string::npos);
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
}

TEST_F(Output, CalloutImagesAreNamedAfterTheLogAndTheCaption) {
    for (int i : {0, 2}) {
        data.Callout_Range(i, 0, 2.0f + i);
        data.Callout_Range(i, 1, 3.0f + i);
    }
    settings.setText("Callout", "txtWave", 0, "Sand");
    out->Output_CalloutJPG(5);
    EXPECT_EQ(image(dir.file("X - C1 - Sand.lif.jpg")).size(), QSize(500, 467));
    EXPECT_TRUE(fs::exists(dir.file("X - C3.lif.jpg")));
    EXPECT_FALSE(fs::exists(dir.file("X - C2.lif.jpg")));

    // An oxygen log keeps the whole of its name; a slash or colon in a caption becomes "_".
    data.File_FullPath(dir.file("Well7.o2.raw.bin"));
    settings.setText("Callout", "txtWave", 0, "a/b:c");
    out->Output_CalloutJPG(0);
    EXPECT_TRUE(fs::exists(dir.file("Well7 - C1 - a_b_c.lif.jpg")));
    EXPECT_EQ(output::stripRawEnding("/d/Log.CLR.RAW.BIN"), "/d/Log");
}

// The page and the callout images colour the channels at the boundaries of the waveform
// processor in use, and with decay fitting on they carry the slot's fit and its tau text.
TEST_F(Output, PagesAndCalloutImagesTakeTheProcessorsBoundariesAndTheSlotsFit) {
    core::ScopedRegionalConvention us(core::RegionalConvention::us());  // the texts' decimal sign
    const display::ChannelBoundaries processor{wave.Cutoff_lIndex(0), wave.Cutoff_lIndex(1), wave.Cutoff_lIndex(2)};
    ASSERT_NE(processor, (display::ChannelBoundaries{25, 50, 75})) << "the example's boundaries tell the two apart";
    data.Callout_Range(0, 0, 2.0f);
    data.Callout_Range(0, 1, 2.0f);
    modes.gLifetimeOn = true;
    int fits = 0;
    extras.fitAllChannels = [&](std::span<const float> w, std::array<float, 4>& tau, display::FitCurves& curves) {
        ++fits;
        tau = {4.25f, 12, 33.3f, 250};
        curves.rows.assign(5, std::vector<float>(w.begin(), w.end()));
        return true;
    };
    std::string jpg = dir.file("P.lif.jpg");
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, jpg, f, q, np, bare, inv, gen);
    EXPECT_EQ(extras.boundaries, processor);
    EXPECT_EQ(extras.gCalloutTau[0], "Tau: 4.3  12.0  33.3  250");
    EXPECT_EQ(fits, 1) << "the page's tau line and its inset share one fit";

    extras.gCalloutTau[0].clear();
    extras.boundaries = {25, 50, 75};
    out->Output_CalloutJPG(0);
    EXPECT_TRUE(fs::exists(dir.file("X - C1.lif.jpg")));
    EXPECT_EQ(extras.boundaries, processor);
    EXPECT_EQ(extras.gCalloutTau[0], "Tau: 4.3  12.0  33.3  250") << "the callout image reads the slot's own fit";
}

TEST_F(Output, ButterflyIsOnePictureOfTwoBands) {
    out->gButterflyFiles = {dir.file("L1.lif.raw.bin"), dir.file("L2.lif.raw.bin")};
    out->gButterflySel = {true, false};
    std::vector<std::string> opened;
    out->context().loadRawLog = [&](const std::string& path) {
        opened.push_back(path);
        data.File_FullPath(path);
        std::string name, folder;
        core::modTools::SplitPath(path, name, folder);
        data.File_Title_NoExt(output::stripRawEnding(name));
        out->Output_PreparePage();
        return true;
    };
    out->gBrowseFolder = dir.path().string();
    prompter.answerText(dir.file("fly.lif.jpg"));
    out->Output_ButterflyJPG();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], dir.file("L2.lif.raw.bin"));
    EXPECT_EQ(prompter.records()[0].initial, dir.path().string() + "/BtrFly_L1_L2");
    EXPECT_EQ(image(dir.file("fly.lif.jpg")).size(), QSize(1334, 1334));
    EXPECT_EQ(out->gButterflyNames, (std::vector<std::string>{"L1", "L2"}));
}

TEST_F(Output, ButterflyOpensEachLogAndAnOutputStoresASchemeBesideTheLog) {
    for (const char* name : {"L1.lif.raw.bin", "L2.lif.raw.bin"}) {
        std::string path = dir.file(name);
        ASSERT_TRUE(modFileIO::SaveRaw_LIF(files, path)) << files.lastError;
    }
    testsupport::QuietOpenDisplay display;
    modFileIO::OpenServices open(wave, display);
    out->context().savePlotScheme = [this](bool& quiet) { modFileIO::SavePlotScheme(files, quiet); };
    out->context().loadRawLog = [&](const std::string& path) {
        std::string p = path, exportPath;
        bool quiet = false, plan = true;
        return modFileIO::LoadRawLog(files, open, p, quiet, exportPath, plan) == modFileIO::kLoadDone;
    };
    out->gButterflyFiles = {dir.file("L1.lif.raw.bin"), dir.file("L2.lif.raw.bin")};
    out->gButterflySel = {true, false};
    prompter.answerText(dir.file("fly.lif.jpg"));
    out->Output_ButterflyJPG();
    EXPECT_EQ(image(dir.file("fly.lif.jpg")).size(), QSize(1334, 1334));
    EXPECT_EQ(data.File_FullPath(), dir.file("L1.lif.raw.bin"));  // the first log stays loaded

    data.Callout_Range(1, 0, 2.0f);
    data.Callout_Range(1, 1, 3.0f);
    out->Output_Log(9);
    EXPECT_TRUE(fs::exists(dir.file("L1.lif.pdf")));
    EXPECT_NE(slurp(dir.file("L1.lif.plt")).find("[PLOT_1]"), std::string::npos);
}

// The files an output keeps beside the log (its pages and the plot scheme) are put on disk on the
// page's sync worker while the window thread keeps its events going: it waits for no sync of the
// log's folder.
TEST_F(Output, ThePagesAndThePlotSchemeArePutOnDiskOffTheWindowThread) {
    core::SyncWorker worker;
    auto c = context();
    c.syncWorker = &worker;
    c.syncWait = [](const std::function<bool()>& done) {
        while (!done()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    c.savePlotScheme = [this](bool& quiet) { modFileIO::SavePlotScheme(files, quiet); };
    OutputDispatcher synced(c);
    testsupport::HeldIo disk(dir.path().string());
    synced.Output_Log(9);
    EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
    EXPECT_NE(slurp(dir.file("X.lif.plt")).find("[PLOT_1]"), std::string::npos);
    const auto window = std::this_thread::get_id();
    std::vector<std::string> elsewhere;
    for (const auto& call : disk.calls()) {
        if (call.kind != testsupport::IoCall::Sync) continue;
        if (call.thread == window)
            ADD_FAILURE() << "the window thread called " << call.function << " on " << call.path;
        else
            elsewhere.push_back(fs::path(call.path).filename().string());
    }
    for (const char* kept : {".X.lif.jpg", ".X.lif.pdf", ".X.lif.plt"})
        EXPECT_TRUE(std::any_of(elsewhere.begin(), elsewhere.end(),
                                [&](const std::string& n) { return n.starts_with(kept); }))
            << kept << " was not put on disk by the worker";
}

// A page kept in a folder whose disk stops (every call held, lookups and listings too): the window
// thread makes no call on that folder and keeps running its events; once the disk has shown no
// progress for the limit the operator is told, and nothing is left at the name, not even when the
// disk answers at last. The same output then writes the file whole, byte for byte as with no wait.
// A disk that is slow (it shows progress) is waited for and the file comes out whole.
TEST_F(Output, APageForADiskThatStopsIsGivenUpAndOneThatIsSlowIsWaitedFor) {
    struct Case {
        const char* what;
        int32_t kind;
        const char* name;
        // The message of a page whose folder's disk did not answer.
        std::function<std::string(const std::string& file, const std::string& why)> told;
    };
    const Case cases[] = {
        {"JPG", 0, "X.lif.jpg",
         [](const std::string& file, const std::string& why) {
             return output::jpegFailureMessage(output::kJpegNotAnswering, file, why);
         }},
        {"PDF", 8, "X.lif.pdf",
         [](const std::string& file, const std::string& why) {
             return output::pdfNotSavedMessage(file, why);
         }},
    };
    // A document's creation time is the only part of its bytes that differs from one output to the next.
    const auto timeless = [](std::string bytes) {
        const auto at = bytes.find("/CreationDate (D:");
        if (at != std::string::npos) bytes.replace(at + 17, 14, 14, '0');
        return bytes;
    };
    const auto window = std::this_thread::get_id();
    const auto everyCall = testsupport::IoCalls::all() | testsupport::IoCalls::reads();
    const auto put = [](OutputDispatcher& d, int32_t kind, const std::string& file) {
        std::string name = file;
        bool printer = false, quiet = false, noPreview = false, bare = false, inverse = false,
             generic = false;
        d.Output_Log(kind, name, printer, quiet, noPreview, bare, inverse, generic);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page as an output with no wait writes it.
        fs::create_directories(dir.file("plain"));
        put(*out, c.kind, dir.file("plain/") + c.name);
        ASSERT_TRUE(prompter.records().empty()) << prompter.lastMessage();
        const std::string want = timeless(slurp(dir.file("plain/") + c.name));
        ASSERT_GT(want.size(), 1000u);
        schemes = 0;

        const std::string field = dir.file(std::string("field-") + c.what);
        fs::create_directories(field);
        const std::string file = field + "/" + c.name;
        testsupport::HeldIo disk(field);
        core::SyncWorker worker;
        worker.setProgressFunction(disk.progressFunction());
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        auto ctx = context();
        ctx.syncWorker = &worker;
        ctx.syncWait = [](const std::function<bool()>& done) {
            while (!done()) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        OutputDispatcher synced(ctx);
        // The window thread's events, counted while a call of the disk is held; a slow disk answers
        // after a hundred of them (ten limits and more).
        bool slow = false;
        int ticksWhileHeld = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (disk.heldNow() == 0) return;
            if (++ticksWhileHeld == 100 && slow) disk.answer(everyCall);
        });
        tick.start(10);
        // Should the window thread itself wait on the held disk, the disk answers after a while: the
        // test then fails on what that thread did rather than hang.
        const auto guarded = [&](const std::function<void()> call) {
            std::promise<void> returned;
            std::thread rescue([&disk, everyCall, over = returned.get_future()] {
                if (over.wait_for(std::chrono::milliseconds(testsupport::kStateWaitMs)) ==
                    std::future_status::timeout)
                    disk.answer(everyCall);
            });
            call();
            returned.set_value();
            rescue.join();
        };

        // The disk stops: at the limit the operator is asked whether to wait on for it, and, told
        // not to, reads that the page was not written.
        disk.hold(everyCall);
        prompter.answerBool(false);
        guarded([&] { put(synced, c.kind, file); });
        EXPECT_GT(ticksWhileHeld, 0);
        ASSERT_EQ(prompter.messages().size(), 2u);
        EXPECT_EQ(prompter.records()[0].kind, core::ScriptedPrompter::Kind::YesNo);
        EXPECT_TRUE(prompter.records()[0].text.starts_with("The disk of the folder\r\n" + field +
                                                            "\r\nis not answering: " + c.name + " has waited "))
            << prompter.records()[0].text;
        EXPECT_EQ(prompter.lastMessage(),
                  c.told(file, "the disk of the folder " + field + " is not answering"));
        EXPECT_EQ(synced.lastFailure.file, file);
        EXPECT_EQ(schemes, 0);  // the output ended there
        EXPECT_GT(disk.heldNow(), 0) << "the page is its disk's work until the disk answers";
        // The disk answers at last: the work left to it puts nothing at the name and leaves nothing.
        disk.answer(everyCall);
        for (int i = 0;
             i < testsupport::kStateWaitMs && (worker.leftThreads() > 0 || core::diskWorkOut() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(worker.leftThreads(), 0u);
        EXPECT_TRUE(fs::is_empty(field));

        // Answering, the same output writes the file whole.
        prompter.clear();
        put(synced, c.kind, file);
        EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
        EXPECT_EQ(timeless(slurp(file)), want);
        EXPECT_EQ(schemes, 1);
        // The test's own removal of the file is no call of the program.
        const std::size_t ownFrom = disk.callsOn(window, everyCall).size();
        fs::remove(file);
        const std::size_t ownTo = disk.callsOn(window, everyCall).size();

        // A slow disk is waited for. (Its lookups answer: the worker finds the disk's device by one.)
        slow = true;
        ticksWhileHeld = 0;
        disk.slow(testsupport::IoCalls::all() | testsupport::IoCall::List | testsupport::IoCall::Read);
        guarded([&] { put(synced, c.kind, file); });
        EXPECT_GE(ticksWhileHeld, 100);
        EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
        EXPECT_EQ(timeless(slurp(file)), want);
        EXPECT_EQ(schemes, 2);

        auto windowCalls = disk.callsOn(window, everyCall);
        windowCalls.erase(windowCalls.begin() + static_cast<std::ptrdiff_t>(ownFrom),
                          windowCalls.begin() + static_cast<std::ptrdiff_t>(ownTo));
        for (const auto& call : windowCalls)
            ADD_FAILURE() << "the window thread called " << call.function << " on " << call.path;
        EXPECT_FALSE(disk.calls().empty());
        schemes = 0;
        prompter.clear();
    }
}

// A page kept on a share that takes it slowly and shows no counters of its own (a FUSE stick, a
// network folder): judged by what its work's own thread moves, it is waited for past many limits and
// lands whole where it was asked for; the operator is neither asked to wait nor told it failed.
TEST_F(Output, APageOnASlowShareWithoutCountersIsWaitedForAndLands) {
    const auto put = [](OutputDispatcher& d, int32_t kind, const std::string& file) {
        std::string name = file;
        bool printer = false, quiet = false, noPreview = false, bare = false, inverse = false, generic = false;
        d.Output_Log(kind, name, printer, quiet, noPreview, bare, inverse, generic);
    };
    for (const auto& [kind, name] : {std::pair<int32_t, const char*>{0, "X.lif.jpg"}, {8, "X.lif.pdf"}}) {
        SCOPED_TRACE(name);
        const std::string share = dir.file(std::string("share-") + name);
        fs::create_directories(share);
        const std::string file = share + "/" + name;
        testsupport::HeldIo disk(share);
        disk.setCounters(testsupport::HeldIo::Counters::None);
        core::SyncWorker worker;
        worker.setProgressFunction(core::SyncWorker::progressOf(disk.deviceStatsFunction()));
        worker.setThreadStatsFunction(disk.threadStatsFunction());
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        auto ctx = context();
        ctx.syncWorker = &worker;
        // The share answers once the page has waited for it several limits; the real disk then
        // takes the rest, with no limit (its syncs show no progress where it has no counters).
        ctx.syncWait = [&worker, &disk](const std::function<bool()>& done) {
            for (int i = 0; !done(); ++i) {
                if (worker.held(std::chrono::milliseconds(500)) || i == 30000) {
                    worker.setNotAnsweringAfter(std::chrono::milliseconds(testsupport::kStateWaitMs));
                    disk.answer();
                }
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        OutputDispatcher synced(ctx);
        schemes = 0;
        prompter.clear();
        disk.slow(testsupport::IoCalls::all());
        put(synced, kind, file);
        disk.answer();
        EXPECT_GT(disk.letGo(), 0);
        EXPECT_TRUE(prompter.records().empty()) << prompter.lastMessage();
        EXPECT_GT(slurp(file).size(), 1000u);
        EXPECT_EQ(schemes, 1);
    }
}

// The save dialog's "replace?" look at a name typed without its ending is made by a work of the
// folder's disk: a folder whose disk stopped is said (the window thread making no call there) and
// the dialog comes again; once it answers, the question is asked as before.
TEST_F(Output, TheReplaceQuestionLooksAtTheFolderOffTheWindowThread) {
    const std::string field = dir.file("field");
    fs::create_directories(field);
    const std::string old = field + "/X.lif.jpg";
    std::ofstream(old) << "the old page";
    testsupport::HeldIo disk(field);
    core::SyncWorker worker;
    worker.setProgressFunction(disk.progressFunction());
    worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
    auto ctx = context();
    ctx.syncWorker = &worker;
    ctx.syncWait = [](const std::function<bool()>& done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    OutputDispatcher synced(ctx);
    const auto everyCall = testsupport::IoCalls::all() | testsupport::IoCalls::reads();
    disk.hold(everyCall);
    std::promise<void> returned;
    std::thread rescue([&disk, everyCall, over = returned.get_future()] {
        if (over.wait_for(std::chrono::milliseconds(testsupport::kStateWaitMs)) ==
            std::future_status::timeout)
            disk.answer(everyCall);
    });
    prompter.answerText(field + "/X");
    prompter.answerBool(false);  // not waited for on
    prompter.answerText(std::nullopt);
    synced.Output_Log(0);
    returned.set_value();
    rescue.join();
    for (const auto& call : disk.callsOn(std::this_thread::get_id(), everyCall))
        ADD_FAILURE() << "the window thread called " << call.function << " on " << call.path;
    ASSERT_EQ(prompter.records().size(), 4u);
    EXPECT_EQ(prompter.records()[1].kind, core::ScriptedPrompter::Kind::YesNo);
    EXPECT_EQ(prompter.records()[2].text, old + "\r\nThe disk of the folder " + field + " is not answering.");
    EXPECT_EQ(prompter.records()[3].kind, core::ScriptedPrompter::Kind::SavePath);
    EXPECT_EQ(prompter.records()[3].initial, old);

    disk.answer(everyCall);
    for (int i = 0; i < testsupport::kStateWaitMs && (worker.leftThreads() > 0 || core::diskWorkOut() > 0);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    prompter.clear();
    prompter.answerText(field + "/X");
    prompter.answerBool(true);
    synced.Output_Log(0);
    ASSERT_EQ(prompter.records().size(), 2u) << prompter.lastMessage();
    EXPECT_EQ(prompter.records()[1].text, "X.lif.jpg already exists.\r\nDo you want to replace it?");
    EXPECT_NE(slurp(old), "the old page");
}

// ---------------------------------------------------------------------------
// Print and preview

TEST_F(Output, PrintIsAnUprightLetterPageWhateverTheOptions) {
    output::QtPrinterHost host;
    const std::string pdf = dir.file("printed.pdf");
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    host.printer().setOutputFileName(QString::fromStdString(pdf));
    int asked = 0;
    host.dialog = [&](QPrinter& p, bool landscape) {
        ++asked;
        EXPECT_FALSE(landscape);
        p.setPageOrientation(QPageLayout::Landscape);  // the user's choice of orientation has no effect
        p.setCopyCount(2);
        return true;
    };
    auto c = context();
    c.printer = &host;
    OutputDispatcher printing(c);
    settings.select("AdvOptions", "optOrientation", 1);
    settings.select("AdvOptions", "optPrintSize", 1);
    printing.Output_Log(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(host.printer().copyCount(), 2);
    EXPECT_FALSE(printing.gPlotInfo().gLandscape);
    const std::string info = run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    // The job carries the log's name (a printer that prints to files names the file after it).
    EXPECT_EQ(host.printer().docName(), "X");
    const auto title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    EXPECT_EQ(QString::fromStdString(info.substr(title + 6, info.find('\n', title) - title - 6)).trimmed(),
              "X");
    // The page keeps the printer margins of the options (0.6 in): nothing is drawn in the last
    // quarter inch of the paper's width.
    run("pdftoppm -r 20 -png -singlefile '" + pdf + "' '" + dir.file("printed") + "'");
    const QImage printed(QString::fromStdString(dir.file("printed.png")));
    ASSERT_EQ(printed.width(), 170);
    int inked = 0;
    for (int x = 165; x < 170; ++x)
        for (int y = 0; y < printed.height(); ++y) inked += qGray(printed.pixel(x, y)) < 200;
    EXPECT_EQ(inked, 0);
    // The preview is the same upright letter page: 8.5 x 11 in at 1000 twips an inch.
    EXPECT_EQ(printing.preview().canvas().image().size(), QSize(567, 733));

    // A cancelled dialog: no print, no preview, no scheme.
    printing.preview().hidePreview();
    host.dialog = [](QPrinter&, bool) { return false; };
    const int before = schemes;
    printing.Output_Log(1);
    EXPECT_FALSE(printing.preview().previewVisible());
    EXPECT_EQ(schemes, before);
}

// A confirmed print dialog whose printer cannot start (here: a PDF printer writing into a folder
// that does not exist) says so and does nothing else: no preview, no plot scheme.
TEST_F(Output, APrinterThatCannotStartSaysSoAndEndsTheOutput) {
    output::QtPrinterHost host;
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    host.printer().setOutputFileName(QString::fromStdString(dir.file("no such folder/printed.pdf")));
    host.dialog = [](QPrinter&, bool) { return true; };
    auto c = context();
    c.printer = &host;
    OutputDispatcher printing(c);
    printing.Output_Log(1);
    EXPECT_EQ(prompter.lastMessage(), "The printer \"PDF\" could not be started; the page was not printed.");
    EXPECT_FALSE(printing.preview().previewVisible());
    EXPECT_EQ(schemes, 0);
    EXPECT_FALSE(layer.gInverseColors);
    EXPECT_FALSE(fs::exists(dir.file("no such folder")));
}

TEST_F(Output, Kind2WithoutADefaultPrinterKeepsTheJpgAndSaysSo) {
    output::QtPrinterHost host;
    host.defaultPrinterName = [] { return std::string(); };
    auto c = context();
    c.printer = &host;
    OutputDispatcher printing(c);
    std::string name;
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    printing.Output_Log(2, name, f, q, np, bare, inv, gen);
    EXPECT_TRUE(f);
    EXPECT_EQ(name, dir.file("X.lif.jpg"));
    EXPECT_TRUE(fs::exists(name));
    EXPECT_EQ(prompter.lastMessage(), output::kNoDefaultPrinterMessage);
    EXPECT_FALSE(printing.preview().previewVisible());
    EXPECT_EQ(schemes, 0);
}

TEST_F(Output, PreviewClosesOnEscReturnAndSpaceOnly) {
    QWidget main;
    main.show();
    output::frmPrintPage preview(&main);
    EXPECT_EQ(preview.windowTitle(), "Output (Press Esc, Return, Spacebar to Close)");
    // It belongs to the main window: a dialog-type window (the window manager keeps it above).
    preview.showPreview();
    EXPECT_EQ(preview.windowType(), Qt::Dialog);
    ASSERT_NE(preview.windowHandle(), nullptr);
    EXPECT_EQ(preview.windowHandle()->transientParent(), main.windowHandle());
    preview.close();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
        preview.showPreview();
        QTest::keyClick(&preview, Qt::Key_A);
        EXPECT_TRUE(preview.isVisible());
        QTest::keyClick(&preview, key);
        EXPECT_FALSE(preview.isVisible());
    }
    // With the option off no preview is drawn and the caller learns it.
    settings.setCheckState("AdvOptions", "chkShowLog", 0);
    std::string name = dir.file("P.lif.jpg");
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, name, f, q, np, bare, inv, gen);
    EXPECT_TRUE(np);
    EXPECT_FALSE(previewShown());
}

TEST_F(Output, CtrlClickHidesTheDepthScaleForTheCallOnly) {
    int seen = -1;
    out->context().savePlotScheme = [&](bool&) { seen = settings.checkState("AdvOptions", "chkDepthScale_Hide"); };
    std::string name = dir.file("C.lif.jpg");
    prompter.answerText(name);
    out->outputButton(0, false, true);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(settings.checkState("AdvOptions", "chkDepthScale_Hide"), 0);
}

TEST_F(Output, AutomaticUploadsSendTheLogsOtherFiles) {
    uploader.on = true;
    for (const char* n : {"chkAuto_RAW", "chkAuto_DAT", "chkAuto_JPG", "chkAuto_PDF"})
        settings.setCheckState("FTP", n, 1);
    const std::string base = dir.file("X.lif.");
    std::string jpg = base + "jpg";
    bool f = false, q = false, np = false, bare = false, inv = false, gen = false;
    out->Output_Log(0, jpg, f, q, np, bare, inv, gen);
    EXPECT_EQ(uploader.sent, (std::vector<std::string>{jpg, raw, base + "plt", base + "dat.txt", base + "pdf"}));

    uploader.sent.clear();
    std::string pdf = base + "pdf";
    out->Output_Log(8, pdf, f, q, np, bare, inv, gen);
    EXPECT_EQ(uploader.sent, (std::vector<std::string>{pdf, raw, base + "plt", base + "dat.txt", base + "jpg"}));

    // The switch off: nothing goes.
    uploader.on = false;
    uploader.sent.clear();
    out->Output_Log(9);
    EXPECT_TRUE(uploader.sent.empty());
}

TEST_F(Output, NoLogNoOutput) {
    core::LogArrays empty;
    output::OutputContext bare(data, empty, modes, settings, prompter, layer, plotState, extras);
    OutputDispatcher none(bare);
    none.preview().showPreview();
    layer.SetInverseColors(true);
    none.Output_Log(9);
    EXPECT_FALSE(none.preview().previewVisible());
    EXPECT_FALSE(layer.gInverseColors);
    EXPECT_FALSE(fs::exists(dir.file("X.lif.pdf")));
}

}  // namespace
