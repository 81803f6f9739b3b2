#pragma once
// The output dispatcher: the one way a page of the loaded log leaves the
// program (print, JPG, PDF, two at once), the callout and butterfly images, the
// preview, the plot scheme stored with every output and the automatic uploads.
//
// Entry point for menus and buttons: OutputDispatcher::Output_Log(kind, generic)
// (kinds 0 JPG, 1 print, 2 JPG beside the log + default printer, 8 PDF, 9 PDF and
// JPG beside the log), or the full form with the eight arguments it writes back.
//
// Everything the dispatcher needs of the windows and of other subsystems comes
// through OutputContext; each neighbour has a headless default, so tests and
// batch runs need no window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sync_worker.h"
#include "display/draw/canvas.h"
#include "display/draw/plot_scale.h"

namespace core {
class cRYN_Data;
class cRYN_Waveform;
class Desktop;
class Prompter;
class Settings;
struct LogArrays;
struct Modes;
}  // namespace core

namespace display {
class DrawLayer;
class PrinterHost;
struct LogPlotState;
}  // namespace display

namespace output {

class kqzPDF;

namespace page {
struct LogPageExtras;
}

// The FTP side as the outputs use it: the automatic-upload switch and one upload.
class Uploader {
public:
    virtual ~Uploader() = default;
    virtual bool autoUpload() const = 0;  // gFTPAutoUpload
    // Sends the file; reports its own failures.
    virtual void FTP_Upload(const std::string& path) = 0;
};

// Until the FTP window is wired: never uploads.
class NoUploader : public Uploader {
public:
    bool autoUpload() const override { return false; }
    void FTP_Upload(const std::string&) override {}
};

// The preview window (frmPrintPage) as the dispatcher drives it.
class PreviewTarget {
public:
    virtual ~PreviewTarget() = default;
    virtual display::Canvas& canvas() = 0;
    // Shown modeless over the main window, normal state, repainted.
    virtual void showPreview() = 0;
    // Hidden, not closed (an output that ended early).
    virtual void hidePreview() = 0;
    virtual bool previewVisible() const = 0;
};

// A preview without a window: the page is drawn on a picture and "shown" is a flag.
class HeadlessPreview : public PreviewTarget {
public:
    display::Canvas& canvas() override { return canvas_; }
    void showPreview() override {
        visible_ = true;
        ++shown;
    }
    void hidePreview() override { visible_ = false; }
    bool previewVisible() const override { return visible_; }
    int shown = 0;

private:
    display::Canvas canvas_{display::SurfaceKind::PreviewForm, 10, 10};
    bool visible_ = false;
};

// The busy pointer while a page is written: an application-wide override cursor, taken back on
// every way out. Does nothing without a GUI application.
class ScopedBusyCursor {
public:
    ScopedBusyCursor();
    ~ScopedBusyCursor();
    ScopedBusyCursor(const ScopedBusyCursor&) = delete;
    ScopedBusyCursor& operator=(const ScopedBusyCursor&) = delete;
    // Restores the pointer early (the Part's "default pointer" before the scheme and uploads).
    void release();

private:
    bool active_ = false;
};

// A Ctrl-click on an output button: the depth scale is hidden for the duration of the call and
// the option is put back as it was afterwards.
class DepthScaleHideScope {
public:
    DepthScaleHideScope(core::Settings& settings, bool active);
    ~DepthScaleHideScope();
    DepthScaleHideScope(const DepthScaleHideScope&) = delete;
    DepthScaleHideScope& operator=(const DepthScaleHideScope&) = delete;

private:
    core::Settings& settings_;
    bool active_;
    int previous_ = 0;
};

// What the outputs work on. The references are required; every pointer may be null (a headless
// default is used) and every hook may be empty.
struct OutputContext {
    OutputContext(core::cRYN_Data& data_, core::LogArrays& log_, core::Modes& modes_, core::Settings& settings_,
                  core::Prompter& prompter_, display::DrawLayer& layer_, display::LogPlotState& plotState_,
                  page::LogPageExtras& extras_)
        : data(data_), log(log_), modes(modes_), settings(settings_), prompter(prompter_), layer(layer_),
          plotState(plotState_), extras(extras_) {}

    core::cRYN_Data& data;
    core::LogArrays& log;
    core::Modes& modes;
    core::Settings& settings;
    core::Prompter& prompter;
    display::DrawLayer& layer;
    display::LogPlotState& plotState;  // gPlotInfo is plotState.gPlotScale
    page::LogPageExtras& extras;

    const core::cRYN_Waveform* wave = nullptr;  // the callouts' signal figures
    display::PrinterHost* printer = nullptr;     // null: no printer installed
    PreviewTarget* preview = nullptr;            // null: a headless preview
    Uploader* uploader = nullptr;                // null: no uploads
    core::Desktop* desktop = nullptr;            // opens a finished PDF when chkPDFview is ticked
    std::string* browseFolder = nullptr;         // the Browse tab's folder; null: the dispatcher's own
    // The program's data folder (fonts/, lib/); empty: the executable's folder + "/data".
    std::string programDataFolder;

    // Redraws every depth log on screen (modGUI.Log_PlotAll); empty: the log plot pipeline without
    // windows, which sets the depth and value windows of the plot record.
    std::function<void()> logPlotAll;
    // The caption of frmCallout.fraCallout(slot); empty: written from the record's range as the
    // callout capture writes it.
    std::function<std::string(int)> calloutFrameCaption;
    // Stores the callouts as a plot scheme of the log (modFileIO.SavePlotScheme); empty: none.
    std::function<void(bool&)> savePlotScheme;
    // Opens a raw log quietly and makes it the loaded log (the butterfly output); false when it
    // could not be opened. Empty: nothing can be opened.
    std::function<bool(const std::string&)> loadRawLog;
    // Where a page the operator keeps goes on disk (its file, then its folder): on this sync worker,
    // the calling thread waiting with syncWait while its events go on (the windows drawn). Null:
    // the page's syncs run on the calling thread.
    core::SyncWorker* syncWorker = nullptr;
    std::function<void(const std::function<bool()>& done)> syncWait;
};

// The controls the outputs read, with their design defaults.
void declareOutputControls(core::Settings& settings);

// "Callout n: " and the slot's depth text, from the record's range: "RE" (-666), "Background"
// (-999), one depth or "top-bottom" with two decimals (one in colour mode); "Callout n" for an
// empty slot.
std::string calloutCaptionFromRange(const core::cRYN_Data& data, int slot, bool colorMode);

// The file name less its log ending (".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin", any letter
// case); a name without such an ending loses its last 12 characters.
std::string stripRawEnding(const std::string& path);

// The start path of a save dialog: the proposed name in the folder, joined by one "/" (a start
// path beginning "//" would name a network host); a name that holds a folder is kept as it is.
std::string dialogStartPath(const std::string& folder, const std::string& name);

// The save dialog of a page file: title, start path, the filter's description and its pattern
// ("*.lif.jpg"). A name chosen without the ending (".jpg", ".pdf") gets the pattern's ending;
// when a file of that name exists the user is asked before it is replaced, as the dialog asks
// for a name it sees whole, and "No" shows the dialog again. The name is looked up through
// core::RunOnDisk: a folder whose disk does not answer is said, and the dialog shown again.
// nullopt when cancelled.
std::optional<std::string> AskPageFileName(core::Prompter& prompter, const std::string& title,
                                           const std::string& initial, const std::string& description,
                                           const std::string& pattern);

// The temporary page image of the batch PDFs' pages: "<data root>/temp.jpg".
std::string temporaryJpgPath();

// The message of a PDF whose file another program holds locked.
inline constexpr const char* kPdfLockedMessage = "File is locked, pdf not saved.";
// The message of a PDF that could not be written for another reason: the file and why.
std::string pdfNotSavedMessage(const std::string& file, const std::string& reason);
// Why the PDF writer failed, from its exception's text less the file's name that the text
// names first ("Cannot write the PDF file <file>: No space left on device").
std::string pdfFailureReason(const std::string& what, const std::string& file);

// A page file the last output could not write, and why ("No space left on device").
struct OutputFailure {
    std::string file;
    std::string reason;
    bool empty() const { return file.empty(); }
};
// The message of a print job whose printer could not be started.
std::string printerNotStartedMessage(const std::string& printerName);
// The message of a print to the default printer when there is none.
inline constexpr const char* kNoDefaultPrinterMessage = "No default printer found; page not printed";

class OutputDispatcher {
public:
    explicit OutputDispatcher(OutputContext context);
    ~OutputDispatcher();
    OutputDispatcher(const OutputDispatcher&) = delete;
    OutputDispatcher& operator=(const OutputDispatcher&) = delete;

    // ---- the dispatcher ----
    // modGUI.Output_Log with its eight by-reference arguments.
    void Output_Log(int32_t kind, std::string& fileName, bool& defaultPrinter, bool& quietScheme, bool& noPreview,
                    bool& bare, bool& inverse, bool& generic);
    // The menus' and buttons' call: no file name, every flag clear but bare and generic.
    void Output_Log(int32_t kind, bool generic = false, bool bare = false);
    // An output button: Shift gives the generic page, Ctrl hides the depth scale for the call.
    void outputButton(int32_t kind, bool shift, bool ctrl);

    // ---- page preparation and rendering ----
    void Output_PreparePage();
    void Output_RenderPage(bool bare, bool mirror, float partOffset);

    // ---- JPG ----
    // False when the save dialog was cancelled or the file could not be written.
    bool JPG_Save(std::string& fileName, bool bare, int16_t lastPart, int16_t part, bool mirror, bool panel);
    void Output_CalloutJPG(int32_t slot);
    void Output_ButterflyJPG();

    // ---- PDF ----
    bool PDF_Write(std::string& pdfName, bool& bare);
    void PDF_Setup(kqzPDF& writer);
    std::string PDF_AskFileName(bool bare, std::string& folder, const std::string& proposedName);
    void PDF_AddPage(kqzPDF& writer, int16_t pageIndex, const std::string& jpgPath, const std::string& bookmark,
                     bool tall, bool square);
    // The same with the page picture's JPEG bytes held in memory.
    void PDF_AddPage(kqzPDF& writer, int16_t pageIndex, const std::vector<unsigned char>& jpeg,
                     const std::string& bookmark, bool tall, bool square);

    // What the last Output_Log could not write (empty when every file it made was written, or
    // nothing was asked for). A cancelled dialog is no failure.
    OutputFailure lastFailure;
    // Set by a caller that reports failures itself (the batch tools): the JPG and PDF writers
    // then show no message of their own and leave it to lastFailure.
    bool holdFailureMessages = false;

    // Pictures written while this is set are temporaries that a PDF takes in
    // and deletes (the batch PDF's pages): they are not synced to the disk.
    // The picture at temporaryJpgPath() is always one.
    bool scratchPictures = false;

    // ---- state kept for the program's run ----
    std::string jpgFolder;      // remembered folder of the JPG dialog
    std::string calloutFolder;  // remembered folder of the callout images
    std::string pdfFolder;      // remembered folder of the PDF dialog
    std::string& gBrowseFolder;  // the folder shared by the file dialogs (OutputContext::browseFolder)
    std::vector<std::string> gButterflyFiles;
    std::vector<bool> gButterflySel;
    std::vector<std::string> gButterflyNames;

    display::PlotScale& gPlotInfo();
    // frmPaper.picBMP: the off-screen page picture of the JPG images.
    display::Canvas& paper() { return *paper_; }
    PreviewTarget& preview() { return *preview_; }
    OutputContext& context() { return ctx_; }

private:
    struct PageSize {
        float longSide = 11.0f;
        float shortSide = 8.5f;
    };
    // Makes scope the one under which the syncs of a page being written run on the context's sync
    // worker (left empty without one).
    void pageSyncs(std::optional<core::SyncWaitScope>& scope);
    PageSize pageSize() const;
    std::string jpgPattern() const;
    std::string pdfPattern() const;
    std::string stamp() const;
    bool ftpTicked(const char* name) const;
    void upload(const std::string& path);
    // Step 9 of the JPG save: the page picture through the JPEG writer.
    bool savePicture(const std::string& fileName);
    // A page's place on the PDF page (the full page, the tall box or the square box), after the
    // page break where it is not the first; place puts the picture there.
    void placePage(kqzPDF& writer, int16_t pageIndex, bool tall, bool square,
                   const std::function<void(double&, double&, double&, double&)>& place);
    void endEarly();

    std::string ownBrowseFolder_;
    // While set, savePicture encodes the page picture into it and writes no file (a PDF's page).
    std::vector<unsigned char>* pictureBytes_ = nullptr;
    OutputContext ctx_;
    std::unique_ptr<display::Canvas> paper_;
    std::unique_ptr<HeadlessPreview> headlessPreview_;
    PreviewTarget* preview_;
};

}  // namespace output
