// PDF outputs: the page rendered into a JPEG in memory and placed as the page
// image of a kqzPDF document built in memory, which is put on disk whole at its
// end. The batch tools build multi-page documents from the same steps
// (PDF_Setup, PDF_AskFileName, PDF_AddPage) with pictures in temporary files.
#include "output/dispatch/output_dispatcher.h"

#include "core/desktop.h"
#include "core/file_system.h"
#include "core/log_record.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "display/draw/plot_scale.h"
#include "output/pdf/kqz_pdf.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace output {

namespace {

std::string folderOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return folder;
}

}  // namespace

void OutputDispatcher::PDF_Setup(kqzPDF& writer) {
    const std::string data =
        !ctx_.programDataFolder.empty() ? ctx_.programDataFolder : core::modTools::ProgramFolder() + "/data";
    try {
        writer.PDFLoadAfm(data + "/fonts");
    } catch (const std::exception&) {
        // The pages are pictures: a document without the font table still comes out whole.
    }
    writer.PDFView(false);
    if (ctx_.settings.checkState("AdvOptions", "chkPDFview") == 1) writer.PDFView(true);
    writer.PDFSetLayoutMode(3);
    writer.PDFSetUnit(3);
    writer.PDFFormatPage(ctx_.settings.selected("AdvOptions", "optPrintSize", 1) ? 5 : 3);
    writer.PDFOrientation(ctx_.settings.selected("AdvOptions", "optOrientation", 1) ? 0 : 1);
    writer.PDFTitle("LIF Log");
    if (ctx_.desktop) {
        core::Desktop* desktop = ctx_.desktop;
        writer.setOpener([desktop](const std::string& path) { desktop->openDocument(path); });
    }
}

std::string OutputDispatcher::PDF_AskFileName(bool /*bare*/, std::string& folder, const std::string& proposedName) {
    const std::string pattern = pdfPattern();
    const std::string suffix = gPlotInfo().gHideInfo ? "_generic" : "";
    const std::string proposal = !proposedName.empty() ? proposedName : ctx_.data.File_Title_NoExt() + suffix;
    if (folder.empty()) folder = gBrowseFolder;
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
    }
    const std::string initial = dialogStartPath(folder, proposal);
    std::optional<core::SyncWaitScope> waited;
    pageSyncs(waited);
    return AskPageFileName(ctx_.prompter, "Save PDF image as...", initial, "Log PDFs", pattern).value_or("");
}

void OutputDispatcher::PDF_AddPage(kqzPDF& writer, int16_t pageIndex, const std::string& jpgPath,
                                   const std::string& bookmark, bool tall, bool square) {
    placePage(writer, pageIndex, tall, square, [&](double& x, double& y, double& w, double& h) {
        writer.PDFImage(jpgPath, x, y, w, h, "");
        std::error_code ec;
        std::filesystem::remove(jpgPath, ec);
    });
    if (!bookmark.empty()) writer.PDFSetBookmark(bookmark, 1, 0);
}

void OutputDispatcher::PDF_AddPage(kqzPDF& writer, int16_t pageIndex, const std::vector<unsigned char>& jpeg,
                                   const std::string& bookmark, bool tall, bool square) {
    placePage(writer, pageIndex, tall, square,
              [&](double& x, double& y, double& w, double& h) { writer.PDFImageData(jpeg, x, y, w, h, ""); });
    if (!bookmark.empty()) writer.PDFSetBookmark(bookmark, 1, 0);
}

void OutputDispatcher::placePage(kqzPDF& writer, int16_t pageIndex, bool tall, bool square,
                                 const std::function<void(double&, double&, double&, double&)>& place) {
    const PageSize size = pageSize();
    const bool landscape = ctx_.settings.selected("AdvOptions", "optOrientation", 1);
    const double width = landscape ? size.longSide : size.shortSide;
    const double height = landscape ? size.shortSide : size.longSide;
    if (pageIndex != 0) {
        writer.PDFEndPage();
        writer.PDFNewPage();
    }
    double x = 0, y = 0, w = width, h = height;
    if (square) {
        constexpr double side = 6.95833;
        x = width / 2 - side / 2;
        y = height / 2 - side / 2;
        w = h = side;
    } else if (tall) {
        x = width / 2 - 2;
        y = height / 2 - 4;
        w = 4;
        h = 8;
    }
    place(x, y, w, h);
}

std::string pdfNotSavedMessage(const std::string& file, const std::string& reason) {
    return "The PDF was not saved:\r\n" + file + "\r\n" + reason;
}

std::string pdfFailureReason(const std::string& what, const std::string& file) {
    const auto at = file.empty() ? std::string::npos : what.find(file + ": ");
    return at == std::string::npos ? what : what.substr(at + file.size() + 2);
}

bool OutputDispatcher::PDF_Write(std::string& pdfName, bool& bare) {
    bare = false;
    kqzPDF writer(ctx_.prompter, ctx_.programDataFolder);
    PDF_Setup(writer);
    if (pdfFolder.empty()) pdfFolder = folderOf(pdfName);
    if (pdfName.empty()) {
        pdfName = PDF_AskFileName(false, pdfFolder, "");
        if (pdfName.empty()) return false;
        pdfFolder = folderOf(pdfName);
    }
    // One message that names the file and why; the held-back case leaves it to the caller.
    auto fail = [&](const std::string& reason, const std::string& message) {
        lastFailure = {pdfName, reason};
        if (!holdFailureMessages)
            ctx_.prompter.info(message, core::cRYN_Waveform::kProgramTitle, core::MessageIcon::None);
        return false;
    };
    // The document is built in memory with its page picture, and put on disk as one work of its
    // disk: the file there stays until the new document is complete (the work renames over it), and
    // one that another program holds locked is not replaced (looked at in that work).
    writer.PDFBuildInMemory(true);
    writer.setWriteCheck([](const std::string& path) {
        return core::modTools::FileExists(path) && core::modTools::IsFileLocked(path)
                   ? std::string(kPdfLockedMessage)
                   : std::string();
    });
    {
        ScopedBusyCursor busy;
        std::string reason;
        try {
            writer.PDFFileName(pdfName);
            writer.PDFBeginDoc();
            std::string jpg = temporaryJpgPath();
            std::vector<unsigned char> page;
            // The page picture's failure is this document's: said once, below.
            const bool held = holdFailureMessages;
            holdFailureMessages = true;
            pictureBytes_ = &page;
            const bool pictured = JPG_Save(jpg, false, 0, 0, false, false);
            pictureBytes_ = nullptr;
            holdFailureMessages = held;
            if (!pictured) {
                reason = "the page picture cannot be made: " + lastFailure.reason;
                throw std::runtime_error(reason);
            }
            PDF_AddPage(writer, 0, page, "", false, false);
            std::optional<core::SyncWaitScope> waited;
            pageSyncs(waited);
            writer.PDFEndDoc();
        } catch (const kqzPDF::Refused&) {
            pictureBytes_ = nullptr;
            busy.release();
            return fail("the file is locked by another program", kPdfLockedMessage);
        } catch (const std::exception& e) {
            pictureBytes_ = nullptr;
            busy.release();
            if (reason.empty()) reason = pdfFailureReason(e.what(), pdfName);
            return fail(reason, pdfNotSavedMessage(pdfName, reason));
        }
    }
    if (ftpTicked("chkAuto_PDF")) upload(pdfName);
    return true;
}

}  // namespace output
