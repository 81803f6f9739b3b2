/*
 * Prints a list of logs as pages in one of four modes: one picture with the bare main plots of all
 * logs, one PDF with a page per log, or a separate picture or PDF for each log. Outside the
 * one-picture mode, Batch_JpgPdf loads the logs one after another into the program's current log
 * and has the shared output dispatcher draw whatever is loaded, so a load must succeed before its
 * page is drawn. The scale helpers turn the manual scale settings into file and folder names.
 * Pages written, logs skipped and pages that failed are gathered in a BatchOutcome, and the
 * problems are told in one closing message.
 */
#include "utilities/batch_pages.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "core/file_system.h"
#include "core/log_record.h"
#include "core/settings.h"
#include "logfiles/log_open.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/pdf/kqz_pdf.h"
#include "utilities/current_log.h"
#include "utilities/rawlog_edit.h"

namespace utilities {

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return folder;
}

// Without the guard, a string shorter than n would make size() - n wrap, and substr would return
// the whole string instead of an empty one.
std::string lessLast(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(0, s.size() - n) : std::string(); }

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// One PDF document of the single-PDF mode.
struct GroupPdf {
    // Null when the document was not opened or has been finished; finish relies on this to do
    // nothing.
    std::unique_ptr<output::kqzPDF> writer;
    std::string path;
    // Zero also means that no page has gone in yet. The count before adding is the index given to
    // the next page.
    int pages = 0;
};

}  // namespace

// The index picks the scale: 0 depth, 1 signal, 2 elevation. The signal scale counts as automatic
// in colour mode even when its box is ticked. Limits are kept as text, so they go into names
// without being formatted again.
BatchScales BatchScalesFrom(const core::Settings& s, bool colorMode) {
    BatchScales b;
    b.depthFixed = s.checkState("Tab", "chkManualScaleLog", 0) == 1;
    b.signalFixed = s.checkState("Tab", "chkManualScaleLog", 1) == 1 && !colorMode;
    b.elevationFixed = s.checkState("Tab", "chkManualScaleLog", 2) == 1;
    b.depthMin = s.text("Tab", "txtDepthMin");
    b.depthMax = s.text("Tab", "txtDepthMax");
    b.signalMin = s.text("Tab", "txtSignalMin");
    b.signalMax = s.text("Tab", "txtSignalMax");
    b.elevation0 = s.text("Tab", "txtElevScale", 0);
    b.elevation1 = s.text("Tab", "txtElevScale", 1);
    return b;
}

// A fixed depth scale wins over a fixed elevation scale, and only the winner is named. Depth fixed
// at 0 to 50 with an automatic signal gives "_D0-50_Sauto".
std::string BatchScaleTag(const BatchScales& s) {
    std::string t;
    if (s.depthFixed)
        t = "_D" + s.depthMin + "-" + s.depthMax;
    else if (s.elevationFixed)
        t = "_E" + s.elevation0 + "-" + s.elevation1;
    else
        t = "_Dauto";
    t += s.signalFixed ? "_S" + s.signalMin + "-" + s.signalMax : std::string("_Sauto");
    return t;
}

std::string BatchSubfolderName(const BatchScales& s) {
    std::string t;
    if (s.depthFixed)
        t = "Depth " + s.depthMin + "-" + s.depthMax;
    else if (s.elevationFixed)
        t = "Elev " + s.elevation0 + "-" + s.elevation1;
    else
        t = "Depth auto";
    t += s.signalFixed ? " Signal " + s.signalMin + "-" + s.signalMax : std::string(" Signal auto");
    return t;
}

// The last 12 characters are the ending .lif.raw.bin, so /d/L1.lif.raw.bin becomes
// /d/L1_D0-50_Sauto. In a subfolder the scale is left out of the file name, because the folder
// name already carries it. The caller adds the new ending.
std::string BatchOutputBase(const std::string& log, const BatchOptions& o, const std::string& subfolder) {
    std::string base = o.subfolder ? subfolder + "/" + RawLogTitle(log) : lessLast(log, 12) + BatchScaleTag(o.scales);
    if (o.bare) base += "_Bare";
    return base;
}

std::string BatchPageFailedQuestion(const std::string& page, const std::string& reason) {
    return "The page could not be saved:\r\n" + page + "\r\n" + reason + "\r\n\r\nStop the batch?";
}

// Returns an empty string when nothing went wrong, which the caller takes as no message to show.
std::string BatchClosingMessage(const BatchOutcome& out) {
    std::string msg;
    if (!out.skipped.empty()) {
        msg = "These logs could not be opened and have no page:";
        for (const auto& [p, why] : out.skipped) msg += "\r\n" + p + ": " + why;
    }
    if (!out.notWritten.empty()) {
        if (!msg.empty()) msg += "\r\n\r\n";
        msg += "These pages were not written:";
        for (const auto& [page, why] : out.notWritten) msg += "\r\n" + page + ": " + why;
    }
    return msg;
}

BatchOutcome Batch_JpgPdf(const std::vector<std::string>& logs, const BatchOptions& options,
                          BatchPageServices& sv, const std::function<void()>& beep) {
    BatchOutcome out;
    // This must come before logs.front() below, which needs a list with at least one entry.
    if (logs.empty()) {
        if (beep) beep();
        return out;
    }
    BatchOptions o = options;
    if (o.mode == BatchMode::SinglePdf || o.mode == BatchMode::BatchPdf) o.bare = false;
    const std::string firstFolder = folderOf(logs.front());
    const bool perLog = o.mode == BatchMode::BatchJpg || o.mode == BatchMode::BatchPdf;

    // The one subfolder of the first log's folder.
    std::string subfolder;
    if (perLog && o.subfolder) {
        subfolder = firstFolder + "/" + BatchSubfolderName(o.scales);
        std::error_code ec;
        if (!fs::is_directory(subfolder, ec) && !fs::create_directory(subfolder, ec)) {
            sv.prompter.info("The folder cannot be made: " + subfolder + "\r\n" + ec.message(), {},
                             core::MessageIcon::Exclamation);
            out.ended = true;
            return out;
        }
    }

    // The bare main plots of every log in one picture.
    if (o.mode == BatchMode::SingleJpg) {
        // This mode hands the whole list over and returns at once, so the outcome lists no pages.
        sv.out.gButterflyFiles = logs;
        sv.out.gButterflySel.assign(logs.size(), false);
        sv.out.Output_ButterflyJPG();
        return out;
    }

    const bool classify = sv.classificationEnabled && sv.classificationPrint && sv.classificationEnabled();
    const bool single = o.mode == BatchMode::SinglePdf;
    const std::string tempJpg = firstFolder + "/temppdf.jpg";
    GroupPdf group, charts;
    if (single) {
        auto open = [&](GroupPdf& doc, const std::string& path, const char* lockedMessage) {
            // The file there is replaced only when the new document is complete.
            if (core::modTools::FileExists(path) && core::modTools::IsFileLocked(path)) {
                sv.prompter.info(lockedMessage, {}, core::MessageIcon::None);
                return false;
            }
            doc.writer = std::make_unique<output::kqzPDF>(sv.prompter, sv.out.context().programDataFolder);
            sv.out.PDF_Setup(*doc.writer);
            doc.writer->PDFUseOutlines(true);
            doc.path = path;
            return true;
        };
        std::string folder = firstFolder;
        const std::string chosen = sv.out.PDF_AskFileName(false, folder, o.date + " Group");
        if (chosen.empty()) {  // no name: nothing is made
            out.ended = true;
            return out;
        }
        if (!open(group, chosen, output::kPdfLockedMessage)) {
            out.ended = true;
            return out;
        }
        // Cutting ".pdf" and adding ".cls.pdf" puts the charts beside the pages: G.pdf gets
        // G.cls.pdf. A lock found here can still end the run without a group file being left, as
        // that document is not begun before its first page.
        if (classify && !open(charts, lessLast(chosen, 4) + ".cls.pdf", kBatchClsLockedMessage)) {
            out.ended = true;
            return out;
        }
    }

    // The page writers say nothing of their own: a page that cannot be written is said here, once.
    struct HeldMessages {
        output::OutputDispatcher& out;
        bool before;
        ~HeldMessages() { out.holdFailureMessages = before; }
    } held{sv.out, sv.out.holdFailureMessages};
    // Set after held has taken the old value, which its destructor puts back on each way out, also
    // on an exception.
    sv.out.holdFailureMessages = true;
    bool asked = false;
    // A page not written; the first one asks whether to go on. True: the batch stops.
    auto pageFailed = [&](const std::string& page, const std::string& reason) {
        // Recorded before the question, so the failure is listed whatever the answer is. After a
        // first "no", later failures are only recorded and the batch goes on.
        out.notWritten.emplace_back(page, reason);
        if (asked) return false;
        asked = true;
        out.stopped = sv.prompter.yesNo(BatchPageFailedQuestion(page, reason), {}, core::MessageIcon::Exclamation);
        return out.stopped;
    };
    auto pageName = [&](const std::string& log) {
        if (single) return group.path + ", page " + RawLogTitle(log);
        return BatchOutputBase(log, o, subfolder) + (o.mode == BatchMode::BatchPdf ? ".lif.pdf" : ".lif.jpg");
    };

    // Starts a document at its first page (an empty document is never written). False with the
    // reason when the page could not be added.
    auto addPage = [&](GroupPdf& doc, const std::string& jpg, const std::string& title, std::string& why) {
        try {
            if (doc.pages == 0) {
                doc.writer->PDFFileName(doc.path);
                doc.writer->PDFBeginDoc();
                if (o.bookmarks) doc.writer->PDFSetBookmark("DATA", 0);
            }
            sv.out.PDF_AddPage(*doc.writer, static_cast<std::int16_t>(doc.pages), jpg, o.bookmarks ? title : "",
                               false, false);
        } catch (const std::exception& e) {
            removeQuietly(jpg);
            why = e.what();
            return false;
        }
        // Counted only once the page is in, so a document whose pages all failed stays at zero and
        // finish writes no file.
        ++doc.pages;
        return true;
    };
    auto finish = [&](GroupPdf& doc) {
        if (!doc.writer || doc.pages == 0) return;
        try {
            doc.writer->PDFEndDoc();
            out.written.push_back(doc.path);
        } catch (const std::exception& e) {
            out.notWritten.emplace_back(doc.path, output::pdfFailureReason(e.what(), doc.path));
        }
        doc.writer.reset();
    };
    auto finishAll = [&] {
        finish(group);
        finish(charts);
        removeQuietly(tempJpg);
    };

    const int n = static_cast<int>(logs.size());
    for (int i = 0; i < n; ++i) {
        const std::string& path = logs[static_cast<std::size_t>(i)];
        // A stop takes effect here, at the next log: the loop keeps running to list each remaining
        // page as not written, without loading anything.
        if (out.stopped) {
            out.notWritten.emplace_back(pageName(path), "the batch was stopped");
            continue;
        }
        if (sv.progress) sv.progress(i + 1, n);
        std::string p = path;
        bool quiet = false, plan = true;
        std::string exportFolder;
        // Cleared so that a failed load that gives no reason does not report the text of an
        // earlier one.
        sv.log.context().lastError.clear();
        const int r = modFileIO::LoadRawLog(sv.log.context(), sv.log.services(), p, quiet, exportFolder, plan);
        if (r == modFileIO::kLoadCancelled) {
            // A colour log: the documents keep the pages made so far.
            finishAll();
            sv.prompter.info("Error, action cancelled. File: " + path);
            out.ended = true;
            return out;
        }
        if (r != modFileIO::kLoadDone) {
            // The log on screen is still the previous one: nothing under this name.
            const std::string& why = sv.log.context().lastError;
            out.skipped.emplace_back(path, why.empty() ? std::string("cannot be opened") : why);
            if (sv.yield) sv.yield();
            continue;
        }
        const std::string title = sv.log.context().data.File_Title_NoExt();

        if (classify) {
            if (single) {
                // Taking off "raw.bin" turns L1.lif.raw.bin into L1.lif.clstemp.jpg, beside the
                // log.
                const std::string chart = lessLast(path, 7) + "clstemp.jpg";
                std::string why;
                if (sv.classificationPrint(9, chart) && fs::exists(chart) && !addPage(charts, chart, title, why))
                    pageFailed(charts.path + ", page " + title, why);
                removeQuietly(chart);
            } else {
                sv.classificationPrint(0, path);
            }
        }

        bool defaultPrinter = false, quietScheme = true, noPreview = !o.preview, bare = o.bare, inverse = false,
             generic = false;
        if (single) {
            std::string jpg = tempJpg;
            // One temporary name serves all logs, so a picture left from the log before would pass
            // the exists check and go in under the wrong title.
            removeQuietly(jpg);
            {
                // The page is read into the PDF and deleted at once: not synced to the disk.
                struct Scratch {
                    // The assignment yields a reference to the dispatcher's own flag, so the
                    // destructor clears that flag at the end of this block, even if drawing
                    // throws.
                    bool& flag;
                    ~Scratch() { flag = false; }
                } scratch{sv.out.scratchPictures = true};
                sv.out.Output_Log(0, jpg, defaultPrinter, quietScheme, noPreview, bare, inverse, generic);
            }
            std::string why;
            // The order matters: a reason given by the dispatcher says more than a missing picture
            // does, and addPage needs the file to exist. The chain reports at most one failure for
            // the page.
            if (!sv.out.lastFailure.empty())
                pageFailed(pageName(path), sv.out.lastFailure.reason);
            else if (!fs::exists(jpg))
                pageFailed(pageName(path), "the page could not be drawn");
            else if (!addPage(group, jpg, title, why))
                pageFailed(pageName(path), why);
        } else {
            const bool pdf = o.mode == BatchMode::BatchPdf;
            std::string file = pageName(path);
            sv.out.Output_Log(pdf ? 8 : 0, file, defaultPrinter, quietScheme, noPreview, bare, inverse, generic);
            if (!sv.out.lastFailure.empty())
                pageFailed(file, sv.out.lastFailure.reason);
            else if (!fs::exists(file))
                pageFailed(file, "the page could not be drawn");
            else
                out.written.push_back(file);
        }
        if (sv.yield) sv.yield();
    }
    // A stopped batch comes through here too, so its documents are finished with the pages added
    // up to then.
    if (single) finishAll();

    const std::string closing = BatchClosingMessage(out);
    if (!closing.empty()) sv.prompter.info(closing, {}, core::MessageIcon::Exclamation);
    return out;
}

}  // namespace utilities
