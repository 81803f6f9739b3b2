// The example log on a fresh data root: the program's first start and the run
// script both put the example log alone into the data root's "example data"
// folder, and the script opens that copy, so nothing made from it lands in the
// build's program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/start/example_data.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// A program folder whose example folder also holds what a session left beside the log.
struct ProgramData {
    testsupport::TempDir dir;
    fs::path data = dir.path() / "build" / "app" / "data";
    fs::path root = dir.path() / "root";
    ProgramData() {
        write(data / "example data" / app::kExampleLogName, "the example log");
        write(data / "example data" / "Example_001.lif.tau.txt", "left by a test run");
        write(data / "example data" / "Example_001.lif.jpg", "a page");
    }
};

TEST(ExampleData, FirstStartCopiesTheExampleLogAloneAndOnlyOnce) {
    ProgramData p;
    std::string error;
    ASSERT_TRUE(app::installExampleData(p.data.string(), p.root.string(), error)) << error;
    EXPECT_EQ(names(p.root / "example data"), std::set<std::string>{app::kExampleLogName});
    EXPECT_EQ(read(p.root / "example data" / app::kExampleLogName), "the example log");

    // The folder is the operator's from then on: a removed example is not put back.
    fs::remove(p.root / "example data" / app::kExampleLogName);
    ASSERT_TRUE(app::installExampleData(p.data.string(), p.root.string(), error)) << error;
    EXPECT_TRUE(fs::is_empty(p.root / "example data"));
}

TEST(ExampleData, RunScriptOpensTheDataRootsCopy) {
    ProgramData p;
    // A stand-in for the program that notes the path it was given.
    const fs::path exe = p.dir.path() / "build" / "app" / "ryn";
    write(exe, "#!/bin/sh\nprintf '%s' \"$1\" > \"$RYN_DATA_ROOT/opened\"\n");
    fs::permissions(exe, fs::perms::owner_all);
    const fs::path script = fs::path(RYN_TEST_DATA_DIR) / ".." / ".." / "scripts" / "run-ryn";

    const fs::path copy = p.root / "example data" / app::kExampleLogName;
    auto run = [&] {
        testsupport::ChildProcess process;
        return process.start({"bash", script.string(), (p.dir.path() / "build").string()},
                             {{"RYN_DATA_ROOT", p.root.string()}}) &&
               process.waitForExit(30000) == 0;
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(read(p.root / "opened"), copy.string());
    EXPECT_EQ(read(copy), "the example log");
    EXPECT_EQ(names(p.root / "example data"), std::set<std::string>{app::kExampleLogName});

    // The next run opens the same copy as the last session left it.
    write(copy, "reprocessed and saved");
    fs::remove(p.root / "opened");
    ASSERT_TRUE(run());
    EXPECT_EQ(read(p.root / "opened"), copy.string());
    EXPECT_EQ(read(copy), "reprocessed and saved");
}

}  // namespace
