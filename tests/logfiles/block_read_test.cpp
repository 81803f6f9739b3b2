// The waveform block read into the log's table: a file that changes while it
// is opened or under the open log, and a block large enough for memory of its
// own from the system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/point_table.h"
#include "core/scripted_prompter.h"
#include "logfiles/file_watch.h"
#include "logfiles/raw_log_file.h"
#include "open_fixture.h"
#include "support/leases.h"
#include "support/temp_dir.h"
#include "watch_fixture.h"

namespace {

using opentest::OpenSession;
using rawlogtest::slurp;
using rawlogtest::spit;

constexpr std::int32_t kPoints = 1200;
constexpr std::int32_t kSamples = 250;  // 1.2 MB of block

TEST(BlockRead, AFileCutShortOrReplacedUnderTheOpenLogChangesNothingInIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("B_001.lif.raw.bin");
    const std::string other = dir.file("B_002.lif.raw.bin");
    opentest::writeExampleLog(path, kPoints, kSamples);
    opentest::writeExampleLog(other, kPoints / 2, kSamples);

    OpenSession s;
    ASSERT_EQ(s.load(path), modFileIO::kLoadDone) << s.prompter.lastMessage();
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();
    const std::vector<float> channels = s.arrays.gChannelTable.values();
    const std::vector<float> table = s.arrays.gDataTable.values();

    // Another log copied over it by name, then the file cut 4000 bytes into
    // its block: the open log keeps every waveform, and reprocessing,
    // exporting and a further load run on.
    std::filesystem::copy_file(other, dir.file("copy.bin"));
    std::filesystem::rename(dir.file("copy.bin"), path);
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    const std::int64_t textLength =
        logfiles::locateOrdinaryBlock(path, kSamples - 1, kPoints / 2 - 1).textLength;
    ASSERT_EQ(::truncate(path.c_str(), textLength + 4000), 0);
    EXPECT_NO_THROW(modFileIO::Reprocess_AllWaves(s.pctx, s.svc));
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    EXPECT_EQ(s.arrays.gChannelTable.values(), channels);
    std::filesystem::create_directory(dir.file("out"));
    EXPECT_TRUE(modFileIO::Export_DatTxt_LIF(s.pctx, s.wave, dir.file("out")));
    // A load of the cut file is refused and leaves the open log as it was.
    EXPECT_EQ(s.load(path), modFileIO::kLoadRefused);
    EXPECT_EQ(s.arrays.gDataTable.values(), table);
    EXPECT_EQ(s.arrays.gWaveMatrix.values(), waves);
    EXPECT_EQ(s.data.File_FullPath(), path);
}

// Two versions of one log, of the same length: the second has another site
// and every stored value of its block one more.
struct TwoVersions {
    std::string a, b;
    std::vector<float> wavesA, wavesB;
};

TwoVersions twoVersions(const std::string& path) {
    opentest::writeExampleLog(path, kPoints, kSamples);
    TwoVersions v;
    v.a = slurp(path);
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, kSamples - 1, kPoints - 1);
    EXPECT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    v.wavesA.resize(static_cast<size_t>(block.values));
    std::memcpy(v.wavesA.data(), v.a.data() + block.textLength, v.wavesA.size() * sizeof(float));
    v.wavesB = v.wavesA;
    for (float& x : v.wavesB) x += 1.0f;
    v.b = v.a;
    const size_t site = v.b.find("Site=Example site\r\n");
    EXPECT_NE(site, std::string::npos);
    v.b.replace(site, 17, "Site=Changed site");
    std::memcpy(v.b.data() + block.textLength, v.wavesB.data(), v.wavesB.size() * sizeof(float));
    return v;
}

// Writes bytes over the file in place, as a program that rewrites a file
// without cutting it first.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

enum class Outcome { VersionA, VersionB, Refused };

// What a load of a file that changes under it gave: one version whole, or a
// refusal with a message that leaves the open log as it was.
Outcome outcomeOf(int result, const OpenSession& s, const TwoVersions& v, const std::string& path,
                  const std::vector<float>& openWaves, const std::string& openPath) {
    if (result == modFileIO::kLoadRefused) {
        EXPECT_NE(s.prompter.lastMessage().find(path), std::string::npos) << s.prompter.lastMessage();
        EXPECT_FALSE(s.pctx.lastError.empty());
        EXPECT_EQ(s.data.File_FullPath(), openPath);
        EXPECT_TRUE(s.arrays.gWaveMatrix.values() == openWaves) << "the open log changed";
        return Outcome::Refused;
    }
    EXPECT_EQ(result, modFileIO::kLoadDone);
    const std::vector<float> waves = s.arrays.gWaveMatrix.values();
    if (s.data.Site() == "Example site" && waves == v.wavesA) return Outcome::VersionA;
    if (s.data.Site() == "Changed site" && waves == v.wavesB) return Outcome::VersionB;
    ADD_FAILURE() << "a mix of two versions was taken: site " << s.data.Site() << ", block of A "
                  << (waves == v.wavesA) << ", of B " << (waves == v.wavesB);
    return Outcome::Refused;
}

// Another program's change while the load holds the file. Where the load holds a lease on it,
// the other program's open for writing (or cut) waits until the load gives the file back, so
// such a change runs on a thread of its own; its open is begun here first, without waiting, so
// the read that holds the lease sees it coming, and this returns only once the thread waits in
// that open (or cut) for the lease, holding the file for writing: from then on no later read
// gets a lease before the change is made. Any other change is made at once.
//
// When the change is made is then up to the system: the load may read the file again while the
// thread, woken, still holds it and has yet to write. A later read of the load makes it in full
// first (join(), as its header is read): it holds no lease while the thread holds the file, so
// the thread does not wait on it. A read that found the file whole and unchanged before the
// change was made would otherwise take the first version, rightly, but not as the case expects.
struct OtherProgram {
    struct Change {
        std::thread thread;
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
    };
    std::vector<std::unique_ptr<Change>> changes;

    void change(const std::string& path, bool opensForWriting, std::function<void()> step) {
        if (!opensForWriting) {
            step();
            return;
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            step();
            return;
        }
        ASSERT_EQ(errno, EWOULDBLOCK) << std::strerror(errno);
        auto& c = *changes.emplace_back(std::make_unique<Change>());
        c.thread = std::thread([&c, step = std::move(step)] {
            c.tid = ::gettid();
            step();
            c.done = true;
        });
        waitUntilItWaitsForTheLease(c);
    }
    void join() {
        for (const auto& c : changes) c->thread.join();
        changes.clear();
    }
    ~OtherProgram() { join(); }

  private:
    static bool opensOrCuts(long call) {
#ifdef SYS_truncate64
        if (call == SYS_truncate64) return true;
#endif
        return call == SYS_openat || call == SYS_truncate;
    }
    // The thread asleep in its open or cut (the kernel holds it there while a lease stands,
    // with the file already counted as open for writing), or done.
    static void waitUntilItWaitsForTheLease(const Change& c) {
        while (!c.done) {
            if (const pid_t tid = c.tid; tid != 0) {
                const std::string task = "/proc/self/task/" + std::to_string(tid);
                const std::string stat = slurp(task + "/stat");
                const std::string call = slurp(task + "/syscall");
                const size_t name = stat.rfind(')');
                if (c.done) return;
                ASSERT_TRUE(name != std::string::npos && !call.empty())
                    << "cannot see the other program's thread";
                const char state = name + 2 < stat.size() ? stat[name + 2] : '?';
                const long number = std::isdigit(static_cast<unsigned char>(call[0])) ? std::stol(call) : -1;
                if (state == 'S' && opensOrCuts(number)) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// How a load watches the file: with a lease where the system gives one, by its stamp alone
// (as on a network share), and by its stamp with this machine's clock a minute behind the
// file's times.
struct WatchKind {
    const char* what;
    logfiles::FileWatch::Options options;
};

const std::vector<WatchKind>& watchKinds() {
    static const std::vector<WatchKind> kinds = {
        {"leased", {nullptr, true}},
        {"by its stamp", {nullptr, false}},
        {"by its stamp, the clock a minute behind", {watchtest::clockMoved<-60>, false}},
    };
    return kinds;
}

// Another program changes the log at a given step of its load: it gets one
// version of the file whole, or a refusal with a message, never a mix.
TEST(BlockRead, ALogChangedWhileItIsReadGivesOneWholeVersionOrARefusal) {
    constexpr const char* kChanged = "changed by another program while it was read";
    struct Case {
        const char* what;
        bool afterRead;  // the change comes once the block is read, before it is processed
        bool everyRead;  // the change comes at every read of the file
        std::function<void(const std::string& path, const TwoVersions& v, int call)> change;
        Outcome expected;
        const char* message;  // in the refusal
        // The change opens the file for writing: a load that holds a lease sees the open and
        // may refuse the file as one being changed, rather than read it again.
        bool opensForWriting;
    };
    const std::vector<Case> cases = {
        {"rewritten in place", false, false,
         [](const std::string& p, const TwoVersions& v, int) { rewriteInPlace(p, v.b); }, Outcome::VersionB, "",
         true},
        {"replaced by name", false, false,
         [](const std::string& p, const TwoVersions& v, int) {
             spit(p + ".new", v.b);
             std::filesystem::rename(p + ".new", p);
         },
         Outcome::VersionB, "", false},
        {"cut into its block", false, false,
         [](const std::string& p, const TwoVersions& v, int) {
             ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(v.a.size() - 4000)), 0);
         },
         Outcome::Refused, "may be truncated", true},
        {"appended to", false, false,
         [](const std::string& p, const TwoVersions&, int) {
             std::ofstream(p, std::ios::binary | std::ios::app) << std::string(400, 'x');
         },
         Outcome::Refused, "do not match the file's length", true},
        {"rewritten at every read", false, true,
         [](const std::string& p, const TwoVersions& v, int call) {
             rewriteInPlace(p, call % 2 ? v.a : v.b);
         },
         Outcome::Refused, kChanged, true},
        {"cut once it was read", true, false,
         [](const std::string& p, const TwoVersions&, int) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); },
         Outcome::VersionA, "", true},
    };
    for (const WatchKind& kind : watchKinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ": " + c.what);
            testsupport::TempDir dir;
            const std::string path = dir.file("C_001.lif.raw.bin");
            const std::string open = dir.file("O_001.lif.raw.bin");
            const TwoVersions v = twoVersions(path);
            opentest::writeExampleLog(open, kPoints / 3, kSamples);
            OpenSession s;
            s.svc.watch = kind.options;
            ASSERT_EQ(s.load(open), modFileIO::kLoadDone);
            const std::vector<float> openWaves = s.arrays.gWaveMatrix.values();

            OtherProgram other;
            int calls = 0;
            const auto step = [&] {
                other.join();
                if (c.everyRead || calls == 0) {
                    const int call = calls;
                    other.change(path, c.opensForWriting, [&c, &path, &v, call] { c.change(path, v, call); });
                }
                ++calls;
            };
            if (c.afterRead)
                s.display.onExtraPlotReset = step;
            else
                s.procHooks.onHeaderRead = step;
            const int result = s.load(path);
            s.display.onExtraPlotReset = nullptr;
            s.procHooks.onHeaderRead = nullptr;
            other.join();
            const Outcome outcome = outcomeOf(result, s, v, path, openWaves, open);
            const std::string message = s.prompter.lastMessage();
            const bool refusedAsChanged =
                outcome == Outcome::Refused && (message.find(kChanged) != std::string::npos ||
                                                message.find("held open for writing") != std::string::npos);
            if (c.opensForWriting && kind.options.lease && refusedAsChanged) continue;
            EXPECT_EQ(outcome, c.expected);
            if (c.expected == Outcome::Refused)
                EXPECT_NE(message.find(c.message), std::string::npos) << message;
            else
                EXPECT_EQ(s.prompter.messages().size(), 0u) << message;
        }
    }
}

// A writer that holds the log open has just written the first half of the new version and
// writes the second half later: the log is refused as held open while the writer holds it,
// never taken half old, half new; once the writer is done it opens whole.
TEST(BlockRead, ALogItsWriterHoldsOpenIsNotTakenHalfWritten) {
    testsupport::TempDir dir;
    const std::string path = dir.file("H_001.lif.raw.bin");
    const std::string open = dir.file("O_001.lif.raw.bin");
    const TwoVersions v = twoVersions(path);
    opentest::writeExampleLog(open, kPoints / 3, kSamples);
    {
        logfiles::FileWatch probe;
        ASSERT_TRUE(probe.open(path));
        if (!testsupport::leasesGranted(path))
            GTEST_SKIP() << "no leases on this file system: a writer holding the file is not seen";
        ASSERT_TRUE(probe.leased());
    }
    OpenSession s;
    ASSERT_EQ(s.load(open), modFileIO::kLoadDone);
    const std::vector<float> openWaves = s.arrays.gWaveMatrix.values();

    std::promise<void> halfWritten, goOn;
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const size_t half = v.b.size() / 2;
        EXPECT_EQ(::pwrite(fd, v.b.data(), half, 0), static_cast<ssize_t>(half));
        halfWritten.set_value();
        goOn.get_future().wait();
        EXPECT_EQ(::pwrite(fd, v.b.data() + half, v.b.size() - half, static_cast<off_t>(half)),
                  static_cast<ssize_t>(v.b.size() - half));
        ::close(fd);
    });
    halfWritten.get_future().wait();
    EXPECT_EQ(outcomeOf(s.load(path), s, v, path, openWaves, open), Outcome::Refused);
    EXPECT_NE(s.prompter.lastMessage().find("held open for writing by another program"), std::string::npos)
        << s.prompter.lastMessage();
    goOn.set_value();
    writer.join();

    s.prompter.clear();
    EXPECT_EQ(outcomeOf(s.load(path), s, v, path, openWaves, open), Outcome::VersionB);
    EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
}

// Another program holds the log mapped shared and writable, its pages written once already (so
// that further changes through the mapping set no time), and puts the other version in through
// it while the log is read: the change the file's stamp does not show. Just after its pages
// were written the log is being written and refused as held open; a while later (this machine's
// clock moved on) it is read, with or without a lease, and never taken as a mix of the two.
TEST(BlockRead, ALogChangedThroughASharedMappingIsNotTakenMixed) {
    struct Case {
        const char* what;
        logfiles::FileWatch::Options watch;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"leased, its pages just written", {nullptr, true}, Outcome::Refused},
        {"leased, its pages written a while ago", {watchtest::clockMoved<5>, true}, Outcome::VersionB},
        {"by its stamp (as on a network disk)", {nullptr, false}, Outcome::VersionB},
        {"by its stamp, its pages written a while ago", {watchtest::clockMoved<5>, false}, Outcome::VersionB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("M_001.lif.raw.bin");
        const std::string open = dir.file("O_001.lif.raw.bin");
        const TwoVersions v = twoVersions(path);
        opentest::writeExampleLog(open, kPoints / 3, kSamples);
        if (c.watch.lease) {
            logfiles::FileWatch probe;
            ASSERT_TRUE(probe.open(path));
            if (!testsupport::leasesGranted(path))
                GTEST_SKIP() << "no leases on this file system: a mapping is not seen";
            ASSERT_TRUE(probe.leased());
        }
        OpenSession s;
        s.svc.watch = c.watch;
        ASSERT_EQ(s.load(open), modFileIO::kLoadDone);
        const std::vector<float> openWaves = s.arrays.gWaveMatrix.values();

        watchtest::WrittenMapping mapping(path, v.a.size());
        char* const bytes = mapping.bytes();
        ASSERT_NE(bytes, nullptr);
        // Once the header is read, the whole other version (its site and its block).
        s.procHooks.onHeaderRead = [&] { std::memcpy(bytes, v.b.data(), v.b.size()); };
        EXPECT_EQ(outcomeOf(s.load(path), s, v, path, openWaves, open), c.expected);
        if (c.expected == Outcome::Refused)
            EXPECT_NE(s.prompter.lastMessage().find("held open for writing by another program"), std::string::npos)
                << s.prompter.lastMessage();
        else
            EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
        s.procHooks.onHeaderRead = nullptr;
        ASSERT_TRUE(mapping.unmap());
    }
}

// A program that holds the log open for writing and writes nothing (a backup or sync tool, an
// editor): the log opens, with a lease where the system gives one and by its stamp where it
// does not. The same program having just written it, the log is refused as held open, not as
// changed.
TEST(BlockRead, ALogAnotherProgramMerelyHoldsOpenOpens) {
    struct Case {
        const char* what;
        logfiles::FileWatch::Options watch;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"written a while ago", {watchtest::clockMoved<5>, true}, Outcome::VersionA},
        {"written a while ago, by its stamp", {watchtest::clockMoved<5>, false}, Outcome::VersionA},
        {"written just now", {nullptr, true}, Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("K_001.lif.raw.bin");
        const TwoVersions v = twoVersions(path);
        bool leases = false;
        {
            logfiles::FileWatch probe;
            ASSERT_TRUE(probe.open(path));
            leases = testsupport::leasesGranted(path);
            ASSERT_EQ(probe.leased(), leases);
        }
        // Without leases a program holding the file open is not seen.
        if (c.expected == Outcome::Refused && !leases) continue;
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        OpenSession s;
        s.svc.watch = c.watch;
        const Outcome outcome = outcomeOf(s.load(path), s, v, path, {}, {});
        ::close(writer);
        EXPECT_EQ(outcome, c.expected);
        if (c.expected == Outcome::Refused) {
            EXPECT_EQ(s.prompter.lastMessage(),
                      "The log is held open for writing by another program, which has just changed it:\r\n" + path +
                          "\r\nIt has not been opened. Open it again once the other program is done with it.");
            EXPECT_EQ(s.pctx.lastError, "the file is held open for writing by another program");
        } else {
            EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
        }
    }
}

// An open that runs out of memory says so, with the log's size, and keeps the open log. Run in a
// program of its own whose address space is cut to a little more than it holds after a first log.
TEST(BlockRead, AnOpenOutOfMemorySaysSoWithTheLogsSize) {
    testsupport::TempDir dir;
    const std::string big = dir.file("Big_001.lif.raw.bin");
    const std::string small = dir.file("S_001.lif.raw.bin");
    opentest::writeExampleLog(big, 8000, 500);  // 16 MB of block
    opentest::writeExampleLog(small, 100, kSamples);
    const double megabytes = static_cast<double>(std::filesystem::file_size(big)) / (1024.0 * 1024.0);
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", megabytes);
    const auto openOutOfMemory = [&] {
        OpenSession s;
        if (s.load(small) != modFileIO::kLoadDone) _exit(2);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (6u << 20);
        const struct rlimit cut {limit, limit};
        if (::setrlimit(RLIMIT_AS, &cut) != 0) _exit(3);
        const int result = s.load(big);
        std::fprintf(stderr, "[%d] %s | %s\n", result, s.prompter.lastMessage().c_str(),
                     s.data.File_FullPath().c_str());
        _exit(result == modFileIO::kLoadRefused && s.data.File_FullPath() == small ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openOutOfMemory(), ::testing::ExitedWithCode(0),
                std::string("The log cannot be opened:\r\n.*Big_001\\.lif\\.raw\\.bin\r\nthere is not enough memory to open "
                    "this log of ") +
            size + " MB");
}

// A log whose times lie ahead of this machine's clock (a clock set back, a share whose server
// runs ahead) and that nobody changes opens at once, however far ahead they lie.
TEST(BlockRead, ALogStampedAheadOfTheClockOpens) {
    testsupport::TempDir dir;
    const std::string path = dir.file("F_001.lif.raw.bin");
    const TwoVersions v = twoVersions(path);
    struct Case {
        const char* what;
        struct timespec (*clock)();
    };
    const std::vector<Case> cases = {{"1 s", watchtest::clockMoved<-1>},
                                     {"5 s", watchtest::clockMoved<-5>},
                                     {"60 s", watchtest::clockMoved<-60>}};
    for (bool lease : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(lease ? "leased, " : "by its stamp, ") + c.what + " ahead");
            OpenSession s;
            s.svc.watch = {c.clock, lease};
            EXPECT_EQ(outcomeOf(s.load(path), s, v, path, {}, {}), Outcome::VersionA);
            EXPECT_TRUE(s.prompter.messages().empty()) << s.prompter.lastMessage();
        }
    }
}

// Another program puts one version of the log and then the other in its place
// (written in full under another name, then renamed over it), over and over,
// while the log is opened again and again: each load gives one version whole,
// or refuses with a message.
TEST(BlockRead, ALogReplacedOverAndOverWhileItIsOpenedIsNeverTakenMixed) {
    testsupport::TempDir dir;
    const std::string path = dir.file("W_001.lif.raw.bin");
    const std::string open = dir.file("O_001.lif.raw.bin");
    const TwoVersions v = twoVersions(path);
    opentest::writeExampleLog(open, kPoints / 3, kSamples);
    OpenSession s;
    ASSERT_EQ(s.load(open), modFileIO::kLoadDone);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const std::string next = path + ".next";
        for (int turn = 0; !stop.load(); ++turn) {
            const std::string& bytes = turn % 2 ? v.a : v.b;
            // In pieces, as a copy writes, then in place of the log.
            const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) break;
            for (size_t at = 0; at < bytes.size(); at += 65536) {
                const size_t n = std::min<size_t>(65536, bytes.size() - at);
                if (::pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
                    break;
            }
            ::close(fd);
            if (::rename(next.c_str(), path.c_str()) != 0) break;
        }
    });
    for (int i = 0; i < 30; ++i) {
        const std::vector<float> before = s.arrays.gWaveMatrix.values();
        const std::string beforePath = s.data.File_FullPath();
        outcomeOf(s.load(path), s, v, path, before, beforePath);
    }
    stop = true;
    writer.join();
}

// A block large enough for memory of its own from the system: the same log
// whether the system gives huge pages for it (its pages come as the read
// reaches them) or not (they are made present first).
TEST(BlockRead, TheSameLogWithOrWithoutHugePages) {
    constexpr std::int32_t kLargePoints = 4400;  // 4.4 MB of block
    testsupport::TempDir dir;
    const std::string path = dir.file("L_001.lif.raw.bin");
    opentest::writeExampleLog(path, kLargePoints, kSamples);
    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, kSamples - 1, kLargePoints - 1);
    ASSERT_EQ(block.status, logfiles::OrdinaryBlock::Status::Ok);
    std::vector<float> stored;
    ASSERT_TRUE(logfiles::readFloats(path, block.textLength, block.values, stored));
    ASSERT_GE(stored.size() * sizeof(float), core::table_memory::kLargeBytes);

    std::vector<float> channels[2];
    for (const int huge : {1, 0}) {
        SCOPED_TRACE(huge ? "huge pages" : "no huge pages");
        core::table_memory::useHugePagesForTesting(huge);
        OpenSession s;
        const int result = s.load(path);
        core::table_memory::useHugePagesForTesting(-1);
        ASSERT_EQ(result, modFileIO::kLoadDone) << s.prompter.lastMessage();
        EXPECT_EQ(s.arrays.gWaveMatrix.values(), stored);
        channels[huge] = s.arrays.gChannelTable.values();
    }
    EXPECT_EQ(channels[0], channels[1]);
}

// As the operator is asked whether to take the log's stored baseline, another program opens the
// log for writing: it gets the file at once, not once the operator has answered. The log then
// opens with the answer given, asked once.
TEST(BlockRead, NoProgramWaitsToWriteTheLogWhileTheOperatorAnswers) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Q_001.lif.raw.bin");
    opentest::writeExampleLog(path, kPoints / 3, kSamples);
    spit(dir.file("Q_001.lif.plt"), "[DATA_INFO]\r\nBASELINE=1.00,2.00\r\n");
    {
        logfiles::FileWatch probe;
        ASSERT_TRUE(probe.open(path));
        if (!testsupport::leasesGranted(path))
            GTEST_SKIP() << "no leases on this file system: no writer ever waits";
        ASSERT_TRUE(probe.leased());
    }
    struct WriterAtQuestion : core::ScriptedPrompter {
        std::string log;
        std::vector<int> opens;  // 0: opened at once; else errno
        bool yesNo(const std::string& text, const std::string& title, core::MessageIcon icon) override {
            const int fd = ::open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            opens.push_back(fd >= 0 ? 0 : errno);
            if (fd >= 0) ::close(fd);
            return ScriptedPrompter::yesNo(text, title, icon);
        }
    } asker;
    asker.log = path;
    asker.answerBool(true);
    OpenSession s;
    modFileIO::Context ctx{s.data, s.arrays, s.modes, s.settings, asker, s.procHooks};
    std::string p = path, exportPath;
    bool quiet = false, plan = false;
    ASSERT_EQ(modFileIO::LoadRawLog(ctx, s.svc, p, quiet, exportPath, plan), modFileIO::kLoadDone)
        << asker.lastMessage();
    EXPECT_EQ(asker.opens, std::vector<int>{0});
    ASSERT_EQ(asker.records().size(), 1u) << asker.lastMessage();
    EXPECT_NE(asker.lastMessage().find("Load baseline?"), std::string::npos);
    EXPECT_TRUE(s.modes.gBaselineOn);
    EXPECT_EQ(s.data.File_FullPath(), path);
}

}  // namespace
