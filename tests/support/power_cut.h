#pragma once
// A folder whose power a test can cut, for root and for a normal user alike.
//
// PowerCutFolder is a LoopDisk (support/loop_disk.h: a real ext4 or XFS shut down as a power cut
// would) wherever one can be mounted, and otherwise an ordinary folder under an in-process cut
// (InProcessCut below). Either way a test writes under folder(), calls cut() at the moment the
// power goes, closes every file of the folder, and calls remount(): the folder then holds what
// the next start would find.
//
//   testsupport::PowerCutFolder disk(dir.file("disk"), testsupport::PowerCutFolder::Fs::Ext4);
//   SCOPED_TRACE(disk.name());                  // "ext4" or "ext4, in-process (<why no disk>)"
//   ... write under disk.file("LOG.lif.raw.bin") ...
//   ASSERT_TRUE(disk.cut()) << disk.why();
//   ... close every file of the folder ...
//   ASSERT_TRUE(disk.remount()) << disk.why();
//   ... read what came back ...
//
// PowerCutFolder(..., Way::InProcess) takes the in-process cut even where a disk could be mounted,
// so root runs the check a normal user runs.
//
// InProcessCut keeps, for one folder, what the program put on disk: this test program's fsync()
// and fdatasync() are its own (support/held_io.cpp, which hands each to this layer once a cut is
// made, and this layer to the system), so a sync from any thread
// of a file under the folder records the file's content by inode, and a sync of a folder records
// its entries (name -> inode). What no sync recorded is what a power cut takes:
//   - a name not in the last synced listing of its folder is gone (a new file whose folder was
//     never synced, a rename or a removal not followed by a sync of the folder is undone);
//   - a file has the content of its inode's last sync (empty if it was never synced);
//   - the end written after the last sync is gone (UnsyncedTail::Gone, as XFS leaves a file), or
//     comes back as zeros up to the length the file had at the cut (UnsyncedTail::Zeros, as ext4
//     may leave it), or comes back up to that length holding stale bytes (UnsyncedTail::StaleBlocks,
//     as FAT, exFAT or ext4 mounted data=writeback may leave it: the file's size reached the disk,
//     its data did not, and its blocks past the last synced one hold what a removed file of the
//     folder held at the same offsets; each removed file's blocks go to one file, in the order of
//     the names; zeros where no removed file is left or the one given is shorter).
// A sync covers the content the file (or the entries the folder) had as the sync was called: what
// another thread writes while the disk works is not counted. What the folder held when the cut was
// set up counts as on disk. From cut() on, a sync of a file of the folder fails with EIO, as on a
// disk that has gone (so does one under way at the cut); writes still succeed but are lost.
// remount() rebuilds the folder as described, after which it counts as on disk again.
// It needs no root, no mount and no /proc (a chroot may have none): a synced file is found by
// its inode under the folder.
// This model is stricter than a real disk, whose journal often carries a new name along with its
// file's sync: here only a sync of the folder keeps a name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/loop_disk.h"

namespace testsupport {

enum class UnsyncedTail { Gone, Zeros, StaleBlocks };

class InProcessCut {
  public:
    // `folder` must exist; everything in it now counts as on disk.
    InProcessCut(const std::string& folder, UnsyncedTail tail);
    ~InProcessCut();
    InProcessCut(const InProcessCut&) = delete;
    InProcessCut& operator=(const InProcessCut&) = delete;

    // False (why() says why) where the folder could not be read or a sync could not be recorded.
    bool ok() const;
    const std::string& why() const { return why_; }
    bool cut();
    bool remount();
    // Syncs of files of the folder recorded so far (files and folders).
    int syncsSeen() const;
    // The bytes of the file at path its last sync put on disk; -1 when none did.
    std::int64_t syncedLength(const std::string& path) const;
    // Runs `during` on the syncing thread in each sync of the folder's, after what it covers was
    // taken and before the disk is asked: the moment another thread's write misses the sync.
    void whileSyncing(std::function<void()> during);

    struct State;

  private:
    std::unique_ptr<State> state_;
    std::string why_;
};

class PowerCutFolder {
  public:
    // Ext4Writeback: ext4 mounted data=writeback, whose unsynced blocks may come back holding a
    // removed file's bytes; always the in-process cut (UnsyncedTail::StaleBlocks).
    enum class Fs { Ext4, Xfs, Ext4Writeback };
    // Disk: a LoopDisk where one can be mounted, else the in-process cut; InProcess: always the
    // in-process cut.
    enum class Way { Disk, InProcess };

    // `work` is a folder of the test's own; the disk's image or the cut folder is made in it.
    PowerCutFolder(const std::string& work, Fs fs, Way way = Way::Disk);
    ~PowerCutFolder();
    PowerCutFolder(const PowerCutFolder&) = delete;
    PowerCutFolder& operator=(const PowerCutFolder&) = delete;

    // A real file system on a loop device (false: the in-process cut).
    bool onDisk() const { return disk_ != nullptr; }
    // "ext4", "xfs", "ext4 data=writeback"; for the in-process cut also why no disk is used.
    std::string name() const;
    const std::string& why() const;
    std::string folder() const;
    std::string file(const std::string& n) const { return folder() + "/" + n; }
    bool cut();
    bool remount();
    // Under the in-process cut, the bytes of the file at path its last sync put on disk (-1 when
    // none did); on a disk -1, as the disk does not say.
    std::int64_t syncedLength(const std::string& path) const;

  private:
    Fs fs_;
    std::string folder_;
    std::string noDisk_;
    std::unique_ptr<LoopDisk> disk_;
    std::unique_ptr<InProcessCut> cut_;
};

}  // namespace testsupport
