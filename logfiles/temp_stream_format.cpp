#include "logfiles/temp_stream_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "logfiles/raw_log_file.h"

namespace logfiles {

static_assert(std::endian::native == std::endian::little, "the stream holds little-endian floats");

namespace {

constexpr unsigned char kMark[8] = {'R', 'Y', 0xFF, 0xFF, 'T', 'E', 'M', 'P'};
constexpr unsigned char kDoneMark[8] = {'R', 'Y', 0xFF, 0xFF, 'D', 'O', 'N', 'E'};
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

// The records of one stream number found at their own places.
struct Group {
    std::uint32_t id = 0;
    std::vector<std::int64_t> places;
    bool confirmed = false;  // by the header, or by more than one record
};

// What a stream's records say of whose they are.
struct Owner {
    const Group* own = nullptr;  // this push's records
    bool twoPushes = false;      // records of two pushes, none outnumbering and following the other
    std::int64_t foreign = 0;    // records of other streams
    bool foreignFirst = false;   // another stream's records come before this push's first
    std::int64_t done = 0;       // records of the stream the start marks as done
};

// The records of slots s grouped by the number they were written with. A group is confirmed by
// the header's number (headerId), by a header whose check holds with the group's number put in
// (its number was written over), or by a second record.
std::vector<Group> groupsOf(const RecordSlots& s, std::optional<std::uint32_t> headerId) {
    std::vector<Group> groups;
    for (std::int64_t k = 0; k < s.whole; ++k) {
        if (!s.indexFits(k)) continue;
        const std::uint32_t id = s.idOf(k);
        auto g = std::find_if(groups.begin(), groups.end(), [id](const Group& x) { return x.id == id; });
        if (g == groups.end()) g = groups.insert(groups.end(), Group{id, {}, false});
        g->places.push_back(k);
    }
    const bool headerRoom = s.length >= static_cast<std::int64_t>(kTempStreamHeaderBytes);
    for (Group& g : groups) {
        g.confirmed = g.places.size() > 1 || (headerId && *headerId == g.id);
        if (!g.confirmed && headerRoom) {
            unsigned char header[kTempStreamHeaderBytes];
            std::memcpy(header, s.bytes, sizeof header);
            writeInt32LE(header + 24, static_cast<std::int32_t>(g.id));
            g.confirmed = crc32(0, header, 28) == wordAt(header + 28);
        }
    }
    return groups;
}

// This push's records among the groups: the group that outnumbers and follows every other
// confirmed one. The group of a stream marked as done (doneId) is never this push's.
Owner ownerOf(const std::vector<Group>& groups, std::optional<std::uint32_t> doneId) {
    Owner o;
    const Group* most = nullptr;
    const Group* last = nullptr;
    for (const Group& g : groups) {
        if (!g.confirmed) continue;
        if (doneId && g.id == *doneId) {
            o.done += static_cast<std::int64_t>(g.places.size());
            continue;
        }
        if (most == nullptr || g.places.size() > most->places.size()) most = &g;
        if (last == nullptr || g.places.back() > last->places.back()) last = &g;
    }
    if (most == nullptr) return o;
    bool outnumbers = most == last;
    for (const Group& g : groups)
        if (g.confirmed && &g != most && !(doneId && g.id == *doneId) && g.places.size() == most->places.size())
            outnumbers = false;
    if (!outnumbers) {
        o.twoPushes = true;
        return o;
    }
    o.own = most;
    for (const Group& g : groups) {
        if (!g.confirmed || &g == most) continue;
        o.foreign += static_cast<std::int64_t>(g.places.size());
        if (g.places.front() < most->places.front()) o.foreignFirst = true;
    }
    return o;
}

// Whether an older stream's record can be a point of the layout: every value a number, the depth
// within reach of a push and the colour a whole colour value (another file's bytes seldom are).
bool makesSense(const unsigned char* record, const TempStreamLayout& layout) {
    std::vector<float> v(layout.values());
    std::memcpy(v.data(), record, v.size() * sizeof(float));
    if (!std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); })) return false;
    if (std::fabs(v[0]) > 100000.0f) return false;
    if (layout.rowValues > 2) {
        const float colour = v[2];
        if (colour < 0.0f || colour > 16777215.0f || colour != std::floor(colour)) return false;
    }
    return true;
}

std::string layoutText(const TempStreamLayout& l) {
    return std::to_string(l.rowValues) + " values per point and " + std::to_string(l.waveValues) +
           " per waveform" + (l.presFlowValues != 0 ? ", with pressure and flow" : "");
}

bool headerWithMark(const unsigned char* head, std::int64_t length, const unsigned char (&mark)[8]) {
    return length >= static_cast<std::int64_t>(kTempStreamHeaderBytes) && std::memcmp(head, mark, sizeof mark) == 0 &&
           crc32(0, head, kTempStreamHeaderBytes - 4) == wordAt(head + 28);
}

const char* const kTwoPushes =
    "The recovery stream holds the records of two pushes (a power cut left an earlier stream's bytes in it), "
    "and which are this push's cannot be told";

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
    const bool headerChecks = marked && headerWithMark(head, length, kMark);
    // The start of a stream whose log was saved: its records are never this push's.
    const bool doneStart = headerWithMark(head, length, kDoneMark);
    std::optional<std::uint32_t> doneId;
    if (doneStart) doneId = wordAt(head + 24);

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
        const std::uint32_t headerId = wordAt(head + 24);
        const std::vector<Group> groups = groupsOf(s, headerId);
        const Owner o = ownerOf(groups, std::nullopt);
        if (o.twoPushes) {
            r.error = kTwoPushes;
            return r;
        }
        // A header whose records are outnumbered and followed by another stream's is an earlier
        // stream's, left at the start.
        if (o.own != nullptr && o.own->id != headerId) r.start = TempStreamStart::OtherStream;
        r.foreign = o.foreign;
        keep(o.own != nullptr ? o.own->places : std::vector<std::int64_t>(), s.slots(), kTempStreamHeaderBytes,
             s.recordBytes);
        return r;
    }

    // No header of this stream that checks: the records of a layout of the complete log whose
    // number groups tell this push's.
    std::vector<std::int64_t> best;  // this push's places, with the layout that finds most of them
    bool found = false, foreignFirst = false, twoPushes = false;
    std::size_t bestLayout = 0;
    std::int64_t foreign = 0, done = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const RecordSlots s(bytes, layouts[i]);
        const std::vector<Group> groups = groupsOf(s, doneId);
        const Owner o = ownerOf(groups, doneId);
        done = std::max(done, o.done);
        twoPushes = twoPushes || o.twoPushes;
        if (o.own != nullptr && (!found || o.own->places.size() > best.size())) {
            found = true;
            best = o.own->places;
            bestLayout = i;
            foreign = o.foreign;
            foreignFirst = o.foreignFirst;
        }
    }
    const std::int64_t headerBytes = std::min<std::int64_t>(length, kTempStreamHeaderBytes);
    const bool zeroStart = allZero(head, static_cast<std::size_t>(headerBytes));
    if (found || marked || doneStart) {
        r.layout = layouts[bestLayout];
        if (!found) {
            if (twoPushes)
                r.error = kTwoPushes;
            else if (done > 0)
                r.error = "The recovery stream holds only the points of a push whose log was saved whole (the "
                          "stream was marked as done at that save)";
            else
                r.error =
                    "The recovery stream's header is damaged and none of its records checks with the complete "
                    "log's layout (" +
                    layoutText(layouts.front()) + ")";
            return r;
        }
        r.start = doneStart || foreignFirst ? TempStreamStart::OtherStream
                  : marked || !zeroStart    ? TempStreamStart::HeaderDamaged
                                            : TempStreamStart::HeaderLost;
        r.foreign = foreign + done;
        const RecordSlots s(bytes, r.layout);
        if (s.whole > maxRecords) return tooMany(s.whole);
        keep(best, s.slots(), kTempStreamHeaderBytes, s.recordBytes);
        return r;
    }
    if (twoPushes) {
        r.error = kTwoPushes;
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

    // A stream written before the header existed: bare records of the complete log's layout, each
    // taken only where it makes sense as a point (zeros were never a point).
    r.start = TempStreamStart::Older;
    r.layout = layouts.front();
    const std::size_t valueBytes = r.layout.values() * 4;
    const auto recordBytes = static_cast<std::int64_t>(valueBytes);
    const std::int64_t whole = length / recordBytes;
    if (whole > maxRecords) return tooMany(whole);
    std::vector<std::int64_t> places;
    std::int64_t senseless = 0;
    for (std::int64_t k = 0; k < whole; ++k) {
        const unsigned char* rec = head + k * recordBytes;
        if (allZero(rec, valueBytes)) continue;
        if (makesSense(rec, r.layout))
            places.push_back(k);
        else
            ++senseless;
    }
    if (places.empty() && senseless > 0) {
        r.error =
            "The recovery stream starts with neither a stream's header nor zeros, and none of its records makes "
            "sense as a point of the complete log's layout (" +
            layoutText(r.layout) + "): it is not a recovery stream of this program";
        return r;
    }
    keep(places, whole + (length % recordBytes != 0 ? 1 : 0), 0, recordBytes);
    return r;
}

bool markTempStreamDone(const std::string& path, std::string& error) {
    BinaryFile file(path, BinaryFile::Mode::ReadWrite);
    if (!file.isOpen()) {
        error = systemError(errno);
        return false;
    }
    unsigned char head[kTempStreamHeaderBytes];
    if (file.length() < static_cast<std::int64_t>(sizeof head) || !file.readAt(0, head, sizeof head) ||
        !headerWithMark(head, static_cast<std::int64_t>(sizeof head), kMark))
        return true;  // no header of ours: nothing of it is taken for a stream's start
    std::memcpy(head, kDoneMark, sizeof kDoneMark);
    writeInt32LE(head + 28, static_cast<std::int32_t>(crc32(0, head, kTempStreamHeaderBytes - 4)));
    if (!file.writeAt(0, head, sizeof head) || !file.sync()) {
        error = systemError(errno);
        return false;
    }
    if (!file.close()) {
        error = systemError(errno);
        return false;
    }
    return true;
}

}  // namespace logfiles
