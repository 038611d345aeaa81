// KivProcess's keyed table: a system and a user pointer per 32-bit key.
#include <KivProcess.h>

#include "core/KivGlobals.h"

namespace {

inline uint32_t keyOf(long key) { return static_cast<uint32_t>(key); }

}  // namespace

void *KivProcess::getSystemData(long key) {
  return reinterpret_cast<void *>(KivGlobalDataGet(KIV_SCOPE_PROCESS, keyOf(key), 1));
}

void KivProcess::setSystemData(long key, void *p) {
  KivGlobalDataSet(KIV_SCOPE_PROCESS, keyOf(key), 1, reinterpret_cast<KivWord>(p));
}

void *KivProcess::getUserData(long key) {
  return reinterpret_cast<void *>(KivGlobalDataGet(KIV_SCOPE_PROCESS, keyOf(key), 2));
}

void KivProcess::setUserData(long key, void *p) {
  KivGlobalDataSet(KIV_SCOPE_PROCESS, keyOf(key), 2, reinterpret_cast<KivWord>(p));
}
