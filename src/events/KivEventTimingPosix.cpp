// The clock of the event timings.
#include <time.h>

#include "events/KivEventTiming.h"

int kivEventTimingClock(uint64_t *ns) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 1;
  *ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  return 0;
}
