#pragma once
// Batch page output: one JPG or PDF page per listed raw log, one PDF with a
// bookmarked page per log (and optionally a second PDF of the classification
// charts), or one JPG of the bare main plots of all logs. Each log is opened
// through the loader and drawn by the program's own page output, so the pages
// are those of the Output menu.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompter.h"

namespace core {
class Settings;
}
namespace output {
class OutputDispatcher;
}

namespace utilities {

class CurrentLog;

// The fixed scales of the control panel, texts as typed.
struct BatchScales {
    bool depthFixed = false, elevationFixed = false, signalFixed = false;
    std::string depthMin, depthMax, signalMin, signalMax, elevation0, elevation1;
};

// The control panel's scale settings; the signal scale counts as not fixed in
// colour mode.
BatchScales BatchScalesFrom(const core::Settings& settings, bool colorMode);

// "_D0-20_S0-100", "_E850-800_Sauto", "_Dauto_Sauto", ...: depth before elevation.
std::string BatchScaleTag(const BatchScales& s);
// "Depth 0-20 Signal 0-100", "Elev 850-800 Signal auto", "Depth auto Signal auto", ...
std::string BatchSubfolderName(const BatchScales& s);

// The four choices of optBatchOutput, by index.
enum class BatchMode { BatchJpg = 0, SingleJpg = 1, SinglePdf = 2, BatchPdf = 3 };

struct BatchOptions {
    BatchMode mode = BatchMode::BatchJpg;
    bool subfolder = false;       // optBatchJPGName(1): "New sub directory - same name"
    bool bookmarks = true;        // chkPDFBookmark (single PDF)
    bool preview = false;         // chkJpg_Output: every page shown
    bool bare = false;            // chkJpg_UtilBare (never in the PDF modes)
    BatchScales scales;
    std::string date;             // today as "YYYYMMDD": the group PDF's suggested name
};

// The name of a per-log output without its ending (".lif.jpg" / ".lif.pdf"):
// beside the log with the scale tag, or in the subfolder under the log's
// title; "_Bare" appended for bare pages.
std::string BatchOutputBase(const std::string& log, const BatchOptions& options, const std::string& subfolder);

// What the batch needs of the program. The classification chart window comes
// through two hooks and is left out while they are empty.
struct BatchPageServices {
    CurrentLog& log;
    output::OutputDispatcher& out;
    core::Prompter& prompter;
    // The chart pages are made (lifetime fits and classification on, the chart window shown).
    std::function<bool()> classificationEnabled;
    // frmClassification.cmdPrint_Click: index 0 writes the log's ".lif.cls.jpg"
    // beside it, index 9 the chart into `path`. False when nothing was written.
    std::function<bool(int index, const std::string& path)> classificationPrint;
    // Before log i of n (from 1): the progress label.
    std::function<void(int i, int n)> progress;
    // Between logs: pending window events.
    std::function<void()> yield;
};

struct BatchOutcome {
    std::vector<std::string> written;                          // files made
    std::vector<std::pair<std::string, std::string>> skipped;  // path, reason: logs that did not open
    // page, reason: every page of an opened log that is not on disk (it could not be written,
    // or the batch was stopped before it); a group PDF that could not be written is one.
    std::vector<std::pair<std::string, std::string>> notWritten;
    bool ended = false;    // a colour log, a locked PDF or a cancelled name
    bool stopped = false;  // the user stopped the batch after a page could not be written
};

// The question after the first page that could not be written (Yes stops the batch).
std::string BatchPageFailedQuestion(const std::string& page, const std::string& reason);
// The closing list: the logs that did not open and the pages not written, each with why;
// empty when there is nothing to list.
std::string BatchClosingMessage(const BatchOutcome& outcome);

inline constexpr const char* kBatchClsLockedMessage = "_Cls.pdf file is locked, pdf not saved.";

// Batch_JpgPdf over the logs of the list (up to its first empty line). An
// empty list only beeps (the caller's beep). A page that cannot be written
// (a full disk) is said once, with its file and the reason, and the user may
// stop the batch there; the pages written stay. The closing list names every
// log that did not open and every page that was not written.
BatchOutcome Batch_JpgPdf(const std::vector<std::string>& logs, const BatchOptions& options,
                          BatchPageServices& services, const std::function<void()>& beep = {});

}  // namespace utilities
