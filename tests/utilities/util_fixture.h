#pragma once
// A log session for the file tools: the program's current log with the
// waveform processor and a quiet display, plus helpers that write generated
// logs and read their header keys and blocks back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "logfiles/raw_log_file.h"
#include "support/log_session.h"
#include "utilities/current_log.h"
#include "support/quiet_open_display.h"

namespace utiltest {

// The session with the program's current log on it; Display as in
// testsupport::LogSession.
template <class Display = testsupport::QuietOpenDisplay>
struct BasicSession : testsupport::LogSession<Display> {
    utilities::CurrentLog log{this->ctx, this->svc};
};
using Session = BasicSession<>;

struct LogSpec {
    std::int32_t points = 31;
    std::int32_t samples = 200;
    float first = 0.0f;
    float step = 1.0f;
    bool metric = false;
    std::string notes;     // empty: the example's
    bool cond = false;     // a COND list and Conductivity=True
    float signalScale = 1.0f;

    LogSpec& pts(std::int32_t n) { points = n; return *this; }
    LogSpec& by(float s) { step = s; return *this; }
    LogSpec& from(float f) { first = f; return *this; }
    LogSpec& inMetres() { metric = true; return *this; }
    LogSpec& withNotes(std::string n) { notes = std::move(n); return *this; }
    LogSpec& withCond() { cond = true; return *this; }
    LogSpec& scaled(float f) { signalScale = f; return *this; }
    LogSpec& samplesOf(std::int32_t n) { samples = n; return *this; }
};

// Writes a generated log with depths first + k * step.
inline void writeLog(const std::string& path, const LogSpec& spec = {}) {
    Session s;
    modFileIO::FillExampleLog(s.ctx, s.wave, spec.points, spec.samples);
    if (spec.cond) {
        // One more column for the conductivity, as a log recorded with it has.
        core::PointTable<float> wider(s.arrays.gDataTable.itemCount() + 1, s.arrays.gDataTable.pointCount());
        for (std::int32_t k = 0; k < wider.pointCount(); ++k)
            for (std::int32_t i = 0; i + 1 < wider.itemCount(); ++i) wider(i, k) = s.arrays.gDataTable(i, k);
        s.arrays.gDataTable = std::move(wider);
        s.data.DataSets(s.data.DataSets() + 1);
    }
    float maxSignal = 0, maxDepth = 0;
    for (std::int32_t k = 0; k < spec.points; ++k) {
        const float depth = spec.first + static_cast<float>(k) * spec.step;
        s.arrays.gDataTable(core::kColDepth, k) = depth;
        s.arrays.gDataTable(core::kColSignal, k) *= spec.signalScale;
        if (spec.cond) s.arrays.gDataTable(s.arrays.gDataTable.itemCount() - 1, k) = 10.0f + static_cast<float>(k);
        if (s.arrays.gDataTable(core::kColSignal, k) > maxSignal) {
            maxSignal = s.arrays.gDataTable(core::kColSignal, k);
            maxDepth = depth;
        }
    }
    s.data.Metric(spec.metric);
    s.modes.gCondOn = spec.cond;
    s.data.Signal_MaxValue(maxSignal);
    const float last = spec.first + static_cast<float>(spec.points - 1) * spec.step;
    if (spec.metric) {
        s.data.Signal_MaxDepth_M(maxDepth);
        s.data.Depth_Max_M(last);
    } else {
        s.data.Signal_MaxDepth_Ft(maxDepth);
        s.data.Depth_Max_Ft(last);
    }
    if (!spec.notes.empty()) s.data.Note(spec.notes);
    std::string p = path;
    if (!modFileIO::SaveRaw_LIF(s.ctx, p)) throw std::runtime_error("log not written: " + s.ctx.lastError);
}

inline std::string key(const std::string& path, const std::string& section, const std::string& k) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection(section);
    ini.setKey(k);
    return ini.value();
}

inline void setKey(const std::string& path, const std::string& section, const std::string& k,
                   const std::string& value) {
    core::cInifile ini;
    ini.setPath(path);
    ini.setSection(section);
    ini.setKey(k);
    ini.setValue(value);
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string num(float v) { return core::formatNumber(v, "0.000000"); }  // "." whatever the locale

// A decaying pulse in volts, peak at sample 20.
inline float pulse(int j, float height) {
    if (j < 18) return 0.0f;
    return height * std::exp(-static_cast<float>(j - 18) / 12.0f);
}

// A first-generation PID set: base.fvd, base.PID and the side file base + pstExt,
// `points` rows 0.1 ft apart.
inline void writePidSet(const std::filesystem::path& base, int points, const std::string& pstExt) {
    std::string fvd = "Depth and samples\r\n";
    for (int i = 0; i < points; ++i) {
        fvd += num(0.1f * static_cast<float>(i));
        for (int j = 0; j < 150; ++j) fvd += "  " + num(pulse(j, 0.02f + 0.001f * static_cast<float>(i)));
        fvd += "\r\n";
    }
    spit(base.string() + ".fvd", fvd);
    spit(base.string() + ".PID", "a\r\nb\r\nc\r\nd\r\n[10:20:30]\r\n[2006-05-04]\r\n");
    std::string pst;
    for (int j = 0; j < 150; ++j) pst += num(static_cast<float>(j)) + "   " + num(pulse(j, 0.05f)) + "\r\n";
    spit(base.string() + pstExt, pst);
}

// The text part of a raw log with the two keys the footage reads (a null depth
// is left out), the marker line, and blockBytes zero bytes of block after it.
inline void headerLog(const std::string& path, const char* depth, const std::string& start,
                      std::size_t blockBytes = 16) {
    std::string t = "[INFO]\r\nTime_Start=" + start + "\r\n[STATS]\r\n";
    if (depth) t += std::string("Depth_Max_Ft=") + depth + "\r\n";
    t += "[DATA]\r\nDATA=Binary Appended\r\n";
    t += std::string(blockBytes, '\0');
    spit(path, t);
}

// The trailer and the length of the text part (up to the last marker line).
struct Shape {
    std::int64_t textLength = -1;
    std::int32_t trailer = 0;
};
inline Shape shapeOf(const std::string& path) {
    const std::string b = slurp(path);
    Shape s;
    const auto pos = b.rfind("\r\nDATA=Binary Appended\r\n");
    if (pos != std::string::npos) s.textLength = static_cast<std::int64_t>(pos + 24);
    if (b.size() >= 4) s.trailer = logfiles::readInt32LE(reinterpret_cast<const unsigned char*>(b.data() + b.size() - 4));
    return s;
}

// Opens a log as the loader does; true when it opened without a message.
inline bool opensSilently(const std::string& path) {
    Session s;
    std::string p = path;
    bool quiet = false, plan = false;
    std::string folder;
    const int r = modFileIO::LoadRawLog(s.ctx, s.svc, p, quiet, folder, plan);
    return r == modFileIO::kLoadDone && s.prompter.records().empty();
}

}  // namespace utiltest
