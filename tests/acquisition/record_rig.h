#pragma once
// A recording on the hub with doubles of the windows and a simple recovery
// stream: the windows record what they were asked and can end the log after a
// given count of stored steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/acquire.h"
#include "acquisition/fch.h"
#include "acquisition/record_files.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "core/waveform.h"
#include "instruments/depth/cryn_depth.h"
#include "instruments/hd/cls_hd.h"
#include "instruments/hd/hd_clock.h"
#include "instruments/io/event_wait.h"
#include "instruments/scope/cryn_scope.h"
#include "logfiles/file_io.h"
#include "quick_hd_clock.h"
#include "sim/hd_sim.h"
#include "sim/scope_sim.h"
#include "support/absent_port.h"
#include "support/temp_dir.h"
#include "support/quiet_hub_ui.h"

namespace recordtest {

// A log keeps its depths to three decimals; the depth in memory adds up each step's in single
// precision, so after some tens of steps the two differ in the last digits of a float.
inline constexpr float kDepthKept = 0.0005f;

// Windows that record what they were asked, and stop the log after a given count of stored steps.
struct TestUi : testsupport::QuietHubUi {
    acq::Recorder* rec = nullptr;
    int stopAt = -1;
    std::function<void(int)> onStored;
    int stored = 0;
    bool recordEnabled = true;
    std::string date = "x", time = "x";
    int recordStops = 0;
    std::function<void(std::function<void(acq::ZeroAnswer)>)> zero;
    void setRecordEnabled(bool e) override { recordEnabled = e; }
    void setAcquireDateTime(const std::string& d, const std::string& t) override { date = d, time = t; }
    void displayRecordStop() override { ++recordStops; }
    int clearPositions = 0;
    void clearPosition() override { ++clearPositions; }
    int unitsApplied = 0;
    void depthUnitsApply() override { ++unitsApplied; }
    std::vector<std::string> flowCaptions;
    void totalFlowCaption(const std::string& c) override { flowCaptions.push_back(c); }
    void emulationCount(const std::string& c) override {
        stored = std::stoi(c);
        if (stored == stopAt && rec) rec->RequestStop();  // the End button, pressed during the pass
        if (onStored) onStored(stored);
    }
    void askZeroDepth(bool, std::function<void(acq::ZeroAnswer)> answer) override {
        if (zero) {
            zero(std::move(answer));
        } else {
            answer(acq::ZeroAnswer::Yes);
        }
    }
};

// A recovery stream of the raw log's name + ".temp", one line per stored depth.
struct TestFiles : acq::RecordFiles {
    fCH* hub = nullptr;
    std::string path;
    std::ofstream out;
    int appended = 0, deleted = 0;
    // Failures thrown from inside the start (the file dialog, the stream's open).
    bool throwOnChoose = false, throwOnOpen = false;
    // Runs once the start has taken the name (its folder checked): what a test does to the disk then.
    std::function<void()> onKeep;
    std::int32_t chooseRawLog() override {
        if (throwOnChoose) throw std::invalid_argument("stoi");
        return path.empty() ? 2 : 1;
    }
    std::string chosenRawLog() const override { return path; }
    void keepRawLog() override {
        // As the naming does: the path and the title it is entered under.
        hub->cData().File_FullPath(path);
        const std::string name = std::filesystem::path(path).filename().string();
        hub->cData().File_Title(name);
        hub->cData().File_Title_NoExt(name.substr(0, name.find('.')));
        if (onKeep) onKeep();
    }
    bool tempOpen() override {
        if (throwOnOpen) throw std::bad_alloc();
        out.open(path + ".temp", std::ios::binary | std::ios::trunc);
        return out.good();
    }
    bool tempAppend() override {
        const auto i = hub->arrays.gDataIndex - 1;
        out << hub->arrays.gDataTable(0, i) << "\n";
        out.flush();
        ++appended;
        return true;
    }
    void tempClose() override { out.close(); }
    void tempDelete() override {
        out.close();
        std::filesystem::remove(path + ".temp");
        ++deleted;
    }
};

inline bool sent(sim::ScopeSim& sim, const std::string& what) {
    sim.settle();
    for (const auto& c : sim.commands())
        if (c.find(what) != std::string::npos) return true;
    return false;
}

using acqtest::QuickHdClock;

// The program's boxes: recorded, and each message handed to onInfo as it is shown (what is on disk
// and what the recording does at that moment).
struct WatchedPrompter : core::ScriptedPrompter {
    std::function<void(const std::string&)> onInfo;
    void info(const std::string& text, const std::string& title, core::MessageIcon icon) override {
        if (onInfo) onInfo(text);
        ScriptedPrompter::info(text, title, icon);
    }
};

// What the operator's "the log is full" box found as it was shown: the raw log on disk, the
// recording over.
struct FullNotice {
    int told = 0;
    bool written = false;
    bool over = false;
    void watch(WatchedPrompter& prompter, const acq::Recorder& rec, const std::string& path) {
        prompter.onInfo = [this, &rec, path](const std::string& text) {
            if (!text.starts_with("The log is full")) return;
            ++told;
            written = std::filesystem::exists(path);
            over = !rec.busy();
        };
    }
};

struct Rig {
    testsupport::TempDir dir;
    core::Settings settings;
    WatchedPrompter prompter;
    QuickHdClock hdClock;
    fCH hub{settings, prompter, &hdClock};
    acq::HubFileHooks hooks{hub};
    modFileIO::Context files{hub.cData(), hub.arrays, hub.modes, settings, prompter, hooks};
    TestUi ui;
    TestFiles recFiles;
    acq::Recorder rec{hub, files, settings, prompter, ui, recFiles};
    sim::ScopeSim sim;

    explicit Rig(bool scope = true) {
        // No serial device of the machine is ever opened; tests attach their simulators.
        hub.setDeviceResolver([](int) { return testsupport::absentPort(); });
        ui.rec = &rec;
        recFiles.hub = &hub;
        recFiles.path = dir.file("PUSH1.lif.raw.bin");
        if (scope) {
            sim.curve = sim::ScopeSim::syntheticPulseTrain();
            std::string resource = sim.resource();
            hub.cScope().Init(resource);
        }
        hub.cDepth().Init_Emulate(false);
        hub.cDepth().Emulate_Play();
        rec.gFirstPushDone = true;
        rec.gREFresh = true;
    }
    // Reads the written log back into a fresh record and arrays.
    struct Readback {
        core::Settings settings;
        core::ScriptedPrompter prompter;
        core::cRYN_Data data;
        core::LogArrays arrays;
        core::Modes modes;
        core::cRYN_Waveform wave{modes, arrays, settings, prompter};
        modFileIO::ProcessorHooks hooks{wave};
        modFileIO::Context ctx{data, arrays, modes, settings, prompter, hooks};
        bool load(const std::string& path) {
            data.File_FullPath(path);
            ctx.gLogIni.setPath(path);
            modFileIO::ReadSection_INFO(ctx);
            if (modes.gColorMode) {
                modFileIO::ReadSection_STATS_Color(ctx);
                return modFileIO::ReadSection_DATA_INFO_Color(ctx) && modFileIO::ReadSection_DATA_Color(ctx);
            }
            modFileIO::ReadSection_STATS(ctx);
            modFileIO::ReadSection_GPS(ctx);
            return modFileIO::ReadSection_DATA_INFO(ctx) && modFileIO::ReadSection_DATA(ctx);
        }
    };
};

// A push on the rig whose recovery stream is the program's own, named `path`; Ui is the test's
// window side (a TestUi that records what it is told).
template <class Ui>
struct OwnStreamPush {
    Rig& r;
    Ui ui;
    WatchedPrompter prompter;
    modFileIO::Context files{r.hub.cData(), r.hub.arrays, r.hub.modes, r.settings, prompter, r.hooks};
    std::string path;
    // Runs while the naming dialog is open, before the name is given (what the operator does meanwhile).
    std::function<void()> onChoose;
    acq::StreamRecordFiles stream{files, r.hub.cWave(), [this](modFileIO::ChosenLog& c) -> std::int32_t {
                                      if (onChoose) onChoose();
                                      c.path = path;
                                      return 1;
                                  }};
    acq::Recorder rec{r.hub, files, r.settings, prompter, ui, stream};
    OwnStreamPush(Rig& rig, std::string p) : r(rig), path(std::move(p)) {
        rec.gFirstPushDone = rec.gREFresh = true;
        ui.rec = &rec;
    }
};

// The board simulator as the HD board of the rig, streaming record n with integrators
// n+1, 2(n+1), 3(n+1), 4(n+1) every intervalMs after "Go".
inline void useBoard(Rig& r, sim::HdSim& board, int intervalMs = 40) {
    instruments::declareHdControls(r.settings);
    r.settings.setText(instruments::kHdSettingsSection, "HDHost", "127.0.0.1");
    const char* names[] = {"HDPortData", "HDPortDisplay", "HDPortGPS", "HDPortCommand"};
    for (int i = 0; i < 4; ++i)
        r.settings.setText(instruments::kHdSettingsSection, names[i], std::to_string(board.port(i)));
    r.hub.modes.gHDMode = true;
    r.hub.cWave().HD(true);  // as the board's reference left it
    ASSERT_TRUE(r.hub.cHD().Init());
    ASSERT_EQ(r.hub.cHD().DataStream(), 1439);
    ASSERT_GT(r.hub.cHD().Stat(), 0);  // stat mode: each integrator has a second word
    board.recordAt = [](int n) {
        sim::HdSim::Record rec;
        rec.time = n * 1000;
        for (int k = 0; k < 4; ++k) rec.integrator[static_cast<std::size_t>(k)] = (k + 1) * (n + 1) * 10000;
        rec.analog = {2048, 0, 1000, 0};
        return sim::HdSim::encodeRecord(1439, true, rec);
    };
    board.streamIntervalMs = intervalMs;
}

}  // namespace recordtest
