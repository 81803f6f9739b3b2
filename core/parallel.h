#pragma once
// Short data-parallel passes over independent pieces of one large job, such as
// copying a log's waveform block out of the file or summing its waveforms.
// The calling thread takes the first piece itself and returns only when every
// piece is done, so to its caller a pass is an ordinary call: nothing here runs
// in the background, touches Qt or lets events run. Each piece must write only
// memory no other piece reads or writes.

#include <functional>

namespace core::parallel {

// Threads one pass may use: the machine's cores, at most four (the passes are
// bound by memory speed well before that), at least one.
int workers();

// Runs piece(0) .. piece(pieces - 1) and returns when all have finished.
// Piece 0 runs on the caller's thread, the others on threads kept for the
// program's run (started at the first pass or by startThreads), or on the
// caller's where none is free: a pass never waits for a thread, and a pass
// started while another is running, or from inside one, runs whole on its
// caller. When pieces throw, the exception of the lowest-numbered one is
// rethrown after all have finished.
void runPieces(int pieces, const std::function<void(int)>& piece);

// Starts the kept threads now rather than at the first pass, for a caller that
// has work of its own to do before its first pass (the open of a log): the
// threads start while it works. Later calls do nothing.
void startThreads();

}  // namespace core::parallel
