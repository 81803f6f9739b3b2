#pragma once
// The file utilities' open/save dialog over core::Prompter: the answer comes back
// as [folder, name, name, ...], the form the batch tools and the processing
// options keep their picks in. An empty answer means the user cancelled.

#include <string>
#include <vector>

#include "core/prompter.h"

namespace core {

struct FilePickRequest {
    bool open = true;     // true: open dialog; false: save dialog
    std::string filter;   // "Description|pattern|Description|pattern", patterns split by ';'
    bool single = true;   // false lets the user choose several files (open only)
    std::string title;    // "Load LIF Log..." when empty
    std::string folder;   // initial folder, not set when empty
    std::string fileName; // initial file name, not set when empty
};

// Shows the dialog. Element 0 is the folder of the chosen file(s) (no trailing
// "/"), elements 1.. the file names without folder, in the order the dialog gave
// them. A name from another folder than the first comes back as a full path.
// Cancel gives an empty vector.
std::vector<std::string> FileDialog(Prompter& prompter, const FilePickRequest& request);

// The full paths of a [folder, names...] answer: folder + "/" + name for each
// name (a name that is already a full path is kept). Empty for an empty answer.
std::vector<std::string> PickedPaths(const std::vector<std::string>& picked);

// "Raw Data|*.lif.raw.bin|All|*.*" -> "Raw Data (*.lif.raw.bin);;All (*.*)": the
// common-dialog filter in the Prompter's form. A description that already ends
// with its pattern in brackets keeps it once.
std::string PromptFilter(const std::string& commonDialogFilter);

}  // namespace core
