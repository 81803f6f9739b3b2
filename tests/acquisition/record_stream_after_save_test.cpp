// The stream a push writes beside its log, on a disk that holds the push's writer and answers only
// after the log is saved: whatever the kind of push, the stream goes behind the writes that disk
// still held, so once they land nothing of it is left (no recovery stream, whole and unmarked, that
// the next push of the name would take for an interrupted one and Temp File Recovery would rebuild
// into a copy of a saved log).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/color_devices.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/reference_files.h"
#include "record_rig.h"
#include "sim/hd_sim.h"
#include "support/held_io.h"
#include "support/state_wait.h"

namespace {

using recordtest::Rig;
using testsupport::HeldIo;
using testsupport::IoCall;

// A spectrometer whose n-th spectrum is 100 n + band, and a colour computation that reads its
// figures straight off the spectrum.
struct SimSpectrometer : acq::ColorDevices {
    int shots = 0;
    std::vector<float> spectrum = std::vector<float>(131, 0.0f);
    std::vector<float> last = std::vector<float>(131, 0.0f);
    void Ocean_GetInfo() override {}
    float Wave_DeltaX() const override { return 5.0f; }
    std::int32_t RecordLength() const override { return 130; }
    std::int32_t Ocean_Wave_Acq() override {
        ++shots;
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = 100.0f * static_cast<float>(shots) + static_cast<float>(k);
        return 1;
    }
    const std::vector<float>& Waveform() const override { return spectrum; }
    void Process_Tweak(const std::vector<float>&) override {}
    void Nudge_Zero() override {}
    void Process_Wave(const std::vector<float>& s, bool) override { last = s; }
    float XYZ_x() const override { return last[10]; }
    float XYZ_y() const override { return last[50]; }
    float XYZ_z() const override { return last[90]; }
    std::int32_t RGB_Color() const override { return static_cast<std::int32_t>(last[0]) * 3; }
    std::string Munsell_Hue() const override { return "5YR"; }
    std::string Munsell_Value() const override { return std::to_string(static_cast<int>(last[0])); }
    std::string Munsell_Chroma() const override { return "2"; }
};

enum class Kind { Standard, Colour, Hd };
struct HeldCase {
    const char* name;
    Kind kind;
};

class StreamAfterSave : public ::testing::TestWithParam<HeldCase> {};

// The writer's disk holds the making of the stream and every write to it from the first point (an
// HD stream, made at the start, from then on); the log is saved beside it meanwhile (that file's
// disk answers), then the writer's disk answers.
TEST_P(StreamAfterSave, NothingOfTheStreamIsLeftOnceTheHeldWriterLands) {
    const HeldCase c = GetParam();
    Rig r(c.kind != Kind::Hd);
    sim::HdSim board;
    SimSpectrometer spectrometer;
    std::string log = r.dir.file("HELD.lif.raw.bin");
    if (c.kind == Kind::Hd) recordtest::useBoard(r, board, 10);
    // The colour reference goes with the test, whichever way it ends.
    struct Reference {
        bool made = false;
        ~Reference() {
            if (made) std::filesystem::remove(modFileIO::ColorReferencePath());
        }
    } reference;
    if (c.kind == Kind::Colour) {
        r.hub.modes.gColorMode = true;
        reference.made = true;
        std::vector<float> mid(131, 0.5f);
        std::int16_t midIndex = 5;
        ASSERT_TRUE(modFileIO::SaveColorReference(r.files, midIndex, mid));
        log = r.dir.file("HELD.clr.raw.bin");
    }
    // The stream the push's writer writes, held alone: the log's own file answers.
    const std::string stream = c.kind == Kind::Hd ? modFileIO::HDStreamPath(log) : modFileIO::TempStreamPath(log);
    HeldIo disk(stream);
    recordtest::OwnStreamPush<recordtest::TestUi> push(r, log);
    if (c.kind == Kind::Colour) push.rec.setColorDevices(&spectrometer);
    push.rec.notAnsweringMs = 300;
    push.rec.setSyncFunction({}, disk.progressFunction());
    push.ui.stopAt = 5;
    if (c.kind == Kind::Hd) {
        push.ui.onStored = [&](int stored) {
            if (stored == 1) disk.hold();
        };
    } else {
        disk.hold();
    }
    ASSERT_TRUE(push.rec.RecordLog_Start()) << push.prompter.lastMessage();
    ASSERT_TRUE(push.rec.waitForEnd());
    ASSERT_TRUE(push.rec.lastWriteOk()) << push.prompter.lastMessage();
    const std::int64_t points = r.hub.arrays.gDataIndex;
    EXPECT_GT(disk.heldNow(), 0) << "the writer's disk held nothing at the save";
    ASSERT_TRUE(std::filesystem::exists(log));

    // The disk answers: what it held lands, and the stream goes behind it.
    disk.answer();
    ASSERT_TRUE(io::waitUntil([] { return core::diskWorkOut() == 0; }, testsupport::kStateWaitMs));
    EXPECT_FALSE(std::filesystem::exists(stream));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(r.dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("HELD") && (name.ends_with(".temp") || name.ends_with(".hd") || name.ends_with(".part")))
            left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << left.front();
    // The stream was made and written (the writer's held calls went on), then removed by the same
    // thread, nothing written after.
    std::thread::id writer{};
    bool removed = false, writtenAfter = false;
    for (const auto& call : disk.calls()) {
        if (call.path != stream) continue;
        if (call.kind == IoCall::Write && writer == std::thread::id{}) writer = call.thread;
        if (call.kind == IoCall::Unlink) removed = call.thread == writer;
        if (call.kind == IoCall::Write && removed) writtenAfter = true;
    }
    EXPECT_NE(writer, std::thread::id{});
    EXPECT_TRUE(removed);
    EXPECT_FALSE(writtenAfter);

    // The saved log holds every point.
    Rig::Readback back;
    back.modes.gColorMode = c.kind == Kind::Colour;
    ASSERT_TRUE(back.load(log)) << back.ctx.lastError;
    EXPECT_EQ(back.data.DataPoints() + 1, points);
}

INSTANTIATE_TEST_SUITE_P(Pushes, StreamAfterSave,
                         ::testing::Values(HeldCase{"standard", Kind::Standard}, HeldCase{"colour", Kind::Colour},
                                           HeldCase{"hd", Kind::Hd}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
