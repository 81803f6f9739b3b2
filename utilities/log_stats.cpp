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
#include "core/ini_file.h"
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
    if (from >= text.size()) return 0;
    const double v = core::leadingNumber(text.substr(from, length));
    if (!(std::fabs(v) < 1.0e9)) return 0;
    return static_cast<int>(v);
}

// The digits at the start of text as a number (0 when there are none, as the
// old reading had it); -1 for more digits than a date field can hold.
int leadingDigits(std::string_view text) {
    int value = 0;
    for (std::size_t n = 0; n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])); ++n) {
        if (n >= 9) return -1;
        value = value * 10 + (text[n] - '0');
    }
    return value;
}

// Year, month and day of a "YYYY-MM-DD" text, field by field.
std::array<int, 3> fields(std::string_view date) {
    return {fieldValue(date, 0, 4), fieldValue(date, 5, 2), fieldValue(date, 8, 2)};
}

// <0, 0 or >0 as tested is before, inside or after bound; day "00" of tested matches.
int compareDate(std::string_view tested, std::string_view bound) {
    const auto t = fields(tested);
    const auto b = fields(bound);
    if (t[0] != b[0]) return t[0] < b[0] ? -1 : 1;
    if (t[1] != b[1]) return t[1] < b[1] ? -1 : 1;
    if (tested.size() >= 10 && tested.substr(8, 2) == "00") return 0;
    if (t[2] != b[2]) return t[2] < b[2] ? -1 : 1;
    return 0;
}

std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

// The day-month order of the dates of one catalogue, from the machine that wrote it: a
// first field above 12 can only be a day, a second one only a day too. Nullopt when
// every date reads both ways (the reader's own order is taken then).
std::optional<core::DateOrder> writerDateOrder(const std::vector<std::string>& dates) {
    for (const std::string& d : dates) {
        const std::string t = trim(d);
        if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) continue;
        // "2008-01-15" and the like say nothing of the order of day and month.
        std::size_t firstEnd = 0;
        while (firstEnd < t.size() && std::isdigit(static_cast<unsigned char>(t[firstEnd]))) ++firstEnd;
        if (firstEnd >= 3 || firstEnd >= t.size()) continue;
        const char sep = t[firstEnd];
        if (sep != '/' && sep != '.' && sep != '-') continue;
        const int first = leadingDigits(t);
        const int second = leadingDigits(std::string_view(t).substr(firstEnd + 1));
        if (first < 0 || second < 0) continue;
        if (first > 12 && second <= 12) return core::DateOrder::DMY;
        if (second > 12 && first <= 12) return core::DateOrder::MDY;
    }
    return std::nullopt;
}

std::string errorText(int number, const std::string& description) {
    return std::to_string(number) + " : " + description;
}

}  // namespace

void Accumulator::add(float depth) {
    ++count;
    total = total + depth;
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
        std::error_code fe;
        if (!entry.is_regular_file(fe)) continue;
        const std::string name = entry.path().filename().string();
        if (core::modTools::WildcardMatch(pattern, name)) names.push_back(name);
    }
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
        if (name.find('_') == std::string::npos) continue;
        std::string system = SystemOf(name);
        if (std::find(systems.begin(), systems.end(), system) == systems.end()) systems.push_back(std::move(system));
    }
    return systems;
}

bool DatePasses(std::string_view date, const Filters& filters) {
    if (filters.dateOn[0] && compareDate(date, filters.dateBound[0]) < 0) return false;
    if (filters.dateOn[1] && compareDate(date, filters.dateBound[1]) > 0) return false;
    return true;
}

std::string DateToIso(std::string_view text) {
    const auto d = core::regional::parseDate(trim(text));
    if (!d || (d->year == 1899 && d->month == 12 && d->day == 30 && trim(text).find(':') != std::string::npos))
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
    return buf;
}

bool CataloguePasses(std::string_view name, const Filters& filters) {
    const std::string system = SystemOf(name);
    if (system.empty()) return false;  // no system, no month: not a catalogue of ours
    if (!filters.allSystems &&
        std::find(filters.systems.begin(), filters.systems.end(), system) == filters.systems.end())
        return false;
    if (name.size() < kExtensionLength) return false;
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
    const float refusal = RefusalDepth(filters.refusalCutoff);
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    std::set<std::string> listed;
    for (const std::string& name : names) {
        listed.insert(base + name);
        if (!CataloguePasses(name, filters)) continue;
        if (const auto doc = catalogue(base + name, prompter)) accumulate(*doc, name, filters, refusal, prompter);
    }
    std::erase_if(parsed_, [&listed](const auto& entry) { return !listed.contains(entry.first); });
}

LogStats::Entries LogStats::entriesOf(const core::IniDocument& doc) {
    const std::vector<std::string> sections = doc.sectionNames();
    Entries entries;
    entries.reserve(sections.size());
    for (const std::string& section : sections) {
        Entry e;
        e.section = section;
        e.start = doc.value(section, "Time_Start").value_or("");
        e.depth = doc.value(section, "Depth_Max_Ft").value_or("");
        const std::string mode = doc.value(section, "Mode").value_or("");
        for (std::size_t i = 0; i < kModeCaptions.size(); ++i)
            if (mode == kModeCaptions[i]) e.mode = static_cast<std::int8_t>(i);
        e.emulated = core::asciiLower(doc.value(section, "Emulate").value_or("")) == "true";
        entries.push_back(std::move(e));
    }
    return entries;
}

std::shared_ptr<const LogStats::Entries> LogStats::catalogue(const std::string& path, core::Prompter& prompter) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const auto modified = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    if (!ec) {
        const auto it = parsed_.find(path);
        if (it != parsed_.end() && it->second.size == size && it->second.modified == modified)
            return it->second.entries;
    }
    parsed_.erase(path);
    std::string bytes;
    std::string error;
    if (!modFileIO::ReadRegularFile(path, kMaxCatalogueBytes, bytes, error)) {
        prompter.info(errorText(53, "File not found: " + path), {}, core::MessageIcon::Exclamation);
        return nullptr;
    }
    // The text and its parsed lines go once the entries are taken out.
    auto entries = std::make_shared<const Entries>(entriesOf(core::IniDocument(bytes, true)));
    if (!ec) parsed_[path] = Parsed{size, modified, entries};
    return entries;
}

void LogStats::LogCatalog_Accumulate(std::string_view bytes, const std::string& name, const Filters& filters,
                                     float refusalDepth, core::Prompter& prompter) {
    accumulate(entriesOf(core::IniDocument(bytes, true)), name, filters, refusalDepth, prompter);
}

void LogStats::accumulate(const Entries& entries, const std::string& name, const Filters& filters,
                          float refusalDepth, core::Prompter& prompter) {
    const bool dated = filters.dateOn[0] || filters.dateOn[1];

    // The catalogue may come from a machine with the other day-month order.
    std::optional<core::ScopedRegionalConvention> order;
    if (dated) {
        std::vector<std::string> starts;
        starts.reserve(entries.size());
        for (const Entry& e : entries) starts.push_back(e.start);
        if (const auto o = writerDateOrder(starts); o && *o != core::regional::current().dateOrder) {
            core::RegionalConvention c = core::regional::current();
            c.dateOrder = *o;
            order.emplace(c);
        }
    }

    for (const Entry& e : entries) {
        const auto fail = [&](const std::string& key, const std::string& text) {
            prompter.info(errorText(13, "Type mismatch: " + name + ", [" + e.section + "] " + key + "=" + text), {},
                          core::MessageIcon::Exclamation);
        };
        if (dated) {
            const std::string iso = DateToIso(e.start);
            if (iso.empty()) {
                fail("Time_Start", e.start);
                return;
            }
            if (!DatePasses(iso, filters)) continue;
        }
        if (filters.excludeEmulations && e.emulated) continue;
        if (e.mode < 0 || !filters.modes[static_cast<std::size_t>(e.mode)]) continue;

        const auto depth = core::regional::parseNumber(e.depth);
        if (!depth) {
            fail("Depth_Max_Ft", e.depth);
            return;
        }
        const float d = static_cast<float>(*depth);
        all.add(d);
        if (d > refusalDepth) nonRefusal.add(d);
    }
}

Figures LogStats::figures() const {
    Figures f;
    const auto fill = [&f](const Accumulator& a, int count, int total, int minimum, int maximum, int average) {
        const double divisor = a.count == 0 ? 1.0 : static_cast<double>(a.count);
        const double minFt = a.count == 0 ? 0.0 : static_cast<double>(a.minimum);
        const double avg = static_cast<double>(a.total) / divisor;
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
    fill(all, 8, 0, 2, 4, 6);
    fill(nonRefusal, 18, 9, 11, 13, 15);
    f.box[17] = std::to_string(all.count - nonRefusal.count);
    return f;
}

std::string SaveText(const Figures& figures, const std::string& refusalText) {
    const auto& b = figures.box;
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
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace utilities::logstats
