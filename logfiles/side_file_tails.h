#pragma once
// What a power cut leaves of a side file written line by line (the GPS track, the oxygen
// readings, the dissipation test log): the lines of its last second may be torn, or read as NUL
// bytes. Such a file is cut back to its last whole line before any NUL byte (wholeLinesOf), by
// the one rule below, wherever the program next meets it: when it is continued, when the push's
// stream is recovered (whether or not points could be), when its log is opened, and when a new
// dissipation test of its log is begun.

#include <string>

namespace modFileIO {

// text, what the file open for writing at fd holds, is cut back to its last whole line, and the
// file with it. True when the file was cut; false when it was whole or could not be cut (errno).
bool CutToWholeLines(int fd, std::string& text);

// The file at path cut back the same way when its end is torn (a last line without its line end,
// or NUL bytes among its last 64 KiB). True when it was cut. A file that is whole, missing, not a
// regular file, a link, another user's, or cannot be written is left as it is.
bool CutBackTornTail(const std::string& path);

}  // namespace modFileIO
