#pragma once
// A text file written line by line while a push or a test runs (the GPS track, the oxygen readings,
// the dissipation test log), kept whole in memory as well. Each line goes to the file in one write,
// and the file is put on disk about a second after a line (the folder when the file is made), on
// the sync worker where one is given, so a power cut loses at most the last second's lines and
// what was put on disk always ends with a whole line. Where the disk does not take a line (full,
// turned read-only, gone), the file is cut back to its last whole line and takes no more lines; the
// whole text is written again, under a temporary name renamed over the file, when it is closed or
// follows its log to another name. A file continued after a power cut is first cut back to its
// last whole line (the cut may leave the last second's lines torn or read as NUL bytes). So the
// file never holds a broken line, and once closed it holds every line, or its close says why not.
//
// Given a writer (core::FileWriter), the file is made, written, moved and closed on the writer's
// thread, in the order of the calls: the calling thread keeps the text and learns the results as
// they come back; its close waits for the writer at most until the disk has been quiet for the
// writer's limit.

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/file_writer.h"
#include "logfiles/paced_sync.h"

namespace modFileIO {

// Why a file whose disk did not answer its sync (within the sync worker's limit) is not known whole.
inline constexpr const char* kDiskNotAnsweringWhy = "its disk is not answering";

class KeptTextFile {
  public:
    KeptTextFile() = default;
    ~KeptTextFile();
    KeptTextFile(const KeptTextFile&) = delete;
    KeptTextFile& operator=(const KeptTextFile&) = delete;

    // Starts the file at path. fresh: whatever had the name is replaced (a link is removed, never
    // followed). Otherwise an existing regular file is continued: its text is read first. False, with
    // why(), when the file cannot be opened; the lines are kept in memory all the same and the close
    // tries to write them.
    bool open(const std::string& path, bool fresh);
    // A file has been opened (and not closed since).
    bool isOpen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& text() const { return text_; }
    // Appends a line (with its line end) to the text and the file. False when the file lacks it.
    bool append(const std::string& line);
    // The file holds the whole text.
    bool whole() const { return whole_; }
    // The system's reason of the first failure ("" while none failed).
    const std::string& why() const { return why_; }

    // Ends the file: it is put on disk, or, where it lacks lines, written again whole. "" when the file
    // holds the whole text, otherwise why it does not. The text is forgotten either way. A disk
    // that does not answer the last sync is asked nothing more (kDiskNotAnsweringWhy).
    std::string close();
    // Ends the file without writing anything more (a file that could not be created is given up).
    void forget();
    // The worker that puts the lines on disk (null: the calling thread does, at a line
    // that comes the interval or more after the last time, and at the close).
    void setSyncWorker(core::SyncWorker* worker) { worker_ = worker; }
    // The writer that makes and writes the files opened from now on (null: the calling thread).
    void setWriter(std::shared_ptr<core::FileWriter> writer) { writer_ = std::move(writer); }
    // How long after a line it is put on disk, in ms (0: at once).
    void setSyncInterval(int ms) { sync_.setInterval(ms); }
    // Bytes of the text known to be on disk, and whether a sync of the worker is waited for.
    std::uint64_t bytesOnDisk() const;
    bool syncPending() const;

    // The whole text goes to newPath, and only then is the old file removed; later lines go there too.
    // False, with reason, when newPath cannot take it: the file stays where it was.
    bool moveTo(const std::string& newPath, std::string& reason);

    // The file as the thread that writes it has it.
    struct Disk;

  private:
    void fail(int err);
    // Runs work on the file's writer (done with its result later), or here and now.
    void hand(std::function<int(Disk&, const core::FileWriter::Sync&)> work, std::function<void(int)> done);
    // Syncs of the file open in fd_, of onDisk_ bytes on disk (results of a file before find nothing).
    void beginSyncs();

    core::SyncWorker* worker_ = nullptr;
    logfiles::PacedSync sync_;
    std::shared_ptr<core::FileWriter> writer_;
    std::shared_ptr<core::FileWriter> fileWriter_;  // of the file open (null: this thread writes it)
    std::shared_ptr<Disk> disk_;
    std::shared_ptr<const bool> alive_;  // a result of the writer finds the file it belongs to

    int fd_ = -1;  // the file's descriptor (the writer's where there is one), for the syncs
    std::string path_;
    std::string text_;
    std::string why_;
    std::uint64_t onDisk_ = 0;  // bytes of text_ known to be in the file
    bool whole_ = true;
    bool created_ = false;  // the name is new in its folder
};

// text cut back to its last whole line before any NUL byte (what a power cut may leave of the
// lines of its last second).
std::string_view wholeLinesOf(std::string_view text);

}  // namespace modFileIO
