#pragma once
// The HD board's binary record stream: record layout from the data-stream
// word and the stat mode, byte orders, and the decoder that turns the bytes of
// TCP arrivals into a table of values (column, record).
//
// The board sends whole records back to back from the start of a stream (the
// data connection made for it); TCP keeps no record ends, so an arrival may
// end or begin anywhere in a record. The bytes after the last whole record are
// held and the next arrival continues them.
//
// Records are taken only in step: where the word has the board's time, each
// record's time must follow the one before (it moves forward by at most an
// hour); where it has the counter, the counter must stand or move forward a
// little (at most kMaxCounterStep; after a clear the records are taken again
// once those after it follow one another). Where a
// stream starts, and after a record that does not follow the one before (a
// byte too many or too few, such as one a link kept from an earlier
// connection), records are taken once some follow one another (three with the
// time, eight with only the counter): from the position where they should
// begin, or else from the one other offset within a record from which they
// do; the bytes before it are left out and said (stepReport). When no offset,
// or more than one, gives records in step within kLostAfterRecords records'
// bytes, the stream is lost: nothing more is taken from it until a new one
// starts. A word with neither field gives nothing to check: its records are
// taken by position from the stream's first byte.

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

    // Integrator background: once the flag is set, the first record taken
    // after it gives the background (its four integrators, 0 for one the word
    // leaves out) and is shown unreduced; every other record is reduced by it.
    // No other field is ever reduced.
    void setBackgroundCapture(bool on) {
        backgroundCapture_ = on;
        backgroundTaken_ = false;
    }
    bool backgroundCapture() const { return backgroundCapture_; }
    const std::array<float, 4>& background() const { return background_; }

    // Adds the bytes of one arrival, which continue the stream where the last
    // one ended. Returns the number of records taken by it (whole and in step),
    // decoded into table (column, record); 0 leaves table untouched. With no
    // field selected every byte is dropped.
    std::int32_t feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table);

    // Bytes held: of a record begun by earlier arrivals, or of records waiting to be confirmed in step.
    std::size_t pendingBytes() const { return pending_.size() - pos_; }
    // A new stream begins (the data connection was made, closed or restarted):
    // its first byte should be a record's first byte; its first records are
    // taken once those after them confirm where records begin.
    void startStream();

    // Whether the word's records can be checked in step (they hold the time or the counter).
    bool checked() const { return layout_.has(kHdTime) || layout_.has(kHdCounter); }

    // What the last feed found of records out of step.
    struct StepReport {
        // Bytes left out to find the records' start again (0: every byte was a record's).
        std::int64_t skippedBytes = 0;
        // Records of the stream taken before the first bytes left out (-1: none left out).
        std::int64_t skippedAfter = -1;
        // No offset (or more than one) gave records in step: the stream is lost; nothing more is
        // taken from it. skippedBytes then counts every byte held of it.
        bool lost = false;
    };
    const StepReport& stepReport() const { return report_; }
    // Records taken from the stream since it started.
    std::int64_t recordsTaken() const { return taken_; }
    // The stream is lost (see StepReport::lost) until a new one starts.
    bool lost() const { return lost_; }

    // The board's time count (ms) of each record of the last feed that took records, as sent
    // (unsigned 32-bit); empty for a word without the time.
    const std::vector<std::uint32_t>& recordTimes() const { return times_; }

    // Limits of the check: the largest forward step of the time (ms) and of the counter from one
    // record to the next, and how many records' bytes are searched before the stream counts as lost.
    static constexpr std::uint32_t kMaxTimeStepMs = 3600000;
    static constexpr std::uint32_t kMaxCounterStep = 255;
    static constexpr int kLostAfterRecords = 32;

  private:
    struct Keys {
        std::uint32_t time = 0;
        std::uint16_t counter = 0;
    };
    void parseRecord(std::span<const std::uint8_t> record, std::int32_t k, core::PointTable<float>& table);
    Keys keysAt(std::size_t position) const;
    bool follows(const Keys& before, const Keys& after) const;
    // Whether the records at position, position + L, ... (count of them) follow one another (and,
    // given, the record before them), their times moving by steps within a quarter of each other.
    bool chainAt(std::size_t position, int count, const Keys* before = nullptr) const;
    // Finds where records in step begin from pos_ on; false when more bytes are needed first.
    bool findStep();

    std::int32_t dataStream_ = 0;
    bool statMode_ = false;
    logfiles::HdRecordLayout layout_ = logfiles::HdRecordLayout::of(0, false);
    std::int32_t depthLoc_ = -1;
    bool backgroundCapture_ = false;
    bool backgroundTaken_ = false;
    std::array<float, 4> background_{};
    // Bytes of the stream not yet taken, from pos_ on.
    std::vector<std::uint8_t> pending_;
    std::size_t pos_ = 0;
    // In step: the record at pos_ follows `last_` (when hasLast_) and is taken as it completes.
    bool locked_ = false;
    bool hasLast_ = false;
    Keys last_;
    bool lost_ = false;
    std::int64_t taken_ = 0;
    std::int64_t skippedSinceTaken_ = 0;
    StepReport report_;
    std::vector<std::uint32_t> times_;
};

}  // namespace instruments
