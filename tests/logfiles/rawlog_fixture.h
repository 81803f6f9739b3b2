#pragma once
// A log session for the raw log tests: record, arrays, switches, settings,
// prompter and hooks, with helpers that fill a log as acquisition leaves it at
// log end and that read one back through the section readers.
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "logfiles/file_io.h"

namespace rawlogtest {

struct RecordingHooks : modFileIO::FileIOHooks {
    std::int32_t depthModeValue = 1;
    std::int16_t dataStream = 0x7FF;
    std::int16_t stat = 0;
    std::array<bool, 4> buttons{};
    std::array<std::string, 3> cutoffTexts;
    bool presFlowShown = false;
    std::string totalFlowCaption;
    int reProcessed = 0;
    int blankProcessed = 0;
    bool hd = false;
    int normalizeByScatter = -1;  // -1 never set
    int ignore1st = -1;
    std::vector<std::pair<bool, bool>> baselineToggles;

    std::int32_t depthMode() override { return depthModeValue; }
    std::int16_t hdDataStream() override { return dataStream; }
    std::int16_t hdStat() override { return stat; }
    std::int16_t hdIntMS() override { return 20; }
    std::int16_t hdAverage() override { return 16; }
    std::int32_t o2ToColor(float o2) override { return static_cast<std::int32_t>(o2 * 100.0f); }
    std::array<float, 3> processLoadedRE(std::vector<float>&, bool) override {
        ++reProcessed;
        return {1.5e-8f, 3.25e-8f, 5.0e-8f};
    }
    void processBlank(std::vector<float>&) override { ++blankProcessed; }
    void setWaveformHD(bool on) override { hd = on; }
    void setNormalizeByScatter(bool on) override { normalizeByScatter = on ? 1 : 0; }
    void setIgnore1st(bool on) override { ignore1st = on ? 1 : 0; }
    void baselineToggle(bool enable, bool on) override { baselineToggles.emplace_back(enable, on); }
    void enablePlotREorBlank(int index, bool enabled) override {
        buttons[static_cast<size_t>(index)] = enabled;
    }
    void showCutoffTimes(const std::array<std::string, 3>& texts) override { cutoffTexts = texts; }
    void showPresFlowFrames(bool show, const std::string& caption) override {
        presFlowShown = show;
        totalFlowCaption = caption;
    }
};

struct Session {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    RecordingHooks hooks;
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};

    Session() { modFileIO::declareFileIOControls(settings); }
};

enum class Kind { Standard, DravlinCond, O2, Color, HD };

// The value of sample s of point p: exact in a float and on the 2-decimal grid.
inline float sampleValue(std::int32_t s, std::int32_t p) {
    return static_cast<float>((s * 7 + p * 3) % 400) * 0.25f - 20.0f;
}

// Fills s with a log of `points` points of `samples` samples, as acquisition
// leaves it at log end (arrays trimmed, record completed).
void fillLog(Session& s, Kind kind, std::int32_t points, std::int32_t samples, float depthBase = 1.0f);

// Reads the header sections and DATA of a raw log into s as the loader does.
bool loadLog(Session& s, const std::string& path, Kind kind);

// Compares every written array and record field of two sessions.
void expectSameLog(const Session& written, const Session& read, Kind kind);

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rawlogtest
