// The worker queue's bounded wait (the work item is <KivWork.h>).
#ifndef KIV_THREADS_KIVWORK_H
#define KIV_THREADS_KIVWORK_H

#include <KivWork.h>

// KivProcess::getWork with a bounded wait: the oldest queued item, waiting
// up to ms milliseconds for one (0: only what is queued). Null when the wait
// ran out, when the process is shutting down, or when the semaphore was
// released without an item. Shares the queue with getWork: each item is
// taken once.
KIV_INTERNAL _KivWork *kivProcessGetWorkWithin(long ms);

#endif
