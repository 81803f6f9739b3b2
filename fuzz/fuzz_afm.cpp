// Font metric files: any text gives widths, never a crash.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "output/pdf/afm_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto widths = output::pdf::parseAfmWidths(std::string(fuzzsupport::text(data, size)));
    (void)widths;
    return 0;
}
