#pragma once
// The conversion run of the "File Conversion" window without its widgets: the
// list of ".fvd" files (or one folder), the output folder, the JPG choice, and
// Convert, which reads each old log into the current log and, unless only
// viewing, writes ".lif.raw.bin", ".lif.dat.txt" and ".lif.jpg" for it.

#include <functional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "logfiles/log_open.h"
#include "logfiles/plot_scheme.h"

namespace utilities::fvdconvert {

class FvdConvert {
public:
    FvdConvert(modFileIO::Context& ctx, modFileIO::OpenServices& svc, modFileIO::PlotFileHooks& hooks)
        : ctx_(ctx), svc_(svc), hooks_(hooks) {}

    // Window state: txtFilelist, optConvertDirectory 1, txtFileName, chkJPG.
    std::string fileList;
    bool newDirectory = false;
    std::string outputFolder;
    bool autoJpg = true;

    // The page image of the current log at the given path (Output_Log kind 0);
    // false when it could not be written. Unset: no JPG is written.
    std::function<bool(const std::string&)> writeJpg;
    // The progress read-out ("0000 / 0001"), shown as each entry starts.
    std::function<void(const std::string&)> progress;

    struct Outcome {
        std::vector<std::string> written;  // raw logs written
        std::vector<std::string> failed;   // one message per entry that ended early
        bool abandoned = false;            // the levels question was cancelled
    };

    // Mode 1 converts (any other mode stops after building the list). path empty:
    // the entries of fileList; else path alone. viewOnly: read each log into the
    // current log and write nothing.
    Outcome Convert(int mode, const std::string& path, bool viewOnly);

    // The last progress text.
    const std::string& progressText() const { return progressText_; }

private:
    // Reads, fills and (unless viewOnly) writes one entry; failures go to out.
    void convertOne(const std::string& entry, const std::string& target, bool viewOnly, Outcome& out);

    modFileIO::Context& ctx_;
    modFileIO::OpenServices& svc_;
    modFileIO::PlotFileHooks& hooks_;
    std::string progressText_;
};

// "0003 / 0010".
std::string ProgressCaption(int i, int n);

}  // namespace utilities::fvdconvert
