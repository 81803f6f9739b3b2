/*
 * Checks the path, listing, lock, folder, system and ping helpers against real files and a
 * controlled environment. Tests that touch the disk work in a temporary folder of their own, and
 * environment variables, which the whole process shares, are changed through a guard that puts
 * them back at scope end. The lock test on a FIFO runs itself again in a child process, so that a
 * blocking open ends the child and not the test run. Ping tests replace either the pinger or its
 * program runner, so they look at addresses and arguments without sending anything.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/file_system.h"
#include "core/pinger.h"
#include "core/scripted_prompter.h"
#include "core/system_info.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using namespace core::modTools;
namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer getenv returned. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty optional means the variable was not set before, so it is removed again; a variable
    // that was set but empty is restored as empty.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The temporary stream closes at the end of the statement, so the one-byte file is complete on
// disk when this returns.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(FileSystem, DataRootFollowsTheEnvironment) {
    {
        ScopedEnv root("RYN_DATA_ROOT", "/tmp/ryn-root/");
        EXPECT_EQ(GetDataRoot(), "/tmp/ryn-root");
    }
    // Holds to the end of the test, so the lookups below fall back to XDG_DATA_HOME and, once that
    // is unset too, to HOME.
    ScopedEnv noRoot("RYN_DATA_ROOT", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(GetDataRoot(), "/srv/data/RYN");
        EXPECT_EQ(GetSpecialFolder(kCsidlCommonAppData), "/srv/data");
    }
    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(GetDataRoot(), "/home/op/.local/share/RYN");
    EXPECT_EQ(GetSpecialFolder(kCsidlProfile), "/home/op");
    EXPECT_EQ(GetSpecialFolder(12345), "");
}

TEST(FileSystem, SplitAndCleanNames) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // Both slash and backslash separate folders, the folder comes back without its trailing
    // separator, and a colon does not split a name.
    const Case cases[] = {{"\\images\\waves.ico", "waves.ico", "\\images"},
                          {"/data/ZN_001.lif.raw.bin", "ZN_001.lif.raw.bin", "/data"},
                          {"plain.txt", "plain.txt", ""},
                          {"", "", ""},
                          {"12:30 log.txt", "12:30 log.txt", ""}};
    for (const auto& c : cases) {
        // Filled beforehand so that a result left unwritten shows up: the cases with an empty name
        // or folder must clear the junk.
        std::string name = "junk", folder = "junk";
        SplitPath(c.path, name, folder);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
    EXPECT_EQ(CleanFileName("a/b:c", "_"), "a_b_c");
    EXPECT_EQ(CleanFileName("<\"x|y?*\\>", ""), "xy");
}

TEST(FileSystem, ListsSearchesAndExistence) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    touch(root / "A1.lif.raw.bin");
    touch(root / "b2.LIF.RAW.BIN");
    // Matches the pattern but is missing from every expected list below: names starting with a dot
    // are skipped.
    touch(root / ".hidden.lif.raw.bin");
    touch(root / "notes.txt");
    fs::create_directories(root / "sub1" / "deep" / "deeper");
    fs::create_directories(root / "sub2.lif.raw.bin");  // a folder never counts as a file
    touch(root / "sub1" / "c3.lif.raw.bin");
    touch(root / "sub1" / "deep" / "d4.lif.raw.bin");
    touch(root / "sub1" / "deep" / "deeper" / "e5.lif.raw.bin");

    EXPECT_EQ(ListFiles(root.string() + "/*.lif.raw.bin"), (std::vector<std::string>{"A1.lif.raw.bin", "b2.LIF.RAW.BIN"}));
    // No match, or a missing folder, gives a list holding one empty string, not an empty list;
    // FindFilesToDepth below returns a truly empty one.
    EXPECT_EQ(ListFiles(root.string() + "/*.nothing"), std::vector<std::string>{""});
    EXPECT_EQ(ListFiles(root.string() + "/missing/*.bin"), std::vector<std::string>{""});

    const std::string r = root.string();
    // Passed by reference and written back: the search corrects it to the range it accepts.
    std::int16_t depth = 0;
    EXPECT_EQ(FindFilesToDepth(r, depth, "*raw.bin").size(), 2u);
    depth = 1;
    EXPECT_EQ(FindFilesToDepth(r, depth, "*raw.bin"),
              (std::vector<std::string>{r + "/A1.lif.raw.bin", r + "/b2.LIF.RAW.BIN", r + "/sub1/c3.lif.raw.bin"}));
    // Lowered to 2, so A1, b2, c3 and d4 are found, while e5, three folders down, is left out.
    depth = 5;
    const auto two = FindFilesToDepth(r, depth, "*raw.bin");
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(two.size(), 4u);
    EXPECT_EQ(two.back(), r + "/sub1/deep/d4.lif.raw.bin");
    // A negative depth is raised to 0, which searches the root folder alone.
    depth = -1;
    EXPECT_EQ(FindFilesToDepth(r, depth, "*raw.bin").size(), 2u);
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(FindFilesToDepth(r, depth, "*.fvd").empty());
    EXPECT_TRUE(FindFilesToDepth(r + "/missing", depth, "*").empty());

    EXPECT_TRUE(FileExists(r + "/notes.txt"));
    EXPECT_TRUE(FileExists(r + "/sub1"));
    EXPECT_TRUE(FileExists(r + "/*.TXT"));
    EXPECT_FALSE(FileExists(r + "/*.doc"));
    EXPECT_FALSE(FileExists(r + "/none.txt"));
    EXPECT_TRUE(WildcardMatch("P12.lif_*.lif.jpg", "p12.LIF_3.lif.jpg"));
    EXPECT_FALSE(WildcardMatch("?.txt", "ab.txt"));
}

TEST(FileSystem, LockTest) {
    testsupport::TempDir dir;
    const std::string file = dir.file("plot.txt");
    // A file that cannot be opened counts as locked, so true does not prove that the file exists.
    EXPECT_TRUE(IsFileLocked(file));  // missing
    touch(file);
    EXPECT_FALSE(IsFileLocked(file));
    const int other = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so the helper's own open conflicts with
    // it even within one process; closing this descriptor releases it.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_TRUE(IsFileLocked(file));
    ::close(other);
    EXPECT_FALSE(IsFileLocked(file));
}

TEST(FileSystem, LockTestOfAFifoOrFolderAnswersAtOnce) {
    // The child: a test that blocks in open() ends by the alarm instead of hanging.
    if (const char* folder = std::getenv("RYN_TEST_FIFO_FOLDER")) {
        ::alarm(5);
        const std::string fifo = std::string(folder) + "/plot.lif.pdf";
        ::_exit(IsFileLocked(fifo) && IsFileLocked(folder) ? 0 : 1);
    }
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("plot.lif.pdf").c_str(), 0600), 0);
    // The child runs this same test with the variable set, so it takes the branch at the top and
    // reports through its exit status.
    const auto status =
        testsupport::runThisTestInAChild({{"RYN_TEST_FIFO_FOLDER", dir.path().string()}}, 120000);
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    ASSERT_NE(*status, -1) << "the lock test blocked on a FIFO";
    EXPECT_EQ(*status, 0) << "a FIFO or a folder counts as locked";
}

TEST(FileSystem, MakeDirFallsBackToTheDataRootTemp) {
    testsupport::TempDir dir;
    core::ScriptedPrompter prompter;
    std::string path = dir.file("new");
    EXPECT_TRUE(MakeDirIfMissing(path, prompter));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(MakeDirIfMissing(path, prompter));  // exists already
    ScopedEnv root("RYN_DATA_ROOT", dir.file("root").c_str());
    // The parent folders are missing, so creating this one fails; the call then rewrites the path
    // in place to the fallback and still returns true.
    std::string bad = dir.file("no/parent/here");
    EXPECT_TRUE(MakeDirIfMissing(bad, prompter));
    EXPECT_EQ(bad, dir.file("root") + "/Temp");
    EXPECT_TRUE(fs::is_directory(bad));
    // One message for three calls: creating a folder or finding it there is silent, and only the
    // fallback is reported.
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0], "Err with path, path set to: " + bad);
}

TEST(SystemInfo, NameZoneAndAddresses) {
    EXPECT_EQ(GetComputerNameCached(), GetComputerNameCached());
    EXPECT_EQ(TimeZoneInitials("Pacific Standard Time"), "PST");
    // Only capital letters are kept, which is why this sentence shrinks to its first letter.
    EXPECT_EQ(TimeZoneInitials("Cannot determine current time zone"), "C");
    EXPECT_EQ(TimeZoneInitials("lower case"), "");
    {
        // The C library caches the zone, so tzset is called after this scope to reload the
        // restored setting for later code.
        ScopedEnv tz("TZ", "UTC0");
        EXPECT_EQ(GetTimeZoneName(), "UTC");
        EXPECT_EQ(GetTimeZoneInitials(), "UTC");
    }
    ::tzset();
    EXPECT_FALSE(InIDE());
    // Text conversion only: no address here is ever contacted.
    EXPECT_EQ(IPv4ToMappedIPv6("192.168.250.251"), "::ffff:C0A8:FAFB");
    // Each pair of octets becomes four upper-case hex digits with zeros kept: 10.0 gives 0A00 and
    // 0.5 gives 0005.
    EXPECT_EQ(IPv4ToMappedIPv6("10.0.0.5"), "::ffff:0A00:0005");
    EXPECT_THROW(IPv4ToMappedIPv6("10.0.0.256"), std::invalid_argument);
    EXPECT_THROW(IPv4ToMappedIPv6("10.0.x.1"), std::invalid_argument);
}

struct FakePinger : core::Pinger {
    std::vector<std::string> asked;
    bool answer = false;
    bool ping(const std::string& address) override {
        asked.push_back(address);
        return answer;
    }
};

TEST(Ping, AddressesAreValidatedAndPassedAsOneArgument) {
    FakePinger fake;  // records the address; nothing is sent
    EXPECT_FALSE(PingHost(fake, "192.168.250.252"));  // nobody answers
    fake.answer = true;
    EXPECT_TRUE(PingHost(fake, "192.168.250.252"));
    EXPECT_FALSE(PingHost(fake, "192.168.250.252'; del *"));
    // Two calls, not three: the malformed address was turned down before the pinger was asked.
    EXPECT_EQ(fake.asked.size(), 2u);

    std::vector<std::vector<std::string>> runs;
    // This runner stands in for starting a program: it records the argument list and returns 0,
    // which the pinger takes as an answer.
    core::SystemPinger pinger(1000, [&](const std::vector<std::string>& argv, int) {
        runs.push_back(argv);
        return 0;
    });
    for (const char* bad : {"", "-f", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 -c 100",
                            "$(reboot)", "host.example", "1.2.3.4;ls", " 1.2.3.4"})
        EXPECT_FALSE(pinger.ping(bad)) << bad;
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(pinger.ping("127.0.0.1"));
    EXPECT_TRUE(pinger.ping("::1"));
    ASSERT_EQ(runs.size(), 2u);
    // The address is an argument of its own at the end, and the limit of 1000 given above appears
    // as 1 after -W.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"ping", "-n", "-q", "-c", "1", "-W", "1", "127.0.0.1"}));
    EXPECT_EQ(runs[1].back(), "::1");
    EXPECT_EQ(runs[1][runs[1].size() - 2], "-6");
}

TEST(Ping, ProgramRunnerReportsExitStatusAndStopsAtTheTimeOut) {
    EXPECT_EQ(core::runProgram({"true"}, 5000), 0);
    EXPECT_EQ(core::runProgram({"false"}, 5000), 1);
    // A program that cannot be started and one stopped at the time limit both give -1, apart from
    // the exit status 1 of a program that ran and failed.
    EXPECT_EQ(core::runProgram({"no-such-program-here"}, 5000), -1);
    EXPECT_EQ(core::runProgram({"sleep", "5"}, 100), -1);
}

}  // namespace
