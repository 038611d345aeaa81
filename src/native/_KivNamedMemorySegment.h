// POSIX shared-memory segments shared by name between processes, with a
// use lock: every user holds flock(LOCK_SH) on its descriptor while the
// segment is open. A create that finds the name in use tries LOCK_EX; when
// it gets it, no process uses the segment any more (its users ended without
// closing it) and the stale segment is replaced. The last close unlinks.
#ifndef KIV_NATIVE_KIVNAMEDMEMORYSEGMENT_H
#define KIV_NATIVE_KIVNAMEDMEMORYSEGMENT_H

#include <KivAPI.h>
#include <cstddef>

#define KIV_SEGMENT_NAME_MAX 201  // '/' and up to 200 characters

struct KivSegment {
  int fd;
  void *view;
  size_t size;
  char name[KIV_SEGMENT_NAME_MAX + 1];
};

// Builds "/name" from a caller's name ('/' added when missing) into out;
// false unless the name is 1 to 200 of A-Z a-z 0-9 _ . - after the '/'.
KIV_INTERNAL bool kivSegmentName(char const *name, char *out);

enum KivSegmentResult { KIV_SEGMENT_OK = 0, KIV_SEGMENT_EXISTS = 1, KIV_SEGMENT_FAILED = 2,
                        KIV_SEGMENT_MISSING = 3 };

// Creates the segment exclusively, size bytes (> 0), zero-filled, mapped
// read-write. KIV_SEGMENT_EXISTS when another process uses the name.
KIV_INTERNAL KivSegmentResult kivSegmentCreate(char const *name, size_t size, KivSegment *out);
// Opens and maps an existing segment whole. KIV_SEGMENT_MISSING when there is
// none (or it stays empty for 100 ms).
KIV_INTERNAL KivSegmentResult kivSegmentOpen(char const *name, KivSegment *out);
// Unmaps and closes; the last user unlinks the name. false when unmapping or
// closing failed.
KIV_INTERNAL bool kivSegmentClose(KivSegment *segment);

#endif
