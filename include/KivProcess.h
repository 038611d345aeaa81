// The process context: a static class through which every part of the
// library reaches process-wide state.
#ifndef KIV_PROCESS_H
#define KIV_PROCESS_H

#include <KivAPI.h>

class KivString;
class KivTagManager;
class KivTagNameSpace;
// A static table of names (see <KivTagManager.h>).
typedef char const *const KivTagTable;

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

  // The tag dictionary (<KivTagManager.h>), made on first use. Each of these
  // calls but getTagManager holds the dictionary's lock (numbered lock kivLockTags) for
  // the whole call. Without a dictionary, numbers are 0 and names empty.
  // The number of a name, interning it when new (0 for an empty handle).
  static long nameToTag(KivString const &name);
  // The name of a number; an empty handle for 0 and for a number that no
  // name has.
  static KivString tagToName(long tag);
  // Loads a table of count names numbered from first, reserving [first,
  // last]; 1 when it was loaded. Built-in tables load before any name is
  // interned.
  static int loadTagTable(long first, long last, long count, KivTagTable *table);
  // Makes the name space of (name, url) current for the whole process (the
  // empty name and URL: the default one). The library itself never changes
  // it.
  static KivTagNameSpace setNameSpace(KivString const &name, KivString const &url);
  static KivTagManager getTagManager();
};

// KivProcess::nameToTag, and the same for an 8-bit name (0 for null).
KIV_API long KivNameToTag(KivString const &name);
KIV_API long KivNameToTag(char const *name);

#endif
