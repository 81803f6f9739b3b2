/*
 * Puts the example log into the data root once: an existing target folder or a missing source ends
 * the work as success, and only a failed folder, copy or rename fills error.
 */
#include "app/start/example_data.h"

#include <filesystem>

namespace app {

bool installExampleData(const std::string& programData, const std::string& dataRoot, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::path(dataRoot) / "example data";
    if (fs::exists(target, ec)) return true;
    const fs::path source = fs::path(programData) / "example data" / kExampleLogName;
    if (!fs::is_regular_file(source, ec)) return true;
    fs::create_directories(target, ec);
    if (ec) {
        error = "cannot create " + target.string() + ": " + ec.message();
        return false;
    }
    const fs::path final = target / kExampleLogName;
    const fs::path part = final.string() + ".part";
    // The rename comes after the full copy, so a half-written log never bears the final name.
    if (!fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec) || (fs::rename(part, final, ec), ec)) {
        error = "cannot install " + final.string() + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace app
