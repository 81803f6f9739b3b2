#include "logfiles/hd_record_layout.h"

namespace logfiles {

HdRecordLayout HdRecordLayout::of(std::int32_t dataStream, bool statMode) {
    HdRecordLayout l;
    l.offset.fill(-1);
    l.column.fill(-1);
    l.statColumn.fill(-1);
    // Bytes: the fields in bit order; an integrator is 8 bytes in stat mode, the counter and the analogs 2.
    std::int32_t offset = 0;
    for (int i = 0; i <= kHdAnalog4; ++i) {
        if ((dataStream & (1 << i)) == 0) continue;
        l.offset[static_cast<std::size_t>(i)] = offset;
        if (i >= kHdIntegrator1 && i <= kHdIntegrator4)
            offset += statMode ? 8 : 4;
        else
            offset += i >= kHdCounter ? 2 : 4;
    }
    l.recordLength = offset;
    // Columns: time, the integrators, in stat mode their second words, the quads, the counter, the analogs.
    std::int32_t col = 0;
    auto place = [&](int field) {
        if (l.offset[static_cast<std::size_t>(field)] >= 0) l.column[static_cast<std::size_t>(field)] = col++;
    };
    place(kHdTime);
    for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f) place(f);
    if (statMode)
        for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f)
            if (l.offset[static_cast<std::size_t>(f)] >= 0) l.statColumn[static_cast<std::size_t>(f - 1)] = col++;
    for (int f = kHdQuad1; f <= kHdAnalog4; ++f) place(f);
    l.columns = col;
    return l;
}

HdRecordLayout HdRecordLayout::ofHeader(std::int32_t header) {
    return of(header & 0xFFF, (header & kHdStatHeaderBit) != 0);
}

}  // namespace logfiles
