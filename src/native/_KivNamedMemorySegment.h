// POSIX shared-memory segments shared by name between processes, with a
// use lock: every user holds flock(LOCK_SH) on its descriptor while the
// segment is open. A create that finds the name in use tries LOCK_EX; when
// it gets it, no process uses the segment any more (its users ended without
// closing it) and the stale segment is replaced. The last close unlinks.
//
// A forked child's descriptors share its parent's open file descriptions, and
// with them the parent's flock, so neither could tell that the other still
// uses a segment. Across fork every open segment is therefore re-opened: the
// child gets a descriptor of its own that holds its own LOCK_SH.
#ifndef KIV_NATIVE_KIVNAMEDMEMORYSEGMENT_H
#define KIV_NATIVE_KIVNAMEDMEMORYSEGMENT_H

#include <KivAPI.h>

#include <cstddef>

#define KIV_SEGMENT_NAME_MAX 201  // '/' and up to 200 characters

// Kept in place (not copied or moved) while open: the layer lists it.
struct KivSegment {
  int fd = -1;
  void *view = nullptr;
  size_t size = 0;
  char name[KIV_SEGMENT_NAME_MAX + 1] = {};
  // The layer's own: whether fd holds a use lock of this process's own (a
  // child whose re-open failed shares its parent's and never unlinks), the
  // descriptor made ready for a child while a fork is under way, the list.
  bool ownLock = false;
  int spare = -1;
  KivSegment *prev = nullptr;
  KivSegment *next = nullptr;
};

enum KivSegmentResult {
  KIV_SEGMENT_OK = 0,
  KIV_SEGMENT_EXISTS = 1,
  KIV_SEGMENT_FAILED = 2,
  KIV_SEGMENT_MISSING = 3
};

// Builds "/name" from a caller's name ('/' added when missing) into out;
// KIV_SEGMENT_FAILED unless the name is 1 to 200 of A-Z a-z 0-9 _ . - after
// the '/'.
KIV_INTERNAL KivSegmentResult kivSegmentName(char const *name, char *out);

// Creates the segment exclusively, size bytes (> 0), zero-filled, mapped
// read-write. KIV_SEGMENT_EXISTS when another process uses the name.
KIV_INTERNAL KivSegmentResult kivSegmentCreate(char const *name, size_t size, KivSegment *out);
// Opens and maps an existing segment whole. KIV_SEGMENT_MISSING when there is
// none (or it stays empty for 100 ms).
KIV_INTERNAL KivSegmentResult kivSegmentOpen(char const *name, KivSegment *out);
// Opens the segment, creating it (zero-filled) when missing; one smaller than
// size bytes is grown to size. Maps it whole.
KIV_INTERNAL KivSegmentResult kivSegmentOpenOrCreate(char const *name, size_t size,
                                                     KivSegment *out);
// Unmaps and closes; the last user unlinks the name. KIV_SEGMENT_FAILED when
// unmapping or closing failed.
KIV_INTERNAL KivSegmentResult kivSegmentClose(KivSegment *segment);

#endif
