#pragma once
// Watching a file while it is read in several steps, so that what was read is
// known to be the file as it stood at one moment.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace logfiles {

// One state of a file: where it lies (device and inode), its length and the
// time of its last change, to its bytes or its inode (with nanoseconds).
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changeSeconds = 0;
    int64_t changeNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// Tells whether a file stayed the same while it was read in several steps
// (opened again by name for each). open() takes the file's stamp through a
// descriptor it holds until the watch ends; unchanged() is true while both the
// file it holds and the file at the name are still that file as it was: not
// written, cut, appended to or replaced. confirm() says so once the read is
// done, in full: the bytes read are the bytes the file holds.
//
// On a local file system the watch holds a read lease on the file. The system
// grants one only while no one has the file open for writing (a program
// writing it, or a writable shared mapping of it); anyone who then opens it
// for writing or cuts it breaks the lease and waits until the watch ends (the
// lease is given back by end() or the destructor), which unchanged() sees.
// The break sends no signal.
//
// Without a lease (the file belongs to another user and the program may not
// lease it, the system has leases switched off, the file lies on a network or
// FUSE file system, where writers on other machines never break one, or
// another program holds it open for writing) the stamp alone cannot tell: the
// system sets a change time once, as a write begins, so a single slow write
// that runs on through the read, or a change through a shared writable
// mapping whose pages were written once already, leaves the stamp as it was.
// There the reader hands the watch every stretch of bytes it took from the
// file as it takes it (witness()), and confirm() reads those stretches again,
// and only those: a file that no longer holds the bytes read counts as
// changed, so what was read is what the file held from its read until after
// the read ended. The stamp is taken once the clock has moved 10 ms past the
// file's last change, or after about 30 ms in which the stamp stayed the same
// (a file stamped ahead of this machine's clock); a file that keeps changing
// through that wait never counts as unchanged.
//
// A file that another program holds open for writing and changed less than
// two seconds ago is being written: it never counts as unchanged (busy()). One it
// holds open and left alone (a backup or sync tool, an editor) is read on the
// stamp and the bytes witnessed.
class FileWatch {
  public:
    struct Options {
        // The clock the change time is compared with (null: the system's).
        struct timespec (*clock)() = nullptr;
        // False: no lease is asked for, as where none can be had.
        bool lease = true;
    };

    FileWatch() = default;
    explicit FileWatch(const Options& options) : options_(options) {}
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // False (errno says why) when the name cannot be opened for reading or
    // is not a regular file; a FIFO is never waited on.
    bool open(const std::string& path);
    bool unchanged() const;
    // `count` bytes a reader took from the file at `offset`, as the file holds
    // them. Without a lease each is kept as a digest for confirm(); a stretch
    // that goes on where the last one ended joins it. With a lease, nothing.
    void witness(int64_t offset, const void* bytes, size_t count);
    // The same for floats read from the file and put in host order.
    void witnessFloats(int64_t offset, const float* values, size_t count);
    // unchanged(), and without a lease also every stretch witnessed read again
    // from the file and found to be the same bytes.
    bool confirm() const;
    // Gives the file back: a program that waits to write it goes on.
    void end();
    // The kernel tells of writers (the watch holds a lease).
    bool leased() const { return leased_; }
    // Another program held the file open for writing as it was opened.
    bool heldOpenForWriting() const { return heldOpen_; }
    // ... and had changed it a moment before: it is being written.
    bool busy() const { return busy_; }
    const FileStamp& stamp() const { return stamp_; }

    // The digest of a stretch of bytes, built as the bytes come: eight
    // independent multiply-rotate chains over the 8-byte words in turn, so
    // that the processor runs them side by side, joined at the end with the
    // length. The same bytes give the same digest however they are split.
    class Digest {
      public:
        Digest();
        void add(const void* bytes, size_t count);
        uint64_t value() const;

      private:
        static constexpr size_t kLanes = 8;
        static constexpr size_t kBlock = kLanes * 8;
        void addBlocks(const unsigned char* p, size_t blocks);
        uint64_t lanes_[kLanes];
        unsigned char pending_[kBlock];
        size_t pendingBytes_ = 0;
        uint64_t total_ = 0;
    };

  private:
    struct Stretch {
        int64_t offset = 0;
        int64_t length = 0;
        Digest digest;
    };

    Options options_;
    std::string path_;
    int fd_ = -1;
    bool leased_ = false;
    bool heldOpen_ = false;
    bool busy_ = false;
    bool settled_ = false;  // no change under way as the stamp was taken
    std::vector<Stretch> witnessed_;
    FileStamp stamp_;
};

}  // namespace logfiles
