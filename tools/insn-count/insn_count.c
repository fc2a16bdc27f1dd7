// A TCG plugin of qemu-user that counts the guest instructions a program runs between its
// marks: the calls of zelio_insns_begin() and zelio_insns_end() (bench/InsnMarks.h), in the
// thread that makes them. At the program's end it writes to the file given as out=PATH
//   regions=R counted=C total=T
// (R regions closed, C instructions inside them, T instructions of the whole run), then one
// line a region, its instructions, for the first kKept regions. Counts are per translated
// block as it runs; scripts/arm-figures builds and loads it.
//
// QEMU installs no header for its plugin API on Debian: the few declarations used here are
// those of its documented interface (API version 1, QEMU 6.0 to 8.1).

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTED __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
const char* qemu_plugin_insn_symbol(const struct qemu_plugin_insn* insn);

EXPORTED int qemu_plugin_version = 1;

// One slot a guest thread (a vCPU of qemu-user); threads past the table are not counted.
enum { kThreads = 4096 };
typedef struct {
  uint64_t executed;  // instructions this thread ran
  uint64_t opened;    // `executed` at its open region's begin
  bool open;
} Thread;

static Thread gThreads[kThreads];
// Written by the marking thread, read at exit.
enum { kKept = 100000 };
static uint64_t gRegions, gCounted;
static uint64_t gKept[kKept];
static char gOut[4096];

// The callbacks' user data: the block's instruction count, with the mark it starts in the
// two high bits.
#define MARK_BEGIN (UINT64_C(1) << 62)
#define MARK_END (UINT64_C(1) << 63)

static void executed(unsigned int vcpu, void* data) {
  if (vcpu >= kThreads) return;
  const uint64_t word = (uint64_t)(uintptr_t)data;
  Thread* t = &gThreads[vcpu];
  if ((word & MARK_END) && t->open) {
    const uint64_t region = t->executed - t->opened;
    const uint64_t index = __atomic_fetch_add(&gRegions, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&gCounted, region, __ATOMIC_RELAXED);
    if (index < kKept) gKept[index] = region;
    t->open = false;
  }
  t->executed += word & ~(MARK_BEGIN | MARK_END);
  if (word & MARK_BEGIN) {
    t->opened = t->executed;
    t->open = true;
  }
}

static uint64_t markOf(const struct qemu_plugin_tb* tb) {
  const char* symbol = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
  if (symbol == NULL) return 0;
  if (strcmp(symbol, "zelio_insns_begin") == 0) return MARK_BEGIN;
  if (strcmp(symbol, "zelio_insns_end") == 0) return MARK_END;
  return 0;
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  const size_t n = qemu_plugin_tb_n_insns(tb);
  if (n == 0) return;
  const uint64_t word = (uint64_t)n | markOf(tb);
  qemu_plugin_register_vcpu_tb_exec_cb(tb, executed, QEMU_PLUGIN_CB_NO_REGS,
                                       (void*)(uintptr_t)word);
}

static void finished(qemu_plugin_id_t id, void* data) {
  uint64_t total = 0;
  for (int i = 0; i < kThreads; ++i) total += gThreads[i].executed;
  FILE* out = fopen(gOut, "w");
  if (out == NULL) {
    fprintf(stderr, "insn_count: cannot write %s\n", gOut);
    return;
  }
  fprintf(out, "regions=%llu counted=%llu total=%llu\n", (unsigned long long)gRegions,
          (unsigned long long)gCounted, (unsigned long long)total);
  for (uint64_t i = 0; i < gRegions && i < kKept; ++i) {
    fprintf(out, "%llu\n", (unsigned long long)gKept[i]);
  }
  fclose(out);
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                 char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0 && strlen(argv[i] + 4) < sizeof gOut) {
      strcpy(gOut, argv[i] + 4);
    }
  }
  if (gOut[0] == '\0') {
    fprintf(stderr, "insn_count: give the output file as out=PATH\n");
    return 1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
  qemu_plugin_register_atexit_cb(id, finished, NULL);
  return 0;
}
