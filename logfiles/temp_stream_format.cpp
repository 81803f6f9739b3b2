#include "logfiles/temp_stream_format.h"

#include <array>
#include <bit>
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

TempStreamRead readTempStream(const std::string& path, const TempStreamLayout& plain,
                              std::int64_t maxRecords) {
    TempStreamRead r;
    BinaryFile file(path, BinaryFile::Mode::Read);
    const std::int64_t length = file.isOpen() ? file.length() : -1;
    if (length < 0) {
        r.error = "The recovery stream could not be read (" + systemError(errno) + ")";
        return r;
    }
    unsigned char head[kTempStreamHeaderBytes] = {};
    const bool marked = length >= static_cast<std::int64_t>(sizeof kMark) &&
                        file.readAt(0, head, sizeof kMark) && std::memcmp(head, kMark, sizeof kMark) == 0;
    std::int64_t start = 0;
    std::uint32_t streamId = 0;
    r.layout = plain;
    if (marked) {
        if (length < static_cast<std::int64_t>(kTempStreamHeaderBytes) ||
            !file.readAt(0, head, kTempStreamHeaderBytes) ||
            crc32(0, head, kTempStreamHeaderBytes - 4) != wordAt(head + 28) || wordAt(head + 8) != kFormat) {
            r.error = "The recovery stream's header is damaged or of a newer format";
            return r;
        }
        r.checked = true;
        r.layout = {wordAt(head + 12), wordAt(head + 16), wordAt(head + 20)};
        streamId = wordAt(head + 24);
        start = static_cast<std::int64_t>(kTempStreamHeaderBytes);
        if (!(r.layout == plain)) {
            r.error = "The recovery stream was recorded with another layout than the complete log's (" +
                      std::to_string(r.layout.rowValues) + " values per point and " +
                      std::to_string(r.layout.waveValues) + " per waveform" +
                      (r.layout.presFlowValues != 0 ? ", with pressure and flow" : "") +
                      "; the complete log has " + std::to_string(plain.rowValues) + " and " +
                      std::to_string(plain.waveValues) +
                      (plain.presFlowValues != 0 ? ", with pressure and flow" : "") + ")";
            return r;
        }
    }
    const std::size_t valueBytes = r.layout.values() * 4;
    const auto recordBytes = static_cast<std::int64_t>(valueBytes + (r.checked ? kTempRecordCheckBytes : 0));
    if (valueBytes == 0) {
        r.error = "The complete log gives no record layout for the stream";
        return r;
    }
    const std::int64_t whole = (length - start) / recordBytes;
    const bool partial = (length - start) % recordBytes != 0;
    r.found = whole + (partial ? 1 : 0);
    if (whole > maxRecords) {
        r.error = "The recovery stream holds " + std::to_string(whole) +
                  " points, more than the 10,001 a log can hold";
        return r;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(whole * recordBytes));
    if (!bytes.empty() && !file.readAt(start, bytes.data(), bytes.size())) {
        r.error = "The recovery stream could not be read (" + systemError(errno) + ")";
        return r;
    }
    std::int64_t kept = 0;
    r.values.resize(static_cast<std::size_t>(whole) * r.layout.values());
    auto* out = reinterpret_cast<unsigned char*>(r.values.data());
    std::int64_t lastWritten = -1;  // older streams: the last record with a byte that is not zero
    for (std::int64_t k = 0; k < whole; ++k) {
        const unsigned char* rec = bytes.data() + k * recordBytes;
        if (r.checked) {
            const std::uint32_t index = wordAt(rec + valueBytes);
            if (index != static_cast<std::uint32_t>(k) ||
                recordCheck(streamId, index, rec, valueBytes) != wordAt(rec + valueBytes + 4))
                continue;
        } else if (!allZero(rec, valueBytes)) {
            lastWritten = kept;
        }
        std::memcpy(out + kept * static_cast<std::int64_t>(valueBytes), rec, valueBytes);
        ++kept;
    }
    if (!r.checked) kept = lastWritten + 1;  // zeros at the end were never written as points
    r.values.resize(static_cast<std::size_t>(kept) * r.layout.values());
    r.dropped = r.found - kept;
    return r;
}

}  // namespace logfiles
