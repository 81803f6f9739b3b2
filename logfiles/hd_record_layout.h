#pragma once
// Where each field of an HD board record lies: the fields the data-stream word
// selects (bits 0 to 11) in the order the board sends them, and the columns a
// decoded record has (the .hd stream and the HD block of a raw log store the
// decoded records, one float per column). The driver's decoder and the readers
// of the stream and the block share this one layout.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace logfiles {

// Field bits of the data-stream word.
enum HdField : int {
    kHdTime = 0,
    kHdIntegrator1 = 1,
    kHdIntegrator4 = 4,
    kHdQuad1 = 5,
    kHdQuad2 = 6,
    kHdCounter = 7,
    kHdAnalog1 = 8,
    kHdAnalog2 = 9,
    kHdAnalog3 = 10,
    kHdAnalog4 = 11,
};

// Whether a data-stream word selects a field.
constexpr bool hdWordHas(std::int32_t dataStream, int field) { return ((dataStream >> field) & 1) != 0; }
// Whether a data-stream word selects any of the four integrators: records of a word without one hold
// no signal.
constexpr bool hdWordHasIntegrators(std::int32_t dataStream) { return (dataStream & 0x1E) != 0; }

// Bit of the header word of the .hd stream and HD block that says the records were taken in stat mode.
inline constexpr std::int32_t kHdStatHeaderBit = 16384;

struct HdRecordLayout {
    // Byte offset of field i in a record as the board sends it, -1 when absent.
    std::array<std::int32_t, 12> offset{};
    // Column of field i in a decoded record, -1 when absent; in stat mode an
    // integrator's second word has the column statColumn[i - 1].
    std::array<std::int32_t, 12> column{};
    std::array<std::int32_t, 4> statColumn{};
    std::int32_t recordLength = 0;  // bytes per record (0: no field)
    std::int32_t columns = 0;       // columns of a decoded record
    bool statMode = false;          // each integrator has a second word

    // The layout of a data-stream word (bits 0 to 11 taken) in stat mode or not.
    static HdRecordLayout of(std::int32_t dataStream, bool statMode);
    // The layout of the records under a stream's header word (the word, plus kHdStatHeaderBit in stat mode).
    static HdRecordLayout ofHeader(std::int32_t header);

    bool has(int field) const { return column[static_cast<std::size_t>(field)] >= 0; }
    // Column of field, -1 when absent.
    std::int32_t at(int field) const { return column[static_cast<std::size_t>(field)]; }

    // The four integrators, the only fields that carry the signal: the column of integrator i (0 to 3)
    // in a decoded record, -1 when the word leaves it out.
    std::int32_t integratorColumn(int i) const { return at(kHdIntegrator1 + i); }
    // The column of integrator i's second word (stat mode), -1 without one.
    std::int32_t integratorSecondColumn(int i) const { return statColumn[static_cast<std::size_t>(i)]; }
    bool hasIntegrators() const;
    // Whether records hold analog 1, the depth voltage.
    bool hasDepth() const { return has(kHdAnalog1); }
    // The integrators of one decoded record (its columns in order): four values, 0 for an integrator
    // the word leaves out; with seconds in stat mode, then their four second words (eight values).
    // Columns beyond the record's end read as 0.
    std::vector<float> integrators(std::span<const float> record, bool seconds) const;
};

}  // namespace logfiles
