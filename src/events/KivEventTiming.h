// Event timings: per action, how many deliveries the dispatcher made and,
// in the full mode, how long they took (monotonic nanoseconds), in one
// process-wide table of 32,767 entries keyed by the action's tag.
//
// The mode (0 off, 1 counts, 2 counts and times) is set with
// kivEventTimingSetMode before the dispatcher's init that builds its state
// (the first, or the first after the last destroy), which sets the table up;
// the last destroy frees it. Counting takes no lock: entries are claimed by
// compare-and-swap and updated with atomic adds. An entry's home is
// action mod 32,767 (unsigned), then linear probing with one wrap; a full
// table leaves new actions untimed. Action 0 is never timed.
#ifndef KIV_EVENTS_KIVEVENTTIMING_H
#define KIV_EVENTS_KIVEVENTTIMING_H

#include <KivAPI.h>

#include <atomic>
#include <cstdint>

#define KIV_EVENT_TIMING_ENTRIES 32767

struct KivEventTimingEntry {
  std::atomic<uint32_t> action;  // 0: free
  std::atomic<uint32_t> count;
  std::atomic<uint64_t> total;  // nanoseconds
};

// The mode read by the next set-up (values other than 0, 1, 2 count as 0).
KIV_INTERNAL void kivEventTimingSetMode(int mode);
// The mode in force (2 may have dropped to 1 at set-up).
KIV_INTERNAL int kivEventTimingMode();
// Set-up and free, by the dispatcher's init and last destroy.
KIV_INTERNAL void kivEventTimingSetUp();
KIV_INTERNAL void kivEventTimingFree();

// The entry of action (claimed when new), or null: no table, action 0, or
// the table full.
KIV_INTERNAL KivEventTimingEntry *kivEventTimingEntry(uint32_t action);
// The next used entry at or after *cursor (set it to 0 first), moving the
// cursor past it; null at the end or without a table.
KIV_INTERNAL KivEventTimingEntry *kivEventTimingNext(uint64_t *cursor);

// Around one delivery.
struct KivEventTimingMark {
  KivEventTimingEntry *entry;
  uint64_t start;
};
KIV_INTERNAL void kivEventTimingStart(long action, KivEventTimingMark *mark);
KIV_INTERNAL void kivEventTimingEnd(KivEventTimingMark *mark);

// Monotonic nanoseconds; 0 when read, else the platform's failure.
KIV_INTERNAL int kivEventTimingClock(uint64_t *ns);

#endif
