// KivTagEntry: one name of the tag dictionary and its number.
//
// Entries are made and owned by the dictionary (KivTagManager); callers reach
// them through getEntry. Names are case-sensitive. Calls on an entry are
// serialised by the dictionary's process-wide lock.
#ifndef KIV_KIVTAGENTRY_H
#define KIV_KIVTAGENTRY_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivTagEntry_CLASS \
  (KivTagEntry, KivObject, KivRTagEntry, KivRObject, kivClassTagEntry, PLAIN)
// getName answers the entry's own string (the same string object every
// time); set replaces the name and stores kind in 16 bits.
#define KivTagEntry_BRIDGES(X, C)                                   \
  X(C, KivString, getName, (), ())                                  \
  X(C, long, getTag, (), ())                                        \
  KIV_REAL_ONLY_LINE(X, virtual void set(signed char *text);)       \
  X(C, void, set, (KivString const &name, long kind), (name, kind)) \
  X(C, void, setTag, (long tag), (tag))

class KIV_API KivTagEntry : public KivObject {
  KIV_HANDLE_CLASS(KivTagEntry)
};

KIV_BRIDGE_DECLARE(KivTagEntry)

#endif
