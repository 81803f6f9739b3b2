#include "logfiles/temp_stream_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/file_system.h"
#include "core/sync_worker.h"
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

// Whether each of count little-endian floats at p is a number.
bool allNumbers(const unsigned char* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, p + i * 4, 4);
        if (!std::isfinite(v)) return false;
    }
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
    // The stream's number record k was written with, were it whole.
    std::uint32_t idOf(std::int64_t k) const {
        const unsigned char* rec = at(k);
        return crc32Seed(crc32Seed(wordAt(rec + valueBytes + 4), rec, valueBytes), rec + valueBytes, 4);
    }
};

// The records of one stream number found at their own places.
struct Group {
    std::uint32_t id = 0;
    std::vector<std::int64_t> places;
    bool confirmed = false;  // by more than one record, or by the start (the header's number, a done mark)
};

// The records of slots s grouped by the number they were written with. A group of one record is
// confirmed only by a number the start gives (known: the header's, the done mark's).
std::vector<Group> groupsOf(const RecordSlots& s, const std::vector<std::uint32_t>& known) {
    std::vector<Group> groups;
    for (std::int64_t k = 0; k < s.whole; ++k) {
        if (!s.indexFits(k)) continue;
        const std::uint32_t id = s.idOf(k);
        auto g = std::find_if(groups.begin(), groups.end(), [id](const Group& x) { return x.id == id; });
        if (g == groups.end()) g = groups.insert(groups.end(), Group{id, {}, false});
        g->places.push_back(k);
    }
    for (Group& g : groups)
        g.confirmed = g.places.size() > 1 || std::find(known.begin(), known.end(), g.id) != known.end();
    return groups;
}

// Whose a stream's records are, read with one layout.
struct Owner {
    bool found = false;               // this push's records were told (own may still be empty)
    bool named = false;               // by the stream's start (its header's number)
    bool twoPushes = false;           // no header names the push and two groups cannot be told apart
    std::vector<std::int64_t> own;    // this push's records
    std::vector<std::int64_t> other;  // records of other streams (a done one's included)
    std::int64_t done = 0;            // records of the stream the start marks as done
};

// This push's records. A number the start names (named) takes the records written with it,
// wherever they lie; every other confirmed group is another stream's. Without one, the groups are
// weighed: stale bytes lie past what the disk was given, so the group that comes first is this
// push's, unless another group as large as it reaches in among its records (which then cannot be
// told). The group of a stream marked as done (doneId) is never this push's.
Owner ownerOf(const std::vector<Group>& groups, std::optional<std::uint32_t> named,
              std::optional<std::uint32_t> doneId) {
    Owner o;
    const Group* own = nullptr;
    if (named) {
        o.found = o.named = true;
        for (const Group& g : groups)
            if (g.id == *named) own = &g;
    } else {
        for (const Group& g : groups) {
            if (!g.confirmed || (doneId && g.id == *doneId)) continue;
            if (own == nullptr || g.places.front() < own->places.front()) own = &g;
        }
        if (own != nullptr) {
            for (const Group& g : groups) {
                if (!g.confirmed || &g == own || (doneId && g.id == *doneId)) continue;
                if (g.places.front() < own->places.back() && g.places.size() >= own->places.size())
                    o.twoPushes = true;
            }
            o.found = !o.twoPushes;
        }
    }
    if (!o.found) {
        for (const Group& g : groups)
            if (g.confirmed && doneId && g.id == *doneId)
                o.done += static_cast<std::int64_t>(g.places.size());
        return o;
    }
    if (own != nullptr) o.own = own->places;
    for (const Group& g : groups) {
        if (!g.confirmed || &g == own) continue;
        o.other.insert(o.other.end(), g.places.begin(), g.places.end());
        if (doneId && g.id == *doneId) o.done += static_cast<std::int64_t>(g.places.size());
    }
    std::sort(o.other.begin(), o.other.end());
    return o;
}

// The number the start of a stream gives this push, where it gives one: the header's when it
// checks; when it does not, its number word where records were written with it, or the number
// with which its check holds (the number word was written over).
std::optional<std::uint32_t> namedBy(const RecordSlots& s, const std::vector<Group>& groups,
                                     bool headerChecks) {
    if (s.length < static_cast<std::int64_t>(kTempStreamHeaderBytes)) return std::nullopt;
    const std::uint32_t word = wordAt(s.bytes + 24);
    if (headerChecks) return word;
    for (const Group& g : groups)
        if (g.id == word) return word;
    for (const Group& g : groups) {
        unsigned char header[kTempStreamHeaderBytes];
        std::memcpy(header, s.bytes, sizeof header);
        writeInt32LE(header + 24, static_cast<std::int32_t>(g.id));
        if (crc32(0, header, 28) == wordAt(header + 28)) return g.id;
    }
    return std::nullopt;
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

    // The records kept: their places and values. A record whose check holds but whose values are
    // not all numbers is left out (notNumbers); the others of this push are kept.
    auto keep = [&](const std::vector<std::int64_t>& places, std::int64_t found, std::int64_t first,
                    std::int64_t recordBytes, bool checkedRecords) {
        const std::size_t valueBytes = r.layout.values() * 4;
        r.kept.clear();
        r.kept.reserve(places.size());
        r.values.resize(places.size() * r.layout.values());
        auto* out = reinterpret_cast<unsigned char*>(r.values.data());
        for (const std::int64_t place : places) {
            const unsigned char* rec = head + first + place * recordBytes;
            if (checkedRecords && !allNumbers(rec, r.layout.values())) {
                r.notNumbers.push_back(place);
                continue;
            }
            std::memcpy(out + r.kept.size() * valueBytes, rec, valueBytes);
            r.kept.push_back(place);
        }
        r.values.resize(r.kept.size() * r.layout.values());
        r.found = found;
        r.dropped = found - static_cast<std::int64_t>(r.kept.size());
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
        // The header names this push: its records are those written with its number, wherever they
        // lie; the records of any other number that more than one record confirms are another
        // stream's, left in this one's blocks by a power cut.
        const std::uint32_t headerId = wordAt(head + 24);
        const Owner o = ownerOf(groupsOf(s, {headerId}), headerId, std::nullopt);
        r.foreignPlaces = o.other;
        r.foreign = static_cast<std::int64_t>(o.other.size());
        keep(o.own, s.slots(), kTempStreamHeaderBytes, s.recordBytes, true);
        return r;
    }

    // No header that checks: the number of the header's remains (a damaged header), or else the
    // groups of records of a layout of the complete log, tell this push's.
    Owner best;
    std::size_t bestLayout = 0;
    bool twoPushes = false;
    std::int64_t done = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const RecordSlots s(bytes, layouts[i]);
        std::vector<std::uint32_t> known;
        if (doneId) known.push_back(*doneId);
        if (!doneStart && length >= static_cast<std::int64_t>(kTempStreamHeaderBytes))
            known.push_back(wordAt(head + 24));
        std::vector<Group> groups = groupsOf(s, known);
        const std::optional<std::uint32_t> named = doneStart ? std::nullopt : namedBy(s, groups, false);
        if (named) {
            // A header whose number was written over confirms the group its check holds with.
            for (Group& g : groups)
                if (g.id == *named) g.confirmed = true;
        }
        Owner o = ownerOf(groups, named, doneId);
        done = std::max(done, o.done);
        twoPushes = twoPushes || o.twoPushes;
        if (o.found && !o.own.empty() && (!best.found || o.own.size() > best.own.size())) {
            best = std::move(o);
            bestLayout = i;
        }
    }
    const bool found = best.found;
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
        r.start = doneStart              ? TempStreamStart::OtherStream
                  : marked || !zeroStart ? TempStreamStart::HeaderDamaged
                                         : TempStreamStart::HeaderLost;
        r.foreignPlaces = best.other;
        r.foreign = static_cast<std::int64_t>(best.other.size());
        const RecordSlots s(bytes, r.layout);
        if (s.whole > maxRecords) return tooMany(s.whole);
        keep(best.own, s.slots(), kTempStreamHeaderBytes, s.recordBytes, true);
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
    keep(places, whole + (length % recordBytes != 0 ? 1 : 0), 0, recordBytes, false);
    return r;
}

bool markTempStreamDone(const std::string& path, std::string& error) {
    // Through a descriptor of its own, never a C library stream: this may run on a thread left to a
    // disk that does not answer, and a stream it held would hold the process's end with it.
    if (!PathIsWhole(path)) {
        error = systemError(EINVAL);
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);  // a FIFO opened so never waits
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    const auto fail = [&](int err) {
        ::close(fd);
        error = systemError(err);
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    unsigned char head[kTempStreamHeaderBytes];
    ssize_t got = 0;
    if (S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof head)) {
        do {
            got = ::pread(fd, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
    }
    if (got != static_cast<ssize_t>(sizeof head) || !headerWithMark(head, static_cast<std::int64_t>(sizeof head), kMark)) {
        ::close(fd);
        return true;  // no header of ours: nothing of it is taken for a stream's start
    }
    std::memcpy(head, kDoneMark, sizeof kDoneMark);
    writeInt32LE(head + 28, static_cast<std::int32_t>(crc32(0, head, kTempStreamHeaderBytes - 4)));
    if (!core::modTools::WriteAllAt(fd, head, sizeof head, 0)) return fail(errno);
    if (const int err = core::SyncFile(fd, core::SyncKind::Full); err != 0) return fail(err);
    if (::close(fd) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

}  // namespace logfiles
