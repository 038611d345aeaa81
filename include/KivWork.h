// _KivWork: a work item of the worker queue (KivProcess::setWork) and, for
// TCP connections, of the reader queue (KivProcess::setReaderWork). The
// queue owns an item until a worker takes it; execute then runs it and
// disposes of it (the worker never frees it). Items still queued at
// shut-down are deleted unrun.
#ifndef KIV_KIVWORK_H
#define KIV_KIVWORK_H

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

#endif
