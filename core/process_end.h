#pragma once
// The end of the process, once the program has closed its devices, saved or kept its log and let
// go of its locks.
//
// Work may still be out on a disk that does not answer (a save left to it, a removal, a sync): its
// thread may hold a file of that disk for minutes, or for good, and the C library's ordinary end
// (flushing every open stream, running the destructors of the program's statics) may wait on it.
// What such work owns is its own copy of what it writes: nothing is owed to it. So where any is
// out, the process ends at once, without the C library's end; otherwise it ends as usual.
namespace core {

[[noreturn]] void EndProcess(int code);

}  // namespace core
