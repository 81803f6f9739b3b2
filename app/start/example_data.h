#pragma once
// First start: the program folder's example log goes into the data root's
// "example data" folder, so that what is done with it (pages, plot schemes,
// exports beside the log) lands in the data root. Only the example log itself
// is copied, never whatever else lies in the program folder's copy.

#include <string>

namespace app {

inline constexpr const char* kExampleLogName = "Example_001.lif.raw.bin";

// Copies <programData>/example data/<kExampleLogName> into <dataRoot>/example data/ (under a
// temporary name, then renamed) when that folder does not exist yet. False with error set when the
// folder or the copy cannot be made; a program folder without the example is no error.
bool installExampleData(const std::string& programData, const std::string& dataRoot, std::string& error);

}  // namespace app
