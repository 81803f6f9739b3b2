#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "logfiles/extra_plot.h"
#include "rawlog_fixture.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/quiet_plot_file_hooks.h"

namespace {

using rawlogtest::Session;

struct Display : testsupport::QuietPlotFileHooks {
    int beeps = 0;
    std::optional<ExtraPlotChoice> answer;
    std::string askedFile;
    int askedFields = -1, askedHeaders = -1;
    void beep() override { ++beeps; }
    std::optional<ExtraPlotChoice> askExtraPlot(const std::string& file, int fields, int headers) override {
        askedFile = file;
        askedFields = fields;
        askedHeaders = headers;
        return answer;
    }
};

// A log of the given depths, named so that its plot-scheme file is in dir.
struct PlotSession : Session {
    testsupport::TempDir dir;
    Display display;
    explicit PlotSession(std::vector<float> depths) {
        data.File_FullPath(dir.file("L.lif.raw.bin"));
        arrays.gDataTable.assign(4, static_cast<std::int32_t>(depths.size()));
        for (size_t i = 0; i < depths.size(); ++i)
            arrays.gDataTable(0, static_cast<std::int32_t>(i)) = depths[i];
        data.DataPoints(static_cast<std::int32_t>(depths.size()) - 1);
    }
    bool load(const std::string& text, std::string cols, bool hvc = false, std::string title = "T") {
        std::string file = dir.file("data.txt");
        rawlogtest::spit(file, text);
        return modFileIO::ExtraPlot_Load(ctx, display, file, cols, title, hvc);
    }
    float at(std::int32_t col, std::int32_t p) const { return arrays.gExtraPlotData(col, p); }
};

TEST(ExtraPlot, AlignedToTheFirstDepthAndResampled) {
    // Log from 0.2; the file's first row lands on the first point; a log deeper
    // than the data repeats the last row; two points of one depth take one row.
    PlotSession s({0.2f, 0.7f, 0.7f, 1.2f, 5.0f});
    ASSERT_TRUE(s.load("Depth\tValue\r\n1.0\t2\r\n1.5\t4\r\n2.0\t3\r\n", "1,2"));
    EXPECT_FLOAT_EQ(s.arrays.gExtraPlotDepthOffset[0], 0.8f);
    const float expected[] = {2, 4, 4, 3, 3};
    for (std::int32_t p = 0; p < 5; ++p) EXPECT_FLOAT_EQ(s.at(1, p), expected[p]) << p;
    EXPECT_FLOAT_EQ(s.at(0, 4), 5.0f);  // column 0: the log's depths
    EXPECT_FLOAT_EQ(s.arrays.gExtraPlotMax[0], 4.4f);
    EXPECT_EQ(s.arrays.gExtraPlotTitle[0], "T");
    EXPECT_EQ(s.arrays.gExtraPlotCount, 1);
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("L.lif.plt")));  // a given file is not linked
}

TEST(ExtraPlot, ParserExamples) {
    struct Case {
        const char* text;
        const char* cols;
        bool hvc;
        std::int16_t slots;
        std::vector<float> column1, column2, column3;
        float max;
    };
    const Case cases[] = {
        // Only depths, loaded with "1,0": every point 1.0, a constant plot.
        {"1\n2\n3\n", "1,0", false, 1, {1, 1, 1}, {}, {}, 1.0f},
        // A second value column: one slot, two columns.
        {"1,5,7\n2,6,8\n3,7,9\n", "1,2,3", false, 1, {5, 6, 7}, {7, 8, 9}, {}, 7.7f},
        // Four entries: columns 0 and 1 filled, the second value column zeros.
        {"1,5,7\n2,6,8\n3,7,9\n", "1,2,3,3", false, 1, {5, 6, 7}, {0, 0, 0}, {}, 7.7f},
        // Munsell: three slots. A line beginning with a minus sign is a header line.
        {"-depth,hue,v,c\n1,7.5YR,4,6\n2,5Y,3,2\n3,10RP,5,1\n",
         "1,2",
         true,
         3,
         {52.5f, 65, 25},
         {4, 3, 5},
         {6, 2, 1},
         160.0f},
    };
    for (const Case& c : cases) {
        PlotSession s({1.0f, 2.0f, 3.0f});
        ASSERT_TRUE(s.load(c.text, c.cols, c.hvc)) << c.text;
        EXPECT_EQ(s.arrays.gExtraPlotCount, c.slots) << c.text;
        EXPECT_FLOAT_EQ(s.arrays.gExtraPlotMax[0], c.max) << c.text;
        for (std::int32_t p = 0; p < 3; ++p) {
            EXPECT_FLOAT_EQ(s.at(1, p), c.column1[static_cast<size_t>(p)]) << c.text;
            if (!c.column2.empty()) {
                EXPECT_FLOAT_EQ(s.at(2, p), c.column2[static_cast<size_t>(p)]) << c.text;
            }
            if (!c.column3.empty()) {
                EXPECT_FLOAT_EQ(s.at(3, p), c.column3[static_cast<size_t>(p)]) << c.text;
            }
        }
        if (c.hvc) {
            EXPECT_EQ(s.arrays.gExtraPlotTitle[1], "Value");
            EXPECT_FLOAT_EQ(s.arrays.gExtraPlotMax[1], 12.0f);
            EXPECT_FLOAT_EQ(s.arrays.gExtraPlotMax[2], 15.0f);
            EXPECT_FLOAT_EQ(s.arrays.gExtraPlotFactor[0], 1.5f);
            EXPECT_EQ(s.arrays.gExtraPlotColumn[2], 3);
        } else {
            EXPECT_EQ(s.arrays.gExtraPlotMultiCol[0], std::string(c.cols).size() > 3) << c.text;
        }
    }
}

TEST(ExtraPlot, FailuresChangeNothing) {
    PlotSession s({1.0f, 2.0f});
    ASSERT_TRUE(s.load("1,5\n2,6\n", "1,2"));
    // A missing file: the message and a beep; a short column list; a field that is not a number.
    std::string missing = s.dir.file("gone.txt"), cols = "1,2", title;
    bool hvc = false;
    EXPECT_FALSE(modFileIO::ExtraPlot_Load(s.ctx, s.display, missing, cols, title, hvc));
    EXPECT_EQ(s.prompter.lastMessage(), "Error loading extra plot file: " + missing);
    EXPECT_FALSE(s.load("1,5\n2,6\n", "1"));
    EXPECT_FALSE(s.load("1,5,x\n2,6,8\n", "1,2,3"));
    EXPECT_FALSE(s.load("1,5\n2\n", "1,2"));
    EXPECT_EQ(s.display.beeps, 4);
    EXPECT_EQ(s.arrays.gExtraPlotCount, 1);
    EXPECT_EQ(s.arrays.gExtraPlotData.itemCount(), 2);

    // Ten slots at most: a Munsell load that needs more is refused.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(s.load("1,5\n2,6\n", "1,2"));
    EXPECT_FALSE(s.load("1,5Y,1,2\n", "1,2", true));
    EXPECT_EQ(s.arrays.gExtraPlotCount, 8);
    EXPECT_EQ(s.arrays.gExtraPlotData.itemCount(), 9);
}

TEST(ExtraPlot, InteractiveLoadIsLinkedAndReloadedAndCleared) {
    PlotSession s({1.0f, 2.0f});
    const std::string file = s.dir.file("data.txt");
    rawlogtest::spit(file, "depth\tv\n1\t5\n2\t6\n");
    s.prompter.answerText(file);
    s.display.answer = modFileIO::PlotFileHooks::ExtraPlotChoice{file, "1,2", "Sand %", false};
    std::string none, cols, title;
    bool hvc = false;
    ASSERT_TRUE(modFileIO::ExtraPlot_Load(s.ctx, s.display, none, cols, title, hvc));
    EXPECT_EQ(s.display.askedFields, 2);
    EXPECT_EQ(s.display.askedHeaders, 1);
    // The first link of a log without a plot-scheme file creates it with a quiet scheme.
    const std::string plt = s.dir.file("L.lif.plt");
    const std::string text = rawlogtest::slurp(plt);
    EXPECT_NE(text.find("[PLOT_1]\r\nTime="), std::string::npos);
    EXPECT_NE(text.find("Label= \r\n"), std::string::npos);
    EXPECT_NE(
        text.find("[ExtraPlots]\r\nTitle_1=Sand %\r\nFile_1=" + file + "\r\nCols_1=1,2\r\nHVC_1=False\r\n"),
        std::string::npos)
        << text;

    const modFileIO::ExtraPlotLinks links = modFileIO::ExtraPlot_Enumerate(s.ctx);
    ASSERT_EQ(links.count, 1);
    EXPECT_EQ(links.files[1], file);
    EXPECT_EQ(links.titles[1], "Sand %");
    EXPECT_EQ(links.hvcs[1], "False");

    s.prompter.setDefaultBool(true);
    modFileIO::ExtraPlot_ClearAll(s.ctx, false);
    EXPECT_EQ(s.prompter.lastMessage(),
              "This will clear all external data relations from the current file. Continue?");
    EXPECT_EQ(s.arrays.gExtraPlotCount, 0);
    EXPECT_EQ(modFileIO::ExtraPlot_Enumerate(s.ctx).count, 0);
}

TEST(ExtraPlot, NewLinkNumberedAboveTheHighest) {
    // Links 1 to 3 are in the file, but only one slot is in use (a linked file went missing).
    PlotSession s({1.0f, 2.0f});
    const std::string plt = s.dir.file("L.lif.plt");
    rawlogtest::spit(plt,
                     "[ExtraPlots]\r\nTitle_1=a\r\nFile_1=/x/a.txt\r\nCols_1=1,2\r\nHVC_1=False\r\n"
                     "Title_3=h\r\nFile_3=/x/h.txt\r\nCols_3=1,2\r\nHVC_3=True\r\n");
    ASSERT_TRUE(s.load("1,5\n2,6\n", "1,2"));
    EXPECT_EQ(modFileIO::ExtraPlot_NextLinkNumber(s.ctx), 4);
    modFileIO::ExtraPlot_Save(s.ctx, modFileIO::ExtraPlot_NextLinkNumber(s.ctx), "/x/n.txt", "1,2", "n",
                              false);
    const std::string text = rawlogtest::slurp(plt);
    EXPECT_NE(text.find("File_1=/x/a.txt"), std::string::npos);
    EXPECT_NE(text.find("File_3=/x/h.txt"), std::string::npos);
    EXPECT_NE(text.find("File_4=/x/n.txt"), std::string::npos);
    EXPECT_EQ(modFileIO::ExtraPlot_Enumerate(s.ctx).count, 3);
}

// A link the disk cannot take is told with the file and the reason; the links already there stay.
TEST(ExtraPlot, ALinkTheDiskCannotTakeIsTold) {
    PlotSession s({1.0f, 2.0f});
    disktest::SmallDisk disk(s.dir.file("stick"), std::size_t{1} << 20);
    s.data.File_FullPath(disk.file("L.lif.raw.bin"));
    const std::string plt = disk.file("L.lif.plt");
    const std::string before = "[ExtraPlots]\r\nTitle_1=a\r\nFile_1=/x/a.txt\r\nCols_1=1,2\r\nHVC_1=False\r\n";
    rawlogtest::spit(plt, before);
    disk.fill();
    modFileIO::ExtraPlot_Save(s.ctx, 2, "/x/n.txt", "1,2", "n", false);
    disk.free();
    EXPECT_EQ(s.prompter.lastMessage(), "The link to the extra plot could not be saved:\r\n" + plt + "\r\n(" +
                                            disk.reason() +
                                            ").\r\nThe plot is shown now, but the log opens without it next time.");
    EXPECT_EQ(rawlogtest::slurp(plt), before);
}

// A link number beyond any number (File_1e46) is no link number.
TEST(ExtraPlot, OutOfRangeLinkNumbersAreNotNumbers) {
    PlotSession s({1.0f, 2.0f});
    rawlogtest::spit(s.dir.file("L.lif.plt"),
                     "[ExtraPlots]\r\nFile_1e46=/x/a.txt\r\nFile_-1e300=/x/b.txt\r\nFile_2=/x/c.txt\r\n");
    EXPECT_EQ(modFileIO::ExtraPlot_NextLinkNumber(s.ctx), 3);
}

TEST(ExtraPlot, MunsellHues) {
    EXPECT_FLOAT_EQ(modFileIO::MunsellHue("7.5YR"), 52.5f);
    EXPECT_FLOAT_EQ(modFileIO::MunsellHue("2.5Y"), 62.5f);
    EXPECT_FLOAT_EQ(modFileIO::MunsellHue("5PB"), 140.0f);
    EXPECT_FLOAT_EQ(modFileIO::MunsellHue("10P"), 10.0f);
    EXPECT_FLOAT_EQ(modFileIO::MunsellHue("N"), 0.0f);  // a grey has no family
}

}  // namespace

namespace {

TEST(ExtraPlot, GarbledFilesNeverCrash) {
    std::mt19937 rng(7);
    const std::string good = "depth\tv\tw\n1\t5\t7\n2\t6\t8\n3,5\t7\t9\n";
    for (int round = 0; round < 200; ++round) {
        std::string text = good.substr(0, rng() % (good.size() + 1));
        for (int k = 0; k < 3; ++k)
            if (!text.empty()) text[rng() % text.size()] = static_cast<char>(rng() % 256);
        PlotSession s({1.0f, 2.0f, 3.0f});
        const bool hvc = round % 3 == 0;
        if (s.load(text, round % 2 ? "1,2,3" : "2,1", hvc)) {
            EXPECT_EQ(s.arrays.gExtraPlotData.pointCount(), 3);
        } else {
            EXPECT_EQ(s.arrays.gExtraPlotCount, 0);
        }
    }
}

}  // namespace
