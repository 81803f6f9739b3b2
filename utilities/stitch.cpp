/*
 * Joins two raw logs by building the new header in memory and copying the waveform bytes behind
 * it. readInput fills one Input per log and refuses what does not add up, so the later arithmetic
 * can index the depth lists without further tests. StitchLogs then chooses j, the last point of A
 * that is kept; j decides the depths, the per-point lists, the point count and how much of A's
 * block is read. A refusal returns with the reason in message, and the output path is touched only
 * by the final commit.
 */
#include "utilities/stitch.h"

#include <cctype>
#include <vector>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/ini_file.h"
#include "core/log_arrays.h"
#include "core/number_text.h"
#include "logfiles/raw_log_file.h"

namespace utilities {

namespace {

constexpr float kMetrePerFoot = 0.3048f;
constexpr float kFeetPerMetre = 3.28084f;

// One input log, usable only after readInput returned an empty text for it.
struct Input {
    std::string path;
    core::IniDocument doc;
    std::vector<float> depth;
    // Both counts are last indexes, so the data holds one item more: Data_Points 99 goes with 100
    // depths and 100 waveforms.
    std::int32_t wavePoints = 0, dataPoints = 0;
    std::int64_t blockOffset = 0;
    // A missing key and an empty value look the same to the caller.
    std::string get(const char* s, const char* k) const { return doc.value(s, k).value_or(""); }
};

std::string nameOf(const std::string& path) {
    std::string name, folder;
    core::modTools::SplitPath(path, name, folder);
    return name;
}

// Reads and checks one input; an empty result means it is usable.
std::string readInput(const std::string& path, const char* which, Input& in) {
    const std::string label = std::string("Log ") + which + " (" + (path.empty() ? std::string("none chosen") : path) + ")";
    if (path.empty()) return "No log was chosen as file " + std::string(which) + ".";
    in.path = path;
    // Checked without waiting: a FIFO (or a link to one) never holds the tool up.
    if (const std::string why = logfiles::regularFileProblem(path); !why.empty()) {
        // The reason is matched by its wording, so a changed text in regularFileProblem would fall
        // through to the general message below.
        if (why == "not a regular file" || why.starts_with("a folder")) return label + " is not a regular file.";
        return label + " cannot be read: " + why + ".";
    }
    logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
    if (!file.isOpen()) return label + " cannot be read.";
    const auto textEnd = logfiles::findTextEnd(file);
    if (!textEnd) return label + " is not a raw log: it has no \"DATA=Binary Appended\" line.";
    std::string text(static_cast<std::size_t>(*textEnd), '\0');
    if (!file.readAt(0, text.data(), text.size())) return label + " cannot be read.";
    file.close();
    in.doc = core::IniDocument(text);
    if (!in.doc.hasSection("DATA")) return label + " has no DATA section.";
    const auto depth = in.doc.value("DATA", "DEPTH");
    if (!depth || !core::modTools::SplitToSingles(*depth, in.depth))
        return label + " has no DEPTH list of numbers.";
    // The default of -1 tells a missing count from a stored 0, which is accepted and means a
    // single point.
    in.wavePoints = core::cInifile::CLngDefault(in.get("DATA_INFO", "Wave_Points"), -1);
    in.dataPoints = core::cInifile::CLngDefault(in.get("DATA_INFO", "Data_Points"), -1);
    if (in.wavePoints < 0 || in.dataPoints < 0) return label + " has no point counts (Wave_Points, Data_Points).";
    // Compared in 64 bits so that adding 1 to the largest count cannot overflow. Passing this also
    // means the list has at least one value, which the front(), back() and index uses in
    // StitchLogs rely on.
    if (static_cast<std::int64_t>(in.depth.size()) != static_cast<std::int64_t>(in.dataPoints) + 1)
        return label + ": its DEPTH list holds " + std::to_string(in.depth.size()) + " values for " +
               std::to_string(static_cast<std::int64_t>(in.dataPoints) + 1) + " points.";
    const auto block = logfiles::locateOrdinaryBlock(path, in.wavePoints, in.dataPoints);
    if (block.status != logfiles::OrdinaryBlock::Status::Ok)
        return label + ": its waveform block does not fit the file.";
    // The waveforms start right behind the text part, so its length is their offset in the file.
    in.blockOffset = block.textLength;
    return {};
}

std::string plain(float v) { return core::formatGeneral(v); }

}  // namespace

// Cuts 12 characters from each name without looking at them and uses a shorter name whole:
// P1.lif.raw.bin and P2.lif.raw.bin give P1_P2.lif.raw.bin.
std::string StitchOutputPath(const std::string& a, const std::string& b) {
    std::string nameA, folderA, nameB, folderB;
    core::modTools::SplitPath(a, nameA, folderA);
    core::modTools::SplitPath(b, nameB, folderB);
    const auto title = [](const std::string& n) { return n.size() >= 12 ? n.substr(0, n.size() - 12) : n; };
    const std::string name = title(nameA) + "_" + title(nameB) + ".lif.raw.bin";
    return folderA.empty() ? name : folderA + "/" + name;
}

// Reads just the DEPTH list, without the checks of readInput, so a range given here does not mean
// that StitchLogs will accept the log.
std::optional<std::pair<std::string, std::string>> StitchDepthRange(const std::string& path) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection("DATA");
    ini.setKey("DEPTH");
    std::vector<float> d;
    if (!core::modTools::SplitToSingles(ini.value(), d) || d.empty()) return std::nullopt;
    return std::make_pair(plain(d.front()), plain(d.back()));
}

StitchResult StitchLogs(const std::string& pathA, const std::string& pathB, const std::string& offsetText) {
    StitchResult r;
    Input A, B;
    if (auto why = readInput(pathA, "A", A); !why.empty()) {
        r.message = "Operation cancelled. " + why;
        return r;
    }
    if (auto why = readInput(pathB, "B", B); !why.empty()) {
        r.message = "Operation cancelled. " + why;
        return r;
    }
    // The blocks are put end to end under A's header, whose one Wave_Points value has to describe
    // the waveforms of both.
    if (A.wavePoints != B.wavePoints) {
        r.message = "Operation cancelled. Waveform data does not match. WavePointsA=" + std::to_string(A.wavePoints) +
                    " WavePointsB=" + std::to_string(B.wavePoints);
        return r;
    }
    if (nameOf(pathA).size() < 12 || nameOf(pathB).size() < 12) {
        r.message = "Operation cancelled. The logs must be named *.lif.raw.bin.";
        return r;
    }
    r.outputPath = StitchOutputPath(pathA, pathB);
    if (r.outputPath == pathA || r.outputPath == pathB) {
        r.message = "Operation cancelled. The joined log would replace one of its parts.";
        return r;
    }

    const float offset = static_cast<float>(core::leadingNumber(offsetText));
    const std::int32_t a = A.dataPoints, b = B.dataPoints;
    // With an offset of zero or more all of A is kept. A negative offset is an overlap: A ends at
    // its first point not above its last depth plus the offset. For depths 0, 1, 2, 3, 4 and
    // offset -1.5 the target is 2.5, so j is 3 and the point at 4 is dropped.
    std::int32_t j = a;
    if (offset < 0.0f) {
        const float target = offset + A.depth[static_cast<std::size_t>(a)];
        for (std::int32_t i = 0; i <= a; ++i) {
            if (!(A.depth[static_cast<std::size_t>(i)] < target)) {
                j = i;
                break;
            }
        }
    }
    // An overlap has been used up by cutting A, so no gap is left to add. The 0.01 keeps a B that
    // starts at 0 from repeating A's last depth: with j at depth 3, base is 3.01 and B's depths 0
    // and 1 become 3.01 and 4.01.
    float effective = offset < 0.0f ? 0.0f : offset;
    if (effective == 0.0f) effective = 0.01f;
    const float base = effective + A.depth[static_cast<std::size_t>(j)];
    // A gives j + 1 points and B gives b + 1; j = 3 and b = 1 make 6.
    const std::size_t joinedCount = static_cast<std::size_t>(j) + static_cast<std::size_t>(b) + 2;
    if (joinedCount > static_cast<std::size_t>(core::kMaxLogPoints)) {
        r.message = "Operation cancelled. The joined log would hold " + std::to_string(joinedCount) +
                    " points; a log holds at most " + std::to_string(core::kMaxLogPoints) + ".";
        return r;
    }
    std::vector<float> depth(A.depth.begin(), A.depth.begin() + j + 1);
    depth.resize(joinedCount);
    for (std::int32_t k = 0; k <= b; ++k)
        depth[static_cast<std::size_t>(j + 1 + k)] = base + B.depth[static_cast<std::size_t>(k)];

    // Starts as a copy of A's header, so a key not set below keeps A's value. A.doc itself stays
    // unchanged while its key names are walked.
    core::IniDocument out = A.doc;
    out.setValue("DATA", "DEPTH", core::modTools::FormatList(depth, 3));
    for (const auto& k : A.doc.keyNames("DATA")) {
        // DEPTH is already joined. A DATA key is passed over because the marker line that ends the
        // header is spelt DATA=Binary Appended and must survive.
        if (k == "BLANK" || k == "RE" || k == "DEPTH" || k == "DATA") continue;
        const std::string ta = A.doc.value("DATA", k).value_or("");
        const std::string tb = B.doc.value("DATA", k).value_or("");
        std::vector<float> va, vb;
        if (ta.empty() || tb.empty()) continue;
        if (!core::modTools::SplitToSingles(ta, va) || !core::modTools::SplitToSingles(tb, vb)) continue;
        // Zeros stand in where a list is shorter than its log, so B's values still begin at j + 1.
        // With j = 3, a list 5, 6 from A becomes 5, 6, 0, 0 before B's first value.
        std::vector<float> joined(joinedCount, 0.0f);
        for (std::size_t i = 0; i <= static_cast<std::size_t>(j) && i < va.size(); ++i) joined[i] = va[i];
        for (std::size_t i = 0; i <= static_cast<std::size_t>(b) && i < vb.size(); ++i)
            joined[static_cast<std::size_t>(j) + 1 + i] = vb[i];
        out.setValue("DATA", k, core::modTools::FormatList(joined, 3));
    }
    // Stored as the last index again: 5 for the 6 points of j = 3 and b = 1.
    out.setValue("DATA_INFO", "Data_Points", std::to_string(j + b + 1));
    const bool cond = A.get("DATA_INFO", "Conductivity") == "True" && B.get("DATA_INFO", "Conductivity") == "True";
    out.setValue("DATA_INFO", "Conductivity", cond ? "True" : "False");

    const bool feet = core::asciiLower(A.get("INFO", "Units")) == "ft";
    auto num = [](const Input& in, const char* k) { return static_cast<float>(core::leadingNumber(in.get("STATS", k))); };
    float maxValue = num(A, "Signal_MaxValue");
    float maxFt = num(A, "Signal_MaxDepth_Ft");
    float maxM = num(A, "Signal_MaxDepth_M");
    const float bValue = num(B, "Signal_MaxValue");
    // On equal maxima A's value and depth stay.
    if (bValue > maxValue) {
        maxValue = bValue;
        if (feet) {
            // base is in the log's own unit, so that field is shifted and the other converted from
            // the result: a peak at 1.5 ft with base 3.01 lands at 4.51 ft, written as 1.375 m.
            maxFt = num(B, "Signal_MaxDepth_Ft") + base;
            maxM = maxFt * kMetrePerFoot;
        } else {
            maxM = num(B, "Signal_MaxDepth_M") + base;
            maxFt = maxM * kFeetPerMetre;
        }
    }
    out.setValue("STATS", "Signal_MaxValue", core::formatNumber(maxValue, "#0.000"));
    out.setValue("STATS", "Signal_MaxDepth_Ft", core::formatNumber(maxFt, "#0.000"));
    out.setValue("STATS", "Signal_MaxDepth_M", core::formatNumber(maxM, "#0.000"));
    const float last = depth.back();
    out.setValue("STATS", "Depth_Max_Ft", plain(feet ? last : last * kFeetPerMetre));
    out.setValue("STATS", "Depth_Max_M", plain(feet ? last * kMetrePerFoot : last));

    const std::string text = out.text();
    // The marker line must still be there, and the text length must fit the signed 4-byte trailer.
    if (!out.terminated() || text.size() > static_cast<std::size_t>(INT32_MAX)) {
        r.message = "Operation cancelled. The joined header could not be built.";
        return r;
    }

    // The two blocks: A's waveforms 0..j, then all of B's.
    const std::size_t perWave = (static_cast<std::size_t>(A.wavePoints) + 1) * 4;
    // A waveform takes Wave_Points + 1 values of 4 bytes, so 999 gives 4000 bytes. Sizing this
    // buffer to j + 1 waveforms is what cuts the overlap from A's block.
    std::vector<char> blockA(perWave * (static_cast<std::size_t>(j) + 1));
    std::vector<char> blockB(perWave * (static_cast<std::size_t>(b) + 1));
    {
        logfiles::BinaryFile fa(pathA, logfiles::BinaryFile::Mode::Read);
        logfiles::BinaryFile fb(pathB, logfiles::BinaryFile::Mode::Read);
        if (!fa.isOpen() || !fa.readAtInPieces(A.blockOffset, blockA.data(), blockA.size()) || !fb.isOpen() ||
            !fb.readAtInPieces(B.blockOffset, blockB.data(), blockB.size())) {
            r.message = "Operation cancelled. A waveform block could not be read.";
            return r;
        }
    }
    logfiles::AtomicReplace target(r.outputPath);
    {
        logfiles::BinaryFile f(target.tempPath(), logfiles::BinaryFile::Mode::ReadWrite);
        unsigned char trailer[4];
        logfiles::writeInt32LE(trailer, static_cast<std::int32_t>(text.size()));
        const bool written = f.isOpen() && f.writeAt(0, text.data(), text.size()) &&
                             f.append(blockA.data(), blockA.size()) && f.append(blockB.data(), blockB.size()) &&
                             f.append(trailer, 4);
        // The close is tested too, since a write error may show up only there, and it has to come
        // before the rename.
        if (!written || !f.close()) {
            r.message = "Operation cancelled. The joined log could not be written: " + r.outputPath;
            return r;
        }
    }
    if (!target.commit()) {
        r.message = "Operation cancelled. The joined log could not be written: " + target.error();
        return r;
    }
    // outputPath is already filled on some refusals, so ok is what tells that a joined log exists.
    r.ok = true;
    r.aMin = plain(A.depth.front());
    r.aMax = plain(A.depth.back());
    r.bMin = plain(B.depth.front());
    r.bMax = plain(B.depth.back());
    r.joinedMin = plain(depth.front());
    r.joinedMax = plain(depth.back());
    return r;
}

}  // namespace utilities
