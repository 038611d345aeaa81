// KivProcess's tag entry points: the tag manager singleton in process slot
// kivSlotTagManager, made through the factory on first use, and the calls
// that reach it under the dictionary's lock (kivLockTags). They belong to
// the tag dictionary's layer, above the process tables they use.
#include "xml/KivProcessTags.h"

#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivTagNameSpace.h>

#include "core/KivGlobals.h"
#include "core/KivProcessUpper.h"
#include "core/KivSlots.h"
#include "text/KivRString.h"
#include "xml/KivRTagManager.h"
#include "xml/KivTagKey.h"

namespace {

constexpr long kManagerClassID = kivClassTagManager;

inline KivTagManager *stored() {
  return reinterpret_cast<KivTagManager *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTagManager));
}

// The stored manager, made on first use; null when none can be made, and
// nothing is made while the process is shutting down (a manager made then
// would lack the built-in tables). Under kivLockTags (the factory's lock is
// taken after it).
KivTagManager *manager() {
  KivTagManager *m = stored();
  if (m != nullptr || kivProcessShuttingDown()) return m;
  KivObject made = KivFactory::getObjectStatic(kManagerClassID, 0, 0L);
  if (made.getRealObj() == nullptr) return nullptr;
  m = new KivTagManager(made);
  if (m == nullptr) return nullptr;
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTagManager, reinterpret_cast<KivWord>(m));
  return m;
}

// The manager's real object when it is the library's own class: the calls
// below then reach it directly, already under its lock. Any other manager
// class is called through its handle.
inline KivRTagManager *ownManager(KivTagManager *m) {
  KivBridgeToObject *t = m->getRealObj();
  if (t == nullptr || !kivIsRealObject(t)) return nullptr;
  return KivBridgeCore::asReal<KivRTagManager>(static_cast<KivRObject *>(t));
}

}  // namespace

void kivProcessTagsSet(KivTagManager const &m) {
  KivTagManager *old;
  {
    kiv::NumberedLock lock(kivLockTags);
    old = stored();
    KivTagManager *copy = m.getRealObj() != nullptr ? new KivTagManager(m) : nullptr;
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTagManager, reinterpret_cast<KivWord>(copy));
  }
  if (old != nullptr) old->freeBridge();
}

KivTagManager KivProcess::getTagManager() {
  // Copied under the lock: kivProcessSetTagManager may free the stored one.
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  return m != nullptr ? *m : KivTagManager();
}

long KivProcess::nameToTag(KivString const &name) {
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  if (m == nullptr) return 0;
  if (KivRTagManager *own = ownManager(m)) {
    KivRString *s = kivStringUnwrap(name);
    if (s == nullptr) return 0;
    unsigned short const *const units = s->units();
    int32_t const length = s->size();
    long tag = 0;
    // A known name straight from the index, without the interning path
    // (which also finds it, but adds when it is new).
    if (own->_knownTag(KivTagKeyView{kivTagHash(units, length), length, units, nullptr}, &tag))
      return tag;
    return own->_add(s, nullptr);
  }
  return m->add(name);
}

long KivNameToTag(KivString const &name) { return KivProcess::nameToTag(name); }

long KivNameToTag(char const *name) {
  if (name == nullptr) return 0;
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  if (m == nullptr) return 0;
  signed char *text = reinterpret_cast<signed char *>(const_cast<char *>(name));
  if (KivRTagManager *own = ownManager(m)) return own->_add(nullptr, text);
  return m->add(text);
}

KivString KivProcess::tagToName(long tag) {
  if (tag == 0) return KivString();
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  if (m == nullptr) return KivString();
  if (KivRTagManager *own = ownManager(m)) return own->_tagToName(tag);
  return m->tagToName(tag);
}

int KivProcess::loadTagTable(long first, long last, long count, KivTagTable *table) {
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  return m != nullptr ? m->loadTagTable(first, last, count, table) : 0;
}

KivTagNameSpace KivProcess::setNameSpace(KivString const &name, KivString const &url) {
  kiv::NumberedLock lock(kivLockTags);
  KivTagManager *m = manager();
  return m != nullptr ? m->setNameSpace(name, url) : KivTagNameSpace();
}
