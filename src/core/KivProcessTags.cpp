// KivProcess's tag entry points: the tag manager singleton in process slot
// 21, made through the factory on first use, and the calls that reach it
// under process lock 5.
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivTagManager.h>

#include "core/KivGlobals.h"
#include "core/KivProcessTags.h"

namespace {

constexpr long kTagLock = 5;
constexpr long kManagerSlot = 21;
constexpr long kManagerClassID = 0x40030;

struct TagLock {
  TagLock() : held(KivGlobalLock(KIV_SCOPE_PROCESS, kTagLock) != 0) {}
  ~TagLock() {
    if (held) KivGlobalUnlock(KIV_SCOPE_PROCESS, kTagLock);
  }
  TagLock(TagLock const &) = delete;
  TagLock &operator=(TagLock const &) = delete;
  bool held;
};

inline KivTagManager *stored() {
  return reinterpret_cast<KivTagManager *>(KivGlobalGet(KIV_SCOPE_PROCESS, kManagerSlot));
}

// The stored manager, made on first use; null when none can be made. Under
// lock 5 (the factory's lock 2 is taken after it).
KivTagManager *manager() {
  KivTagManager *m = stored();
  if (m != nullptr) return m;
  KivObject made = KivFactory::getObjectStatic(kManagerClassID, 0, 0L);
  if (made.getRealObj() == nullptr) return nullptr;
  m = new KivTagManager(made);
  if (m == nullptr) return nullptr;
  KivGlobalSet(KIV_SCOPE_PROCESS, kManagerSlot, reinterpret_cast<KivWord>(m));
  return m;
}

}  // namespace

void kivProcessSetTagManager(KivTagManager const &m) {
  KivTagManager *old;
  {
    TagLock lock;
    old = stored();
    KivTagManager *copy = m.getRealObj() != nullptr ? new KivTagManager(m) : nullptr;
    KivGlobalSet(KIV_SCOPE_PROCESS, kManagerSlot, reinterpret_cast<KivWord>(copy));
  }
  if (old != nullptr) old->freeBridge();
}

KivTagManager KivProcess::getTagManager() {
  if (KivTagManager *m = stored()) return *m;
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? *m : KivTagManager();
}

long KivProcess::nameToTag(KivString const &name) {
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? m->add(name) : 0;
}

long KivNameToTag(KivString const &name) { return KivProcess::nameToTag(name); }

long KivNameToTag(char const *name) {
  if (name == nullptr) return 0;
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? m->add(reinterpret_cast<signed char *>(const_cast<char *>(name))) : 0;
}

KivString KivProcess::tagToName(long tag) {
  if (tag == 0) return KivString();
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? m->tagToName(tag) : KivString();
}

int KivProcess::loadTagTable(long first, long last, long count, KivTagTable *table) {
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? m->loadTagTable(first, last, count, table) : 0;
}

KivTagNameSpace KivProcess::setNameSpace(KivString const &name, KivString const &url) {
  TagLock lock;
  KivTagManager *m = manager();
  return m != nullptr ? m->setNameSpace(name, url) : KivTagNameSpace();
}
