// Instance accounting: per class, how many handles and real objects were
// made and destroyed, so that the last stop reports the classes whose
// objects were never freed.
//
// The object model calls the four hooks only while the instance-counting
// switch is on. The first KivDebuggerInit sets the switch from the start-up
// options (the KIV memory option word, bit 0x01); the last KivDebuggerDestroy
// reports, then clears it. Every call works under process lock 16 and does
// nothing when the table does not exist. A hook that runs inside the
// accounting itself (growing its arrays, logging the report) counts nothing.
//
// A new object is counted one step late: a base-class constructor runs the
// hook before the object's final class is known. Each thread keeps its own
// pending real object and pending handle; the next one the same thread makes
// (or the thread's exit) counts it as created. An object destroyed while it
// is still pending, on any thread, is counted neither way.
#ifndef KIV_CORE_KIVINSTANCEHOOKS_H
#define KIV_CORE_KIVINSTANCEHOOKS_H

#include <KivAPI.h>

#include <atomic>
#include <cstdint>

class KivObject;
class KivRObject;

extern KIV_INTERNAL std::atomic<bool> gKivInstanceCounting;

inline bool kivInstanceCountingOn() { return gKivInstanceCounting.load(std::memory_order_relaxed); }
KIV_INTERNAL void kivInstanceSetCounting(bool on);

// The name-table switch: while on, the factory binds each registered class
// to its class records and the tag dictionary adds each new name, so that
// the report names classes. Off unless switched on.
KIV_INTERNAL bool kivInstanceNameTableOn();
KIV_INTERNAL void kivInstanceSetNameTable(bool on);

// From every handle constructor and from the handle destructor.
KIV_INTERNAL void KivDebuggerBridgeCreated(KivObject *handle);
KIV_INTERNAL void KivDebuggerBridgeDestroyed(KivObject *handle);
// From the real-object constructor and destructor.
KIV_INTERNAL void KivDebuggerRealCreated(KivRObject *object);
KIV_INTERNAL void KivDebuggerRealDestroyed(KivRObject *object);

// One class record. side: 1 handles, 0 real objects. key: the real objects'
// class key (0 for handle records and for records made by class ID).
struct _KivDebugClassEntry {
  uint32_t key;
  int32_t side;
  int32_t classID;
  int32_t created;
  int32_t destroyed;
};

// One name record: an 8-bit copy of a name (or null) and its tag number.
struct KivDebugNameData {
  char *name;
  int32_t id;
};

struct _KivDebugTable {
  _KivDebugClassEntry *classes;
  long classCount;
  long classCapacity;
  KivDebugNameData *names;
  long nameCapacity;
  long nameCount;
};

// The start-up record (slots 38 to 40, lock 16): the first init makes the
// table, the last destroy reports every class record, then frees it.
KIV_INTERNAL void KivDebuggerInit();
KIV_INTERNAL void KivDebuggerDestroy();

// Takes lock 16 and answers the table; null when there is none (the lock is
// then already given back). KivDebuggerUnlockTable releases it.
KIV_INTERNAL _KivDebugTable *KivDebuggerLockTable();
KIV_INTERNAL void KivDebuggerUnlockTable();

// Records or updates a class record: the first record that has key (when
// key is not 0) or both classID and side gets side and classID; otherwise a
// new record {key, side, classID, 0, 0} is appended.
KIV_INTERNAL void KivDebuggerBindClass(long classID, long side, uint32_t key);
// Adds the name record {name, id} unless id has one (the first name wins).
// The name comes as 16-bit units, kept as their low bytes.
KIV_INTERNAL void KivDebuggerAddName(unsigned short const *units, long length, long id);
// The name of a class by a real objects' class key (answering the record's
// side too) or by class ID; the last name record of the ID wins. 1 when the
// class record was found (by key) and both arrays exist; *name is null when
// no name record matched. The name stays valid while the table lives.
KIV_INTERNAL int KivDebuggerFindNameByKey(uint32_t key, char **name, long *side);
KIV_INTERNAL int KivDebuggerFindNameByClassID(long classID, char **name);

// The class key of a real object's most-derived class: a number given once
// to each class (never 0). The object must be fully constructed.
KIV_INTERNAL uint32_t kivDebuggerClassKey(KivRObject const *object);

#endif
