// The output dispatcher: page size, depth clips, page preparation, then the
// writers in a fixed order (PDF, JPG, print), the preview, the plot scheme and
// the automatic uploads.
#include "output/dispatch/output_dispatcher.h"

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/draw_layer.h"
#include "display/windows/busy_pointer.h"
#include "display/plots/log_plot.h"
#include "output/page/log_page.h"

#include <QCursor>
#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace output {

// ---------------------------------------------------------------------------
// Scoped helpers

ScopedBusyCursor::ScopedBusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(display::busyPointer());
        active_ = true;
    }
}

ScopedBusyCursor::~ScopedBusyCursor() { release(); }

void ScopedBusyCursor::release() {
    if (!active_) return;
    QGuiApplication::restoreOverrideCursor();
    active_ = false;
}

DepthScaleHideScope::DepthScaleHideScope(core::Settings& settings, bool active)
    : settings_(settings), active_(active) {
    if (!active_) return;
    previous_ = settings_.checkState("AdvOptions", "chkDepthScale_Hide");
    settings_.setCheckState("AdvOptions", "chkDepthScale_Hide", 1);
}

DepthScaleHideScope::~DepthScaleHideScope() {
    if (active_) settings_.setCheckState("AdvOptions", "chkDepthScale_Hide", previous_);
}

// ---------------------------------------------------------------------------
// The dispatcher object

std::string printerNotStartedMessage(const std::string& printerName) {
    const std::string name = printerName.empty() ? std::string() : " \"" + printerName + "\"";
    return "The printer" + name + " could not be started; the page was not printed.";
}

OutputDispatcher::OutputDispatcher(OutputContext context)
    : gBrowseFolder(context.browseFolder ? *context.browseFolder : ownBrowseFolder_),
      ctx_(std::move(context)),
      paper_(std::make_unique<display::Canvas>(display::SurfaceKind::PagePicture, 10, 10)) {
    if (!ctx_.preview) headlessPreview_ = std::make_unique<HeadlessPreview>();
    preview_ = ctx_.preview ? ctx_.preview : headlessPreview_.get();
    display::declareLogPlotControls(ctx_.settings);
    page::declareLogPageControls(ctx_.settings);
    declareOutputControls(ctx_.settings);
}

OutputDispatcher::~OutputDispatcher() = default;

void OutputDispatcher::pageSyncs(std::optional<core::SyncWaitScope>& scope) {
    // A disk that shows no progress for the limit: the operator chooses to wait on, or to have the
    // file not written there (and is told so).
    if (ctx_.syncWorker != nullptr && ctx_.syncWait)
        scope.emplace(*ctx_.syncWorker, ctx_.syncWait, core::AskToWaitFor(ctx_.prompter));
}

display::PlotScale& OutputDispatcher::gPlotInfo() { return ctx_.plotState.gPlotScale; }

OutputDispatcher::PageSize OutputDispatcher::pageSize() const {
    if (ctx_.settings.selected("AdvOptions", "optPrintSize", 1)) return {17.0f, 11.0f};
    return {11.0f, 8.5f};
}

std::string OutputDispatcher::jpgPattern() const {
    std::string pattern = "*.lif.jpg";
    if (ctx_.modes.gColorMode) pattern = "*.clr.jpg";
    if (ctx_.modes.gO2Mode) pattern = "*.o2.jpg";
    return pattern;
}

std::string OutputDispatcher::pdfPattern() const {
    std::string pattern = "*.lif.pdf";
    if (ctx_.modes.gColorMode) pattern = "*.clr.pdf";
    if (ctx_.modes.gO2Mode) pattern = "*.o2.pdf";
    return pattern;
}

std::string OutputDispatcher::stamp() const {
    const core::DateTime t = core::localNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

bool OutputDispatcher::ftpTicked(const char* name) const {
    return ctx_.uploader && ctx_.uploader->autoUpload() && ctx_.settings.checkState("FTP", name) == 1;
}

void OutputDispatcher::upload(const std::string& path) {
    if (ctx_.uploader) ctx_.uploader->FTP_Upload(path);
}

void OutputDispatcher::endEarly() {
    preview_->hidePreview();
    ctx_.layer.SetInverseColors(false);
}

void OutputDispatcher::Output_Log(int32_t kind, bool generic, bool bare) {
    std::string fileName;
    bool defaultPrinter = false, quietScheme = false, noPreview = false, inverse = false;
    Output_Log(kind, fileName, defaultPrinter, quietScheme, noPreview, bare, inverse, generic);
}

void OutputDispatcher::outputButton(int32_t kind, bool shift, bool ctrl) {
    DepthScaleHideScope hide(ctx_.settings, ctrl);
    Output_Log(kind, shift);
}

void OutputDispatcher::Output_Log(int32_t kind, std::string& fileName, bool& defaultPrinter, bool& quietScheme,
                                  bool& noPreview, bool& bare, bool& inverse, bool& generic) {
    core::Settings& s = ctx_.settings;
    display::DrawLayer& layer = ctx_.layer;
    display::PlotScale& plot = gPlotInfo();

    lastFailure = {};
    // 1. Nothing to put out without a log.
    if (ctx_.log.gDataTable.empty()) {
        endEarly();
        return;
    }

    // 2, 3. The names beside the log: its raw path less "raw.bin".
    const std::string& raw = ctx_.data.File_FullPath();
    const std::string base = raw.size() >= 7 ? raw.substr(0, raw.size() - 7) : std::string();
    std::string dualPdf;
    if (kind == 2 || kind == 9) {
        fileName = base + "jpg";
        dualPdf = base + "pdf";
    }
    if (kind == 2) defaultPrinter = true;

    // 4, 5.
    PageSize size = pageSize();
    if (s.checkState("AdvOptions", "chkPrint_Black") != 0) inverse = true;

    // 6. Depth clips; off passes 99999.
    auto clip = [&](const char* check, const char* box) -> std::pair<bool, float> {
        if (s.checkState("AdvOptions", check) == 1) return {true, core::modTools::TextBoxToSingle(s.text("AdvOptions", box))};
        return {false, 99999.0f};
    };
    const auto [clip1, depth1] = clip("chkDepth_Clip", "txtDepth_Clip_Value");
    layer.SetPlotMaxFixed1(clip1, depth1);
    const auto [clip2, depth2] = clip("chkDepth_ClipMIN", "txtDepth_ClipMIN_Value");
    layer.SetPlotMaxFixed2(clip2, depth2);

    // 7, 8.
    Output_PreparePage();
    if (generic) plot.gHideInfo = true;

    // 9. PDF; its failure is reported by the PDF writer. A PDF alone that was cancelled or not
    // written ends the output there: no preview, no plot scheme, no upload of a page that is not
    // there. Beside a JPG the other outputs go on.
    if (kind == 8 || kind == 9) {
        layer.SetInverseColors(false);
        std::string pdfName = fileName.size() >= 3 && fileName.compare(fileName.size() - 3, 3, "pdf") == 0
                                  ? fileName
                                  : dualPdf;
        if (!PDF_Write(pdfName, bare) && kind == 8) {
            endEarly();
            return;
        }
    }

    // 10. JPG; a cancelled dialog or a picture that could not be written ends the output.
    if (kind == 0 || kind == 2 || kind == 9) {
        layer.SetInverseColors(inverse);
        if (!JPG_Save(fileName, bare, 0, 0, false, false)) {
            endEarly();
            return;
        }
    }

    // 11.
    ScopedBusyCursor busy;

    // 12. Print: always an upright letter page, never bare, never inverse.
    if (kind == 1 || kind == 2) {
        layer.SetInverseColors(false);
        bool started = false;
        if (ctx_.printer) {
            // The job carries the log's name (a print system lists it, a printer to files names
            // the file after it).
            const std::string title = ctx_.data.File_Title_NoExt();
            ctx_.printer->setJobName(title.empty() ? std::string(core::cRYN_Waveform::kProgramTitle) : title);
            started = layer.BeginPrintJob(*ctx_.printer, plot.gLandscape, defaultPrinter, size.longSide,
                                          size.shortSide);
        } else {
            plot.gLandscape = false;
            size = {11.0f, 8.5f};
        }
        if (!started) {
            busy.release();
            if (layer.printerNotStarted)
                ctx_.prompter.info(printerNotStartedMessage(ctx_.printer->deviceName()),
                                   core::cRYN_Waveform::kProgramTitle, core::MessageIcon::Exclamation);
            else if (defaultPrinter)
                ctx_.prompter.info(kNoDefaultPrinterMessage, core::cRYN_Waveform::kProgramTitle,
                                   core::MessageIcon::Exclamation);
            endEarly();
            return;
        }
        Output_RenderPage(false, false, 0);
        layer.EndPrintJob(*ctx_.printer);
    }

    // 13. Preview.
    if (s.checkState("AdvOptions", "chkShowLog") == 0) noPreview = true;
    if (!noPreview) {
        layer.SetInverseColors(inverse);
        display::Canvas& form = preview_->canvas();
        if (bare) {
            bool landscape = false;
            float h = 8, w = 4;
            layer.PrepareTargetForm(form, landscape, h, w);
        } else {
            bool landscape = plot.gLandscape;
            float l = size.longSide, sh = size.shortSide;
            layer.PrepareTargetForm(form, landscape, l, sh);
        }
        Output_RenderPage(bare, false, 0);
        preview_->showPreview();
    }

    // 14 - 16.
    busy.release();
    if (ctx_.savePlotScheme) {
        // The scheme's file beside the log is put on disk as the pages are, on the page's sync worker.
        std::optional<core::SyncWaitScope> waited;
        pageSyncs(waited);
        ctx_.savePlotScheme(quietScheme);
    }
    layer.SetInverseColors(false);

    // 17. Automatic uploads of the log's other files.
    if (ctx_.uploader && ctx_.uploader->autoUpload()) {
        auto ticked = [&](const char* name) { return s.checkState("FTP", name) == 1; };
        if (ticked("chkAuto_RAW")) {
            upload(raw);
            upload(base + "plt");
        }
        if (ticked("chkAuto_DAT")) upload(base + "dat.txt");
        if (ticked("chkAuto_JPG") && kind == 8) upload(base + "jpg");
        if (ticked("chkAuto_PDF") && kind == 0) upload(base + "pdf");
    }
}

}  // namespace output
