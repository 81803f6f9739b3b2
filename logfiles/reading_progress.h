#pragma once
// The program's own measure of how far a thread that reads a log has got.
#include <cstdint>
#include <optional>

namespace modFileIO {

// For a thread (its system thread id): a figure that grows while the thread reads or works (the
// bytes the system has read for it plus the processor time it has used) and stands still while it
// waits on a disk; nothing where the system shows neither.
std::optional<std::uint64_t> readingProgress(long thread);

}  // namespace modFileIO
