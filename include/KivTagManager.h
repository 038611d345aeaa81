// KivTagManager: the tag dictionary, which gives every name a 32-bit number
// and answers the name of a number.
//
// The process keeps one (KivProcess::getTagManager), seeded at start-up with
// the built-in tables and growing as new names are interned through
// KivProcess::nameToTag; nothing is ever removed. Names are case-sensitive
// and compared unit by unit (8-bit text as its bytes widened, so an 8-bit
// name and the string of the same units are one name).
//
// Names are added and looked up in the current name space only; a number
// finds its name in whichever name space holds it. A table reserves its
// whole block [first, last]: entry i of a table is number first + i (a null
// entry reserves its number unnamed, and a name that is known already keeps
// its number, leaving its slot unnamed). A table whose block overlaps a
// block already registered is refused. New names are numbered after the
// last table loaded, then in blocks of 0x800 numbers from the next free
// number. Numbers never pass 0x7FFFFFFF: a name that would need one is not
// added (the answer is 0).
//
// Every call takes the dictionary's process-wide lock (kivLockTags), so a
// manager may be shared between threads.
#ifndef KIV_KIVTAGMANAGER_H
#define KIV_KIVTAGMANAGER_H

#include <KivObject.h>

class KivTagEntry;
class KivTagNameSpace;
class KivTagRange;

// A static table of names: consecutive pointers to NUL-terminated 8-bit
// names (null for an unnamed number).
typedef char const *const KivTagTable;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTagManager_CLASS \
  (KivTagManager, KivObject, KivRTagManager, KivRObject, kivClassTagManager, PLAIN)
// add interns in the current name space and answers the number (0 for an
// empty handle or a null text); nameToTag only looks up (0 when unknown);
// tagToName answers an empty handle for a number that has no name;
// getNextRange reserves n numbers and answers the first; loadTagTable
// answers 1 when the table was loaded; setNameSpace makes the name space of
// (name, url) current, making it when new, and answers it.
#define KivTagManager_BRIDGES(X, C)                                                               \
  X(C, long, add, (signed char *name), (name))                                                    \
  X(C, long, add, (KivString const &name), (name))                                                \
  X(C, void, addRange, (KivTagRange * range), (range))                                            \
  X(C, KivTagEntry *, getEntry, (long tag), (tag))                                                \
  X(C, long, getNextRange, (long n), (n))                                                         \
  X(C, int, loadTagTable, (long first, long last, long count, KivTagTable *table),                \
    (first, last, count, table))                                                                  \
  X(C, long, nameToTag, (KivString const &name), (name))                                          \
  X(C, KivTagNameSpace, setNameSpace, (KivString const &name, KivString const &url), (name, url)) \
  X(C, KivString, tagToName, (long tag), (tag))

class KIV_API KivTagManager : public KivObject {
  KIV_HANDLE_CLASS(KivTagManager)
};

KIV_BRIDGE_DECLARE(KivTagManager)

#endif
