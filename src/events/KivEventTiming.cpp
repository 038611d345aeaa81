// The event-timing table.
#include "events/KivEventTiming.h"

#include <KivProcess.h>

#include <cstddef>
#include <new>

#include "core/KivGlobals.h"

namespace {

// A requested mode waits in gRequestedMode until the next set-up; gMode is the one that deliveries
// read, so a request alone changes nothing for them.
std::atomic<int> gRequestedMode{0};
std::atomic<int> gMode{0};
std::atomic<KivEventTimingEntry *> gTable{nullptr};

}  // namespace

void kivEventTimingSetMode(int mode) {
  gRequestedMode.store(mode == 1 || mode == 2 ? mode : 0, std::memory_order_relaxed);
}

int kivEventTimingMode() { return gMode.load(std::memory_order_relaxed); }

void kivEventTimingSetUp() {
  int mode = gRequestedMode.load(std::memory_order_relaxed);
  // A table that already exists is kept with its counts. If the allocation fails, gTable stays
  // null and lookups return null, so nothing is counted even with a mode in force.
  if (mode != 0 && !gTable.load(std::memory_order_acquire)) {
    size_t const size = sizeof(KivEventTimingEntry) * KIV_EVENT_TIMING_ENTRIES;
    void *block = KivProcess::allocate(static_cast<long>(size));
    KivEventTimingEntry *table = nullptr;
    if (block) {
      table = static_cast<KivEventTimingEntry *>(block);
      // The block is raw memory: each entry is constructed, with action 0 as free, before the
      // release store publishes the table to threads that load it with acquire.
      for (long i = 0; i < KIV_EVENT_TIMING_ENTRIES; ++i) new (&table[i]) KivEventTimingEntry{};
    }
    gTable.store(table, std::memory_order_release);
  }
  // One trial reading decides whether mode 2 can hold; counting goes on without a clock.
  if (mode == 2) {
    uint64_t now;
    if (kivEventTimingClock(&now) != 0) {
      mode = 1;
      KivProcess::logDebugString("hardware does not support high-resolution counters");
    }
  }
  gMode.store(mode, std::memory_order_relaxed);
}

void kivEventTimingFree() {
  // The mode drops first, so that later starts return early. The exchange gives the table to one
  // caller, and a repeated call finds null.
  gMode.store(0, std::memory_order_relaxed);
  KivEventTimingEntry *table = gTable.exchange(nullptr, std::memory_order_acq_rel);
  if (table) KivProcess::free(table);
}

KivEventTimingEntry *kivEventTimingEntry(uint32_t action) {
  KivEventTimingEntry *table = gTable.load(std::memory_order_acquire);
  if (!table || action == 0) return nullptr;
  // Actions 1 and 32,768 both have home 1; whichever comes second settles in the next free entry,
  // 2 if that is free.
  uint32_t const home = action % KIV_EVENT_TIMING_ENTRIES;
  for (;;) {
    long firstFree = -1;
    uint32_t i = home;
    do {
      uint32_t const held = table[i].action.load(std::memory_order_acquire);
      if (held == action) return &table[i];
      if (held == 0 && firstFree < 0) {
        firstFree = i;
        // Entries are never freed: past the first free one the action is
        // nowhere, unless another thread claimed it meanwhile (checked below).
        break;
      }
      i = i + 1 == KIV_EVENT_TIMING_ENTRIES ? 0 : i + 1;
    } while (i != home);
    if (firstFree < 0) return nullptr;  // full
    uint32_t expected = 0;
    // On failure, expected receives the action that won the entry. If it is this same action, the
    // entry is shared, so an action never gets two.
    if (table[firstFree].action.compare_exchange_strong(expected, action,
                                                        std::memory_order_acq_rel))
      return &table[firstFree];
    if (expected == action) return &table[firstFree];
    // Another action took the entry: probe again.
  }
}

KivEventTimingEntry *kivEventTimingNext(uint64_t *cursor) {
  KivEventTimingEntry *table = gTable.load(std::memory_order_acquire);
  if (!cursor || !table || *cursor >= KIV_EVENT_TIMING_ENTRIES) return nullptr;
  while (*cursor < KIV_EVENT_TIMING_ENTRIES &&
         table[*cursor].action.load(std::memory_order_acquire) == 0)
    ++*cursor;
  if (*cursor >= KIV_EVENT_TIMING_ENTRIES) return nullptr;
  return &table[(*cursor)++];
}

void kivEventTimingStart(long action, KivEventTimingMark *mark) {
  mark->entry = nullptr;
  int const mode = gMode.load(std::memory_order_relaxed);
  if (mode == 0) return;
  KivEventTimingEntry *entry = kivEventTimingEntry(static_cast<uint32_t>(action));
  if (!entry) return;
  entry->count.fetch_add(1, std::memory_order_relaxed);
  // The mark keeps the entry only once a start time was read, so kivEventTimingEnd adds nothing in
  // mode 1 or after a failed clock reading.
  if (mode == 2 && kivEventTimingClock(&mark->start) == 0) mark->entry = entry;
}

void kivEventTimingEnd(KivEventTimingMark *mark) {
  if (!mark->entry) return;
  uint64_t now;
  if (kivEventTimingClock(&now) != 0) return;
  mark->entry->total.fetch_add(now - mark->start, std::memory_order_relaxed);
}
