#pragma once

// The process's heap as a small device needs it: what a burst of work freed goes back to
// the system instead of staying in the allocator's pools.
namespace zelio {

// Fixes the allocator's thresholds, called first thing in main. glibc otherwise raises
// them after each large block is freed (up to 32 MB for blocks served by mmap, 64 MB for
// what a thread's arena keeps unreturned), so the arenas of a scan's threads would keep
// their peak for the life of the process.
void tuneAllocator();

// Gives back to the system the free memory of every malloc arena (each thread that
// allocated has one); called when a burst of allocation ends, such as a scan.
void releaseFreedMemory();

}  // namespace zelio
