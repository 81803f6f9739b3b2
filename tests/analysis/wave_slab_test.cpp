// Full-waveform CSV export: the rows of one log (golden), the list rules of a
// run, logs the loader does not open, colour logs and an unwritable folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/wave_slab.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/scripted_prompter.h"
#include "support/temp_dir.h"

namespace {

// Binary mode keeps the CRLF line ends as they are on disk.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A log of `points` x `samples` whose values tell the log apart by `tag`.
void fill(core::cRYN_Data& data, core::LogArrays& arrays, const std::string& path, std::int32_t points,
          std::int32_t samples, float tag) {
    data.File_FullPath(path);
    // The header holds the last index, not the count: three points are stored as 2 and four
    // samples as 3, while the tables below are sized by the full counts.
    data.DataPoints(points - 1);
    data.WavePoints(samples - 1);
    // The golden header shows this step scaled by 1e9, so sample k stands at 0.40 * k: 0.00, 0.40,
    // 0.80, 1.20.
    data.Wave_DeltaX(0.4e-9f);
    arrays.gDataTable.assign(4, points, 0.0f);
    arrays.gWaveMatrix.assign(samples, points, 0.0f);
    arrays.gREWave.assign(static_cast<std::size_t>(samples), 0.0f);
    arrays.gBlankWave.assign(static_cast<std::size_t>(samples), 0.0f);
    for (std::int32_t k = 0; k < samples; ++k) {
        arrays.gREWave[static_cast<std::size_t>(k)] = 100.0f * static_cast<float>(k) + 0.5f;
        arrays.gBlankWave[static_cast<std::size_t>(k)] = -0.25f * static_cast<float>(k);
    }
    // With three points and tag 40, item 0 runs -0.2, -0.1, 0.0 and item 1 runs 40, 41, 42. The
    // added 0.0625 is exact in binary, so three decimals meet a true tie: the golden rows expect
    // it rounded up to 0.063, where rounding half to even would give 0.062.
    for (std::int32_t p = 0; p < points; ++p) {
        arrays.gDataTable(0, p) = 0.1f * static_cast<float>(p) - 0.2f;
        arrays.gDataTable(1, p) = tag + static_cast<float>(p);
        for (std::int32_t k = 0; k < samples; ++k)
            arrays.gWaveMatrix(k, p) = static_cast<float>(p * 10 + k) + 0.0625f;
    }
}

// Stands in for the program around the export: the host's load fills the same data and arrays that
// run() hands to ExportWaveSlab, and the other callbacks record what the run did. The callbacks
// capture this, so a Program must stay where it was built and not be copied or moved.
struct Program {
    core::cRYN_Data data;
    core::LogArrays arrays;
    core::ScriptedPrompter prompter;
    std::vector<std::string> loads, progress;
    int beeps = 0;
    waveslab::RunHost host;

    Program() {
        host.load = [this](const std::string& path) {
            // Recorded before the outcome is known, so refused logs count too, both in loads and
            // in the tag below.
            loads.push_back(path);
            // Answered before the disk is looked at, so a colour log needs no file. The codes are
            // 2 for colour, 0 for not opened and 1 for loaded.
            if (path.ends_with(".clr.raw.bin")) return 2;
            if (path.find("broken") != std::string::npos || !std::filesystem::exists(path)) return 0;
            // The tag is 100 times the number of loads so far, so a file's values tell which load
            // wrote it: the third load gives 300, 301, 302.
            fill(data, arrays, path, 3, 4, static_cast<float>(loads.size()) * 100.0f);
            return 1;
        };
        host.blankSignal = [] { return 1.5f; };
        host.progress = [this](const std::string& t) { progress.push_back(t); };
        host.beep = [this] { ++beeps; };
    }
    waveslab::RunOutcome run(const std::string& list) {
        return waveslab::ExportWaveSlab(list, data, arrays, prompter, host);
    }
};

// The content is no real log; the scripted load only asks whether the file exists.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

}  // namespace

TEST(WaveSlab, GoldenRowsOfThreePointsOfFourSamples) {
    core::cRYN_Data data;
    core::LogArrays arrays;
    fill(data, arrays, "/x/a.lif.raw.bin", 3, 4, 40.0f);
    EXPECT_EQ(waveslab::WaveSlabText(data, arrays, 1.5f),
              "3.00,4.00,0.00,0.40,0.80,1.20\r\n"
              "-111.111,100.000,0.500,100.500,200.500,300.500\r\n"
              "-222.222,1.500,0.000,-0.250,-0.500,-0.750\r\n"
              "-0.200,40.000,0.063,1.063,2.063,3.063\r\n"
              "-0.100,41.000,10.063,11.063,12.063,13.063\r\n"
              "0.000,42.000,20.063,21.063,22.063,23.063\r\n");
    // A last index of 3 means four points, one more than the tables hold; the export must throw
    // rather than read past them.
    data.DataPoints(3);  // a header beyond the tables
    EXPECT_THROW(waveslab::WaveSlabText(data, arrays, 1.5f), std::invalid_argument);
}

TEST(WaveSlab, ListRules) {
    // lines keeps an empty line in its place, while count leaves it out: a, empty, b gives three
    // lines and a count of 2. A final line break adds no line.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        std::int32_t count;
    };
    const std::vector<Case> cases{
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}, 3},
        {"a\r\nb", {"a", "b"}, 2},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}, 2},
        {"a\nb\n", {"a", "b"}, 2},
    };
    for (const auto& c : cases) {
        const auto list = waveslab::SplitList(c.text);
        EXPECT_EQ(list.lines, c.lines) << c.text;
        EXPECT_EQ(list.count, c.count) << c.text;
    }
    // Three digits are a minimum width, not a limit: 1 is padded to 001, 1200 is written whole.
    EXPECT_EQ(waveslab::ProgressText(1, 3), "001/003");
    EXPECT_EQ(waveslab::ProgressText(12, 1200), "012/1200");
    EXPECT_EQ(waveslab::TitleOf("/d/ZN 01.lif.raw.bin"), "ZN 01");
    EXPECT_EQ(waveslab::OutputFolder("/d/e/ZN 01.lif.raw.bin"), "/d/e/Waveform Output");
}

TEST(WaveSlab, RunWritesEveryLogBesideTheFirst) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two");
    const std::string a = dir.file("one/A.lif.raw.bin"), b = dir.file("two/B.lif.raw.bin");
    touch(a);
    touch(b);
    Program prog;
    const auto out = prog.run(a + "\r\n" + b + "\r\n");
    EXPECT_EQ(prog.progress, (std::vector<std::string>{"001/002", "002/002"}));
    ASSERT_EQ(out.written.size(), 2u);
    // B lies in folder two, yet its file goes to the output folder beside the first log of the
    // list.
    EXPECT_EQ(out.written[1], dir.file("one/Waveform Output/B.lif.wvs.csv"));
    EXPECT_TRUE(prog.prompter.records().empty());
    // Saved again: replaced, no temporary left behind.
    prog.run(a);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / "one/Waveform Output")) ++files;
    // One file each for A and B; a leftover temporary would make three.
    EXPECT_EQ(files, 2u);
    // A was written by the first load with 100.000 and again by the third with 300.000, so finding
    // the latter proves the replacement.
    EXPECT_NE(readAll(out.written[0]).find(",300.000,"), std::string::npos);  // the third load's signal

    // An empty line ends the run although the total counts the paths after it.
    Program gap;
    gap.run(a + "\r\n\r\n" + b);
    EXPECT_EQ(gap.progress, (std::vector<std::string>{"001/002"}));
    // An empty list only beeps.
    Program empty;
    empty.run("");
    EXPECT_EQ(empty.beeps, 1);
    EXPECT_TRUE(empty.loads.empty());
}

TEST(WaveSlab, LogsNotOpenedWriteNothingAndAreNamed) {
    testsupport::TempDir dir;
    const std::string a = dir.file("A.lif.raw.bin"), broken = dir.file("broken.lif.raw.bin"),
                      c = dir.file("C.lif.raw.bin");
    touch(a);
    touch(broken);
    touch(c);
    Program prog;
    const auto out = prog.run(a + "\r\n" + broken + "\r\n" + c + "\r\n");
    // A log that does not open is skipped: A and C, on either side of it, are both written.
    EXPECT_EQ(out.written.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Waveform Output/broken.lif.wvs.csv")));
    EXPECT_EQ(out.notOpened, std::vector<std::string>{broken});
    ASSERT_EQ(prog.prompter.records().size(), 1u);
    EXPECT_NE(prog.prompter.lastMessage().find(broken), std::string::npos);

    // A colour log ends the run with the fixed message; files already written stay.
    Program colour;
    const std::string clr = dir.file("K.clr.raw.bin");
    const auto out2 = colour.run(a + "\r\n" + clr + "\r\n" + c + "\r\n");
    EXPECT_EQ(out2.written.size(), 1u);
    EXPECT_TRUE(out2.stopped);
    EXPECT_EQ(colour.prompter.lastMessage(), "Error, action cancelled. File: " + clr);
    // Only A and the colour log were asked for; C, after it, is not loaded.
    EXPECT_EQ(colour.loads.size(), 2u);
}

TEST(WaveSlab, UnwritableOutputEndsTheRunWithAMessage) {
    testsupport::TempDir dir;
    const std::string a = dir.file("A.lif.raw.bin"), b = dir.file("B.lif.raw.bin");
    touch(a);
    touch(b);
    touch(dir.file("Waveform Output"));  // a file where the folder should be
    Program prog;
    const auto out = prog.run(a + "\r\n" + b + "\r\n");
    EXPECT_TRUE(out.stopped);
    EXPECT_TRUE(out.written.empty());
    // The failure shows on writing the first log, so B is not even loaded.
    EXPECT_EQ(prog.loads.size(), 1u);
    EXPECT_NE(prog.prompter.lastMessage().find("could not be written"), std::string::npos);
}
