#include "logfiles/temp_stream_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "logfiles/raw_log_file.h"

namespace logfiles {

static_assert(std::endian::native == std::endian::little, "the stream holds little-endian floats");

namespace {

constexpr unsigned char kMark[8] = {'R', 'Y', 0xFF, 0xFF, 'T', 'E', 'M', 'P'};
constexpr std::uint32_t kFormat = 2;

constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr auto kCrcTable = crcTable();

// CRC-32 (IEEE) of bytes, continued from an earlier value.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < bytes; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void putWord(std::string& out, std::uint32_t v) {
    unsigned char b[4];
    writeInt32LE(b, static_cast<std::int32_t>(v));
    out.append(reinterpret_cast<const char*>(b), 4);
}

std::uint32_t wordAt(const unsigned char* p) {
    return static_cast<std::uint32_t>(readInt32LE(p));
}

std::uint32_t recordCheck(std::uint32_t streamId, std::uint32_t index, const void* values,
                          std::size_t bytes) {
    unsigned char b[4];
    writeInt32LE(b, static_cast<std::int32_t>(index));
    return crc32(crc32(streamId, b, 4), values, bytes);
}

bool allZero(const unsigned char* p, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

std::string tempStreamHeader(const TempStreamLayout& layout, std::uint32_t streamId) {
    std::string h(reinterpret_cast<const char*>(kMark), sizeof kMark);
    putWord(h, kFormat);
    putWord(h, layout.rowValues);
    putWord(h, layout.presFlowValues);
    putWord(h, layout.waveValues);
    putWord(h, streamId);
    putWord(h, crc32(0, h.data(), h.size()));
    return h;
}

void appendTempRecord(std::string& out, std::uint32_t streamId, std::uint32_t index, const float* values,
                      std::size_t count) {
    const std::size_t bytes = count * sizeof(float);
    out.append(reinterpret_cast<const char*>(values), bytes);
    putWord(out, index);
    putWord(out, recordCheck(streamId, index, values, bytes));
}

namespace {

// The entry of the table whose top byte is b, so a CRC can be run backwards.
constexpr std::array<std::uint8_t, 256> topIndex() {
    std::array<std::uint8_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) t[kCrcTable[n] >> 24] = static_cast<std::uint8_t>(n);
    return t;
}
constexpr auto kTopIndex = topIndex();

// The value a CRC-32 started from to end at crc after the bytes: crc32(seed, data) == crc.
std::uint32_t crc32Seed(std::uint32_t crc, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t r = ~crc;
    for (std::size_t i = bytes; i-- > 0;) {
        const std::uint32_t j = kTopIndex[r >> 24];
        r = ((r ^ kCrcTable[j]) << 8) | ((j ^ p[i]) & 0xFFu);
    }
    return ~r;
}

// The records of a stream with a header's room, read with one layout.
struct RecordSlots {
    const unsigned char* bytes = nullptr;
    std::int64_t length = 0;
    std::size_t valueBytes = 0;
    std::int64_t recordBytes = 0;
    std::int64_t whole = 0;  // whole records the file holds room for
    RecordSlots(const std::vector<unsigned char>& file, const TempStreamLayout& layout)
        : bytes(file.data()),
          length(static_cast<std::int64_t>(file.size())),
          valueBytes(layout.values() * 4),
          recordBytes(static_cast<std::int64_t>(tempRecordBytes(layout))) {
        const auto header = static_cast<std::int64_t>(kTempStreamHeaderBytes);
        whole = length > header ? (length - header) / recordBytes : 0;
    }
    std::int64_t slots() const {
        const auto header = static_cast<std::int64_t>(kTempStreamHeaderBytes);
        return length > header ? whole + ((length - header) % recordBytes != 0 ? 1 : 0) : 0;
    }
    const unsigned char* at(std::int64_t k) const {
        return bytes + static_cast<std::int64_t>(kTempStreamHeaderBytes) + k * recordBytes;
    }
    bool indexFits(std::int64_t k) const {
        return wordAt(at(k) + valueBytes) == static_cast<std::uint32_t>(k);
    }
    bool checks(std::int64_t k, std::uint32_t streamId) const {
        const unsigned char* rec = at(k);
        return indexFits(k) && recordCheck(streamId, static_cast<std::uint32_t>(k), rec, valueBytes) ==
                                   wordAt(rec + valueBytes + 4);
    }
    // The stream's number record k was written with, were it whole.
    std::uint32_t idOf(std::int64_t k) const {
        const unsigned char* rec = at(k);
        return crc32Seed(crc32Seed(wordAt(rec + valueBytes + 4), rec, valueBytes), rec + valueBytes, 4);
    }
    std::vector<std::int64_t> checked(std::uint32_t streamId) const {
        std::vector<std::int64_t> kept;
        for (std::int64_t k = 0; k < whole; ++k)
            if (checks(k, streamId)) kept.push_back(k);
        return kept;
    }
};

// The records that check when the header cannot give the stream's number: the number is the
// header's where a record checks with it, else the one two records at their own places were
// written with (or one, when the header checks with it put in).
std::vector<std::int64_t> recordsWithoutHeader(const RecordSlots& s) {
    const unsigned char* h = s.bytes;
    const bool headerRoom = s.length >= static_cast<std::int64_t>(kTempStreamHeaderBytes);
    if (headerRoom) {
        const std::uint32_t id = wordAt(h + 24);
        for (std::int64_t k = 0; k < s.whole; ++k)
            if (s.checks(k, id)) return s.checked(id);
    }
    std::vector<std::uint32_t> seen;
    for (std::int64_t k = 0; k < s.whole; ++k) {
        if (!s.indexFits(k)) continue;
        const std::uint32_t id = s.idOf(k);
        bool confirmed = std::find(seen.begin(), seen.end(), id) != seen.end();
        if (!confirmed && headerRoom) {
            unsigned char header[kTempStreamHeaderBytes];
            std::memcpy(header, h, sizeof header);
            writeInt32LE(header + 24, static_cast<std::int32_t>(id));
            confirmed = crc32(0, header, 28) == wordAt(header + 28);
        }
        if (confirmed) return s.checked(id);
        seen.push_back(id);
    }
    return {};
}

std::string layoutText(const TempStreamLayout& l) {
    return std::to_string(l.rowValues) + " values per point and " + std::to_string(l.waveValues) +
           " per waveform" + (l.presFlowValues != 0 ? ", with pressure and flow" : "");
}

}  // namespace

TempStreamRead readTempStream(const std::string& path, const std::vector<TempStreamLayout>& layouts,
                              std::int64_t maxRecords) {
    TempStreamRead r;
    if (layouts.empty() || layouts.front().values() == 0) {
        r.error = "The complete log gives no record layout for the stream";
        return r;
    }
    BinaryFile file(path, BinaryFile::Mode::Read);
    const std::int64_t length = file.isOpen() ? file.length() : -1;
    if (length < 0) {
        r.error = "The recovery stream could not be read (" + systemError(errno) + ")";
        return r;
    }
    auto tooMany = [](std::int64_t whole) {
        TempStreamRead refused;
        refused.error = "The recovery stream holds " + std::to_string(whole) +
                        " points, more than the 10,001 a log can hold";
        return refused;
    };
    // However it is read, the stream holds at least this many records: refused before it is read.
    std::int64_t fewest = length;
    for (const TempStreamLayout& l : layouts) {
        const auto recordBytes = static_cast<std::int64_t>(tempRecordBytes(l));
        fewest = std::min(fewest, std::max<std::int64_t>(0, length - 32) / recordBytes);
    }
    if (fewest > maxRecords) return tooMany(fewest);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && !file.readAtInPieces(0, bytes.data(), bytes.size())) {
        r.error = "The recovery stream could not be read (" + systemError(errno) + ")";
        return r;
    }
    const unsigned char* head = bytes.data();
    const bool marked =
        length >= static_cast<std::int64_t>(sizeof kMark) && std::memcmp(head, kMark, sizeof kMark) == 0;
    const bool headerChecks = marked && length >= static_cast<std::int64_t>(kTempStreamHeaderBytes) &&
                              crc32(0, head, kTempStreamHeaderBytes - 4) == wordAt(head + 28);

    // The records kept: their places and values.
    auto keep = [&](const std::vector<std::int64_t>& places, std::int64_t found, std::int64_t first,
                    std::int64_t recordBytes) {
        const std::size_t valueBytes = r.layout.values() * 4;
        r.kept = places;
        r.values.resize(places.size() * r.layout.values());
        auto* out = reinterpret_cast<unsigned char*>(r.values.data());
        for (std::size_t i = 0; i < places.size(); ++i)
            std::memcpy(out + i * valueBytes, head + first + places[i] * recordBytes, valueBytes);
        r.found = found;
        r.dropped = found - static_cast<std::int64_t>(places.size());
    };

    if (headerChecks) {
        if (wordAt(head + 8) != kFormat) {
            r.error = "The recovery stream was written by a newer version of the program (stream format " +
                      std::to_string(wordAt(head + 8)) + "); this version cannot read it";
            return r;
        }
        r.layout = {wordAt(head + 12), wordAt(head + 16), wordAt(head + 20)};
        if (std::find(layouts.begin(), layouts.end(), r.layout) == layouts.end()) {
            r.error = "The recovery stream was recorded with another layout than the complete log's (" +
                      layoutText(r.layout) + "; the complete log has " +
                      std::to_string(layouts.front().rowValues) + " and " +
                      std::to_string(layouts.front().waveValues) +
                      (layouts.front().presFlowValues != 0 && layouts.size() == 1 ? ", with pressure and flow"
                                                                                  : "") +
                      ")";
            return r;
        }
        const RecordSlots s(bytes, r.layout);
        if (s.whole > maxRecords) return tooMany(s.whole);
        keep(s.checked(wordAt(head + 24)), s.slots(), kTempStreamHeaderBytes, s.recordBytes);
        return r;
    }

    // No header that checks: the records that check with a layout of the complete log.
    std::vector<std::int64_t> best;
    std::size_t bestLayout = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const RecordSlots s(bytes, layouts[i]);
        std::vector<std::int64_t> places = recordsWithoutHeader(s);
        if (places.size() > best.size()) {
            best = std::move(places);
            bestLayout = i;
        }
    }
    if (!best.empty() || marked) {
        r.start = marked ? TempStreamStart::HeaderDamaged : TempStreamStart::HeaderLost;
        r.layout = layouts[bestLayout];
        if (best.empty()) {
            r.error =
                "The recovery stream's header is damaged and none of its records checks with the complete "
                "log's layout (" +
                layoutText(layouts.front()) + ")";
            return r;
        }
        const RecordSlots s(bytes, r.layout);
        if (s.whole > maxRecords) return tooMany(s.whole);
        keep(best, s.slots(), kTempStreamHeaderBytes, s.recordBytes);
        return r;
    }
    // A first sector of zeros that no record after it explains: the start of a stream did not reach
    // the disk, and what is left cannot be checked (no writer's point starts with 512 zero bytes).
    if (!allZero(head, bytes.size()) && allZero(head, std::min<std::size_t>(bytes.size(), 512))) {
        r.start = TempStreamStart::HeaderLost;
        r.error =
            "The start of the recovery stream did not reach the disk, and none of its records can be checked "
            "with the complete log's layout (" +
            layoutText(layouts.front()) + ")";
        return r;
    }

    // A stream written before the header existed: bare records of the complete log's layout.
    r.start = TempStreamStart::Older;
    r.layout = layouts.front();
    const std::size_t valueBytes = r.layout.values() * 4;
    const auto recordBytes = static_cast<std::int64_t>(valueBytes);
    const std::int64_t whole = length / recordBytes;
    if (whole > maxRecords) return tooMany(whole);
    std::vector<std::int64_t> places;
    for (std::int64_t k = 0; k < whole; ++k)
        if (!allZero(head + k * recordBytes, valueBytes)) places.push_back(k);  // zeros were never a point
    keep(places, whole + (length % recordBytes != 0 ? 1 : 0), 0, recordBytes);
    return r;
}

}  // namespace logfiles
