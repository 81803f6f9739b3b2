#pragma once
// The upper halves of the x86 vector registers. Code built for 256-bit
// vectors that returns without clearing them (Qt's raster fills and blends do,
// at every page or widget fill) leaves them "in use", and while they are, the
// processor runs every older 128-bit vector instruction (the arithmetic of the
// C maths library and of our own fitters) many times slower. The state belongs
// to one thread, and a thread started while it is set inherits it. Long
// arithmetic passes therefore clear it on the thread that runs them before they
// begin (every piece of a parallel pass, every fit).

namespace core {

// Marks the upper register halves unused on the calling thread (one
// VZEROUPPER); nothing on a processor or system without 256-bit vectors.
// Cheap enough to call at the start of every fit.
void clearUpperVectorState() noexcept;

}  // namespace core
