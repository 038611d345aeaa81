// A work item of the worker queue (KivProcess::setWork). The queue owns an
// item until a worker takes it; execute then runs it and disposes of it (the
// worker never frees it). Items still queued at shut-down are deleted unrun.
#ifndef KIV_THREADS_KIVWORK_H
#define KIV_THREADS_KIVWORK_H

#include <KivMemory.h>

class _KivWork {
 public:
  _KivWork() = default;
  _KivWork(_KivWork const &) = delete;
  _KivWork &operator=(_KivWork const &) = delete;
  // Runs the item and frees it.
  virtual void execute() = 0;
  virtual ~_KivWork() = default;

  KIV_CLASS_ALLOCATOR
};

// KivProcess::getWork with a bounded wait: the oldest queued item, waiting
// up to ms milliseconds for one (0: only what is queued). Null when the wait
// ran out, when the process is shutting down, or when the semaphore was
// released without an item. Shares the queue with getWork: each item is
// taken once.
KIV_INTERNAL _KivWork *kivProcessGetWorkWithin(long ms);

#endif
