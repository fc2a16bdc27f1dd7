#pragma once

// Marks around the work a benchmark measures, for counting its instructions: under
// qemu-user with the counting plugin (tools/insn-count, run by scripts/arm-figures) the
// instructions the marking thread runs between a begin and its end are added up. Anywhere
// else a mark is a call that stores one int, nothing beside the milliseconds measured.
// The plugin finds the marks by their symbols, so they stay out-of-line functions.

namespace zelio::bench {

// Which mark ran last (1: begin): the two bodies differ, so they are never folded into one.
inline volatile int gInsnsMark = 0;

extern "C" {
[[gnu::noinline, gnu::used]] inline void zelio_insns_begin() { gInsnsMark = 1; }
[[gnu::noinline, gnu::used]] inline void zelio_insns_end() { gInsnsMark = 0; }
}

// Marks its scope: begin at construction, end at destruction.
struct CountedRegion {
  CountedRegion() { zelio_insns_begin(); }
  ~CountedRegion() { zelio_insns_end(); }
  CountedRegion(const CountedRegion&) = delete;
  CountedRegion& operator=(const CountedRegion&) = delete;
};

}  // namespace zelio::bench
