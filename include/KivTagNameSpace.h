// KivTagNameSpace: one name space of the tag dictionary, a set of names with
// numbers of their own.
//
// Name spaces are made by the dictionary (KivTagManager::setNameSpace). A
// name space numbers its names from blocks that its manager reserves for it;
// one made on its own, without a manager, numbers nothing new. Calls are
// serialised by the dictionary's process-wide lock.
#ifndef KIV_KIVTAGNAMESPACE_H
#define KIV_KIVTAGNAMESPACE_H

#include <KivObject.h>

class KivTagEntry;
class KivTagRange;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTagNameSpace_CLASS \
  (KivTagNameSpace, KivObject, KivRTagNameSpace, KivRObject, kivClassTagNameSpace, PLAIN)
// add interns a name (0 for an empty handle or a null text; the int is not
// used); nameToTag only looks up (0 when unknown); getEntry answers the
// entry of a number, which the caller does not own; setRange sets the range
// that numbers the next new name.
#define KivTagNameSpace_BRIDGES(X, C)                              \
  X(C, long, add, (signed char *name, int unused), (name, unused)) \
  X(C, long, add, (KivString const &name), (name))                 \
  X(C, void, addRange, (KivTagRange * range), (range))             \
  X(C, KivTagEntry *, getEntry, (long tag), (tag))                 \
  X(C, KivString, getName, (), ())                                 \
  X(C, KivString, getURL, (), ())                                  \
  X(C, long, nameToTag, (KivString const &name), (name))           \
  X(C, void, setRange, (KivTagRange * range), (range))             \
  X(C, KivString, tagToName, (long tag), (tag))

class KIV_API KivTagNameSpace : public KivObject {
  KIV_HANDLE_CLASS(KivTagNameSpace)
};

KIV_BRIDGE_DECLARE(KivTagNameSpace)

#endif
