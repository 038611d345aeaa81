// KivArray: a growable array of object handles indexed from 0.
//
// The array stores its own heap copy of every handle put into it (made with
// that handle's newBridge), so each entry holds one reference on its object.
// An empty handle is a valid entry; positions from size() upward hold none.
// Reading an entry answers a new handle on its object.
//
// Out-of-range indexes are silent for at, put and remove (an empty handle, or
// no effect). insert alone reports an index below 0 ("Index<0") or above the
// size ("Index > size()") on the calling thread's error stack and leaves the
// array unchanged; an index equal to the size appends. A negative setSize
// changes nothing.
//
// indexOf matches an entry that is the same object as the argument or whose
// own equals says so; empty entries never match and an empty argument gives
// -1. equals with an array compares identity slot by slot (two empty entries
// match); equals with any other object answers 0, and hashCode 0.
//
// Only clone takes the array's lock once the array is shared between
// threads; callers that share an array serialise the other calls themselves.
// Up to four entries cost no allocation beyond their handle copies; beyond
// that, entries live in blocks of 32, and reaching entry i walks i / 32
// block links.
#ifndef KIV_KIVARRAY_H
#define KIV_KIVARRAY_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivArray_CLASS (KivArray, KivObject, KivRArray, KivRObject, kivClassArray, PLAIN)
// clone (a new array on the same objects) is the one thread-safe method;
// equals (KivObject const &) is re-listed beside the array overload, which
// would hide it.
#define KivArray_BRIDGES(X, C)                                                 \
  KIV_SAFE_LINE(X, C, KivObject, clone, (), ())                                \
  X(C, int, equals, (KivArray const &other), (other))                          \
  X(C, long, hashCode, (), ())                                                 \
  X(C, void, copy, (KivArray const &other), (other))                           \
  X(C, int, isEmpty, (), ())                                                   \
  X(C, long, size, (), ())                                                     \
  X(C, KivObject, at, (long index), (index))                                   \
  X(C, void, put, (long index, KivObject const &element), (index, element))    \
  X(C, void, clear, (), ())                                                    \
  X(C, KivObject, remove, (long index), (index))                               \
  X(C, void, addElement, (KivObject const &element), (element))                \
  X(C, void, insert, (long index, KivObject const &element), (index, element)) \
  X(C, long, indexOf, (KivObject const &element), (element))                   \
  X(C, void, setSize, (long size), (size))                                     \
  X(C, int, equals, (KivObject const &other), (other))

class KIV_API KivArray : public KivObject {
  KIV_HANDLE_CLASS(KivArray)
};

KIV_BRIDGE_DECLARE(KivArray)

#endif
