#pragma once
// The 3-D export project file ".lif.evsprj.txt": the boring set in section
// [DATA] and the export options in [OPTIONS], through an INI instance of its
// own (never the options file's).

#include <string>

#include "analysis/slab3d/slab3d.h"

namespace slab3d {

// What the project carries besides the boring set and the options: the texts
// of the site boxes.
struct ProjectTexts {
    std::string startDepthSite = "0";  // txtStartDepth_Site
    std::string elevationSite = "0";   // txtElevation_Site
    std::string symbol = "1";          // txtSymbol
};

// Writes both sections, key by key (other content of the file stays). False,
// with a message in error and nothing written, when the folder, a file name
// or an ID holds ",", which the lists cannot carry.
bool Save3DSlabProject(const std::string& path, const BoringSet& set, const SlabOptions& options, std::string& error);

// Reads the project into the set, the options and the texts. False, with a
// message in error and nothing changed, when [DATA] is missing or its lists
// differ in length or hold a value that is not a number, or when a check
// value, an option value or the site start depth is not valid.
bool Load3DSlabProject(const std::string& path, BoringSet& set, SlabOptions& options, ProjectTexts& texts,
                       std::string& error);

}  // namespace slab3d
