#pragma once
// The bytes of the recovery stream ("<raw log>.temp").
//
// A stream starts with a header of 64 bytes: the mark "RY\xFF\xFFTEMP" (as a float its first four
// bytes are not a number, which no point of an older stream starts with), the format 3, the
// layout of a record (values of the data-table row, of the pressure and flow row, of the
// waveform), the stream's own number, the log it belongs to (a CRC-32 of the log's file name and
// the name itself, cut to 28 bytes) and a CRC-32 of the 60 bytes before it. Each record is its
// values (little-endian floats) followed by the record's index in the stream and a CRC-32 (IEEE)
// of the index and the values, started from the stream's number. A record of zeros (a file
// whose size reached the disk before its last pages did), a torn one or one of another stream
// fails its check and is dropped by the reader. The writer puts the header on disk before it
// writes the first record, so a stream's start is its own before any of its records is.
//
// Streams of format 2 have a header of 32 bytes that names no log (no name; its check at byte 28),
// and streams written before any header existed are bare records of the log's layout; the reader
// takes both as before (the older ones with the layout given by the complete log, dropping only a
// partial record at the end and records of nothing but zero bytes).
//
// A stream whose start did not reach the disk (its first page came back as zeros after a power
// cut) or whose header was written over is still read: its records are found with the layout
// of the complete log, each kept only when its index and check hold. The stream's number is then
// taken from the header where that checks the records, else from the records themselves (two of
// them at their own places must give the same number), so no record another writer or no writer
// wrote is taken. A header that checks but gives another format is of a newer program.
//
// After a power cut a stream's blocks past the last one put on disk can come back holding an
// earlier stream's bytes (the blocks that stream had before it was removed), header and records at
// the same places. The records of a stream are therefore grouped by the number they were written
// with (a group counts once more than one record, or the start, gives its number). A header that
// checks and names the stream's log names this push: its records are those written with its
// number, wherever they lie, and every other group is another stream's, left out and counted. A
// header that names another log (an earlier stream's start), a header marked as done (below) and
// a header of format 2 beside another group name no push of this stream for sure: the groups
// left are weighed, never by where they lie. One group is this push's; where more than one is left
// the operator is shown each (its records and depths) to choose, or the stream is refused with
// them listed. Once its log is saved (or the push is dropped), a stream's header is marked as done
// ("RY\xFF\xFFDONE") before it is removed, so such a start names the stream whose records are
// never taken again. A record whose check holds but whose values are not all numbers is left out
// and counted on its own.
//
// An older stream is taken only where its records make sense as points: every value a number,
// the depth within reach, the colour a whole colour value; a start that is neither the mark nor
// zeros and whose records do not is another file's, and nothing is taken.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace logfiles {

struct TempStreamLayout {
    std::uint32_t rowValues = 0;       // the data-table row (DataSets + 1)
    std::uint32_t presFlowValues = 0;  // 5 with pressure and flow, else 0
    std::uint32_t waveValues = 0;      // the waveform (WavePoints + 1)
    constexpr std::size_t values() const { return std::size_t{rowValues} + presFlowValues + waveValues; }
    bool operator==(const TempStreamLayout&) const = default;
};

// The header of a stream this program writes (format 3), and that of format 2.
inline constexpr std::size_t kTempStreamHeaderBytes = 64;
inline constexpr std::size_t kTempStreamHeaderBytesV2 = 32;
// Bytes of the log's file name a header keeps (the rest is cut; its CRC-32 covers the whole name).
inline constexpr std::size_t kTempStreamNameBytes = 28;
inline constexpr std::size_t kTempRecordCheckBytes = 8;

// Bytes of one record of a stream with the header.
constexpr std::size_t tempRecordBytes(const TempStreamLayout& layout) {
    return layout.values() * 4 + kTempRecordCheckBytes;
}

// The header of a new stream of the log whose file name (no folder) is logName.
std::string tempStreamHeader(const TempStreamLayout& layout, std::uint32_t streamId, const std::string& logName);
// The file name of the log a stream at path belongs to: its name less ".temp", and less the
// "_Interrupted<n>" a new push of the same name gave it when it moved the stream aside. (The
// reader takes a header naming the log of the name less ".temp" only as well: a log whose own
// title ends so.)
std::string tempStreamLogName(const std::string& path);
// Appends record `index` (its values, then its check) to out.
void appendTempRecord(std::string& out, std::uint32_t streamId, std::uint32_t index, const float* values,
                      std::size_t count);

// How a reader found a stream's start.
enum class TempStreamStart {
    Whole,          // a header that checks
    Older,          // no header: a stream written before the header existed
    HeaderDamaged,  // the mark is there, the header does not check
    HeaderLost,     // neither mark nor header: the start did not reach the disk
    OtherStream,    // the start is an earlier stream's (a power cut left its bytes there)
};

// A group of records written with one stream number: where they lie and the depths they span.
struct TempStreamGroup {
    std::int64_t records = 0;
    std::int64_t firstPlace = 0, lastPlace = 0;  // in the stream, from 0
    float firstDepth = 0.0f, lastDepth = 0.0f;
};
// Asked where a stream holds more than one group that may be this push's: the group that is, or
// none (nothing is taken).
using TempStreamChooser = std::function<std::optional<std::size_t>(const std::vector<TempStreamGroup>&)>;

// What a reader found in a stream.
struct TempStreamRead {
    TempStreamStart start = TempStreamStart::Whole;
    bool checked() const { return start != TempStreamStart::Older; }
    TempStreamLayout layout;    // of its records
    std::int64_t found = 0;     // records the file holds room for (a partial one at the end counts)
    std::int64_t dropped = 0;   // of those, left out: not written whole
    std::int64_t foreign = 0;   // of those dropped, records of another stream
    std::vector<std::int64_t> foreignPlaces;  // their places in the stream (from 0)
    std::vector<std::int64_t> notNumbers;     // places of records that check but hold values not numbers
    std::vector<float> values;  // the records kept, back to back (layout.values() each)
    std::vector<std::int64_t> kept;  // the place in the stream (from 0) of each record kept
    std::int64_t records() const {
        const std::size_t n = layout.values();
        return n == 0 ? 0 : static_cast<std::int64_t>(values.size() / n);
    }
    std::string otherLog;  // the log another log's header at the start names ("": none)
    std::vector<TempStreamGroup> groups;  // the groups weighed where none was chosen (error says so)
    std::string error;  // when not empty, nothing was read (the text says why)
};

// Reads the stream at path. `layouts` are the record layouts the complete log allows (the first
// one is its own; a colour log, which does not say whether pressure and flow were recorded,
// gives both): a stream with a whole header must have one of them, an older stream is read with
// the first, a stream with a damaged or lost start with the one whose records check. More than
// maxRecords records is refused before anything is read. Where more than one group may be this
// push's, choose (if given) picks one; else, or where it picks none, nothing is read and `groups`
// lists them.
TempStreamRead readTempStream(const std::string& path, const std::vector<TempStreamLayout>& layouts,
                              std::int64_t maxRecords, const TempStreamChooser& choose = {});

// Marks the stream at path as done (its log is saved) and puts the mark on disk, so that its bytes,
// once the stream is removed and its blocks given to another file, are never taken for that file's
// points. Only a stream with a header that checks is marked; no link at the name is followed.
// False (error says why) when it could not be marked; the caller removes the stream either way.
bool markTempStreamDone(const std::string& path, std::string& error);

}  // namespace logfiles
