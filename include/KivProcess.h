// The process context: a static class through which every part of the
// library reaches process-wide state.
#ifndef KIV_PROCESS_H
#define KIV_PROCESS_H

#include <KivAPI.h>

class KIV_API KivProcess {
 public:
  KivProcess() = delete;

  // The keyed process table: a system and a user pointer per key. Key 0 is
  // no key; setting both values of a key to null frees its bucket; a full
  // table (101 keys) ignores new keys. Keys are taken as 32-bit unsigned.
  static void *getSystemData(long key);
  static void setSystemData(long key, void *p);
  static void *getUserData(long key);
  static void setUserData(long key, void *p);
};

#endif
