#pragma once
// Footage statistics over the monthly log catalogues ("<system>_YYYY_MM.lif.log",
// ".clr.log"): which catalogues a folder holds, which systems they name, and the
// totals, extremes and averages of the maximum depths of the logs that pass the
// filters, over all logs and over the logs deeper than a refusal depth. No raw log
// is opened. The window frmLogStats binds its controls to this.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class Prompter;
}

namespace utilities::logstats {

// The captions of the mode boxes, in box order (a log's "Mode" text must equal one).
inline constexpr std::array<const char*, 3> kModeCaptions = {"ZANTO", "Dravlin", "Color"};

// One running tally of maximum depths (ft).
struct Accumulator {
    std::int32_t count = 0;
    float total = 0.0f;
    float minimum = 999999.0f;
    float maximum = 0.0f;
    void add(float depth);
};

// What the filter frame holds.
struct Filters {
    bool allSystems = true;
    std::vector<std::string> systems;  // captions of the ticked system boxes
    std::array<bool, 3> modes{true, true, true};  // ZANTO, Dravlin, Color
    std::array<bool, 2> dateOn{false, false};     // lower, upper bound ticked
    std::array<std::string, 2> dateBound{"2008-01-01", "2008-12-31"};
    bool excludeEmulations = false;
    std::string refusalCutoff = "4";  // the text of the refusal box
};

// The catalogue names in a folder, sorted by name: "*.lif.log", or "*.*.log" when
// colour logs are included. Names only, no folder. An unreadable folder gives none.
std::vector<std::string> Folder_Scan(const std::string& folder, bool includeColor);

// The system of a catalogue name: the text before its first "_". Empty for a unit
// without a name ("_2026_12.lif.log") and for a name without "_" (no catalogue of
// ours: it is skipped).
std::string SystemOf(std::string_view catalogueName);

// One entry per system, in the order the names first give them (the unit without a
// name as ""); names without "_" are skipped.
std::vector<std::string> LogCatalog_Register(const std::vector<std::string>& names);

// Whether a "YYYY-MM-DD" date passes the ticked bounds. Fields are compared as
// numbers, year, then month, then day; a tested day "00" matches any bound of the
// same year and month.
bool DatePasses(std::string_view date, const Filters& filters);

// A date text typed by the user or read from a catalogue (any common form, in the
// reader's or another machine's convention) as "YYYY-MM-DD"; empty when it is no date.
std::string DateToIso(std::string_view text);

// The nineteen figure boxes (index = box number) and the counts behind them.
struct Figures {
    std::array<std::string, 19> box;
};

class LogStats {
public:
    Accumulator all;         // every passing log
    Accumulator nonRefusal;  // passing logs deeper than the refusal depth

    void Stats_Reset();
    // Resets, then reads every catalogue of names (in folder) that passes the catalogue
    // filters. A catalogue that cannot be read, or holds a date or depth that is no
    // value, is reported through prompter and its reading ends there; what it added
    // before stays counted. What the figures need of each catalogue is kept between
    // calls and read again only when its size or modification time changed, so a
    // change of filters alone opens no file.
    void Stats_Compute(const std::string& folder, const std::vector<std::string>& names, const Filters& filters,
                       core::Prompter& prompter);
    // One catalogue's text (its bytes as on disk); errors as above, name used in the message.
    void LogCatalog_Accumulate(std::string_view bytes, const std::string& name, const Filters& filters,
                               float refusalDepth, core::Prompter& prompter);

    // The boxes' texts, formatted with the regional decimal sign.
    Figures figures() const;

private:
    // What the figures need of one log of a catalogue: the texts the filters
    // test and the depth, nothing else of its section. The texts lie one after
    // the other in one string per catalogue.
    struct Span {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    struct Entry {
        Span section;           // its section name, for a message
        Span start;             // Time_Start
        Span depth;             // Depth_Max_Ft
        std::int8_t mode = -1;  // index of its Mode among kModeCaptions, -1 for none
        bool emulated = false;  // Emulate is "true" (any letter case)
    };
    struct Entries {
        std::string text;  // UTF-8
        std::vector<Entry> list;
        std::string_view operator[](Span s) const { return std::string_view(text).substr(s.at, s.size); }
    };
    struct Parsed {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const Entries> entries;
    };
    std::map<std::string, Parsed> parsed_;  // by path

    // The entries of a catalogue's bytes, read by the rules of the INI reader
    // (core::IniDocument over the whole text): of sections of one name (any
    // letter case) the first, of keys of one name in it the first line.
    static Entries entriesOf(std::string_view bytes);
    // The entries of the catalogue at path, read again when it changed; null
    // (with the message given) when it cannot be read.
    std::shared_ptr<const Entries> catalogue(const std::string& path, core::Prompter& prompter);
    void accumulate(const Entries& entries, const std::string& name, const Filters& filters, float refusalDepth,
                    core::Prompter& prompter);
};

// Whether a catalogue passes the system and month filters. With "All Systems" ticked
// every catalogue passes the system filter, the one of a unit without a name too.
bool CataloguePasses(std::string_view name, const Filters& filters);

// The refusal depth from the text of its box: the number at its start, "." decimal
// sign; no number gives 0.
float RefusalDepth(std::string_view text);

// The saved figures: sixteen lines, each ended by CR LF.
std::string SaveText(const Figures& figures, const std::string& refusalText);

}  // namespace utilities::logstats
