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
#include <cctype>
#include <optional>
#include <string_view>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/sync_worker.h"
#include "logfiles/raw_log_file.h"

namespace logfiles {

static_assert(std::endian::native == std::endian::little, "the stream holds little-endian floats");

namespace {

constexpr unsigned char kMark[8] = {'R', 'Y', 0xFF, 0xFF, 'T', 'E', 'M', 'P'};
constexpr unsigned char kDoneMark[8] = {'R', 'Y', 0xFF, 0xFF, 'D', 'O', 'N', 'E'};
constexpr std::uint32_t kFormat = 3;
constexpr std::uint32_t kFormatV2 = 2;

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

std::string tempStreamHeader(const TempStreamLayout& layout, std::uint32_t streamId, const std::string& logName) {
    std::string h(reinterpret_cast<const char*>(kMark), sizeof kMark);
    putWord(h, kFormat);
    putWord(h, layout.rowValues);
    putWord(h, layout.presFlowValues);
    putWord(h, layout.waveValues);
    putWord(h, streamId);
    putWord(h, crc32(0, logName.data(), logName.size()));
    std::string name = logName.substr(0, kTempStreamNameBytes);
    name.resize(kTempStreamNameBytes, '\0');
    h += name;
    putWord(h, crc32(0, h.data(), h.size()));
    return h;
}

std::string tempStreamLogName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const auto endsWithNoCase = core::asciiEndsWithNoCase;
    if (endsWithNoCase(name, ".temp")) name.resize(name.size() - 5);
    for (std::string_view ext : {".lif.raw.bin", ".clr.raw.bin", ".o2.raw.bin"}) {
        if (!endsWithNoCase(name, ext)) continue;
        std::string title = name.substr(0, name.size() - ext.size());
        std::size_t digits = title.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(title[digits - 1])) != 0) --digits;
        constexpr std::string_view kAside = "_Interrupted";
        if (digits >= kAside.size() && title.compare(digits - kAside.size(), kAside.size(), kAside) == 0 &&
            (digits == title.size() || title[digits] != '0'))
            name = title.substr(0, digits - kAside.size()) + name.substr(name.size() - ext.size());
        break;
    }
    return name;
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
    std::int64_t header = 0;  // bytes before the first record
    std::size_t valueBytes = 0;
    std::int64_t recordBytes = 0;
    std::int64_t whole = 0;  // whole records the file holds room for
    RecordSlots(const std::vector<unsigned char>& file, const TempStreamLayout& layout, std::size_t headerBytes)
        : bytes(file.data()),
          length(static_cast<std::int64_t>(file.size())),
          header(static_cast<std::int64_t>(headerBytes)),
          valueBytes(layout.values() * 4),
          recordBytes(static_cast<std::int64_t>(tempRecordBytes(layout))) {
        whole = length > header ? (length - header) / recordBytes : 0;
    }
    std::int64_t slots() const {
        return length > header ? whole + ((length - header) % recordBytes != 0 ? 1 : 0) : 0;
    }
    const unsigned char* at(std::int64_t k) const { return bytes + header + k * recordBytes; }
    bool indexFits(std::int64_t k) const {
        return wordAt(at(k) + valueBytes) == static_cast<std::uint32_t>(k);
    }
    // The stream's number record k was written with, were it whole.
    std::uint32_t idOf(std::int64_t k) const {
        const unsigned char* rec = at(k);
        return crc32Seed(crc32Seed(wordAt(rec + valueBytes + 4), rec, valueBytes), rec + valueBytes, 4);
    }
    float depthOf(std::int64_t k) const {
        float v;
        std::memcpy(&v, at(k), 4);
        return v;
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
    std::vector<const Group*> open;   // no push named and more than one group left: the push's is one of them
    std::vector<std::int64_t> own;    // this push's records
    std::vector<std::int64_t> other;  // records of other streams (a done one's included)
    std::int64_t done = 0;            // records of a stream whose log is saved (marked done) or of another log
};

// This push's records. A number the start names (named) takes the records written with it,
// wherever they lie; every other confirmed group is another stream's. Without one, the groups not
// known as another's (notOurs: a done stream's, another log's) are weighed: one left is this
// push's; more than one are left open (never settled by where they lie). `pick` takes one of
// those open.
Owner ownerOf(const std::vector<Group>& groups, std::optional<std::uint32_t> named,
              const std::vector<std::uint32_t>& notOurs, const Group* pick = nullptr) {
    Owner o;
    const auto known = [&](const Group& g) {
        return std::find(notOurs.begin(), notOurs.end(), g.id) != notOurs.end();
    };
    const Group* own = pick;
    if (named) {
        o.found = true;
        for (const Group& g : groups)
            if (g.id == *named) own = &g;
    } else if (own == nullptr) {
        for (const Group& g : groups)
            if (g.confirmed && !known(g)) o.open.push_back(&g);
        if (o.open.size() == 1) own = o.open.front();
        if (o.open.size() <= 1) o.open.clear();
    }
    o.found = o.found || own != nullptr;
    for (const Group& g : groups)
        if (g.confirmed && known(g) && &g != own) o.done += static_cast<std::int64_t>(g.places.size());
    if (!o.found) return o;
    if (own != nullptr) o.own = own->places;  // none: a header of the push and no record of it
    for (const Group& g : groups) {
        if (!g.confirmed || &g == own) continue;
        o.other.insert(o.other.end(), g.places.begin(), g.places.end());
    }
    std::sort(o.other.begin(), o.other.end());
    return o;
}

// The number the start of a stream gives this push, where it gives one: the header's when it
// checks; when it does not, its number word where records were written with it, or the number
// with which its check holds (the number word was written over).
std::optional<std::uint32_t> namedBy(const RecordSlots& s, const std::vector<Group>& groups) {
    if (s.length < static_cast<std::int64_t>(kTempStreamHeaderBytesV2)) return std::nullopt;
    const std::uint32_t word = wordAt(s.bytes + 24);
    for (const Group& g : groups)
        if (g.id == word) return word;
    for (const std::size_t size : {kTempStreamHeaderBytesV2, kTempStreamHeaderBytes}) {
        if (s.length < static_cast<std::int64_t>(size)) continue;
        for (const Group& g : groups) {
            std::vector<unsigned char> header(s.bytes, s.bytes + size);
            writeInt32LE(header.data() + 24, static_cast<std::int32_t>(g.id));
            if (crc32(0, header.data(), size - 4) == wordAt(header.data() + size - 4)) return g.id;
        }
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

// The bytes of the header with the mark at the start of a stream that checks (32 for format 2, 64
// for format 3); 0 where none does.
std::size_t headerWithMark(const unsigned char* head, std::int64_t length, const unsigned char (&mark)[8]) {
    if (length < static_cast<std::int64_t>(kTempStreamHeaderBytesV2) || std::memcmp(head, mark, sizeof mark) != 0)
        return 0;
    if (length >= static_cast<std::int64_t>(kTempStreamHeaderBytes) && wordAt(head + 8) >= kFormat &&
        crc32(0, head, kTempStreamHeaderBytes - 4) == wordAt(head + kTempStreamHeaderBytes - 4))
        return kTempStreamHeaderBytes;
    if (crc32(0, head, kTempStreamHeaderBytesV2 - 4) == wordAt(head + kTempStreamHeaderBytesV2 - 4))
        return kTempStreamHeaderBytesV2;
    return 0;
}

// The log a header of format 3 names (its file name as kept), and whether it is `logName`.
struct HeaderLog {
    std::string name;
    bool same = false;
};
HeaderLog headerLog(const unsigned char* head, const std::vector<std::string>& logNames) {
    HeaderLog l;
    const auto* name = reinterpret_cast<const char*>(head + 32);
    l.name.assign(name, strnlen(name, kTempStreamNameBytes));
    for (const std::string& n : logNames) l.same = l.same || wordAt(head + 28) == crc32(0, n.data(), n.size());
    return l;
}

const char* const kTwoPushes =
    "The recovery stream holds the records of more than one push (a power cut left an earlier stream's "
    "bytes in it), and which are this push's cannot be told";

// Each open group, as the operator is shown it.
std::vector<TempStreamGroup> summaries(const RecordSlots& s, const std::vector<const Group*>& open) {
    std::vector<TempStreamGroup> out;
    for (const Group* g : open)
        out.push_back({static_cast<std::int64_t>(g->places.size()), g->places.front(), g->places.back(),
                       s.depthOf(g->places.front()), s.depthOf(g->places.back())});
    return out;
}

}  // namespace

TempStreamRead readTempStream(const std::string& path, const std::vector<TempStreamLayout>& layouts,
                              std::int64_t maxRecords, const TempStreamChooser& choose) {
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
        fewest = std::min(fewest, std::max<std::int64_t>(0, length - 64) / recordBytes);
    }
    if (fewest > maxRecords) return tooMany(fewest);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && !file.readAtInPieces(0, bytes.data(), bytes.size())) {
        r.error = "The recovery stream could not be read (" + systemError(errno) + ")";
        return r;
    }
    // The log the stream is of: its name less ".temp" (a log whose title ends as a moved stream's
    // does), or less the "_Interrupted<n>" of a stream moved aside too.
    std::string plain = path.substr(path.find_last_of('/') + 1);
    if (plain.size() > 5) plain.resize(plain.size() - 5);
    const std::vector<std::string> logNames{tempStreamLogName(path), plain};
    const unsigned char* head = bytes.data();
    const bool marked =
        length >= static_cast<std::int64_t>(sizeof kMark) && std::memcmp(head, kMark, sizeof kMark) == 0;
    const std::size_t headerBytes = headerWithMark(head, length, kMark);
    // The start of a stream whose log was saved: its records are never this push's.
    const std::size_t doneBytes = headerWithMark(head, length, kDoneMark);
    const bool doneStart = doneBytes != 0;
    // Numbers whose records are known to be no push's of this stream: a done stream's, another log's.
    std::vector<std::uint32_t> notOurs;
    if (doneStart) notOurs.push_back(wordAt(head + 24));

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
    // More than one group may be this push's: the chooser picks one, else nothing is taken.
    auto chosen = [&](const RecordSlots& s, const std::vector<const Group*>& open) -> const Group* {
        std::vector<TempStreamGroup> listed = summaries(s, open);
        if (choose) {
            const std::optional<std::size_t> pick = choose(listed);
            if (pick && *pick < open.size()) return open[*pick];
        }
        r.groups = std::move(listed);
        r.error = kTwoPushes;
        return nullptr;
    };

    std::optional<HeaderLog> namedLog;
    if (headerBytes != 0) {
        const std::uint32_t format = wordAt(head + 8);
        if (format != kFormat && format != kFormatV2) {
            r.error = "The recovery stream was written by a newer version of the program (stream format " +
                      std::to_string(format) + "); this version cannot read it";
            return r;
        }
        if (format == kFormat) namedLog = headerLog(head, logNames);
    }
    if (namedLog && !namedLog->same) {
        // Another log's start (an earlier stream's bytes, whatever its layout): its records are never
        // this push's.
        r.otherLog = namedLog->name;
        notOurs.push_back(wordAt(head + 24));
    } else if (headerBytes != 0) {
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
        const RecordSlots s(bytes, r.layout, headerBytes);
        if (s.whole > maxRecords) return tooMany(s.whole);
        const std::uint32_t headerId = wordAt(head + 24);
        std::vector<Group> groups = groupsOf(s, {headerId});
        {
            // A header of format 2 names no log: with another group beside its own it may be an earlier
            // stream's start, and the groups are weighed as where no header names the push.
            const bool alone = std::none_of(groups.begin(), groups.end(), [&](const Group& g) {
                return g.confirmed && g.id != headerId;
            });
            if (namedLog || alone) {
                // The header names this push: its records are those written with its number, wherever
                // they lie; the records of any other number that more than one record confirms are
                // another stream's, left in this one's blocks by a power cut.
                const Owner o = ownerOf(groups, headerId, {});
                r.foreignPlaces = o.other;
                r.foreign = static_cast<std::int64_t>(o.other.size());
                keep(o.own, s.slots(), s.header, s.recordBytes, true);
                return r;
            }
            Owner o = ownerOf(groups, std::nullopt, {});
            const Group* pick = chosen(s, o.open);
            if (pick == nullptr) return r;
            o = ownerOf(groups, std::nullopt, {}, pick);
            r.foreignPlaces = o.other;
            r.foreign = static_cast<std::int64_t>(o.other.size());
            keep(o.own, s.slots(), s.header, s.recordBytes, true);
            return r;
        }
    }

    // No header of this push: the number of the header's remains (a damaged header), or else the
    // groups of records of a layout of the complete log, tell this push's.
    Owner best;
    std::size_t bestLayout = 0, bestHeader = kTempStreamHeaderBytes;
    std::vector<const Group*> open;
    std::vector<Group> openGroups;
    std::size_t openLayout = 0, openHeader = 0;
    std::int64_t done = 0;
    const bool anotherLog = !r.otherLog.empty();
    const bool damaged = marked && !anotherLog;
    for (const std::size_t size : {kTempStreamHeaderBytes, kTempStreamHeaderBytesV2}) {
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const RecordSlots s(bytes, layouts[i], size);
            std::vector<std::uint32_t> known = notOurs;
            if (!doneStart && !anotherLog && length >= static_cast<std::int64_t>(size))
                known.push_back(wordAt(head + 24));
            std::vector<Group> groups = groupsOf(s, known);
            const std::optional<std::uint32_t> named =
                doneStart || anotherLog ? std::nullopt : namedBy(s, groups);
            if (named) {
                // A header whose number was written over confirms the group its check holds with.
                for (Group& g : groups)
                    if (g.id == *named) g.confirmed = true;
            }
            Owner o = ownerOf(groups, named, notOurs);
            done = std::max(done, o.done);
            if (!o.open.empty()) {
                std::size_t records = 0, best = 0;
                for (const Group* g : o.open) records += g->places.size();
                for (const Group* g : open) best += g->places.size();
                if (records > best) {
                    // Kept with the groups they point into.
                    openGroups = std::move(groups);
                    open.clear();
                    for (const Group& g : openGroups)
                        if (g.confirmed && std::find(notOurs.begin(), notOurs.end(), g.id) == notOurs.end())
                            open.push_back(&g);
                    openLayout = i;
                    openHeader = size;
                }
                continue;
            }
            if (o.found && !o.own.empty() && (!best.found || o.own.size() > best.own.size())) {
                best = std::move(o);
                bestLayout = i;
                bestHeader = size;
            }
        }
    }
    if (!best.found && !open.empty()) {
        // More than one group may be this push's: the operator chooses, or nothing is taken.
        r.layout = layouts[openLayout];
        const RecordSlots s(bytes, r.layout, openHeader);
        const Group* pick = chosen(s, open);
        if (pick == nullptr) return r;
        r.error.clear();
        best = ownerOf(openGroups, std::nullopt, notOurs, pick);
        bestLayout = openLayout;
        bestHeader = openHeader;
    }
    const bool found = best.found;
    const std::int64_t startBytes = std::min<std::int64_t>(length, kTempStreamHeaderBytesV2);
    const bool zeroStart = allZero(head, static_cast<std::size_t>(startBytes));
    if (found || marked || doneStart) {
        r.layout = layouts[bestLayout];
        if (!found) {
            if (anotherLog)
                r.error = "The recovery stream starts with the header of another log's stream (" + r.otherLog +
                          ") and holds no record of this push's. A power cut can leave an earlier stream's "
                          "bytes at a stream's start; a stream renamed by hand keeps its log's name: give "
                          "it back its name (" + r.otherLog + ".temp) to recover it";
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
        r.start = doneStart || anotherLog ? TempStreamStart::OtherStream
                  : damaged || !zeroStart ? TempStreamStart::HeaderDamaged
                                          : TempStreamStart::HeaderLost;
        r.foreignPlaces = best.other;
        r.foreign = static_cast<std::int64_t>(best.other.size());
        const RecordSlots s(bytes, r.layout, bestHeader);
        if (s.whole > maxRecords) return tooMany(s.whole);
        keep(best.own, s.slots(), s.header, s.recordBytes, true);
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
    unsigned char head[kTempStreamHeaderBytes] = {};
    ssize_t got = 0;
    if (S_ISREG(st.st_mode)) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(sizeof head)));
        do {
            got = ::pread(fd, head, want, 0);
        } while (got < 0 && errno == EINTR);
    }
    const std::size_t size =
        got >= static_cast<ssize_t>(kTempStreamHeaderBytesV2) ? headerWithMark(head, got, kMark) : 0;
    if (size == 0) {
        ::close(fd);
        return true;  // no header of ours: nothing of it is taken for a stream's start
    }
    std::memcpy(head, kDoneMark, sizeof kDoneMark);
    writeInt32LE(head + size - 4, static_cast<std::int32_t>(crc32(0, head, size - 4)));
    if (!core::modTools::WriteAllAt(fd, head, size, 0)) return fail(errno);
    if (const int err = core::SyncFile(fd, core::SyncKind::Full); err != 0) return fail(err);
    if (::close(fd) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

}  // namespace logfiles
