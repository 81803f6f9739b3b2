/*
 * Checks how the paths chosen in a file dialog become a list of one folder followed by names, and
 * how that list turns back into full paths. A scripted prompter plays the operator: answers are
 * queued before the dialog runs, and its records then show which kind of dialog, title and initial
 * path were asked for. The filter conversion is checked separately, as plain text.
 */
#include <gtest/gtest.h>

#include "core/file_pick.h"
#include "core/scripted_prompter.h"

namespace {

using core::FilePickRequest;

TEST(FilePick, SeveralFilesComeBackAsFolderThenNames) {
    core::ScriptedPrompter prompter;
    prompter.answerPaths({"/d/logs/c.lif.raw.bin", "/d/logs/a.lif.raw.bin", "/e/b.lif.raw.bin"});
    FilePickRequest request;
    request.filter = "Data files (*.lif.raw.bin)|*.lif.raw.bin";
    request.single = false;
    const auto picked = core::FileDialog(prompter, request);
    // Three files give four elements: the folder of the first file, then one entry per file in the
    // order picked, unsorted. The file from another folder keeps its full path, so all three paths
    // can be rebuilt below.
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0], "/d/logs");
    EXPECT_EQ(picked[1], "c.lif.raw.bin");
    EXPECT_EQ(picked[3], "/e/b.lif.raw.bin");
    EXPECT_EQ(core::PickedPaths(picked),
              (std::vector<std::string>{"/d/logs/c.lif.raw.bin", "/d/logs/a.lif.raw.bin", "/e/b.lif.raw.bin"}));
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, core::ScriptedPrompter::Kind::OpenPaths);
    // The request sets no title, so this is the default one.
    EXPECT_EQ(prompter.records()[0].title, "Load LIF Log...");
}

TEST(FilePick, OneFileInAMultipleDialogStillGivesTwoElements) {
    core::ScriptedPrompter prompter;
    prompter.answerPaths({"/d/x.lif.raw.bin"});
    FilePickRequest request;
    request.single = false;
    EXPECT_EQ(core::FileDialog(prompter, request), (std::vector<std::string>{"/d", "x.lif.raw.bin"}));
}

TEST(FilePick, SaveDialogGetsTitleAndInitialPathAndCancelIsEmpty) {
    core::ScriptedPrompter prompter;
    prompter.answerText(std::string("/out/Summary.lif.sum.txt"));
    FilePickRequest request{false, "Summary Files (*.lif.sum.txt)|*.lif.sum.txt", true, "Save Summary File As...",
                            "/out", "Summary"};
    EXPECT_EQ(core::FileDialog(prompter, request), (std::vector<std::string>{"/out", "Summary.lif.sum.txt"}));
    EXPECT_EQ(prompter.records()[0].kind, core::ScriptedPrompter::Kind::SavePath);
    EXPECT_EQ(prompter.records()[0].title, "Save Summary File As...");
    // Folder and suggested name are joined into one initial path; no extension is added from the
    // filter.
    EXPECT_EQ(prompter.records()[0].initial, "/out/Summary");
    // The script is empty now: the dialog answers Cancel.
    EXPECT_TRUE(core::FileDialog(prompter, request).empty());
    EXPECT_TRUE(core::PickedPaths({}).empty());
}

TEST(FilePick, CommonDialogFilterBecomesPrompterFilter) {
    EXPECT_EQ(core::PromptFilter("Raw Data|*.lif.raw.bin"), "Raw Data (*.lif.raw.bin)");
    EXPECT_EQ(core::PromptFilter("Data files (*.lif.raw.bin)|*.lif.raw.bin"), "Data files (*.lif.raw.bin)");
    // Labels and patterns alternate between the bars. A pattern is appended in brackets unless the
    // label already ends with it, semicolons inside a pattern become spaces, and a double
    // semicolon separates the entries.
    EXPECT_EQ(core::PromptFilter("txt (*.txt)|*.txt|All|*.a;*.b"), "txt (*.txt);;All (*.a *.b)");
    EXPECT_EQ(core::PromptFilter(""), "");
}

}  // namespace
