// The two halves of the fence that orders a reader's mark before its loads (see ReadSection):
// where the kernel offers it, a reader orders them with a compiler barrier alone, and a thread
// about to look at the marks makes every running thread of the process pass a full memory
// barrier for them (membarrier). Process-wide, settled at the first call; any thread calls both.
#pragma once

namespace kez::ctlrsvc::persistlib {

// Whether readers may leave the processor's fence out, the same answer on every call: once the
// process is registered for the kernel's expedited barrier, and never under ThreadSanitizer,
// which cannot see that barrier and so would take the readers' unfenced marks for races.
bool readersFenceLightly() noexcept;

// With light readers: makes every running thread of the process pass a full barrier, so that
// a mark stored before it is visible to the caller's loads that follow, and the caller's
// stores made before the call to every load that follows it in another thread. False when the
// kernel refuses; the marks then prove nothing.
bool fenceReaders() noexcept;

}  // namespace kez::ctlrsvc::persistlib
