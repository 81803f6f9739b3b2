#pragma once
// The HD board's binary record stream: record layout from the data-stream
// word and the stat mode, byte orders, and the decoder that turns the bytes of
// TCP arrivals into a table of values (column, record).
//
// The board sends whole records back to back from the start of a stream (the
// data connection made for it); TCP keeps no record ends, so an arrival may
// end or begin anywhere in a record. The decoder reads the stream by its
// position: the bytes after the last whole record are held and the next
// arrival continues them. A new stream, and a new layout, which only comes
// with a new stream, starts at a record's first byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/point_table.h"
#include "logfiles/hd_record_layout.h"

namespace instruments {

// Signed 32-bit value of four bytes b0 b1 b2 b3: two big-endian 16-bit words, low word first.
std::int32_t Y4L(std::span<const std::uint8_t> bytes, std::size_t position);
// 16-bit big-endian value b0 b1, signed (two's complement) when isSigned.
std::int32_t Y2L(std::span<const std::uint8_t> bytes, std::size_t position, bool isSigned);

using logfiles::HdField;
using logfiles::kHdAnalog1;
using logfiles::kHdAnalog3;
using logfiles::kHdAnalog4;
using logfiles::kHdCounter;
using logfiles::kHdIntegrator1;
using logfiles::kHdIntegrator4;
using logfiles::kHdQuad1;
using logfiles::kHdQuad2;
using logfiles::kHdTime;

class HdStreamDecoder {
  public:
    // Recomputes the layout for a data-stream word (bits 0..11) and stat mode.
    // The board's next stream is in this layout: what is held of the old one is dropped.
    void setLayout(std::int32_t dataStream, bool statMode);

    std::int32_t dataStream() const { return dataStream_; }
    bool statMode() const { return statMode_; }
    const logfiles::HdRecordLayout& layout() const { return layout_; }
    // Bytes per record; 0 when the word selects no field.
    std::int32_t recordLength() const { return layout_.recordLength; }
    // Highest column index of a decoded record (-1 without fields).
    std::int32_t lastColumn() const { return layout_.columns - 1; }
    // Byte offset of field i in a record, -1 when absent.
    std::int32_t fieldOffset(int field) const { return layout_.offset[static_cast<std::size_t>(field)]; }

    // Column of analog 1 (the depth voltage); -1 when the layout leaves it out.
    std::int32_t depthLoc() const { return depthLoc_; }

    // Integrator background: while the flag is set, each decoded record's four
    // integrators become the background (0 for one the word leaves out);
    // otherwise they are reduced by it. No other field is ever reduced.
    void setBackgroundCapture(bool on) { backgroundCapture_ = on; }
    bool backgroundCapture() const { return backgroundCapture_; }
    const std::array<float, 4>& background() const { return background_; }

    // Adds the bytes of one arrival, which continue the stream where the last
    // one ended. Returns the number of records completed by it, decoded into
    // table (column, record); 0 leaves table untouched. With no field selected
    // every byte is dropped.
    std::int32_t feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table);

    // Bytes of a record begun by earlier arrivals, waiting for its rest.
    std::size_t pendingBytes() const { return pending_.size(); }
    // A new stream begins (the data connection was made, closed or restarted):
    // its first byte is a record's first byte.
    void startStream() { pending_.clear(); }

  private:
    void parseRecord(std::span<const std::uint8_t> record, std::int32_t k, core::PointTable<float>& table);

    std::int32_t dataStream_ = 0;
    bool statMode_ = false;
    logfiles::HdRecordLayout layout_ = logfiles::HdRecordLayout::of(0, false);
    std::int32_t depthLoc_ = -1;
    bool backgroundCapture_ = false;
    std::array<float, 4> background_{};
    std::vector<std::uint8_t> pending_;
};

}  // namespace instruments
