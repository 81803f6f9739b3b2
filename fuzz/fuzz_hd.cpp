// The HD board's record stream: byte 0-1 the data-stream word (bits 0..11)
// and the stat mode (bit 15), byte 2 the size of each arrival, then the
// stream. Decoded tables must match the layout's column count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/point_table.h"
#include "instruments/hd/hd_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int word = data[0] | (data[1] << 8);
    const std::size_t chunk = data[2] == 0 ? 1 : data[2];
    instruments::HdStreamDecoder decoder;
    decoder.setLayout(word & 0xFFF, (word & 0x8000) != 0);
    decoder.setBackgroundCapture((word & 0x4000) != 0);
    core::PointTable<float> table;
    std::span<const std::uint8_t> rest(data + 3, size - 3);
    bool layoutChanged = false;
    while (!rest.empty()) {
        const std::size_t n = std::min(chunk, rest.size());
        const std::int32_t records = decoder.feed(rest.first(n), table);
        if (records > 0 && (table.pointCount() < records || table.itemCount() < decoder.lastColumn() + 1)) std::abort();
        // What is held: a record begun, or the records a search for where they begin holds.
        if (decoder.pendingBytes() > static_cast<std::size_t>((instruments::HdStreamDecoder::kLostAfterRecords + 1) *
                                                              std::max(decoder.recordLength(), 1)))
            std::abort();
        // Records taken with the time follow one another.
        const auto& times = decoder.recordTimes();
        if (records > 0 && decoder.layout().has(instruments::kHdTime)) {
            if (times.size() != static_cast<std::size_t>(records)) std::abort();
            for (std::size_t i = 1; i < times.size(); ++i)
                if (times[i] - times[i - 1] == 0 || times[i] - times[i - 1] > instruments::HdStreamDecoder::kMaxTimeStepMs)
                    std::abort();
        }
        rest = rest.subspan(n);
        // Halfway, the board may be told a new layout.
        if (!layoutChanged && rest.size() < (size - 3) / 2 && (word & 0x2000)) {
            decoder.setLayout((word >> 1) & 0xFFF, false);
            decoder.setBackgroundCapture(false);
            layoutChanged = true;
        }
    }
    return 0;
}
