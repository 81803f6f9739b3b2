#pragma once
// A log session with the waveform processor and recording doubles of the
// windows, decay fits and colour processor, for the loader, reprocessing and
// export tests.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/waveform.h"
#include "logfiles/example_log.h"
#include "logfiles/log_open.h"
#include "rawlog_fixture.h"
#include "support/quiet_open_display.h"

namespace opentest {

struct FakeDisplay : testsupport::QuietOpenDisplay {
    core::Settings* settings = nullptr;
    std::vector<int> waits;
    std::vector<std::string> progress;
    int plots = 0, afterLoad = 0, replayEnds = 0, fvd = 0, plotFiles = 0, progressShown = 0, progressHidden = 0;
    int pauseWaits = 0;     // waits to stay paused before the pause is cleared
    int loopPasses = 1;     // passes of the replay loop before it is cleared
    void wait(std::int32_t ms) override {
        waits.push_back(ms);
        if (settings != nullptr && settings->checked("AdvOptions", "chkReplay_Pause") && --pauseWaits <= 0)
            settings->setChecked("AdvOptions", "chkReplay_Pause", false);
        if (settings != nullptr && ms == 0 && --loopPasses <= 0)
            settings->setChecked("AdvOptions", "chkReplay_Loop", false);
    }
    void Log_PlotAll() override { ++plots; }
    void Display_AfterLoad() override { ++afterLoad; }
    void Replay_End() override { ++replayEnds; }
    void convertFvd(const std::string&) override { ++fvd; }
    void LoadPlotFile_LIF(bool&) override { ++plotFiles; }
    void LoadPlotFile_Color(bool&) override { ++plotFiles; }
    std::function<void()> onExtraPlotReset;  // runs between reading a log and reprocessing it
    void ExtraPlot_Reset() override {
        if (onExtraPlotReset) onExtraPlotReset();
    }
    void progressShow() override { ++progressShown; }
    void progressHide() override { ++progressHidden; }
    void progressText(const std::string& t) override { progress.push_back(t); }
};

// Areas fixed per call, counting calls.
struct FakeFits : core::DecayFitService {
    int calls = 0;
    int reCalls = 0;
    bool Fit_AllChannels(std::span<const float>, bool, bool computeFactors, bool, core::DecayFitResult& out) override {
        ++calls;
        if (computeFactors) ++reCalls;
        out.A = {1.0f, 2.0f, 3.0f, 4.0f};
        out.Tau = {0.5f, 5.0f, 12.0f, 30.0f};
        out.Area = {200.0f, 100.0f, 50.0f, 25.0f};
        out.TauAvg = 9.5f;
        return true;
    }
    void resetEvalCount() override {}
    std::int32_t evalCount() const override { return 0; }
};

// Colour from the first two bins, tristimulus values from sums of thirds.
struct FakeColor : modFileIO::ColorProcessor {
    std::int32_t rgb = 0;
    float x = 0, y = 0, z = 0;
    void Process_Wave(std::span<float> w, std::int32_t) override {
        rgb = static_cast<std::int32_t>(w[0]) & 0xFFFFFF;
        x = w[0];
        y = w.size() > 1 ? w[1] : 0.0f;
        z = static_cast<float>(w.size());
    }
    std::int32_t RGB_Color() const override { return rgb; }
    float XYZ_x() const override { return x; }
    float XYZ_y() const override { return y; }
    float XYZ_z() const override { return z; }
};

// The processor's hooks, with a step of the test's own run once the header of
// a log has been read, before its waveform block is.
struct TestHooks : modFileIO::ProcessorHooks {
    using ProcessorHooks::ProcessorHooks;
    std::function<void()> onHeaderRead;
    void showCutoffTimes(const std::array<std::string, 3>& texts) override {
        ProcessorHooks::showCutoffTimes(texts);
        if (onHeaderRead) onHeaderRead();
    }
};

struct OpenSession : rawlogtest::Session {
    core::cRYN_Waveform wave{modes, arrays, settings, prompter};
    TestHooks procHooks{wave};
    modFileIO::Context pctx{data, arrays, modes, settings, prompter, procHooks};
    FakeDisplay display;
    FakeFits fits;
    FakeColor color;
    modFileIO::OpenServices svc{wave, display};

    OpenSession() {
        svc.fits = &fits;
        svc.color = &color;
        core::declareWaveformControls(settings);
        modFileIO::declareOpenLogControls(settings);
        display.settings = &settings;
    }
    int load(std::string path, bool quiet = false, std::string exportPath = {}) {
        bool plan = false;
        return modFileIO::LoadRawLog(pctx, svc, path, quiet, exportPath, plan);
    }
    int loadColor(std::string path, bool quiet = false) {
        bool plan = false;
        std::string exportPath;
        return modFileIO::LoadRawLog_Color(pctx, svc, path, quiet, exportPath, plan);
    }
};

// Writes an example log of the given size to path with a separate session.
inline void writeExampleLog(const std::string& path, std::int32_t points, std::int32_t samples) {
    OpenSession w;
    modFileIO::FillExampleLog(w.pctx, w.wave, points, samples);
    std::string p = path;
    if (!modFileIO::SaveRaw_LIF(w.pctx, p)) throw std::runtime_error("example log not written: " + w.pctx.lastError);
}

}  // namespace opentest
