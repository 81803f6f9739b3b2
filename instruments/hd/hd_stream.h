#pragma once
// The HD board's binary record stream: record layout from the data-stream
// word and the stat mode, byte orders, and the decoder that turns the bytes of
// TCP arrivals into a table of values (column, record).
//
// Bytes are reassembled across arrivals: an arrival may end inside a record,
// and the rest of that record completes it at the next arrival. Only whole
// records are decoded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/point_table.h"

namespace instruments {

// Signed 32-bit value of four bytes b0 b1 b2 b3: two big-endian 16-bit words, low word first.
std::int32_t Y4L(std::span<const std::uint8_t> bytes, std::size_t position);
// 16-bit big-endian value b0 b1, signed (two's complement) when isSigned.
std::int32_t Y2L(std::span<const std::uint8_t> bytes, std::size_t position, bool isSigned);

// Field bits of the data-stream word.
enum HdField : int {
    kHdTime = 0,
    kHdIntegrator1 = 1,
    kHdIntegrator4 = 4,
    kHdQuad1 = 5,
    kHdQuad2 = 6,
    kHdCounter = 7,
    kHdAnalog1 = 8,
    kHdAnalog4 = 11,
};

class HdStreamDecoder {
  public:
    // Recomputes the layout for a data-stream word (bits 0..11) and stat mode;
    // bytes held back from earlier arrivals belong to the old layout and are dropped.
    void setLayout(std::int32_t dataStream, bool statMode);

    std::int32_t dataStream() const { return dataStream_; }
    bool statMode() const { return statMode_; }
    // Bytes per record; 0 when the word selects no field.
    std::int32_t recordLength() const { return recordLength_; }
    // Highest column index of a decoded record (-1 without fields).
    std::int32_t lastColumn() const { return lastColumn_; }
    // Byte offset of field i in a record, -1 when absent.
    std::int32_t fieldOffset(int field) const { return offsets_[static_cast<std::size_t>(field)]; }

    // Column of analog 1, set by each decoded record that holds it.
    std::int32_t depthLoc() const { return depthLoc_; }

    // Integrator background: while the flag is set, each decoded record's
    // integrators (columns 1 to 4) become the background; otherwise they are reduced by it.
    void setBackgroundCapture(bool on) { backgroundCapture_ = on; }
    bool backgroundCapture() const { return backgroundCapture_; }
    const std::array<float, 4>& background() const { return background_; }

    // Adds the bytes of one arrival. Returns the number of whole records now
    // decoded into table (column, record); 0 leaves table untouched. Bytes of an
    // unfinished record are kept for the next arrival; with no field selected
    // every byte is dropped.
    std::int32_t feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table);

    // Bytes held back, waiting for the rest of their record.
    std::size_t pendingBytes() const { return pending_.size(); }
    // Drops held-back bytes (the connection was closed or restarted).
    void clearPending() { pending_.clear(); }

  private:
    void parseRecord(const std::uint8_t* record, std::int32_t k, core::PointTable<float>& table);

    std::int32_t dataStream_ = 0;
    bool statMode_ = false;
    std::array<std::int32_t, 12> offsets_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t recordLength_ = 0;
    std::int32_t lastColumn_ = -1;
    std::int32_t depthLoc_ = 0;
    bool backgroundCapture_ = false;
    std::array<float, 4> background_{};
    std::vector<std::uint8_t> pending_;
};

}  // namespace instruments
