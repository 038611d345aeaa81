// The service records of service libraries: one KivServiceBase_UserData
// per service ID, kept as the system pointer of the keyed process table.
#include <KivProcess.h>
#include <KivServiceBase.h>

#include <cstdint>
#include <mutex>

#include "services/KivServiceInternals.h"

namespace {

// The keys that hold a record made here (the table has 101 keys, so does
// this list), for the last stop's release.
constexpr int kMaxKeys = 101;
std::mutex gKeysMutex;
uint32_t gKeys[kMaxKeys];
int gKeyCount = 0;

void keyAdd(uint32_t key) {
  std::lock_guard<std::mutex> guard(gKeysMutex);
  for (int i = 0; i < gKeyCount; ++i)
    if (gKeys[i] == key) return;
  if (gKeyCount < kMaxKeys) gKeys[gKeyCount++] = key;
}

void keyRemove(uint32_t key) {
  std::lock_guard<std::mutex> guard(gKeysMutex);
  for (int i = 0; i < gKeyCount; ++i) {
    if (gKeys[i] == key) {
      gKeys[i] = gKeys[--gKeyCount];
      return;
    }
  }
}

inline uint32_t keyOf(long serviceID) { return static_cast<uint32_t>(serviceID); }

KivServiceBase_UserData *stored(long serviceID) {
  return static_cast<KivServiceBase_UserData *>(KivProcess::getSystemData(serviceID));
}

}  // namespace

extern "C" KivServiceBase_UserData *KivServiceBase_getUserData(long serviceID) {
  if (keyOf(serviceID) == 0) return nullptr;  // no key: no record
  KivServiceBase_UserData *record = stored(serviceID);
  if (record != nullptr) return record;
  record = static_cast<KivServiceBase_UserData *>(
      KivProcess::allocate(static_cast<long>(sizeof(KivServiceBase_UserData))));
  if (record == nullptr) return nullptr;
  record->initialised = 0;
  record->refCount = 0;
  KivProcess::setSystemData(serviceID, record);
  if (stored(serviceID) != record) {
    // The table is full: the record cannot be kept.
    KivProcess::free(record);
    return nullptr;
  }
  keyAdd(keyOf(serviceID));
  return record;
}

extern "C" int KivServiceBase_ServiceInit(long serviceID) {
  KivServiceBase_UserData *record = KivServiceBase_getUserData(serviceID);
  if (record == nullptr) return 1;
  return record->initialised == 0 && record->refCount == 0 ? 1 : 0;
}

extern "C" int KivServiceBase_ServiceDestroy(long serviceID) {
  KivServiceBase_UserData *record = KivServiceBase_getUserData(serviceID);
  if (record == nullptr) return 0;
  if (record->refCount > 0) --record->refCount;
  return record->refCount == 0 ? 1 : 0;
}

extern "C" void KivServiceBase_ServiceFinalCleanUp(long serviceID) {
  KivServiceBase_UserData *record = KivServiceBase_getUserData(serviceID);
  if (record == nullptr) return;
  record->initialised = 0;
  KivProcess::setSystemData(serviceID, nullptr);
  keyRemove(keyOf(serviceID));
  KivProcess::free(record);
}

void kivServiceRecordsFree() {
  uint32_t keys[kMaxKeys];
  int count;
  {
    std::lock_guard<std::mutex> guard(gKeysMutex);
    count = gKeyCount;
    for (int i = 0; i < count; ++i) keys[i] = gKeys[i];
    gKeyCount = 0;
  }
  for (int i = 0; i < count; ++i) {
    long const key = static_cast<long>(keys[i]);
    void *record = KivProcess::getSystemData(key);
    if (record == nullptr) continue;
    KivProcess::setSystemData(key, nullptr);
    KivProcess::free(record);
  }
}
