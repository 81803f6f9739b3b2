// The spectrometer driver against a scripted back-end (exact pixel counts) and
// the simulated spectrometer (the band record, the busy wait on the event loop,
// the injected faults).
#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <utility>
#include <vector>

#include "core/scripted_prompter.h"
#include "instruments/spectrometer/cryn_ocean_optics.h"
#include "instruments/spectrometer/ocean_sim_backend.h"

namespace {

using instruments::cRYN_OceanOptics;
using instruments::OceanSimBackend;

// The simulator's pixels with counts set by the test.
struct ScriptedBackend : OceanSimBackend {
    std::vector<double> counts = std::vector<double>(kPixels, 100.0);
    std::vector<double> readOut() override {
        OceanSimBackend::readOut();
        return counts;
    }
};

struct Rig {
    core::ScriptedPrompter prompter;
    OceanSimBackend* sim = nullptr;
    cRYN_OceanOptics ocean{prompter, nullptr};
    explicit Rig(std::unique_ptr<OceanSimBackend> backend = std::make_unique<OceanSimBackend>()) {
        backend->busyScale = 0.0;
        sim = backend.get();
        ocean.setBackend(std::move(backend));
    }
    void initAt(std::int16_t ms, std::int16_t average = 1) {
        ocean.Ocean_Init();
        ocean.IntegrationMS(ms);
        ocean.Average(average);
        ocean.Ocean_Update_ScanParameters();
    }
};

TEST(Spectrometer, InitOpensTheFirstSpectrometerAndMapsTheBands) {
    Rig r;
    EXPECT_FALSE(r.ocean.StatusOK());
    r.ocean.Ocean_Init();
    ASSERT_TRUE(r.ocean.StatusOK()) << r.prompter.lastMessage();
    EXPECT_EQ(r.ocean.name(), "Color_USB4F01234");
    EXPECT_EQ(r.ocean.RecordLength(), 130);
    EXPECT_EQ(r.ocean.Wave_DeltaX(), 5.0f);
    EXPECT_EQ(r.ocean.Waveform(), std::vector<float>(131, 0.0f));
    EXPECT_TRUE(r.ocean.ChanEnable(0));
    EXPECT_FALSE(r.ocean.ChanEnable(1));
    EXPECT_EQ(r.ocean.IntegrationMS(), 0);
    // Entry j is the first pixel at or above 347.5 + 5 j nm.
    const auto nm = r.sim->pixelWavelengths();
    const auto& map = r.ocean.BinMap();
    ASSERT_EQ(map.size(), 132u);
    for (std::size_t j = 0; j < map.size(); ++j) {
        const auto p = static_cast<std::size_t>(map[j]);
        ASSERT_GE(nm[p], 347.5 + 5.0 * j) << j;
        ASSERT_LT(nm[p - 1], 347.5 + 5.0 * j) << j;
    }
}

TEST(Spectrometer, BandIsTheMeanAboveTheBaselinePerSecond) {
    auto backend = std::make_unique<ScriptedBackend>();
    auto* b = backend.get();
    Rig r(std::move(backend));
    r.initAt(100);
    const auto& map = r.ocean.BinMap();
    for (int p = map[0]; p < map[1]; ++p) b->counts[static_cast<std::size_t>(p)] = 1100.0;
    b->counts[static_cast<std::size_t>(map[1])] = 1500.0;  // band 1: one pixel of 1500, the rest 100
    b->counts[static_cast<std::size_t>(map[130]) + 1] = 60000.0;
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    const auto w = r.ocean.Waveform();
    EXPECT_FLOAT_EQ(w[0], 10000.0f);
    EXPECT_EQ(r.ocean.WaveMin(), 100.0f);
    const int n1 = map[2] - map[1];
    EXPECT_NEAR(w[1], 1400.0 / n1 * 10.0, 1e-2);
    EXPECT_FLOAT_EQ(w[130], 599000.0f / static_cast<float>(map[131] - map[130]));
    EXPECT_EQ(r.ocean.WaveMax(), 60000.0f);
    // A pixel past the one that closes the last band counts for nothing.
    b->counts.back() = 65535.0;
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    EXPECT_EQ(r.ocean.WaveMax(), 60000.0f);
}

TEST(Spectrometer, SettingsAreRoundedAndWrittenBack) {
    Rig r;
    r.ocean.Ocean_Init();
    const std::pair<std::int16_t, std::int16_t> times[] = {{15, 20}, {25, 20}, {1004, 1000}, {128, 130}, {0, 0}};
    for (auto [in, stored] : times) {
        std::int16_t v = in;
        r.ocean.IntegrationMS(v);
        EXPECT_EQ(v, stored) << in;
        EXPECT_EQ(r.ocean.IntegrationMS(), stored) << in;
    }
    const std::pair<std::int16_t, std::int16_t> strobes[] = {{0, 1}, {3, 4}, {600, 1024}, {1000, 1024}, {2, 2}, {-5, 1}};
    for (auto [in, stored] : strobes) {
        std::int16_t v = in;
        r.ocean.StrobeInterval(v);
        EXPECT_EQ(v, stored) << in;
    }
}

TEST(Spectrometer, ScanParametersReachTheDriver) {
    Rig r;
    r.ocean.Ocean_Init();
    struct Case {
        std::int16_t ms;
        std::int32_t us;
    };
    // The simulator's range is 1 ms to 10 s: outside it (or at a limit) the minimum is sent.
    for (auto [ms, us] : {Case{50, 50000}, Case{0, 1000}, Case{1, 1000}, Case{10000, 1000}, Case{9990, 9990000}}) {
        std::int16_t v = ms;
        r.ocean.IntegrationMS(v);
        r.ocean.Ocean_Update_ScanParameters();
        EXPECT_EQ(r.sim->lastParameters().integrationUs, us) << ms;
    }
    std::int16_t strobe = 64;
    r.ocean.StrobeInterval(strobe);
    r.ocean.Average(7);
    r.ocean.boxcar(10);
    r.ocean.Dark_Scan(true);
    r.ocean.Ocean_Update_ScanParameters();
    const auto& p = r.sim->lastParameters();
    EXPECT_EQ(p.average, 7);
    EXPECT_EQ(p.boxcar, 10);
    EXPECT_FALSE(p.strobeEnable);
    EXPECT_EQ(p.strobeIntervalUs, 64000);  // beyond 16 bits, passed whole
}

TEST(Spectrometer, ShortRangeClosesOneBandPerPixel) {
    auto backend = std::make_unique<OceanSimBackend>();
    backend->shortRange = true;  // last pixel at 900 nm
    Rig r(std::move(backend));
    r.initAt(100);
    const auto& map = r.ocean.BinMap();
    // 897.5 nm is edge 110: the last reached.
    EXPECT_GT(map[110], 0);
    for (std::size_t j = 111; j < map.size(); ++j) ASSERT_EQ(map[j], 0) << j;
    r.sim->target = OceanSimBackend::Target::Black;
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    const auto w = r.ocean.Waveform();
    const auto nm = r.sim->pixelWavelengths();
    // Band 110 opens at its edge pixel and is closed by the next pixel, as is every band after it
    // until the pixels run out; bands never reached hold -baseline per second.
    EXPECT_EQ(r.ocean.WaveMin(), 100.0f);
    int reached = 0, unreached = 0;
    for (int b = 111; b <= 130; ++b) {
        const auto p = static_cast<std::size_t>(map[110] + (b - 110));
        const double counts = p < nm.size() ? std::floor(100.0 + 0.02 * r.sim->lamp(nm[p]) * 100.0) : 0.0;
        (p < nm.size() ? reached : unreached) += 1;
        EXPECT_NEAR(w[static_cast<std::size_t>(b)], (counts - 100.0) * 10.0, 1e-2) << b;
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(unreached, 0);
}

TEST(Spectrometer, NoSpectrometerOrFailedInitTakesNothing) {
    auto backend = std::make_unique<OceanSimBackend>();
    backend->noneFound = true;
    Rig r(std::move(backend));
    r.initAt(100);
    EXPECT_FALSE(r.ocean.StatusOK());
    EXPECT_EQ(r.prompter.lastMessage(), std::string("Spectrometer not found\r\n") + cRYN_OceanOptics::kStartAgain);
    EXPECT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kNotInitialised);
    EXPECT_EQ(r.ocean.Waveform(), std::vector<float>(131, 0.0f));
    EXPECT_EQ(r.sim->scanParameterCalls(), 0);

    cRYN_OceanOptics none(r.prompter, nullptr);
    none.Ocean_Init();
    EXPECT_FALSE(none.StatusOK());
    EXPECT_EQ(r.prompter.lastMessage().rfind("Number: 0\r\nDescription: ", 0), 0u) << r.prompter.lastMessage();
    EXPECT_NE(r.prompter.lastMessage().find("\r\nLastDllError: 0\r\nErl: 0"), std::string::npos);
}

TEST(Spectrometer, NoSpectrumWithoutIntegrationTimeOrWhileStuckBusy) {
    Rig r;
    r.ocean.Ocean_Init();
    // Integration time 0: refused, nothing divided, the record kept.
    EXPECT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kNoSpectrum);
    EXPECT_EQ(r.sim->readOuts(), 0);
    EXPECT_EQ(r.ocean.Waveform(), std::vector<float>(131, 0.0f));

    std::int16_t ms = 100;
    r.ocean.IntegrationMS(ms);
    r.ocean.Average(10);
    r.ocean.Ocean_Update_ScanParameters();
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    const auto before = r.ocean.Waveform();
    r.sim->stuckBusy = true;
    int asked = -1, polls = 0;
    r.ocean.setWaiter([&](const std::function<bool()>& done, int timeoutMs) {
        asked = timeoutMs;
        for (int k = 0; k < 3; ++k, ++polls)
            if (done()) return true;
        return false;  // the time is up
    });
    EXPECT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kNoSpectrum);
    EXPECT_EQ(asked, 100 * 10 + 5000);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(r.ocean.Waveform(), before);
    EXPECT_FALSE(r.ocean.lastError().empty());

    // A failing driver call reaches the caller.
    r.sim->stuckBusy = false;
    r.sim->failReadOut = true;
    EXPECT_THROW(r.ocean.Ocean_Wave_Acq(), instruments::OceanError);
}

// The simulator watched at each read-out: was it still busy, and had the event loop run meanwhile.
struct WatchedBackend : OceanSimBackend {
    bool eventHandled = false;
    std::vector<std::pair<bool, bool>> atReadOut;  // busy, eventHandled
    std::vector<double> readOut() override {
        atReadOut.emplace_back(busy(), eventHandled);
        return OceanSimBackend::readOut();
    }
};

TEST(Spectrometer, WaitsOnTheEventLoopWhileBusy) {
    auto backend = std::make_unique<WatchedBackend>();
    auto* sim = backend.get();
    Rig r(std::move(backend));
    r.initAt(20, 2);
    // Busy after a read-out, until the event loop has run for the scan's length (40 ms here).
    sim->busyScale = 1.0;
    sim->OceanSimBackend::readOut();
    ASSERT_TRUE(sim->busy());
    // Held busy until an event posted now is handled: the wait runs the event loop, and the read-out
    // comes only once the spectrometer is free, however long that takes.
    sim->stuckBusy = true;
    QTimer::singleShot(0, [sim] {
        sim->eventHandled = true;
        sim->stuckBusy = false;
    });
    ASSERT_EQ(r.ocean.Ocean_Wave_Acq(), cRYN_OceanOptics::kRecordMade);
    ASSERT_EQ(sim->atReadOut.size(), 1u);
    EXPECT_FALSE(sim->atReadOut[0].first);  // not busy when read
    EXPECT_TRUE(sim->atReadOut[0].second);  // events ran while it waited
    EXPECT_EQ(sim->readOuts(), 2);
    // The white standard at 20 ms: counts per second of reflectance x lamp, whatever the time.
    const auto w = r.ocean.Waveform();
    EXPECT_NEAR(w[50], 0.99 * sim->lamp(600.0) * 1000.0, 0.01 * w[50]);
}

}  // namespace
