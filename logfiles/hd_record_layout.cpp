/*
 * Turns a data-stream word into byte offsets within a board record and column numbers within a
 * decoded one. The two orders differ: offsets follow the bits, while columns place the
 * integrators' second words after all the first ones. A header word is split into field bits and
 * stat flag before the same computation, and the integrator queries then rely on the finished
 * columns.
 */
#include "logfiles/hd_record_layout.h"

namespace logfiles {

HdRecordLayout HdRecordLayout::of(std::int32_t dataStream, bool statMode) {
    HdRecordLayout l;
    // Zero is a valid offset and column, so an absent field needs a value of its own.
    l.offset.fill(-1);
    l.column.fill(-1);
    l.statColumn.fill(-1);
    // Bytes: the fields in bit order; an integrator is 8 bytes in stat mode, the counter and the analogs 2.
    std::int32_t offset = 0;
    // Word 0x103 (bits 0, 1 and 8) gives offsets 0, 4 and 12 and length 14 in stat mode, otherwise
    // 0, 4, 8 and length 10.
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
    // For 0x103 this gives the second word column 2, between integrator 1 at 1 and analog 1 at 3.
    if (statMode)
        for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f)
            if (l.offset[static_cast<std::size_t>(f)] >= 0) l.statColumn[static_cast<std::size_t>(f - 1)] = col++;
    for (int f = kHdQuad1; f <= kHdAnalog4; ++f) place(f);
    l.columns = col;
    l.statMode = statMode;
    return l;
}

bool HdRecordLayout::hasIntegrators() const {
    for (int i = 0; i < 4; ++i)
        if (integratorColumn(i) >= 0) return true;
    return false;
}

std::vector<float> HdRecordLayout::integrators(std::span<const float> record, bool seconds) const {
    const int count = seconds && statMode ? 8 : 4;
    std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        // Outputs 4 to 7 are the second words of integrators 0 to 3.
        const std::int32_t col = i < 4 ? integratorColumn(i) : integratorSecondColumn(i - 4);
        if (col >= 0 && static_cast<std::size_t>(col) < record.size())
            out[static_cast<std::size_t>(i)] = record[static_cast<std::size_t>(col)];
    }
    return out;
}

HdRecordLayout HdRecordLayout::ofHeader(std::int32_t header) {
    return of(header & 0xFFF, (header & kHdStatHeaderBit) != 0);
}

}  // namespace logfiles
