// The first-generation readers: the input is read as each kind of old file
// (".fvd" in both layouts, ".PID", ".PST", ".info", ".plot"). Every read ends
// in data or in an error naming the file; the data it gives are consistent.
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "core/log_arrays.h"
#include "fuzz_support.h"
#include "utilities/fvdconvert/old_format.h"

namespace fo = utilities::fvdconvert;

namespace {
template <class T>
void check(const fo::ReadResult<T>& r, const std::string& path) {
    if (const auto* e = std::get_if<fo::ReadError>(&r)) {
        if (e->file != path || e->line < 0) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::put("old.fvd", fuzzsupport::text(data, size));
    for (const auto& r : {fo::ReadFVD(path), fo::ReadFVD_PID(path)}) {
        check(r, path);
        if (const auto* d = std::get_if<fo::FvdData>(&r)) {
            const auto points = d->depth.size();
            const auto samples = static_cast<std::size_t>(d->wavePoints) + 1;
            if (points == 0 || points > static_cast<std::size_t>(core::kMaxLogPoints) || d->rate.size() != points ||
                d->waves.size() != points * samples)
                std::abort();
        }
    }
    check(fo::ReadPID(path), path);
    check(fo::ReadPST(path), path);
    check(fo::ReadInfo(path), path);
    const auto plot = fo::ReadPlot(path);
    check(plot, path);
    return 0;
}
