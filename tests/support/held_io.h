#pragma once
// A disk whose calls a test holds, slows or fails, for the files of one folder only: the calls that
// write (write, pwrite, writev, fwrite, fputs, fflush and fclose of a stream open for writing),
// open a file for writing or make one (open, openat, creat, fopen), rename, remove
// (unlink, unlinkat, remove), cut (ftruncate, truncate) or sync (fsync, fdatasync); and, where a
// test names them, those that read: a name looked up (stat, statx, access...), a folder listed
// (opendir, readdir, getdents64), a file or folder opened for reading. Everything else (reads of an
// open file, fstat), and every call of another folder, goes on as usual: the other folders are on
// disks that answer.
//
// This test program's own copies of those functions do it (defined in held_io.cpp, forwarded to
// the system's: the sanitizer's where one runs, else the C library's), so a call from any thread
// and from any library the program uses (Qt's QFile, the C++ library's file streams and
// filesystem calls) is seen. The C library's own stdio writes go by fwrite/fflush/fclose, which
// are seen as calls of their own. A descriptor's file is named by /proc/self/fd; a path argument is
// made absolute (from the working folder or the descriptor it is relative to) and compared by its
// start; names are not followed through links.
//
//   testsupport::HeldIo disk(dir.file("field"));
//   worker.setProgressFunction(disk.progressFunction());   // where a sync worker watches the disk
//   disk.hold(testsupport::IoCall::Write | testsupport::IoCall::Sync);   // the disk stops
//   ... disk.heldNow() > 0 ...
//   disk.answer();                                          // held calls go on and land
//   EXPECT_TRUE(disk.callsOn(windowThread).empty());
//
// A held call waits until the test answers, fails it (it then fails with that errno) or the fixture
// goes. A dead disk (hold) shows no progress while a call is held; a slow one (slow) shows progress
// each time progress() is looked at while a call is held, as a disk that takes the data slowly. A
// disk holding no call shows progress each time it is looked at: however long a busy machine
// takes to run a work, only a held call makes the disk look dead.
//
// The syncs of this program also pass through the in-process power cut (support/power_cut.h), after
// the hold: a held sync that is let go is recorded there as any other.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class IoCall : unsigned {
    Open = 1u << 0,      // a file opened for writing, or made
    Write = 1u << 1,     // data written (or a stream's buffer flushed)
    Sync = 1u << 2,      // fsync, fdatasync
    Rename = 1u << 3,    // either name under the folder
    Unlink = 1u << 4,    // a file removed
    Truncate = 1u << 5,  // ftruncate, truncate
    // Held only where named (not in all()): calls that read what the disk holds.
    Look = 1u << 6,  // a name looked up: stat, lstat, fstatat, statx, access, faccessat
    List = 1u << 7,  // a folder listed: opendir, fdopendir, readdir, getdents64
    Read = 1u << 8,  // a file or folder opened for reading only (open, openat, fopen)
};

// A set of calls.
class IoCalls {
  public:
    constexpr IoCalls(IoCall c) : bits_(static_cast<unsigned>(c)) {}  // NOLINT: a call is a set of one
    // Every call that writes, makes, renames, removes, cuts or syncs.
    static constexpr IoCalls all() { return IoCalls(0x3fu); }
    // Every call that reads what the disk holds: lookups, listings, opens for reading.
    static constexpr IoCalls reads() { return IoCalls(0x1c0u); }
    constexpr bool has(IoCall c) const { return (bits_ & static_cast<unsigned>(c)) != 0; }
    constexpr IoCalls operator|(IoCalls o) const { return IoCalls(bits_ | o.bits_); }
    constexpr unsigned bits() const { return bits_; }

  private:
    constexpr explicit IoCalls(unsigned bits) : bits_(bits) {}
    unsigned bits_;
};
constexpr IoCalls operator|(IoCall a, IoCall b) {
    return IoCalls(a) | IoCalls(b);
}

class HeldIo {
  public:
    // Calls of files under `folder` (which must exist); every call answers until told otherwise.
    explicit HeldIo(const std::string& folder);
    // Lets every held call go on (to the system) and watches no more.
    ~HeldIo();
    HeldIo(const HeldIo&) = delete;
    HeldIo& operator=(const HeldIo&) = delete;

    // The calls from now on wait: a dead disk (no progress), or a slow one.
    void hold(IoCalls calls = IoCalls::all());
    void slow(IoCalls calls = IoCalls::all());
    // The calls from now on fail with err (a held one too, once let go): nothing reaches the system.
    void fail(int err, IoCalls calls = IoCalls::all());
    // The calls answer again; the held ones go on to the system.
    void answer(IoCalls calls = IoCalls::all());

    // Calls waiting now.
    int heldNow() const;
    // Held calls let go so far.
    int letGo() const;

    // How far the disk has got: grows each time it is looked at while a call is held slowly; the
    // same for every device (a SyncWorker's progress function). The function keeps what it needs,
    // so that a worker's thread may call it after the fixture has gone.
    std::optional<std::uint64_t> progress(std::uint64_t device = 0) const;
    std::function<std::optional<std::uint64_t>(std::uint64_t)> progressFunction() const;
    // The disk's counters as the system shows those of a block device (one line of its statistics,
    // for core::SyncWorker::progressOf): its written sectors grow as progress() does. A disk may
    // also count flushes, a write with no sectors for each sync it is sent while a call is held
    // (a stopped disk still takes them), or have no counters at all (FUSE, a network disk).
    enum class Counters { Sectors, Flushes, None };
    void setCounters(Counters counters);
    std::function<std::optional<std::string>(std::uint64_t)> deviceStatsFunction() const;
    // The io statistics the system keeps of a thread (core::SyncWorker::setThreadStatsFunction),
    // as a disk without counters shows what a work's own thread takes of it: its bytes grow as
    // progress() does (a dead disk holding the thread's call moves none), whatever the thread.
    std::function<std::optional<std::string>(std::int64_t)> threadStatsFunction() const;

    // One call of a file under the folder.
    struct Call {
        IoCall kind;
        std::string function;  // "write", "rename", ...
        std::string path;      // the file (for a rename, the name it had)
        std::thread::id thread;
        std::chrono::nanoseconds held{0};  // how long it waited here (one still held: so far)
        int err = 0;                       // the errno it failed with (0: it went through)
    };
    // Every call of a file under the folder since the fixture was made, in the order they began
    // (a call that reads: only while its kind was held or failed).
    std::vector<Call> calls() const;
    // Those of one thread, of the given kinds.
    std::vector<Call> callsOn(std::thread::id thread, IoCalls kinds = IoCalls::all()) const;
    // The longest wait of any call (those still held count up to now).
    std::chrono::nanoseconds longestHeld() const;

    const std::string& folder() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The function that puts a descriptor on disk behind the hold (the in-process power cut's, which
// records what a sync covers); null: the system's fsync/fdatasync. dataOnly: fdatasync. Returns as
// fsync does (-1 with errno).
using SyncLayer = int (*)(int fd, bool dataOnly);
void setSyncLayer(SyncLayer layer);

}  // namespace testsupport
