/*
 * Turns old .fvd logs into raw logs, one entry after another. Convert builds the list of entries,
 * works out each target path, settles the overwrite question and hands each entry to convertOne.
 * That method parses the old file, loads it into the current log held by ctx_ and saves from
 * there, so entries share one log and cannot overlap. Failures are shown through the prompter and
 * collected in the Outcome, and the run goes on with the next entry.
 */
#include "utilities/fvdconvert/fvd_convert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/number_text.h"
#include "logfiles/file_io.h"
#include "utilities/footage.h"
#include "utilities/fvdconvert/old_log.h"

namespace utilities::fvdconvert {

namespace fs = std::filesystem;

// Convert passes the zero-based index and the last index, so two files show "0000 / 0001" and then
// "0001 / 0001". Larger numbers widen the text, and two ints still fit the buffer.
std::string ProgressCaption(int i, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d / %04d", i, n);
    return buf;
}

namespace {

// The piece after the last line end is kept even when empty: "a\r\nb\n" gives "a", "b" and "", and
// an empty text gives one empty entry.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

FvdConvert::Outcome FvdConvert::Convert(int mode, const std::string& path, bool viewOnly) {
    Outcome out;
    ctx_.modes.gCondOn = false;
    std::vector<std::string> list = path.empty() ? splitLines(fileList) : std::vector<std::string>{path};
    // Only the first entry is tested. Without ".fvd" in it, in any letter case, it is taken as a
    // folder, and the files found there replace the whole list.
    if (!list.empty() && !list.front().empty() && core::asciiLower(list.front()).find(".fvd") == std::string::npos) {
        const std::string folder = list.front();
        const auto answer = ctx_.prompter.input(kFootageLevelsPrompt, "", "1");
        if (!answer) {
            out.abandoned = true;
            return out;
        }
        // Clamping before the cast keeps the value within int16 range: 12 becomes 3 and -5 becomes
        // -1.
        auto depth = static_cast<std::int16_t>(std::clamp(core::leadingNumber(*answer), -1.0, 3.0));
        list = core::modTools::FindFilesToDepth(folder, depth, "*.fvd");
    }
    // The list ends at its first empty entry. This drops the one left by a trailing line end, and
    // also whatever follows a blank line.
    const auto end = std::find(list.begin(), list.end(), std::string());
    list.erase(end, list.end());
    // The last index, not the count; -1 for an empty list, so the loop does not run.
    const int n = static_cast<int>(list.size()) - 1;
    const std::string folderOut = newDirectory ? outputFolder : std::string();
    if (mode != 1) return out;

    // The question comes up at the first target that exists, and the answer holds for the rest of
    // the run.
    bool asked = false, overwrite = true;
    for (int i = 0; i <= n; ++i) {
        progressText_ = ProgressCaption(i, n);
        if (progress) progress(progressText_);
        const std::string& entry = list[static_cast<std::size_t>(i)];
        // The size must be at least 4, or the subtraction below would wrap around.
        if (entry.size() < 4) {
            out.failed.push_back(entry + ": not an .fvd file");
            continue;
        }
        std::string target = entry.substr(0, entry.size() - 4) + ".lif.raw.bin";
        // Only the file name is kept, so the source's subfolders are not recreated in the output
        // folder.
        if (!folderOut.empty()) target = (fs::path(folderOut) / fs::path(target).filename()).string();
        std::error_code ec;
        const bool exists = fs::exists(target, ec);
        if (!viewOnly && !asked && exists) {
            overwrite = ctx_.prompter.yesNo("Overwrite already created raw files?");
            asked = true;
        }
        if (!viewOnly && exists && !overwrite) continue;

        // Whatever one file does (memory running out included) ends that
        // file's conversion only; the other files go on.
        try {
            convertOne(entry, target, viewOnly, out);
        } catch (const std::bad_alloc&) {
            const std::string why = entry + ": not enough memory to convert this file";
            out.failed.push_back(why);
            ctx_.prompter.info("The old log cannot be read:\r\n" + why);
        } catch (const std::exception& e) {
            const std::string why = entry + ": " + e.what();
            out.failed.push_back(why);
            ctx_.prompter.info("The old log cannot be read:\r\n" + why);
        }
    }
    return out;
}

void FvdConvert::convertOne(const std::string& entry, const std::string& target, bool viewOnly, Outcome& out) {
    {
        // The enclosing block releases the parsed old log before the files are written. The
        // refusal check stands ahead of FillOldLog, so a refused log is never loaded, and it is
        // skipped for viewing, which saves nothing.
        auto read = ReadOldLog(entry);
        if (const auto* e = std::get_if<ReadError>(&read)) {
            out.failed.push_back(e->message());
            ctx_.prompter.info("The old log cannot be read:\r\n" + e->message());
            return;
        }
        const OldLog& log = std::get<OldLog>(read);
        if (!viewOnly) {
            if (const auto why = RawLogRefusal(log)) {
                out.failed.push_back(*why);
                ctx_.prompter.info("The old log cannot be converted:\r\n" + *why);
                return;
            }
        }
        if (!FillOldLog(ctx_, svc_, hooks_, log, target)) {
            out.failed.push_back(ctx_.lastError);
            ctx_.prompter.info("The old log cannot be read:\r\n" + ctx_.lastError);
            return;
        }
    }
    if (viewOnly) return;
    {
        // From here on the path comes from the current log, not from target.
        std::string raw = ctx_.data.File_FullPath();
        if (!modFileIO::SaveRaw_LIF(ctx_, raw)) {
            out.failed.push_back(raw + ": " + ctx_.lastError);
            ctx_.prompter.info("The raw log could not be written:\r\n" + raw + "\r\n" + ctx_.lastError);
            return;
        }
        // Recorded before the table and the image are tried, so one entry can appear in both
        // written and failed. Neither of those failures undoes the raw log.
        out.written.push_back(raw);
        if (!modFileIO::Export_DatTxt_LIF(ctx_, svc_.wave, ""))
            out.failed.push_back(raw + ": the data table could not be written: " + ctx_.lastError);
        if (autoJpg && writeJpg) {
            // 12 is the length of ".lif.raw.bin": "a.lif.raw.bin" becomes "a.lif.jpg".
            const std::string jpg = raw.substr(0, raw.size() - 12) + ".lif.jpg";
            if (!writeJpg(jpg)) out.failed.push_back(jpg + ": the page image could not be written");
        }
    }
}

}  // namespace utilities::fvdconvert
