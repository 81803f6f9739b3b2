/*
 * Turns monthly catalogue files into depth figures in feet and metres. Stats_Compute resets the
 * two tallies, skips names by system and month, has catalogue() fetch each remaining file's parsed
 * entries, and passes them to accumulate, which filters the single logs and adds their depths.
 * entriesOf does the parsing in one pass and keeps only the texts the figures need. Parsed entries
 * stay in parsed_ under their path, so both the path's spelling and the file's size and time
 * decide whether a file is read again. figures() then formats the tallies into numbered boxes, and
 * SaveText lays those boxes out as text.
 */
#include "utilities/log_stats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/codepage.h"
#include "core/number_text.h"
#include "core/prompter.h"
#include "core/regional.h"
#include "logfiles/file_io.h"

namespace utilities::logstats {

namespace {

constexpr std::size_t kExtensionLength = 8;  // ".lif.log" and ".clr.log"
// A monthly catalogue holds a few kilobytes; anything this large is no catalogue.
constexpr std::size_t kMaxCatalogueBytes = std::size_t{256} << 20;

// The value of a run of digits (a field of a date text); anything else reads
// as 0, a number too large for any date field ("2e31") as well.
int fieldValue(std::string_view text, std::size_t from, std::size_t length) {
    // A date shorter than the field's position, such as "2008-05" asked for its day, gives 0 here,
    // and substr is not called with a start beyond the text.
    if (from >= text.size()) return 0;
    const double v = core::leadingNumber(text.substr(from, length));
    // Written as a negated "less than" so that NaN is refused too; converting such a value, or one
    // beyond int, would be undefined.
    if (!(std::fabs(v) < 1.0e9)) return 0;
    return static_cast<int>(v);
}

// The digits at the start of text as a number (0 when there are none, as the
// old reading had it); -1 for more digits than a date field can hold.
int leadingDigits(std::string_view text) {
    int value = 0;
    for (std::size_t n = 0; n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])); ++n) {
        // Nine digits fit an int whatever they are; a tenth could overflow it, so the count is cut
        // here before the multiplication.
        if (n >= 9) return -1;
        value = value * 10 + (text[n] - '0');
    }
    return value;
}

// Year, month and day of a "YYYY-MM-DD" text, field by field.
std::array<int, 3> fields(std::string_view date) {
    // The separators at positions 4 and 7 are skipped unread, so the fields must stand at these
    // fixed places.
    return {fieldValue(date, 0, 4), fieldValue(date, 5, 2), fieldValue(date, 8, 2)};
}

// <0, 0 or >0 as tested is before, inside or after bound; day "00" of tested matches.
int compareDate(std::string_view tested, std::string_view bound) {
    const auto t = fields(tested);
    const auto b = fields(bound);
    if (t[0] != b[0]) return t[0] < b[0] ? -1 : 1;
    if (t[1] != b[1]) return t[1] < b[1] ? -1 : 1;
    // Catalogue names carry no day, so CataloguePasses asks with "00". "2008-05-00" against a
    // bound of "2008-05-20" gives 0: the month stays in, and accumulate tests the days of its logs
    // one by one.
    if (tested.size() >= 10 && tested.substr(8, 2) == "00") return 0;
    if (t[2] != b[2]) return t[2] < b[2] ? -1 : 1;
    return 0;
}

// Returns a copy rather than a view, so the result may outlive the text passed in. A text of
// nothing but blanks gives an empty string.
std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

// The day-month order of a catalogue's dates, from the machine that wrote it: a
// first field above 12 can only be a day, a second one only a day too. Nullopt when
// every date reads both ways (the reader's own order is taken then).
std::optional<core::DateOrder> writerDateOrder(std::string_view date) {
    const std::string t = trim(date);
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
    // "2008-01-15" and the like say nothing of the order of day and month.
    std::size_t firstEnd = 0;
    while (firstEnd < t.size() && std::isdigit(static_cast<unsigned char>(t[firstEnd]))) ++firstEnd;
    // Three or more leading digits are taken as a year, and digits up to the end leave no
    // separator to look at; this check also keeps t[firstEnd] inside the text.
    if (firstEnd >= 3 || firstEnd >= t.size()) return std::nullopt;
    const char sep = t[firstEnd];
    if (sep != '/' && sep != '.' && sep != '-') return std::nullopt;
    const int first = leadingDigits(t);
    const int second = leadingDigits(std::string_view(t).substr(firstEnd + 1));
    if (first < 0 || second < 0) return std::nullopt;
    // "25/03/2008" gives first 25 and second 3, so DMY; "03/25/2008" gives MDY. "03/04/2008" fits
    // both orders, and two fields above 12 fit neither, so both fall through to nullopt.
    if (first > 12 && second <= 12) return core::DateOrder::DMY;
    if (second > 12 && first <= 12) return core::DateOrder::MDY;
    return std::nullopt;
}

// The catalogue text as the INI reader sees it: blanks are spaces and tabs; a
// line ends with LF (a CR before it, or at the very end, is no part of it).
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A key's value: trimmed, and without quotes that enclose it.
std::string_view valueText(std::string_view raw) {
    std::string_view v = trimBlanks(raw);
    // The size test keeps a lone quote from being taken as both ends. One pair is removed, and
    // blanks inside it stay part of the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

// Orders section names so that equal names in different letter case become neighbours. Bytes are
// compared unsigned, which puts those above 0x7F after ASCII, and a name that is the start of a
// longer one comes first.
bool lessNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(core::asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(core::asciiLower(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string errorText(int number, const std::string& description) {
    return std::to_string(number) + " : " + description;
}

}  // namespace

void Accumulator::add(float depth) {
    ++count;
    total = total + depth;
    // The maximum starts at 0 and the minimum at 999999, so the extremes mean something only once
    // count is above 0; figures() checks for that.
    if (depth > maximum) maximum = depth;
    if (depth < minimum) minimum = depth;
}

std::vector<std::string> Folder_Scan(const std::string& folder, bool includeColor) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return names;
    const char* pattern = includeColor ? "*.*.log" : "*.lif.log";
    for (const auto& entry : it) {
        // The error code belongs to one entry: a file whose type cannot be found out is skipped
        // and the scan goes on.
        std::error_code fe;
        if (!entry.is_regular_file(fe)) continue;
        const std::string name = entry.path().filename().string();
        if (core::modTools::WildcardMatch(pattern, name)) names.push_back(name);
    }
    // A directory iterator promises no order, so sorting gives the same list, and the same order
    // of systems, on each scan.
    std::sort(names.begin(), names.end());
    return names;
}

std::string SystemOf(std::string_view catalogueName) {
    const auto u = catalogueName.find('_');
    if (u == std::string_view::npos) return {};
    return std::string(catalogueName.substr(0, u));
}

std::vector<std::string> LogCatalog_Register(const std::vector<std::string>& names) {
    std::vector<std::string> systems;
    for (const std::string& name : names) {
        // SystemOf gives an empty text both for a name without "_" and for a unit without a name;
        // this test keeps the first kind from being registered as the second.
        if (name.find('_') == std::string::npos) continue;
        std::string system = SystemOf(name);
        // A linear search rather than a set keeps the order in which the systems first appear.
        // Letter case counts, here as in CataloguePasses.
        if (std::find(systems.begin(), systems.end(), system) == systems.end()) systems.push_back(std::move(system));
    }
    return systems;
}

bool DatePasses(std::string_view date, const Filters& filters) {
    // Both bounds are inclusive, since a result of 0 passes either test, and a bound that is not
    // ticked is not looked at.
    if (filters.dateOn[0] && compareDate(date, filters.dateBound[0]) < 0) return false;
    if (filters.dateOn[1] && compareDate(date, filters.dateBound[1]) > 0) return false;
    return true;
}

std::string DateToIso(std::string_view text) {
    const auto d = core::regional::parseDate(trim(text));
    // 30 December 1899 is day zero of OLE Automation dates, the day a bare time carries there.
    // With a colon in the text it is refused like a text that is no date; without one it is
    // accepted as a date.
    if (!d || (d->year == 1899 && d->month == 12 && d->day == 30 && trim(text).find(':') != std::string::npos))
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
    return buf;
}

bool CataloguePasses(std::string_view name, const Filters& filters) {
    // A name without "_" has no month either: not a catalogue of ours. One whose system is empty
    // ("_2026_12.clr.log": a unit without a name) is a catalogue like any other.
    if (name.find('_') == std::string_view::npos) return false;
    if (!filters.allSystems &&
        std::find(filters.systems.begin(), filters.systems.end(), SystemOf(name)) == filters.systems.end())
        return false;
    if (name.size() < kExtensionLength) return false;
    // "Rig_2026_12.lif.log" loses its 8 last characters, the last 7 of the rest are "2026_12", and
    // the lines below make "2026-12-00" of them. Taking the month from the end lets the system
    // name have any length.
    const std::string_view stem = name.substr(0, name.size() - kExtensionLength);
    const std::string_view month = stem.size() >= 7 ? stem.substr(stem.size() - 7) : stem;
    std::string date(month);
    if (date.size() >= 5) date[4] = '-';
    date += "-00";
    return DatePasses(date, filters);
}

float RefusalDepth(std::string_view text) {
    return static_cast<float>(core::leadingNumber(text));
}

void LogStats::Stats_Reset() {
    all = Accumulator{};
    nonRefusal = Accumulator{};
}

void LogStats::Stats_Compute(const std::string& folder, const std::vector<std::string>& names,
                             const Filters& filters, core::Prompter& prompter) {
    Stats_Reset();
    // The cutoff text is read once, ahead of the loop, so each catalogue is measured against the
    // same depth.
    const float refusal = RefusalDepth(filters.refusalCutoff);
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    std::set<std::string> listed;
    for (const std::string& name : names) {
        // Noted before the filter is asked: a catalogue the filters leave out now keeps its parsed
        // entries for a later call with other filters.
        listed.insert(base + name);
        if (!CataloguePasses(name, filters)) continue;
        // A null result means catalogue() has already told the user, so the loop goes on with the
        // next name.
        if (const auto doc = catalogue(base + name, prompter)) accumulate(*doc, name, filters, refusal, prompter);
    }
    // Drops entries of paths that names no longer holds, so changing folders does not let the kept
    // catalogues pile up.
    std::erase_if(parsed_, [&listed](const auto& entry) { return !listed.contains(entry.first); });
}

LogStats::Entries LogStats::entriesOf(std::string_view bytes) {
    // One pass over the lines: each section with the first line of each key the
    // figures read (raw Windows-1252 text, pointing into bytes).
    enum Key { kStart, kDepth, kMode, kEmulate, kKeys };
    static constexpr std::array<std::string_view, kKeys> kNames{"Time_Start", "Depth_Max_Ft", "Mode", "Emulate"};
    struct Section {
        std::string_view name;
        std::array<std::string_view, kKeys> value{};
        unsigned found = 0;
    };
    std::vector<Section> sections;
    // A guess at one section per 256 bytes to save regrowth; it sets no limit.
    sections.reserve(bytes.size() / 256 + 1);
    Section* open = nullptr;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        std::string_view line = bytes.substr(pos, end - pos);
        pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // "[A]" has its bracket at 2, so one character is taken; with no closing bracket the
            // length is npos and the rest of the line is the name.
            sections.push_back({trimBlanks(line.substr(1, close == std::string_view::npos ? close : close - 1)), {}, 0});
            // push_back may move the sections and leave the old pointer dangling, so open is set
            // anew after each one.
            open = &sections.back();
            continue;
        }
        // Lines ahead of the first header belong to no section. Once all the found bits are set,
        // later lines cannot matter because the first line of a key wins.
        if (open == nullptr || open->found == (1u << kKeys) - 1) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = trimBlanks(line.substr(0, eq));
        for (std::size_t k = 0; k < kKeys; ++k)
            if ((open->found >> k & 1u) == 0 && core::asciiEqualNoCase(name, kNames[k])) {
                open->value[k] = valueText(line.substr(eq + 1));
                open->found |= 1u << k;
                break;
            }
    }

    // Of sections of one name, the first.
    std::vector<std::uint32_t> order(sections.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // std::sort is not stable, so equal names are ordered by index. That puts the first section of
    // a name ahead of its repeats, and the loop below marks each one that equals its neighbour
    // before it. Sorting indexes leaves the sections in file order.
    std::sort(order.begin(), order.end(), [&sections](std::uint32_t a, std::uint32_t b) {
        const std::string_view x = sections[a].name, y = sections[b].name;
        if (lessNoCase(x, y)) return true;
        if (lessNoCase(y, x)) return false;
        return a < b;
    });
    std::vector<bool> repeated(sections.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i)
        repeated[order[i]] = core::asciiEqualNoCase(sections[order[i - 1]].name, sections[order[i]].name);

    Entries entries;
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!repeated[i])
            textBytes += sections[i].name.size() + sections[i].value[kStart].size() + sections[i].value[kDepth].size();
    entries.text.reserve(textBytes);
    entries.list.reserve(sections.size());
    // Appends a text and returns its offset and length. Offsets stay right when the string grows
    // or the Entries are moved, where views into it could dangle.
    const auto keep = [&entries](std::string_view cp1252) {
        Span s;
        s.at = static_cast<std::uint32_t>(entries.text.size());
        if (std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            entries.text += cp1252;
        else
            entries.text += core::cp1252ToUtf8(cp1252);
        // Measured after the conversion, because a Windows-1252 byte above 0x7F takes more than
        // one byte in UTF-8.
        s.size = static_cast<std::uint32_t>(entries.text.size() - s.at);
        return s;
    };
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (repeated[i]) continue;
        const Section& sec = sections[i];
        Entry e;
        e.section = keep(sec.name);
        e.start = keep(sec.value[kStart]);
        e.depth = keep(sec.value[kDepth]);
        // Windows-1252 and UTF-8 agree on ASCII, the captions' letters.
        for (std::size_t m = 0; m < kModeCaptions.size(); ++m)
            if (sec.value[kMode] == kModeCaptions[m]) e.mode = static_cast<std::int8_t>(m);
        // A section without an Emulate line has an empty value here and counts as not emulated;
        // one whose Mode matched no caption keeps -1 and is never counted by accumulate.
        e.emulated = core::asciiEqualNoCase(sec.value[kEmulate], "true");
        entries.list.push_back(e);
    }
    return entries;
}

std::shared_ptr<const LogStats::Entries> LogStats::catalogue(const std::string& path, core::Prompter& prompter) {
    std::error_code ec;
    // Size and time are taken before the file is read, so a later write that alters either shows
    // as a difference at the next call.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const auto modified = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    if (!ec) {
        const auto it = parsed_.find(path);
        if (it != parsed_.end() && it->second.size == size && it->second.modified == modified)
            return it->second.entries;
    }
    // Removed before reading, so a read that fails leaves no outdated entries behind.
    parsed_.erase(path);
    std::string bytes;
    std::string error;
    if (!modFileIO::ReadRegularFile(path, kMaxCatalogueBytes, bytes, error)) {
        prompter.info(errorText(53, "File not found: " + path), {}, core::MessageIcon::Exclamation);
        return nullptr;
    }
    // The text goes once the entries are taken out.
    auto entries = std::make_shared<const Entries>(entriesOf(bytes));
    // Without a size and time there would be nothing to compare next time, so such a catalogue is
    // used but not kept.
    if (!ec) parsed_[path] = Parsed{size, modified, entries};
    return entries;
}

void LogStats::LogCatalog_Accumulate(std::string_view bytes, const std::string& name, const Filters& filters,
                                     float refusalDepth, core::Prompter& prompter) {
    // Adds to the tallies as they stand, without resetting them or touching parsed_; call
    // Stats_Reset first for figures of this text alone.
    accumulate(entriesOf(bytes), name, filters, refusalDepth, prompter);
}

void LogStats::accumulate(const Entries& entries, const std::string& name, const Filters& filters,
                          float refusalDepth, core::Prompter& prompter) {
    const bool dated = filters.dateOn[0] || filters.dateOn[1];

    // The catalogue may come from a machine with the other day-month order.
    std::optional<core::ScopedRegionalConvention> order;
    if (dated) {
        // The first start date that can be read only one way settles the order for the whole
        // catalogue: after "25/03/2008", a "03/04/2008" in the same file is 3 April.
        std::optional<core::DateOrder> o;
        for (const Entry& e : entries.list)
            if ((o = writerDateOrder(entries[e.start]))) break;
        if (o && *o != core::regional::current().dateOrder) {
            // Copying the current convention and changing the date order alone leaves the decimal
            // sign as it was for the depths read below.
            core::RegionalConvention c = core::regional::current();
            c.dateOrder = *o;
            order.emplace(c);
        }
    }

    for (const Entry& e : entries.list) {
        const auto fail = [&](const std::string& key, std::string_view text) {
            prompter.info(errorText(13, "Type mismatch: " + name + ", [" + std::string(entries[e.section]) + "] " +
                                            key + "=" + std::string(text)),
                          {}, core::MessageIcon::Exclamation);
        };
        // Dates are parsed only when a bound is ticked, so with both off an unreadable Time_Start
        // stops nothing.
        if (dated) {
            const std::string iso = DateToIso(entries[e.start]);
            if (iso.empty()) {
                fail("Time_Start", entries[e.start]);
                return;
            }
            if (!DatePasses(iso, filters)) continue;
        }
        if (filters.excludeEmulations && e.emulated) continue;
        // The test for -1 must come first, since the mode is used as an index right after it.
        if (e.mode < 0 || !filters.modes[static_cast<std::size_t>(e.mode)]) continue;

        // Read after the filters, so a bad depth in a log they leave out neither raises a message
        // nor ends the catalogue.
        const auto depth = core::regional::parseNumber(entries[e.depth]);
        if (!depth) {
            fail("Depth_Max_Ft", entries[e.depth]);
            return;
        }
        const float d = static_cast<float>(*depth);
        all.add(d);
        // Strictly deeper: with a cutoff of 4, a log of exactly 4 ft counts as a refusal.
        if (d > refusalDepth) nonRefusal.add(d);
    }
}

Figures LogStats::figures() const {
    Figures f;
    const auto fill = [&f](const Accumulator& a, int count, int total, int minimum, int maximum, int average) {
        // With no logs the divisor 1 gives an average of 0, and the next line shows 0 in place of
        // the starting minimum 999999.
        const double divisor = a.count == 0 ? 1.0 : static_cast<double>(a.count);
        const double minFt = a.count == 0 ? 0.0 : static_cast<double>(a.minimum);
        const double avg = static_cast<double>(a.total) / divisor;
        // Each value fills two neighbouring boxes, feet and then metres, so the box numbers given
        // to fill are those of the feet.
        const auto put = [&f](int box, double ft, const char* pattern) {
            f.box[static_cast<std::size_t>(box)] = core::regional::formatNumber(ft, pattern);
            f.box[static_cast<std::size_t>(box + 1)] = core::regional::formatNumber(ft * 0.3048, pattern);
        };
        f.box[static_cast<std::size_t>(count)] = std::to_string(a.count);
        put(total, static_cast<double>(a.total), "#0");
        put(minimum, minFt, "#0.0");
        put(maximum, static_cast<double>(a.maximum), "#0.0");
        put(average, avg, "#0.0");
    };
    // Depths of 3, 10 and 20 ft with a cutoff of 4 give box 8 "3" and box 0 "33"; the second tally
    // gives box 18 "2", box 9 "30" and an average of 15 ft in box 15. Box 17 is then 3 - 2 = 1
    // refusal.
    fill(all, 8, 0, 2, 4, 6);
    fill(nonRefusal, 18, 9, 11, 13, 15);
    f.box[17] = std::to_string(all.count - nonRefusal.count);
    return f;
}

std::string SaveText(const Figures& figures, const std::string& refusalText) {
    // The box numbers used below must match those figures() passes to fill; a change to one needs
    // the same change in the other.
    const auto& b = figures.box;
    // A std::string rather than a literal, because two literals cannot be joined with "+".
    const std::string T = "\t";
    const std::string lines[16] = {
        "---- All Files ----",
        "Total Logs" + T + b[8],
        "Stat" + T + "Ft" + T + "M",
        "Total Depth" + T + b[0] + T + b[1],
        "Min Depth" + T + b[2] + T + b[3],
        "Max Depth" + T + b[4] + T + b[5],
        "Avg Depth" + T + b[6] + T + b[7],
        "---- Excluding Refusals ----",
        "Refusal Depth" + T + refusalText + " ft",
        "Total Refusals" + T + b[17],
        "Total Non-Refusals" + T + b[18],
        "Stat" + T + "Ft" + T + "M",
        "Total Depth" + T + b[9] + T + b[10],
        "Min Depth" + T + b[11] + T + b[12],
        "Max Depth" + T + b[13] + T + b[14],
        "Avg Depth" + T + b[15] + T + b[16],
    };
    std::string out;
    // refusalText goes out as it was given, so the saved line shows the text of the box and not
    // the number read from it.
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace utilities::logstats
