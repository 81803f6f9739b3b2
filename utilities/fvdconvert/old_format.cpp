#include "utilities/fvdconvert/old_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/ascii_text.h"
#include "core/log_arrays.h"
#include "core/number_text.h"
#include "logfiles/file_io.h"

namespace utilities::fvdconvert {

namespace fs = std::filesystem;

std::string ReadError::message() const {
    if (line > 0) return file + ", line " + std::to_string(line) + ": " + reason;
    return file + ": " + reason;
}

namespace {

std::string trimBlanks(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string trimWhite(std::string_view s) {
    const char* ws = " \t";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// Side files (".PID", ".PST", ".info", ".plot") are a few lines of text; one
// larger than this is not a side file of an old log and is not read.
constexpr std::uintmax_t kMaxSideFileBytes = std::uintmax_t{16} << 20;

// The lines of a text file (CR LF, LF or CR ended); nullopt when it cannot be
// read or is larger than a side file can be.
std::optional<std::vector<std::string>> readLines(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec || size > kMaxSideFileBytes) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// The lines of an ".fvd", one at a time (CR LF, LF or CR ended), so that only
// one row is held as text while the file is read.
class LineReader {
public:
    enum class Status { Line, End, TooLong, Failed };

    explicit LineReader(const fs::path& p) : in_(p, std::ios::binary) {}
    bool isOpen() const { return static_cast<bool>(in_); }
    // 1-based number of the line last returned (or refused).
    int number() const { return number_; }

    // The next line into `line`; TooLong when it runs past maxLen characters,
    // or holds a field (a run between TAB characters) of more than maxField.
    Status next(std::string& line, std::size_t maxLen, std::size_t maxField = std::string::npos) {
        line.clear();
        bool any = false;
        std::size_t field = 0;
        for (;;) {
            if (pos_ == end_ && !fill()) {
                if (failed_) return Status::Failed;
                if (!any) return Status::End;
                ++number_;
                return Status::Line;
            }
            const char c = buf_[pos_++];
            const bool lfOfCrLf = skipLf_ && c == '\n';
            skipLf_ = false;
            if (lfOfCrLf) continue;
            any = true;
            if (c == '\n' || c == '\r') {
                skipLf_ = c == '\r';
                ++number_;
                return Status::Line;
            }
            field = c == '\t' ? 0 : field + 1;
            if (line.size() >= maxLen || field > maxField) {
                ++number_;
                return Status::TooLong;
            }
            line += c;
        }
    }

private:
    bool fill() {
        if (failed_ || !in_) return false;
        in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        if (in_.bad()) failed_ = true;
        end_ = static_cast<std::size_t>(in_.gcount());
        pos_ = 0;
        return end_ > 0;
    }

    std::ifstream in_;
    std::array<char, 1 << 16> buf_{};
    std::size_t pos_ = 0, end_ = 0;
    bool skipLf_ = false, failed_ = false;
    int number_ = 0;
};

ReadError fault(const fs::path& p, int line, std::string reason) {
    return ReadError{p.string(), line, std::move(reason)};
}

std::optional<float> number(std::string_view field) {
    const auto v = core::parseDouble(field);
    if (!v) return std::nullopt;
    const double d = *v;
    if (std::fabs(d) > 3.0e38) return std::nullopt;
    return static_cast<float>(d);
}

std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto t = line.find('\t', start);
        out.emplace_back(line.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start));
        if (t == std::string_view::npos) break;
        start = t + 1;
    }
    return out;
}

// The rate column: a window of the last three depth changes (x 0.7 x 12), 0.5 each at the start.
std::vector<float> rates(const std::vector<float>& depth) {
    std::vector<float> out(depth.size());
    float r0 = 0.5f, r1 = 0.5f, r2 = 0.5f;
    for (std::size_t i = 0; i < depth.size(); ++i) {
        if (i > 0) {
            r0 = r1;
            r1 = r2;
            r2 = (depth[i] - depth[i - 1]) * 0.7f * 12.0f;
        }
        out[i] = (r0 + r1 + r2) / 3.0f;
    }
    return out;
}

// What an ".fvd" can hold. A log has at most kMaxLogPoints points, and its
// waveform table at most kMaxWaveTableBytes (the bound a recorded log keeps
// too); every number of the old files is a volt, ns or depth value printed in
// at most 14 characters, so kFieldBytes per field, with its separator, blank
// padding and line end, is more than any row of an old log needs. A file
// larger than a full log written that way is not an old log's data file, and
// a row longer than such a row is not one of its rows.
constexpr std::uintmax_t kFieldBytes = 32;
constexpr std::uintmax_t kMaxWaveTableBytes = std::uintmax_t{1} << 30;
// The label field that opens the time row.
constexpr std::size_t kMaxLabelBytes = 256;

// The most data rows a log of `samples` samples per waveform holds.
std::uintmax_t maxRows(std::uintmax_t samples) {
    return std::min<std::uintmax_t>(static_cast<std::uintmax_t>(core::kMaxLogPoints),
                                    kMaxWaveTableBytes / sizeof(float) / std::max<std::uintmax_t>(samples, 1));
}

// The longest row of `samples` samples and its depth.
std::size_t maxRowBytes(std::uintmax_t samples) { return static_cast<std::size_t>((samples + 1) * kFieldBytes); }

std::string megabytes(std::uintmax_t bytes) {
    return std::to_string((bytes + (std::uintmax_t{1} << 20) - 1) >> 20) + " MB";
}

// Refuses a file larger than a full log of `samples` samples per waveform
// (`headerRows` rows before the data) can be, before any of its data is read.
std::optional<ReadError> checkFileSize(const fs::path& p, std::uintmax_t samples, std::uintmax_t headerRows) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec) return fault(p, 0, "the file cannot be read");
    const std::uintmax_t most = (maxRows(samples) + headerRows) * (samples + 1) * kFieldBytes;
    if (size <= most) return std::nullopt;
    return fault(p, 0,
                 "the file holds " + megabytes(size) + ", more than an old log of " + std::to_string(samples) +
                     " samples per waveform can hold (" + megabytes(most) + "); it is not an old log's data file");
}

// A row of data is taken only with all its samples, and only up to the most
// points a log holds: the waveform storage grows with the rows kept, never
// from a count the file merely claims.
std::optional<ReadError> checkRow(const fs::path& p, int line, const std::vector<std::string>& fields,
                                  std::size_t first, std::size_t count, std::size_t kept) {
    if (kept >= static_cast<std::size_t>(core::kMaxLogPoints))
        return fault(p, line,
                     "more than " + std::to_string(core::kMaxLogPoints) + " data points; a log holds at most " +
                         std::to_string(core::kMaxLogPoints));
    if (kept >= maxRows(count))
        return fault(p, line,
                     "more than " + std::to_string(maxRows(count)) + " data points of " + std::to_string(count) +
                         " samples; the waveforms of a log take at most " + megabytes(kMaxWaveTableBytes));
    if (fields.size() < first + count)
        return fault(p, line,
                     "the row holds " + std::to_string(fields.size() > first ? fields.size() - first : 0) +
                         " samples, " + std::to_string(count) + " expected");
    return std::nullopt;
}

// Reads `count` samples from fields[first..] into waves (x 1000); an error names the line.
std::optional<ReadError> takeSamples(const fs::path& p, int line, const std::vector<std::string>& fields,
                                     std::size_t first, std::size_t count, std::vector<float>& waves) {
    for (std::size_t j = 0; j < count; ++j) {
        const auto v = number(fields[first + j]);
        if (!v) return fault(p, line, "sample " + std::to_string(j) + " \"" + fields[first + j] + "\" is not a number");
        waves.push_back(*v * 1000.0f);
    }
    return std::nullopt;
}

// The message of a line that could not be taken from the reader.
ReadError lineFault(const fs::path& p, const LineReader& r, LineReader::Status st) {
    if (st == LineReader::Status::TooLong)
        return fault(p, r.number(), "the line is longer than any row of an old log's data file can be");
    return fault(p, 0, "the file cannot be read");
}

std::optional<core::DateTime> readDate(const std::string& text) {
    const std::string t = trimBlanks(text);
    if (t.empty()) return std::nullopt;
    // The old program kept no form of its own: the date is read in this machine's order.
    return core::regional::parseDateInThisOrder(t);
}

}  // namespace

std::optional<fs::path> FindSideFile(const fs::path& fvd, std::string_view ext) {
    const std::string s = fvd.string();
    if (s.size() < 4) return std::nullopt;
    const fs::path wanted(s.substr(0, s.size() - 4) + std::string(ext));
    std::error_code ec;
    if (fs::is_regular_file(wanted, ec)) return wanted;
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = core::asciiLower(wanted.filename().string());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (core::asciiLower(it->path().filename().string()) == name && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

double OldLeadingNumber(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    std::size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool dot = false, digits = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            num += c;
            digits = true;
        } else if (c == '.' && !dot) {
            num += c;
            dot = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    return core::parseDouble(num).value_or(0.0);
}

std::vector<std::string> SplitBlanks(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        out.emplace_back(line.substr(b, i - b));
    }
    return out;
}

ReadResult<PidHeader> ReadPID(const fs::path& pid) {
    const auto lines = readLines(pid);
    if (!lines) return fault(pid, 0, "the file cannot be read");
    if (lines->size() < 6) return fault(pid, static_cast<int>(lines->size()) + 1, "the start date and time are missing");
    const std::string& l5 = (*lines)[4];
    const std::string& l6 = (*lines)[5];
    if (l5.size() < 2) return fault(pid, 5, "the line is too short for a start time");
    if (l6.size() < 2) return fault(pid, 6, "the line is too short for a start date");
    const std::string text = l6.substr(1, l6.size() - 2) + " " + l5.substr(1, l5.size() - 2);
    const auto dt = readDate(text);
    if (!dt) return fault(pid, 6, "\"" + text + "\" is not a date and time");
    return PidHeader{*dt};
}

ReadResult<std::vector<float>> ReadPST(const fs::path& pst) {
    const auto lines = readLines(pst);
    if (!lines) return fault(pst, 0, "the RE file is missing or cannot be read");
    std::vector<float> re;
    re.reserve(150);
    for (int i = 0; i < 150; ++i) {
        if (i >= static_cast<int>(lines->size())) return fault(pst, i + 1, "the RE waveform ends early (150 lines expected)");
        const auto f = SplitBlanks(trimWhite((*lines)[static_cast<std::size_t>(i)]));
        if (f.size() < 2) return fault(pst, i + 1, "the RE sample is missing");
        const auto v = number(f[1]);
        if (!v) return fault(pst, i + 1, "the RE sample \"" + f[1] + "\" is not a number");
        re.push_back(*v * 1000.0f);
    }
    return re;
}

ReadResult<FvdData> ReadFVD_PID(const fs::path& fvd) {
    constexpr std::size_t kSamples = 150;
    LineReader in(fvd);
    if (!in.isOpen()) return fault(fvd, 0, "the file cannot be read");
    if (auto e = checkFileSize(fvd, kSamples, 1)) return *e;
    FvdData d;
    d.dravlin = false;
    d.deltaX = 2E-9f;
    d.wavePoints = static_cast<std::int32_t>(kSamples) - 1;
    const std::size_t maxLen = maxRowBytes(kSamples);
    std::string line;
    auto st = in.next(line, std::size_t{1} << 16);  // the header line
    float previous = 0.0f, current = 0.0f;
    while (st == LineReader::Status::Line) {
        st = in.next(line, maxLen);
        if (st != LineReader::Status::Line) break;
        const std::string t = trimWhite(line);
        if (t.empty()) continue;
        const auto fields = SplitBlanks(t);
        const auto depth = number(fields[0]);
        if (!depth) return fault(fvd, in.number(), "the depth \"" + fields[0] + "\" is not a number");
        previous = current;
        current = *depth;
        if (current - previous > 2.0f) break;
        if (auto e = checkRow(fvd, in.number(), fields, 1, kSamples, d.depth.size())) return *e;
        if (auto e = takeSamples(fvd, in.number(), fields, 1, kSamples, d.waves)) return *e;
        d.depth.push_back(*depth);
    }
    if (st == LineReader::Status::TooLong || st == LineReader::Status::Failed) return lineFault(fvd, in, st);
    if (d.depth.empty()) return fault(fvd, 0, "no data point found");
    d.rate = rates(d.depth);
    return d;
}

ReadResult<FvdData> ReadFVD(const fs::path& fvd) {
    LineReader in(fvd);
    if (!in.isOpen()) return fault(fvd, 0, "the file cannot be read");
    // The time row: as long as the longest waveform a log holds, its label and
    // each time no longer than a label or a number can be, so that a file that
    // is no old log is refused within its first few hundred characters.
    std::string first;
    const std::size_t firstMax = maxRowBytes(static_cast<std::uintmax_t>(modFileIO::kMaxWavePoints) + 1);
    auto st = in.next(first, firstMax, kMaxLabelBytes);
    if (st == LineReader::Status::End) return fault(fvd, 1, "the time row is missing");
    if (st != LineReader::Status::Line) return lineFault(fvd, in, st);
    const auto t = static_cast<std::size_t>(std::count(first.begin(), first.end(), '\t'));
    if (t == 0 && first.find(',') != std::string::npos)
        return fault(fvd, 1, "the fields are separated by commas; an old log's data file separates them by TAB characters");
    if (t < 2) return fault(fvd, 1, "the time row holds fewer than two times");
    if (t - 1 > static_cast<std::size_t>(modFileIO::kMaxWavePoints))
        return fault(fvd, 1, "the time row holds " + std::to_string(t) + " times; a log holds at most " +
                                 std::to_string(modFileIO::kMaxWavePoints + 1) + " samples per waveform");
    if (auto e = checkFileSize(fvd, t, 2)) return *e;
    FvdData d;
    d.wavePoints = static_cast<std::int32_t>(t) - 1;
    {
        const auto times = splitTabs(first);
        const auto dt = number(trimWhite(times[2]));
        if (!dt) return fault(fvd, 1, "the time \"" + times[2] + "\" is not a number");
        d.deltaX = *dt / 1E9f;
    }
    first.clear();
    first.shrink_to_fit();

    const std::size_t maxLen = maxRowBytes(t);
    std::string line;
    st = in.next(line, maxLen);
    if (st == LineReader::Status::End) return fault(fvd, 2, "the RE row is missing");
    if (st != LineReader::Status::Line) return lineFault(fvd, in, st);
    {
        const auto reFields = splitTabs(line);
        d.dravlin = OldLeadingNumber(reFields[0]) > -9.0;
        if (reFields.size() < t + 1) return fault(fvd, 2, "the RE row holds fewer than " + std::to_string(t) + " values");
        for (std::size_t j = 0; j < t; ++j) {
            const auto v = number(trimWhite(reFields[j + 1]));
            if (!v) return fault(fvd, 2, "the RE value \"" + reFields[j + 1] + "\" is not a number");
            d.re.push_back(*v * 1000.0f);
        }
    }
    float previous = 0.0f, current = 0.0f;
    for (;;) {
        st = in.next(line, maxLen);
        if (st != LineReader::Status::Line) break;
        if (line.empty()) continue;
        auto fields = splitTabs(line);
        for (auto& f : fields) f = trimWhite(f);
        const auto depth = number(fields[0]);
        if (!depth) return fault(fvd, in.number(), "the depth \"" + fields[0] + "\" is not a number");
        previous = current;
        current = *depth;
        if (current - previous > 2.0f && d.depth.size() + 1 > 5) break;
        if (auto e = checkRow(fvd, in.number(), fields, 1, t, d.depth.size())) return *e;
        if (auto e = takeSamples(fvd, in.number(), fields, 1, t, d.waves)) return *e;
        d.depth.push_back(*depth);
    }
    if (st == LineReader::Status::TooLong || st == LineReader::Status::Failed) return lineFault(fvd, in, st);
    if (d.depth.empty()) return fault(fvd, 0, "no data point found");
    d.rate = rates(d.depth);
    return d;
}

ReadResult<InfoHeader> ReadInfo(const fs::path& info) {
    const auto lines = readLines(info);
    if (!lines) return fault(info, 0, "the file cannot be read");
    InfoHeader h;
    std::array<std::string, 17> value;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}) {
        if (n > static_cast<int>(lines->size())) return fault(info, n, "the line is missing");
        const std::string& l = (*lines)[static_cast<std::size_t>(n - 1)];
        if (l.size() < 19) return fault(info, n, "the line is shorter than its label");
        value[static_cast<std::size_t>(n - 1)] = l.substr(19);
    }
    h.site = value[0];
    h.client = value[1];
    h.unit = value[4];
    h.operatorName = value[5];
    h.jobNumber = value[6];
    const std::string when = value[2] + " " + value[3];
    const auto start = readDate(when);
    if (!start) return fault(info, 4, "\"" + when + "\" is not a date and time");
    h.start = *start;

    // Run time "<h>h<m>m<s>s".
    const std::string& run = value[7];
    const auto hp = run.find('h');
    const auto mp = hp == std::string::npos ? std::string::npos : run.find('m', hp + 1);
    const auto sp = mp == std::string::npos ? std::string::npos : run.find('s', mp + 1);
    if (sp == std::string::npos) return fault(info, 8, "\"" + run + "\" is not a run time (h, m, s)");
    const double hours = OldLeadingNumber(run.substr(0, hp));
    const double minutes = OldLeadingNumber(run.substr(hp + 1, mp - hp - 1));
    const double seconds = OldLeadingNumber(run.substr(mp + 1, sp - mp - 1));
    const double runDays = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
    h.stop = core::fromSerialDate(core::toSerialDate(h.start) + runDays);

    const std::string& sig = value[8];
    const auto pct = sig.find('%');
    h.signalMaxValue = static_cast<float>(OldLeadingNumber(sig.substr(0, pct)));
    const auto at = sig.find('@');
    h.signalMaxDepth = at == std::string::npos ? 0.0f : static_cast<float>(OldLeadingNumber(sig.substr(at + 1)));
    const auto colon = value[9].find(':');
    h.depthMax = colon == std::string::npos ? 0.0f : static_cast<float>(OldLeadingNumber(value[9].substr(colon + 1)));
    h.metric = !value[16].empty() && core::asciiUpper(value[16][0]) == 'M';

    std::string note;
    for (std::size_t n = 19; n < lines->size(); ++n) {
        const std::string& l = (*lines)[n];
        if (l.rfind("Latitude:", 0) == 0) {
            h.latitude = l.size() > 10 ? l.substr(10) : std::string();
        } else if (l.rfind("Longitude:", 0) == 0) {
            h.longitude = l.size() > 11 ? l.substr(11) : std::string();
        } else if (l.rfind("Fix:", 0) == 0) {
            const double q = OldLeadingNumber(l.size() > 5 ? l.substr(5) : std::string());
            h.qualityIndicator = static_cast<std::int32_t>(std::lround(std::clamp(q, -1.0e6, 1.0e6)));
        } else if (!l.empty()) {
            note += l + "\r\n";
        }
    }
    if (h.qualityIndicator > 0) h.qualityIndicator -= 1;
    h.note = trimBlanks(note);
    h.latitudeDec = core::modTools::ParseCoordinate(h.latitude);
    h.longitudeDec = core::modTools::ParseCoordinate(h.longitude);
    return h;
}

std::string CaptionPart(std::string_view line) {
    const auto p = line.find("<<");
    return trimWhite(p == std::string_view::npos ? line : line.substr(0, p));
}

ReadResult<PlotFile> ReadPlot(const fs::path& plotFile) {
    const auto lines = readLines(plotFile);
    if (!lines) return fault(plotFile, 0, "the file cannot be read");
    PlotFile plot;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t base = k * 5;
        if (base + 5 > lines->size()) {
            if (k == 4) break;  // a missing or short fifth block leaves the last slot empty
            return fault(plotFile, static_cast<int>(lines->size()) + 1, "callout block " + std::to_string(k + 1) + " is incomplete");
        }
        PlotSlot& s = plot.slots[k];
        for (int e = 0; e < 2; ++e) {
            const float v = static_cast<float>(OldLeadingNumber((*lines)[base + static_cast<std::size_t>(e)]));
            if (v != -9.0f) (e == 0 ? s.top : s.bottom) = v;
        }
        std::string caption;
        for (std::size_t c = 2; c < 5; ++c) caption = trimBlanks(caption) + " " + CaptionPart((*lines)[base + c]);
        s.caption = caption.substr(0, std::min(caption.size(), kCaptionMax));
    }
    return plot;
}

void SnapPlotRanges(PlotFile& plot, const std::vector<float>& depth) {
    for (auto& s : plot.slots) {
        for (auto* end : {&s.top, &s.bottom}) {
            if (!*end) continue;
            const auto it = std::find_if(depth.begin(), depth.end(), [&](float d) { return d >= **end; });
            if (it != depth.end()) *end = *it;
        }
    }
}

}  // namespace utilities::fvdconvert
