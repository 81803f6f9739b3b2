#pragma once
// Shared pieces of the fuzz targets: a private scratch folder per process, a
// log session wired as the program wires it (decay fits and the colour
// processor replaced by plain stand-ins, so that only the readers are
// exercised), and the splitting of one input into several arrivals.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/decay_fit_services.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "logfiles/file_io.h"
#include "logfiles/log_open.h"
#include "logfiles/plot_scheme.h"
#include "tests/support/quiet_plot_file_hooks.h"
#include "tests/support/quiet_open_display.h"

namespace fuzzsupport {

// A folder of this process's own, removed at exit. The program's data folder
// (catalogues, options) is named inside it, so that a target never writes
// into the data folder of the user who runs it.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ryn-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        ::setenv("RYN_DATA_ROOT", (tmpl + "/data").c_str(), 1);
        static struct Remover {
            std::filesystem::path p;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(p, ec);
            }
        } remover{tmpl};
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

inline std::string put(const std::string& name, std::string_view bytes) {
    const std::string path = (scratch() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each zero byte: one piece per arrival of a serial device.
inline std::vector<std::string> arrivals(std::string_view bytes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t nul = bytes.find('\0', at);
        out.emplace_back(bytes.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
        if (nul == std::string_view::npos) break;
        at = nul + 1;
    }
    return out;
}

struct PlainFits : core::DecayFitService {
    bool Fit_AllChannels(std::span<const float> wave, bool, bool, bool, core::DecayFitResult& out) override {
        out.A = {1.0f, 2.0f, 3.0f, 4.0f};
        out.Tau = {0.5f, 5.0f, 12.0f, 30.0f};
        out.Area = {wave.empty() ? 0.0f : wave[0], 1.0f, 1.0f, 1.0f};
        out.TauAvg = 9.5f;
        return true;
    }
    void resetEvalCount() override {}
    std::int32_t evalCount() const override { return 0; }
};

struct PlainColor : modFileIO::ColorProcessor {
    float first = 0;
    void Process_Wave(std::span<float> w, std::int32_t) override { first = w.empty() ? 0.0f : w[0]; }
    std::int32_t RGB_Color() const override { return 0x336699; }
    float XYZ_x() const override { return first; }
    float XYZ_y() const override { return 0.3f; }
    float XYZ_z() const override { return 0.3f; }
};

struct Session {
    // First, so that the data folder is named before anything reads it.
    const std::filesystem::path& folder = scratch();
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::Modes modes;
    core::Settings settings;
    core::ScriptedPrompter prompter;
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    modFileIO::ProcessorHooks hooks{wave};
    modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
    testsupport::QuietOpenDisplay display;
    testsupport::QuietPlotFileHooks plotHooks;
    PlainFits fits;
    PlainColor color;
    modFileIO::OpenServices svc{wave, display};

    Session() {
        core::declareWaveformControls(settings);
        modFileIO::declareFileIOControls(settings);
        modFileIO::declareOpenLogControls(settings);
        modFileIO::declarePlotSchemeControls(settings);
        svc.fits = &fits;
        svc.color = &color;
    }
};

}  // namespace fuzzsupport
