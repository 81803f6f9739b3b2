// The way out of a disk that stops answering at the end of a push: the log saved in another folder,
// the process ends within seconds however long the first disk stays dead.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/process_end.h"
#include "record_rig.h"
#include "support/child_process.h"
#include "support/held_io.h"
#include "support/loop_disk.h"

namespace {

using recordtest::Rig;

// Freezes a mounted file system: every later write, create and rename of it waits in the kernel
// until it is thawed (a stick whose controller stopped taking commands).
bool freeze(const std::string& mount, bool on) {
    const int fd = ::open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int arg = 0;
    const bool ok = ::ioctl(fd, on ? FIFREEZE : FITHAW, &arg) == 0;
    ::close(fd);
    return ok;
}

struct FreezeAtBusyUi : recordtest::TestUi {
    std::string mount;
    bool frozen = false;
    void busy(bool on) override {
        // The end begins once the push's streams are closed: from here the disk takes nothing.
        if (on && !frozen) frozen = freeze(mount, true);
    }
};

// Thaws the disk when the test goes, before the child is reaped: a process waiting on a frozen disk
// cannot be killed until it is thawed.
struct Thaw {
    std::string mount;
    ~Thaw() { freeze(mount, false); }
};

// The child: a push on the disk, frozen at the end; the log is saved on another disk, the recorder
// goes, and the process ends as the program's does.
[[noreturn]] void pushThenEnd(const std::string& mount) {
    int code = 1;
    {
        Rig r;
        const std::string field = mount + "/field";
        const std::string stick = r.dir.file("stick");
        std::filesystem::create_directories(stick);
        recordtest::OwnStreamPush<FreezeAtBusyUi> push(r, field + "/QUIT.lif.raw.bin");
        push.ui.mount = mount;
        push.rec.notAnsweringMs = 1000;
        push.prompter.answerText(stick + "/QUIT.lif.raw.bin");
        if (push.rec.RecordLog_Start() && io::waitUntil([&] { return push.ui.stored >= 3; }, 30000)) {
            push.rec.RequestStop();
            if (push.rec.waitForEnd() && push.ui.frozen && push.rec.lastWriteOk() &&
                std::filesystem::exists(stick + "/QUIT.lif.raw.bin"))
                code = 0;
        }
        std::printf("saved %d\n", code);
        std::fflush(stdout);
    }
    core::EndProcess(code);
}

struct HoldAtBusyUi : recordtest::TestUi {
    testsupport::HeldIo* disk = nullptr;
    bool held = false;
    void busy(bool on) override {
        // The end begins once the push's streams are closed: from here the disk takes nothing.
        if (on && !held) {
            disk->hold();
            held = true;
        }
    }
};

// The child: a push in `field` whose every call (writes, stream flushes and closes, syncs, renames,
// removals) is held from the end on, for as long as the process lives; the log is saved in another
// folder, the recorder goes, and the process ends as the program's does.
[[noreturn]] void pushThenEndHeld(const std::string& field) {
    int code = 1;
    {
        // Never let go: the folder stays dead until the process is gone.
        auto* disk = new testsupport::HeldIo(field);
        Rig r;
        const std::string stick = r.dir.file("stick");
        std::filesystem::create_directories(stick);
        recordtest::OwnStreamPush<HoldAtBusyUi> push(r, field + "/QUIT.lif.raw.bin");
        push.ui.disk = disk;
        push.rec.notAnsweringMs = 1000;
        push.rec.setSyncFunction(core::syncDescriptor, disk->progressFunction());
        push.prompter.answerText(stick + "/QUIT.lif.raw.bin");
        if (push.rec.RecordLog_Start() && io::waitUntil([&] { return push.ui.stored >= 3; }, 30000)) {
            push.rec.RequestStop();
            if (push.rec.waitForEnd() && push.ui.held && push.rec.lastWriteOk() &&
                std::filesystem::exists(stick + "/QUIT.lif.raw.bin") && disk->heldNow() > 0)
                code = 0;
        }
        std::printf("saved %d\n", code);
        std::fflush(stdout);
    }
    core::EndProcess(code);
}

// The same way out on a folder this process holds itself, for any user: the child's held calls wait
// in the child, so it can only end by leaving them (its threads go with it).
TEST(QuitDeadDisk, TheProcessEndsWhileItsOwnHeldFolderStaysDead) {
    if (const char* field = std::getenv("RYN_TEST_QUIT_HELD")) pushThenEndHeld(field);
    testsupport::TempDir dir;
    const std::string field = dir.file("field");
    std::filesystem::create_directories(field);
    std::string said;
    // A limit no loaded machine reaches: a child that waits on the held folder never ends by itself.
    const auto code = testsupport::runThisTestInAChild({{"RYN_TEST_QUIT_HELD", field}}, 60000, &said);
    EXPECT_NE(said.find("saved 0"), std::string::npos) << said;
    ASSERT_TRUE(code.has_value()) << "the process did not end while its folder stayed held";
    EXPECT_EQ(*code, 0);
}

TEST(QuitDeadDisk, TheProcessEndsWhileTheDiskOfTheFirstFolderStaysDead) {
    if (const char* mount = std::getenv("RYN_TEST_QUIT_DISK")) pushThenEnd(mount);
    testsupport::TempDir dir;
    testsupport::LoopDisk disk(dir.file("disk"), testsupport::LoopDisk::Fs::Ext4);
    if (!disk.mounted()) GTEST_SKIP() << "no disk of the test's own: " << disk.why();
    std::filesystem::create_directories(disk.file("field"));
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    ASSERT_FALSE(ec);
    testsupport::ChildProcess child;
    const Thaw thaw{disk.folder()};  // goes before the child is reaped
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_TRUE(child.start({self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                            {{"RYN_TEST_QUIT_DISK", disk.folder()}}, /*readOutput=*/true));
    std::string said;
    do said = child.readLine(120000);  // the test program's own lines come first
    while (!said.empty() && !said.starts_with("saved"));
    ASSERT_EQ(said, "saved 0") << "the log was not saved in the other folder at the end";
    // Its main thread ends within seconds while the disk stays frozen. Threads the kernel holds in a
    // call of the frozen disk cannot end before it is thawed, so the process is not reaped until then:
    // it is a zombie, every one of its own threads gone.
    std::optional<int> code;
    bool zombie = false;
    for (int i = 0; i < 600 && !code && !zombie; ++i) {
        code = child.waitForExit(100);
        std::ifstream stat("/proc/" + std::to_string(child.pid()) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        zombie = !code && close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }
    ASSERT_TRUE(code || zombie) << "the process did not end while the disk stayed dead";
    // It ended while the disk was still frozen (a second freeze is refused).
    EXPECT_FALSE(freeze(disk.folder(), true));
    freeze(disk.folder(), false);
    if (!code) code = child.waitForExit(60000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

}  // namespace
