#pragma once
// In-place edits of a stored raw log: a backup copy first, then the caller's
// key writes, then the length trailer set to the new text length, and at the
// end the backup goes to the recycle bin. The header editor and the GPS import
// share these steps.

#include <functional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/prompter.h"

namespace utilities {

enum class BackupResult {
    Made,     // "<path>.backup" holds a copy of the log
    Skipped,  // a backup existed and the user chose not to replace it: leave this log alone
    Failed,   // the copy could not be made (error says why): leave this log alone
};

// The backup's name: the log's path followed by ".backup".
std::string BackupPath(const std::string& path);

// Copies path to "<path>.backup" (written to a temporary name and renamed when
// complete). An existing backup is replaced only when the user answers Yes.
BackupResult RawLog_MakeBackup(const std::string& path, core::Prompter& prompter, std::string& error);

// Sets the 4-byte trailer of an ordinary raw log to the length of its text
// part: the bytes up to and including the "DATA=Binary Appended" line that,
// with the waveform block of the header's counts and the trailer, makes up the
// file. A marker text anywhere else (in the Notes, say) does not count. False,
// with nothing written, when no such line exists or the counts do not fit. An
// HD-board log (its records in place of the block) has no trailer: true when
// its records read, and nothing is written.
bool RawLog_FixTrailer(const std::string& path, std::string& error);

// Moves "<path>.backup" to the recycle bin without asking. True when it is gone
// (or there was none).
bool RawLog_RecycleBackup(const std::string& path, core::Desktop& desktop);

// One key write of an in-place edit.
struct KeyWrite {
    std::string section, key, value;
    bool deleteFirst = false;  // delete the key, then write it (it moves to its section's end)
};

// The whole in-place edit of one log. Checked first, with nothing written: a
// regular file (a link is followed, and the file it points to is edited where
// it lies), writable, not locked, its header counts, block and length in
// agreement (an HD-board log: its records readable) and one marker line. An
// HD-board log's records come out byte for byte as they were, after the new
// text part. Then every write is made in one rewrite of a
// working copy beside the log, the copy's trailer is set and the copy checked
// again; only a whole copy goes on: backup, the copy renamed over the log,
// `after` (when given; its non-empty answer is a failure), the backup to the
// recycle bin. Empty result on success; otherwise the reason, and a backup
// that was made is kept. *changed (when given) tells whether the log was
// replaced by its edited copy, also when a later step failed.
std::string RawLog_EditInPlace(const std::string& path, const std::vector<KeyWrite>& writes,
                               core::Prompter& prompter, core::Desktop& desktop,
                               const std::function<std::string()>& after = {}, bool* changed = nullptr);

// The lines of a file list (one path per line, CR LF or LF): the walk stops at
// the first empty line; a final line ending changes nothing.
std::vector<std::string> ListLines(const std::string& list);

// A raw log's title: its file name less the last 12 characters (the length of
// ".lif.raw.bin"); empty when the name is shorter.
std::string RawLogTitle(const std::string& path);

}  // namespace utilities
