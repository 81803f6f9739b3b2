#pragma once
// The raw log container: an INI-style text part that ends with the line
// "DATA=Binary Appended" CR LF, then the waveform block of 4-byte little-endian
// floats and, in the ordinary variant, a 4-byte trailer repeating the text
// length. The HD-board variant has the HD record stream (header word, records)
// in place of the block and no trailer.
//
// Everything here works on byte positions and counts only; the header keys are
// read and written elsewhere through the INI access. Every reader checks counts
// against the file's real length before it allocates anything.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logfiles/file_watch.h"
#include "core/file_writer.h"
#include "logfiles/paced_sync.h"

namespace core {
class SyncWorker;
}

namespace logfiles {

// The last line of the text part, found only at the start of a line.
inline constexpr std::string_view kDataMarkerLine = "DATA=Binary Appended\r\n";

// An open file with 64-bit positions; closes itself.
class BinaryFile {
  public:
    // The writing modes never open through a link at the name; CreateNew also
    // fails when anything has the name already. Read opens only a regular file
    // (errno EISDIR for a folder, EINVAL for anything else), without waiting on
    // a FIFO. A path holding a NUL opens nothing (EINVAL).
    enum class Mode { Read, ReadWrite, Append, Create, CreateNew };

    BinaryFile() = default;
    BinaryFile(const std::string& path, Mode mode) { open(path, mode); }
    ~BinaryFile() { close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;

    bool open(const std::string& path, Mode mode);
    // Closes; false when buffered data could not be written.
    bool close();
    bool isOpen() const { return f_ != nullptr; }
    // Length in bytes, or -1.
    int64_t length();
    bool readAt(int64_t offset, void* buffer, size_t bytes);
    // readAt for large reads: the bytes are copied in several pieces at once
    // (copying out of the system's file cache is bound by one core's speed).
    // Small reads go through readAt. The stream's position is left undefined.
    bool readAtInPieces(int64_t offset, void* buffer, size_t bytes);
    bool writeAt(int64_t offset, const void* buffer, size_t bytes);
    bool append(const void* buffer, size_t bytes);
    // Flushes the stdio buffer and asks the system to put the file on disk.
    bool sync();
    std::FILE* handle() { return f_; }

  private:
    std::FILE* f_ = nullptr;
};

// Finds the first marker line at or after byte `from`, scanning the file in
// overlapping windows of `window` bytes. Returns the text length N (the offset
// just past the marker's CR LF), or nullopt when there is none.
std::optional<int64_t> findTextEnd(BinaryFile& file, int64_t from = 0, size_t window = 65536);

// Values of 32-bit little-endian integers and float arrays.
int32_t readInt32LE(const unsigned char* bytes);
void writeInt32LE(unsigned char* bytes, int32_t value);
// Converts `count` floats in place between file order (little-endian) and host order.
void floatsFromFileOrder(float* values, size_t count);

// Where the waveform block of an ordinary raw log lies.
struct OrdinaryBlock {
    enum class Status {
        Ok,              // text length, counts and file length agree
        CannotOpen,      // the file cannot be opened or its length read
        MarkerMissing,   // no "DATA=Binary Appended" line
        BadCounts,       // negative or impossible point/sample counts
        LengthMismatch,  // the counts do not fit the file's length
    };
    Status status = Status::CannotOpen;
    int64_t textLength = 0;  // N: where the block starts
    int64_t fileLength = 0;
    int32_t trailer = 0;        // what the last four bytes say
    bool trailerStale = false;  // the trailer differs from N (the text part changed length)
    int64_t values = 0;         // (W+1) x (P+1)
};

// Locates the block of an ordinary raw log with upper indices W (samples) and
// P (points). The marker line that makes text + block + trailer exactly fill
// the file is taken, so a stray marker text earlier in the header does not move
// the block. Nothing is written.
OrdinaryBlock locateOrdinaryBlock(const std::string& path, int64_t wavePoints, int64_t dataPoints);

// Writes N into the last four bytes. Only for a block that locateOrdinaryBlock
// found consistent.
bool rewriteTrailer(const std::string& path, const OrdinaryBlock& block);

// Reads `count` floats starting at byte `offset` into `out` (resized). False
// when the file is shorter than that; `out` is then left as it was.
bool readFloats(const std::string& path, int64_t offset, int64_t count, std::vector<float>& out);
// The same into storage of the caller's with room for `count` floats, in one
// stream on the caller's thread, each piece handed to the watch (if any) as it
// is read.
bool readFloatsInto(const std::string& path, int64_t offset, int64_t count, float* out,
                    FileWatch* watch = nullptr);

// Fields per record of the HD record stream with header word H: the columns of a record the
// board's decoder gives for the word (bits 0 to 11) and stat mode (bit 14): the bits set among
// bits 0 to 11, plus one for each integrator present in stat mode.
int hdFieldCount(int32_t header);

// The HD records appended to a raw log (or held in an HD stream file) from `offset` on.
struct HdRecords {
    enum class Status { Ok, CannotOpen, NoHeader, NoFields, NoRecord };
    Status status = Status::CannotOpen;
    int32_t header = 0;
    int fields = 0;
    int64_t records = 0;        // whole records only; a partial tail is ignored
    std::vector<float> values;  // records x fields, field index fastest
};
HdRecords readHdRecords(const std::string& path, int64_t offset);
// The records of an HD stream file ("<log>.lif.raw.hd"), less the records of nothing but zero
// bytes at its end (a power cut's: the file's length reached the disk, its last pages did not);
// NoRecord when no other record is left.
HdRecords readHdStream(const std::string& path);

// Creates a file under a temporary name in the target's folder ("<target>.part",
// created exclusively, never through a link) and renames it over the target on
// commit(), so the target is either the old file or the complete new one. The temporary file is
// locked from its making until it is renamed or removed (core::modTools::LockNewTemp), so that no
// remover of leftovers takes it meanwhile; where another save holds "<target>.part", or the file
// system takes no lock, it is "<target>.<pid>-<n>@<host>.part" instead (tempPath() names it).
// Without a commit the temporary file is removed. A writer writes the file
// through the descriptor created here (write()); writers that need the name
// (the INI writer, a copy) open it without following links.
class AtomicReplace {
  public:
    explicit AtomicReplace(std::string target);
    ~AtomicReplace();
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }
    // Appends bytes to the temporary file through the descriptor that created it. False, with
    // error() saying why, when they did not all go in (the commit then fails as well).
    bool write(const void* data, size_t size);
    // Puts the temporary file on disk and renames it over the target. On
    // failure the temporary file is removed, the target is untouched and
    // error() says why; only a folder that could not be put on disk after the
    // rename leaves the target replaced (replaced()), a power cut then may take it.
    bool commit();
    void discard();
    const std::string& error() const { return error_; }
    // The target holds the new file.
    bool replaced() const { return replaced_; }
    // The commit failed because the disk did not answer the sync of the temporary file within the
    // sync worker's limit: nothing was wrong with what was written, and nothing more is asked of
    // that disk here (the temporary file is closed and removed on a thread of its own).
    bool notAnswering() const { return notAnswering_; }
    // Another file came to the target's name between the start and the commit: it was left as it
    // is, and the new file was kept under this name instead ("" otherwise).
    const std::string& keptAs() const { return keptAs_; }
    // Asked once the temporary file is on disk, just before the rename: false (the file is no longer
    // wanted there: the log was saved elsewhere meanwhile) removes the temporary file and leaves the
    // target as it is; the commit then fails with abandoned() true.
    void setWanted(std::function<bool()> wanted) { wanted_ = std::move(wanted); }
    bool abandoned() const { return abandoned_; }

  private:
    bool renameOver();
    // The lock of the temporary file is held by a copy of its descriptor from here on, so that
    // closing the file leaves it locked until it is renamed or removed.
    void keepLockPastClose();
    void unlock();

    std::string target_;
    std::string temp_;
    std::string error_;
    bool done_ = false;
    bool created_ = false;
    int createError_ = 0;
    int fd_ = -1;          // the descriptor that created the temporary file
    int lock_ = -1;        // a copy of it that holds its lock once it is closed
    bool direct_ = false;  // the file was written through fd_
    int writeError_ = 0;   // the first failed write through fd_
    bool notAnswering_ = false;
    bool replaced_ = false;
    bool targetWas_ = false;  // a file stood at the target when the save began
    unsigned long long targetDev_ = 0, targetIno_ = 0;
    std::string keptAs_;
    std::function<bool()> wanted_;
    bool abandoned_ = false;
};

// Appends the ordinary block (the floats as they stand) and the trailer N to
// the file whose text part is complete. N is the file's length before the append.
bool appendOrdinaryBlock(const std::string& path, const float* values, size_t count, std::string* error);

// Appends the HD variant: header word and whole records of the stream file.
bool appendHdBlock(const std::string& path, const HdRecords& records, std::string* error);

// The same blocks appended to a file's bytes in memory (the text part complete in `bytes`); false
// (error set) where the text part is too long for the trailer.
bool appendOrdinaryBlock(std::string& bytes, const float* values, size_t count, std::string* error);
void appendHdBlock(std::string& bytes, const HdRecords& records);

// The HD record stream written while an HD-board log is recorded. Records go to the file as they
// come and are put on disk as the recovery stream's points are (PacedSync: about a second after the
// sync before began, on the worker where there is one); the folder is put on disk once the stream
// is made, by the same rule. A false result leaves errno set.
//
// Given a writer (core::FileWriter), the file is made, written, put on disk at its close and closed
// on the writer's thread, in order: append() hands a copy over and its result comes back later; the
// open and the close wait for the writer at most until the disk has been quiet for the writer's
// limit (ETIMEDOUT then).
class HdStreamWriter {
  public:
    // Starts an empty stream at `path` with the header word. An existing file of that name (an
    // earlier, interrupted push's) is first renamed aside: "<title>_Interrupted[n].lif.raw.hd" with
    // the ".part" its cut end left ("<title>_Interrupted[n].lif.raw.bin.part"), else "<path>.old[n]";
    // movedAside() then names where they went, one per line. With a writer the file
    // is made there, and this thread waits for it as the writer waits (waitIdle).
    bool open(const std::string& path, int32_t header, std::string* error = nullptr);
    // Appends whole records (field index fastest). With a writer: true once handed over, and
    // done(0 or the errno) once they are in the file (never for a stream closed meanwhile); a failed
    // append leaves the file at its last whole records and the stream takes no more.
    bool append(const float* values, size_t count, std::function<void(int err)> done = {});
    // Milliseconds until the records waiting are due on disk (0: now), -1 when none waits (and no
    // sync of the worker is still out).
    int64_t syncDueInMs() const;
    // Puts the records waiting on disk now, or hands them to the sync worker (true then; a failure
    // it finds is told through the worker's callback).
    bool sync();
    void setSyncInterval(int ms) { sync_.setInterval(ms); }
    // The worker that takes the syncs of the streams opened from now on (null: they run here), and
    // what is told when one of its syncs failed (the errno).
    void setSyncWorker(core::SyncWorker* worker, std::function<void(int err)> failed) {
        worker_ = worker;
        failed_ = std::move(failed);
    }
    // The writer of the streams opened from now on (null: the calling thread writes them).
    void setWriter(std::shared_ptr<core::FileWriter> writer) { writer_ = std::move(writer); }
    // Puts the last records on disk and closes the file. With a writer the writer does both, and
    // the wait for it is the writer's (ETIMEDOUT where its disk does not answer).
    bool close();
    // Puts the last records on disk and closes the file as close() does, but with a writer waits for
    // neither: both go behind what the writer was handed, and their result is nobody's (the records
    // are kept elsewhere as well: a disk that does not answer holds nothing up here).
    void closeBehind();
    // Closes the stream and removes its file, waiting for nothing (with a writer both are the
    // writer's): a stream nothing was recorded into.
    void discard();
    // Removes the file of the last stream opened, once a log holding its records is on disk; the
    // stream is closed first where it is still open. With a writer the removal is the writer's,
    // behind everything handed over for the file (so no write of the stream comes after it), and
    // is waited for as close() waits: 0, the errno of the removal, or ETIMEDOUT when the stream's
    // disk has not answered within the writer's limit (the removal then stays queued and is done
    // whenever that disk answers). A file already gone counts as removed.
    int removeFile();
    // The file of the last stream opened, while removeFile() has not taken it ("" otherwise).
    const std::string& lastPath() const { return lastPath_; }
    // The last open failed because the writer's disk did not answer within its limit (the making
    // is left to the writer, which removes what it made).
    bool notAnswering() const { return notAnswering_; }
    bool isOpen() const { return file_ != nullptr; }
    // The stream open is written on a writer (its appends' results come later).
    bool handsOver() const { return fileWriter_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& movedAside() const { return movedAside_; }
    // Why the folder could not be put on disk after the stream was made ("" when it was); the
    // owner takes it to tell once.
    std::string takeFolderProblem() { return std::exchange(folderProblem_, {}); }

    // The file as the thread that writes it has it.
    struct Disk;

  private:
    void forget();

    std::shared_ptr<Disk> file_;
    std::shared_ptr<core::FileWriter> fileWriter_;  // of the stream open (null: this thread)
    std::shared_ptr<const bool> alive_;
    int fd_ = -1;
    std::string path_;
    std::string lastPath_;                          // of the last stream opened, until removed
    std::shared_ptr<core::FileWriter> lastWriter_;  // its writer (null: it was written here)
    std::string movedAside_;
    std::string folderProblem_;
    core::SyncWorker* worker_ = nullptr;
    std::shared_ptr<core::FileWriter> writer_;
    std::function<void(int err)> failed_;
    PacedSync sync_;
    int64_t written_ = 0;  // bytes in the file
    bool closing_ = false;
    int lateError_ = 0;  // a sync of the worker that failed while the stream closed
    bool notAnswering_ = false;
};

// The text of an errno value.
std::string systemError(int err);

// False when the path holds a NUL byte: the system would take the name only up
// to it, which names another file. No such path is opened, created or removed here.
bool PathIsWhole(std::string_view path);

// Empty when path names a regular file that can be opened for reading (opened
// without waiting, so a FIFO never holds the caller up); otherwise why not.
std::string regularFileProblem(const std::string& path);

// folder + "/" + name, for a name that comes from outside (a table cell, a
// header key): nullopt when the name is empty, "." or "..", holds a folder
// separator, a NUL or another control character, or the folder holds a NUL.
// Every file name taken from a file's contents is joined here.
std::optional<std::string> JoinFolderName(const std::string& folder, const std::string& name);

}  // namespace logfiles
