#pragma once
// Generated example logs for the pictures of the file tools, written through the
// file tools' own test session.
#include <cstdint>
#include <string>

#include "logfiles/example_log.h"
#include "logfiles/raw_log_file.h"
#include "utilities/util_fixture.h"

namespace render {

// The example log with points depth steps, saved as a raw log at path.
inline bool writeExampleLog(const std::string& path, std::int32_t points) {
    utiltest::Session s;
    modFileIO::FillExampleLog(s.ctx, s.wave, points, 200);
    std::string p = path;
    return modFileIO::SaveRaw_LIF(s.ctx, p);
}

}  // namespace render
