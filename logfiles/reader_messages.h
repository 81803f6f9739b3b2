#pragma once
// Messages of the raw log reader that other parts of the log files tell apart.

namespace modFileIO {

// What the reader says of a log whose DATA section holds no RE waveform (not of an oxygen log).
inline constexpr const char* kMissingREMessage =
    "File is missing an RE waveform. Load is likely to fail, possibly crashing the program.";

}  // namespace modFileIO
