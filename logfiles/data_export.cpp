// Tab-separated text exports of the data table of LIF, oxygen and colour logs.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/ascii_text.h"
#include "core/file_system.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/sync_worker.h"
#include "core/wave_color.h"
#include "core/waveform.h"
#include "logfiles/log_open.h"

namespace modFileIO {

namespace {

std::string f3(float v) { return core::regional::formatNumber(v, "#0.000"); }

float cell(const core::PointTable<float>& t, std::int32_t item, std::int32_t point) {
    return item < t.itemCount() && point < t.pointCount() ? t(item, point) : 0.0f;
}

}  // namespace

bool WriteTextFile(const std::string& target, const std::string& bytes, std::string& error) {
    // On the sync worker of the wait in force (the windows drawn meanwhile), with copies of its own: a
    // disk that does not answer keeps the write, never this thread.
    struct Job {
        std::string target, bytes, error;
    };
    auto job = std::make_shared<Job>(Job{target, bytes, {}});
    const int rc = core::RunOnDisk(target + ".part", [job] {
        // Written through the descriptor that created the temporary file: its name is never opened again.
        logfiles::AtomicReplace file(job->target);
        if (!file.write(job->bytes.data(), job->bytes.size()) || !file.commit()) {
            job->error = file.error();
            return EIO;
        }
        return 0;
    });
    if (rc == ETIMEDOUT) {
        error = core::DiskNotAnsweringText(std::filesystem::path(target).parent_path().string());
        return false;
    }
    if (rc != 0) error = job->error;
    return rc == 0;
}

std::string DatTxtPath(const Context& ctx, const std::string& folder, bool color) {
    const std::string ext = color ? ".clr.dat.txt" : ".lif.dat.txt";
    if (!folder.empty()) return folder + "/" + ctx.data.File_Title_NoExt() + ext;
    std::string base = ctx.data.File_FullPath();
    for (std::string_view raw : {std::string_view(".clr.raw.bin"), std::string_view(".lif.raw.bin"),
                                 std::string_view(".o2.raw.bin")})
        if (core::asciiEndsWithNoCase(base, raw)) {
            base.resize(base.size() - raw.size());
            break;
        }
    return base + ext;
}

namespace {

// What the LIF table takes from the settings and the waveform processor, read on the caller's thread.
struct LifTableInputs {
    bool depthClip = false;
    float clipDepth = 0.0f;
    float reArea = 0.001f;
    double deltaX = 0.0;
    float reScat = 1.0f, reFluor = 1.0f;
};

LifTableInputs lifTableInputs(Context& ctx, core::cRYN_Waveform& wave) {
    LifTableInputs in;
    const auto& s = ctx.settings;
    in.reArea = ctx.data.RE_Area();
    if (in.reArea == 0.0f) in.reArea = 0.001f;
    in.depthClip = s.checked("AdvOptions", "chkDepth_Clip");
    in.clipDepth = static_cast<float>(core::leadingNumber(s.text("AdvOptions", "txtDepth_Clip_Value")));
    if (ctx.modes.dravlin()) {
        in.deltaX = wave.Wave_DeltaX();
        in.reScat = wave.RE_ScatSum(true);
        in.reFluor = wave.RE_FluorSum(true);
    }
    return in;
}

// The LIF table's text; firstBlowPattern is the pattern of the first line's blow count. It reads
// the log's tables only (it may run on a thread of its own); a pressure-and-flow table shorter than
// the log ends it, with the point that was missing in brokenAt.
std::string lifTable(const Context& ctx, const LifTableInputs& in, const char* firstBlowPattern,
                     std::int32_t& brokenAt) {
    const auto& a = ctx.arrays;
    const auto& m = ctx.modes;
    const auto& d = ctx.data;
    const std::int32_t condCol = m.dravlin() ? 7 : 4;
    const bool hasCond = m.gCondOn && a.gDataTable.itemCount() > condCol;
    const std::int32_t last = std::min(d.DataPoints(), a.gDataTable.pointCount() - 1);

    std::string out;
    for (std::int32_t i = 0; i <= last; ++i) {
        const float depth = a.gDataTable(core::kColDepth, i);
        if (in.depthClip && depth > in.clipDepth) break;
        std::array<float, 4> c{};
        for (std::int32_t j = 0; j < 4; ++j) {
            const float area = cell(a.gChannelTable, j, i);
            if (m.dravlin()) {
                float v = area;
                if (!m.gHDMode) v = static_cast<float>(static_cast<double>(v) / in.deltaX / 1e9);
                const float ref = j == 0 ? in.reScat : in.reFluor;
                c[static_cast<size_t>(j)] = static_cast<float>(static_cast<double>(v) / ref * 100.0);
            } else {
                c[static_cast<size_t>(j)] = static_cast<float>(static_cast<double>(area) / in.reArea * 100.0);
            }
        }
        const float cond = hasCond ? a.gDataTable(condCol, i) : 0.0f;
        std::string line = f3(depth) + "\t" + f3(a.gDataTable(core::kColSignal, i));
        for (float v : c) line += "\t" + f3(v);
        line += "\t" + f3(a.gDataTable(core::kColRate, i)) + "\t" + f3(d.CondOffset() + depth) + "\t" + f3(cond) +
                "\t" + f3(cell(a.gBlowTable, 0, i)) + "\t" +
                core::regional::formatNumber(cell(a.gBlowTable, 1, i), i == 0 ? firstBlowPattern : "#0.000") + "\t" +
                core::modColor::ColorToHexRGB(static_cast<std::int32_t>(std::nearbyint(a.gDataTable(core::kColColor, i))));
        if (m.gLogPresFlow) {
            if (i >= a.gPresFlowTable.pointCount() || a.gPresFlowTable.itemCount() < 5) {
                brokenAt = i;
                break;
            }
            line += "\t";
            for (std::int32_t r = 0; r < 5; ++r) line += (r ? "\t" : "") + f3(a.gPresFlowTable(r, i));
        }
        out += line + "\r\n";
    }
    return out;
}

}  // namespace

bool Export_DatTxt_LIF(Context& ctx, core::cRYN_Waveform& wave, const std::string& folder) {
    const std::string path = DatTxtPath(ctx, folder, false);
    const LifTableInputs in = lifTableInputs(ctx, wave);
    std::int32_t brokenAt = -1;
    std::string text;
    // A table of ten thousand points takes a tenth of a second and more: built away from this
    // thread where a wait keeps its events going (the log's tables are not changed meanwhile).
    core::RunOffThread([&] {
        text = lifTable(ctx, in, "#0.000", brokenAt);
        // A table whose length is a multiple of 4 bytes is written with the first
        // blow count to two decimals, one byte shorter.
        if (brokenAt < 0 && !text.empty() && text.size() % 4 == 0) text = lifTable(ctx, in, "#0.00", brokenAt);
    });
    if (brokenAt >= 0) ctx.prompter.info("PresFlow a = " + std::to_string(brokenAt));
    if (!WriteTextFile(path, text, ctx.lastError)) return false;
    return true;
}

bool Export_DatTxt_Color(Context& ctx, const std::string& folder) {
    const auto& a = ctx.arrays;
    const auto& m = ctx.modes;
    const auto& d = ctx.data;
    const std::string path = DatTxtPath(ctx, folder, true);
    const std::int32_t condCol = m.dravlin() ? 7 : 4;
    const bool hasCond = m.gCondOn && a.gDataTable.itemCount() > condCol;
    std::string text = "Depth\tRate\tX\tY\tZ\tRGB\tM_Hue\tM_Val\tM_Chr\tCnd_Depth\tCnd_Val\tHmr_Depth\tHmr_Rate\r\n";
    const auto g = [](float v) { return core::regional::formatGeneral(v); };
    const std::int32_t last = std::min(d.DataPoints(), a.gDataTable.pointCount() - 1);
    // Built away from this thread where a wait keeps its events going, as the LIF table is.
    core::RunOffThread([&] {
    for (std::int32_t i = 0; i <= last; ++i) {
        const float depth = a.gDataTable(core::kColDepth, i);
        text += g(depth) + "\t" + g(a.gDataTable(core::kColRate, i));
        for (std::int32_t r = 0; r < 3; ++r) text += "\t" + g(cell(a.gChannelTable, r, i));
        text += "\t" + g(a.gDataTable(core::kColColor, i));
        for (std::int32_t r = 0; r < 3; ++r) {
            const auto& mt = a.gMunsellTable;
            text += "\t" + (r < mt.itemCount() && i < mt.pointCount() ? mt(r, i) : std::string());
        }
        text += "\t" + f3(d.CondOffset() + depth) + "\t" + f3(hasCond ? a.gDataTable(condCol, i) : 0.0f) + "\t" +
                f3(cell(a.gBlowTable, 0, i)) + "\t" + f3(cell(a.gBlowTable, 1, i)) + "\r\n";
    }
    });
    return WriteTextFile(path, text, ctx.lastError);
}

}  // namespace modFileIO

namespace modFileIO {

bool SaveWaveformText(Context& ctx, OpenServices& svc, const core::DateTime& now) {
    const bool color = ctx.modes.gColorMode;
    const std::string ext = color ? ".clr.wav.txt" : ".lif.wav.txt";
    if (svc.waveTextFolder.empty()) svc.waveTextFolder = svc.gInitDir;
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", now.year % 10000, now.month % 100, now.day % 100,
                  now.hour % 100, now.minute % 100, now.second % 100);
    const std::string initial = svc.waveTextFolder.empty() ? std::string(name) : svc.waveTextFolder + "/" + name;
    const auto chosen = ctx.prompter.savePath("Save waveform as...", initial, "Waveform (*" + ext + ")");
    if (!chosen || chosen->empty()) return false;
    // A name typed without an extension gets the waveform's, so the basis loaders list the file.
    std::string path = *chosen;
    const size_t slash = path.find_last_of("/\\");
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ext;

    double step = 0.0;
    if (color) {
        step = ctx.data.Wave_DeltaX();
    } else {
        const float dx = svc.wave.Wave_DeltaX() != 0.0f ? svc.wave.Wave_DeltaX() : ctx.data.Wave_DeltaX();
        step = static_cast<double>(dx) * 1e9;
    }
    std::string text;
    const auto& w = ctx.arrays.gWave;
    for (size_t i = 0; i < w.size(); ++i)
        text += core::regional::formatNumber(static_cast<double>(i) * step, "#0.0") + "\t" +
                core::regional::formatNumber(w[i], "#0.000") + "\r\n";
    return WriteTextFile(path, text, ctx.lastError);
}

}  // namespace modFileIO
