// JPG outputs: the page (or the bare plot, or a row of bare plots), the callout
// panels and the butterfly picture, each drawn on the off-screen page picture
// and written through the image buffer and the JPEG writer.
#include "output/dispatch/output_dispatcher.h"

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/sync_worker.h"
#include "core/waveform.h"
#include "display/callouts/callout_panel.h"
#include "display/draw/draw_layer.h"
#include "display/plots/butterfly.h"
#include "display/plots/log_plot.h"
#include "output/jpeg/dib_section.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/page/log_page.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace output {

namespace {

std::string folderOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return folder;
}

std::string currentFolder() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

}  // namespace

std::string stripRawEnding(const std::string& path) {
    for (const char* ending : {".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin"})
        if (core::asciiEndsWithNoCase(path, ending)) return path.substr(0, path.size() - std::string(ending).size());
    return path.size() > 12 ? path.substr(0, path.size() - 12) : std::string();
}

std::string dialogStartPath(const std::string& folder, const std::string& name) {
    if (name.find('/') != std::string::npos || folder.empty()) return name;
    std::string start = folder;
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    return start == "/" ? "/" + name : start + "/" + name;
}

std::optional<std::string> AskPageFileName(core::Prompter& prompter, const std::string& title,
                                           const std::string& initial, const std::string& description,
                                           const std::string& pattern) {
    const std::string ending = pattern.size() > 1 ? pattern.substr(1) : std::string();  // ".lif.jpg"
    const std::string kind = ending.substr(ending.rfind('.') == std::string::npos ? 0 : ending.rfind('.'));
    std::string start = initial;
    for (;;) {
        const auto chosen = prompter.savePath(title, start, description + " (" + pattern + ")");
        if (!chosen || chosen->empty()) return std::nullopt;
        std::string path = *chosen;
        // The dialog's default extension, for a name typed without one. The dialog asked about the
        // name it was given; the name with the ending is asked about here.
        if (core::asciiEndsWithNoCase(path, kind)) return path;
        path += ending;
        // The name is looked up by a work of its folder's disk (where a wait for the disk is in
        // force, this thread's events go on meanwhile); the question is asked here.
        auto there = std::make_shared<std::atomic<int>>(-1);  // -1: not known
        core::RunOnDisk(path, [there, path] {
            std::error_code ec;
            there->store(std::filesystem::exists(path, ec) ? 1 : 0);
            return 0;
        });
        std::string name, folder;
        core::modTools::SplitPath(path, name, folder);
        if (there->load() < 0) {
            // Its disk does not answer: said, and the dialog again for another folder.
            std::string why = core::DiskNotAnsweringText(std::filesystem::path(path).parent_path().string());
            why[0] = core::asciiUpper(why[0]);
            prompter.info(path + "\r\n" + why + ".", title, core::MessageIcon::Exclamation);
            start = path;
            continue;
        }
        if (there->load() == 0) return path;
        if (prompter.yesNo(name + " already exists.\r\nDo you want to replace it?", title,
                           core::MessageIcon::Exclamation))
            return path;
        start = path;
    }
}

std::string temporaryJpgPath() { return core::modTools::GetDataRoot() + "/temp.jpg"; }

bool OutputDispatcher::savePicture(const std::string& fileName) {
    // The encoder reads the page picture where it lies: a page is several megabytes, and a copy
    // into an image buffer first took as much time again as a third of its encoding. The page
    // picture is kept for the next page (each page clears it first). A page on its way into a PDF
    // is read back and deleted at once: only the files the user keeps are synced to the disk.
    const QImage& picture = paper_->image();
    auto encodeInto = [&picture](std::vector<unsigned char>& bytes) {
        if (picture.format() == QImage::Format_RGB32) return encodeJpeg(picture, 80, bytes);
        cDIBSection dib;
        dib.CreateFromPicture(picture);
        return encodeJpeg(dib, 80, bytes);
    };
    int32_t status = kJpegOk;
    int err = 0;
    std::string reason;
    if (pictureBytes_ != nullptr) {
        // The PDF's page: its bytes go into the document, no file is made.
        status = encodeInto(*pictureBytes_);
        err = errno;
    } else if (scratchPictures || fileName == temporaryJpgPath()) {
        const JpegDurability durability = JpegDurability::Scratch;
        if (picture.format() == QImage::Format_RGB32) {
            status = writeJpegFile(picture, fileName, 80, durability);
        } else {
            cDIBSection dib;
            dib.CreateFromPicture(picture);
            status = writeJpegFile(dib, fileName, 80, durability);
        }
        err = errno;
    } else {
        // Encoded here; the file goes on disk as one work of its disk, with copies of its own (a
        // disk that does not answer keeps the work, never this thread). A work given up never puts
        // its file at the name afterwards.
        struct Job {
            std::vector<unsigned char> bytes;
            std::string file;
            core::cInifile::WriteGate gate;
            std::atomic<bool> done{false};
            int32_t status = kJpegOk;  // read once done
            int err = 0;
        };
        auto job = std::make_shared<Job>();
        job->file = fileName;
        status = encodeInto(job->bytes);
        err = errno;
        if (status == kJpegOk) {
            std::optional<core::SyncWaitScope> waited;
            pageSyncs(waited);
            const int rc = core::RunOnDisk(fileName, [job] {
                job->status = putJpegFile(job->bytes.data(), job->bytes.size(), job->file,
                                          JpegDurability::Kept, &job->gate);
                job->err = errno;
                job->done.store(true, std::memory_order_release);
                return job->status == kJpegOk ? 0 : (job->err != 0 ? job->err : EIO);
            });
            if (rc == ETIMEDOUT) job->gate.giveUp();
            if (job->done.load(std::memory_order_acquire)) {
                status = job->status;
                err = job->err;
            } else {
                status = kJpegNotAnswering;
                reason = core::DiskNotAnsweringText(std::filesystem::path(fileName).parent_path().string());
            }
        }
    }
    if (status == kJpegOk) return true;
    if (reason.empty()) reason = jpegFailureReason(status, err);
    lastFailure = {fileName, reason};
    if (!holdFailureMessages)
        ctx_.prompter.info(jpegFailureMessage(status, fileName, reason),
                           core::cRYN_Waveform::kProgramTitle, core::MessageIcon::None);
    return false;
}

bool OutputDispatcher::JPG_Save(std::string& fileName, bool bare, int16_t lastPart, int16_t part, bool mirror,
                                bool panel) {
    const std::string pattern = jpgPattern();
    const PageSize size = pageSize();
    display::PlotScale& plot = gPlotInfo();

    if (jpgFolder.empty()) jpgFolder = folderOf(fileName);
    std::string proposed;
    if (!core::asciiEndsWithNoCase(fileName, ".jpg")) {
        proposed = fileName;
        fileName.clear();
    }
    if (fileName.empty()) {
        std::string suffix;
        if (bare) suffix = lastPart == 0 ? "_Bare" : "_Multi";
        if (plot.gHideInfo) suffix = "_generic";
        std::string proposal = !proposed.empty() ? proposed
                               : lastPart != 0   ? stamp() + suffix
                                                 : ctx_.data.File_Title_NoExt() + suffix;
        std::string start = !jpgFolder.empty() ? jpgFolder : !gBrowseFolder.empty() ? gBrowseFolder : currentFolder();
        const std::string initial = dialogStartPath(start, proposal);
        std::optional<core::SyncWaitScope> waited;
        pageSyncs(waited);
        const auto chosen =
            AskPageFileName(ctx_.prompter, "Save JPG image as...", initial, "Log JPGs", pattern);
        if (!chosen) return false;
        fileName = *chosen;
        const std::string folder = folderOf(fileName);
        if (!folder.empty()) jpgFolder = gBrowseFolder = folder;
    }
    // An existing file of the name stays until the new picture is complete: the writer replaces it.

    display::DrawLayer& layer = ctx_.layer;
    if (bare) {
        if (part == lastPart) {
            bool landscape = false;
            float height = 8.004f;
            float width = static_cast<float>(lastPart + 1) * 4.0f + 0.004f;
            layer.PreparePictureTarget(*paper_, landscape, height, width, false);
        } else {
            // The bands drawn before stay on the picture.
            layer.SetTarget(*paper_);
        }
    } else {
        bool landscape = plot.gLandscape;
        float longSide = size.longSide, shortSide = size.shortSide;
        layer.PreparePictureTarget(*paper_, landscape, longSide, shortSide, false);
    }

    if (panel) {
        const display::LogPlotState& st = ctx_.plotState;
        display::ButterflyInput input{ctx_.log,         ctx_.modes,     ctx_.settings,         ctx_.data.DataPoints(),
                                      st.gScatterRange, st.gFluorRange, plot.gSignalAxisTitle};
        display::DrawButterflyPanel(layer, input, plot, part != 0);
    } else {
        Output_RenderPage(bare, mirror, static_cast<float>(part) * 4.0f);
    }

    if (part == 0) {
        // A picture that could not be written ends the output like a cancelled dialog; the
        // writer has said why.
        if (!savePicture(fileName)) return false;
        if (ftpTicked("chkAuto_JPG") && fileName != temporaryJpgPath()) upload(fileName);
    }
    return true;
}

void OutputDispatcher::Output_CalloutJPG(int32_t slot) {
    Output_PreparePage();
    const std::string& path = ctx_.data.File_FullPath();
    if (calloutFolder.empty()) calloutFolder = folderOf(path);
    if (path.empty()) return;
    ScopedBusyCursor busy;
    const std::string base = stripRawEnding(path);
    const int first = slot == 5 ? 0 : slot;
    const int last = slot == 5 ? 4 : slot;
    display::PlotScale& plot = gPlotInfo();
    for (int i = first; i <= last; ++i) {
        if (i < 0 || i > 4 || !plot.gCalloutOnPage[static_cast<size_t>(i)]) continue;
        const std::string& caption = ctx_.data.Callout_Caption(i);
        std::string name = base + " - C" + std::to_string(i + 1);
        if (!caption.empty()) name += " - " + core::modTools::CleanFileName(caption, "_");
        name += ".lif.jpg";

        bool landscape = false;
        float height = 2.8f, width = 3.0f;
        ctx_.layer.PreparePictureTarget(*paper_, landscape, height, width, false);
        display::CalloutPanelData d;
        d.top = ctx_.data.Callout_Range(i, 0);
        d.bottom = ctx_.data.Callout_Range(i, 1);
        d.caption = caption;
        if (ctx_.wave) {
            d.signal = ctx_.wave->Callout_Signal(i);
            d.stdDev = ctx_.wave->Callout_StdDev(i);
            d.colour = ctx_.wave->Callout_Color(i);
            d.colourFluor = ctx_.wave->Callout_ColorFluor(i);
        }
        // The slot's lifetimes come from its own fit (reused when the page has just fitted it).
        if (ctx_.modes.gLifetimeOn && !ctx_.modes.gColorMode)
            page::Fit_ShowTau(nullptr, ctx_.extras, ctx_.log.gCalloutWaves, i, plot, 0, 0, 0, 0);
        d.tau = ctx_.extras.gCalloutTau[static_cast<size_t>(i)];
        d.fileTitle = ctx_.data.File_Title_NoExt();
        d.metric = ctx_.modes.gMetric;
        d.hideDepthScale = ctx_.settings.checked("AdvOptions", "chkDepthScale_Hide");
        d.signalUnit = plot.SignalUnit;
        d.colourMode = ctx_.modes.gColorMode;
        d.lifetimeOn = ctx_.modes.gLifetimeOn;
        d.fitNoDisplay = ctx_.extras.gFitNoDisplay;
        d.dravlin = ctx_.modes.dravlin();
        d.hdMode = ctx_.modes.gHDMode;
        if (ctx_.log.gCalloutWaves.pointCount() > i) d.wave = ctx_.log.gCalloutWaves.point(i);
        if (ctx_.wave)
            ctx_.extras.boundaries = {ctx_.wave->Cutoff_lIndex(0), ctx_.wave->Cutoff_lIndex(1),
                                      ctx_.wave->Cutoff_lIndex(2)};
        d.boundaries = {ctx_.extras.boundaries[0], ctx_.extras.boundaries[1], ctx_.extras.boundaries[2]};
        d.fitOverlay = [&](float top, float left, float height, float width) {
            return static_cast<int>(
                page::Fit_ShowTau(&ctx_.layer, ctx_.extras, ctx_.log.gCalloutWaves, i, plot, top, left, height, width));
        };
        display::DrawCalloutPanel(ctx_.layer, plot, i, 2.8f, 3.0f, d);
        ctx_.layer.gOriginX = ctx_.layer.gOriginY = 0;
        if (!savePicture(name)) break;
    }
}

void OutputDispatcher::Output_ButterflyJPG() {
    ctx_.layer.SetInverseColors(false);
    Output_PreparePage();
    const size_t count = gButterflyFiles.size();
    if (count == 0) return;
    gButterflySel.resize(count, false);
    gButterflyNames.assign(count, std::string());
    std::string jpgName;
    if (gButterflySel[0] && count >= 2) {
        auto title = [](const std::string& path) {
            std::string name, folder;
            core::modTools::SplitPath(path, name, folder);
            return stripRawEnding(name);
        };
        jpgName = "BtrFly_" + title(gButterflyFiles[0]) + "_" + title(gButterflyFiles[1]);
        const int choice = ctx_.settings.selectedIndex("Butterfly", "optPlot");
        if (choice == 1) jpgName += "_Fluor";
        if (choice == 2) jpgName += "_Scatter";
    }
    const int16_t n = static_cast<int16_t>(count - 1);
    for (int16_t i = n; i >= 0; --i) {
        const size_t k = static_cast<size_t>(i);
        if (!ctx_.loadRawLog || !ctx_.loadRawLog(gButterflyFiles[k])) {
            // A log that cannot be opened ends the picture (the loader has said why).
            preview_->hidePreview();
            ctx_.layer.SetInverseColors(false);
            return;
        }
        gButterflyNames[k] = ctx_.data.File_Title_NoExt();
        gPlotInfo().gSignalAxisTitle = gButterflyNames[k].substr(0, 16);
        ctx_.layer.SetTarget(*paper_);
        if (!JPG_Save(jpgName, true, n, i, gButterflySel[k], gButterflySel[0])) {
            preview_->hidePreview();
            ctx_.layer.SetInverseColors(false);
            return;
        }
    }
}

}  // namespace output
