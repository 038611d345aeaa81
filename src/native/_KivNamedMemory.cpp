// Named shared memory blocks on POSIX shared-memory segments.
#include <KivMemory.h>

#include <cinttypes>
#include <cstdio>
#include <new>

#include "native/_KivNamedMemorySegment.h"
#include "native/_KivThread.h"

namespace {

inline KivSegment *segmentOf(KivNamedMemHandle h) { return reinterpret_cast<KivSegment *>(h); }

void numberName(uint32_t number, char *out, size_t size) {
  std::snprintf(out, size, "/TQVNMEM_%08" PRIX32, number);
}

long create(char const *segmentName, size_t size, KivNamedMemHandle *mapping, void **view) {
  void *block = kivAlloc(sizeof(KivSegment));
  if (!block) return KIV_ERR_NMEM_CREATE;
  auto *seg = new (block) KivSegment();
  KivSegmentResult res = kivSegmentCreate(segmentName, size, seg);
  if (res != KIV_SEGMENT_OK) {
    kivFree(seg);
    return res == KIV_SEGMENT_EXISTS ? KIV_ERR_NMEM_EXISTS : KIV_ERR_NMEM_CREATE;
  }
  *mapping = reinterpret_cast<KivNamedMemHandle>(seg);
  *view = seg->view;
  return KIV_NATIVE_OK;
}

long open(char const *segmentName, KivNamedMemHandle *mapping, void **view) {
  void *block = kivAlloc(sizeof(KivSegment));
  if (!block) return KIV_ERR_NMEM_CREATE;
  auto *seg = new (block) KivSegment();
  if (kivSegmentOpen(segmentName, seg) != KIV_SEGMENT_OK) {
    kivFree(seg);
    return KIV_ERR_NMEM_CREATE;
  }
  *mapping = reinterpret_cast<KivNamedMemHandle>(seg);
  *view = seg->view;
  return KIV_NATIVE_OK;
}

bool clearOuts(KivNamedMemHandle *mapping, void **view) {
  if (!mapping || !view) return false;
  *mapping = 0;
  *view = nullptr;
  return true;
}

}  // namespace

long kivNamedMemoryCreate(size_t size, uint32_t number, KivNamedMemHandle *mapping, void **view) {
  if (!clearOuts(mapping, view)) return KIV_ERR_NULL_ARGUMENT;
  char name[64];
  numberName(number, name, sizeof name);
  return create(name, size, mapping, view);
}

long kivNamedMemoryOpen(uint32_t number, KivNamedMemHandle *mapping, void **view) {
  if (!clearOuts(mapping, view)) return KIV_ERR_NULL_ARGUMENT;
  char name[64];
  numberName(number, name, sizeof name);
  return open(name, mapping, view);
}

long kivNamedMemoryCreateNamed(char const *name, size_t size, KivNamedMemHandle *mapping,
                               void **view) {
  if (!clearOuts(mapping, view)) return KIV_ERR_NULL_ARGUMENT;
  char segmentName[KIV_SEGMENT_NAME_MAX + 1];
  if (kivSegmentName(name, segmentName) != KIV_SEGMENT_OK) return KIV_ERR_NMEM_CREATE;
  return create(segmentName, size, mapping, view);
}

long kivNamedMemoryOpenNamed(char const *name, KivNamedMemHandle *mapping, void **view) {
  if (!clearOuts(mapping, view)) return KIV_ERR_NULL_ARGUMENT;
  char segmentName[KIV_SEGMENT_NAME_MAX + 1];
  if (kivSegmentName(name, segmentName) != KIV_SEGMENT_OK) return KIV_ERR_NMEM_CREATE;
  return open(segmentName, mapping, view);
}

size_t kivNamedMemorySize(KivNamedMemHandle mapping) {
  return mapping ? segmentOf(mapping)->size : 0;
}

long kivNamedMemoryClose(KivNamedMemHandle *mapping, void **view) {
  if (!mapping || !*mapping) {
    if (view) *view = nullptr;
    return KIV_ERR_NMEM_CLOSE;
  }
  KivSegment *seg = segmentOf(*mapping);
  *mapping = 0;
  if (view) *view = nullptr;
  bool ok = kivSegmentClose(seg) == KIV_SEGMENT_OK;
  seg->~KivSegment();
  kivFree(seg);
  return ok ? KIV_NATIVE_OK : KIV_ERR_NMEM_CLOSE;
}
