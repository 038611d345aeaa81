// KivPath: a file-system path held as an element. It keeps a POSIX path of
// at most 239 bytes in its native form ('/' separates, "/" is the root) and
// sets it from one text, from a base path and two parts, or from four parts.
//
// Text to native form: a unit up to 0xFF is one byte (strings read from
// 8-bit text carry UTF-8 bytes as units, so such a name round-trips); a unit
// above 0xFF is written as the UTF-8 of its character (a surrogate pair as
// one character). A text with a lone surrogate, or whose native form would
// pass 239 bytes, cannot be set: the path becomes empty and one warning is
// logged. An empty string handle changes nothing. The native form becomes
// text with each byte as one unit.
//
// Joins put exactly one '/' between parts: nothing before the first text,
// and an empty part after some text adds a trailing '/' unless one is there.
// setPath (base, directory, name) starts from base's text (an empty base:
// from directory). reduce splits off and answers the last component
// ("/d/f" gives "f" and leaves "/d"; "/d" gives "d" and leaves "/"; "/"
// gives "/" and leaves ""; "" gives ""; "d/" gives "" and leaves "d").
//
// A path read from XML carries its text in the children "Path" (the
// folder) and "Name" (the last component); the first toString, length or
// clone builds the native form from them when both are there (until then a
// path answers a zero-length string). These children are not checked: a
// "Name" of ".." or "/" names another place. Services must not build paths
// from a peer's XML.
//
// clone answers a new path with the same native form, the empty name and no
// children. The null object answers 0 or an empty handle. Every operation
// takes the object's lock once it is shared between threads.
#ifndef KIV_KIVPATH_H
#define KIV_KIVPATH_H

#include <KivDOMElement.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivPath_CLASS (KivPath, KivDOMElement, KivRPath, KivRDOMElement, kivClassPath, SAFE)
// getIOPath answers the 240-byte native form (building it first from the
// children); the pointer holds while the caller holds the path and its lock.
// setIOPath copies a terminated native form of at most 239 bytes.
#define KivPath_BRIDGES(X, C)                                                              \
  X(C, KivString, reduce, (), ())                                                          \
  X(C, void, setPath, (KivString const &text), (text))                                     \
  X(C, void, setPath, (KivPath & base, KivString const &directory, KivString const &name), \
    (base, directory, name))                                                               \
  X(C, void, setPath,                                                                      \
    (KivString const &part1, KivString const &part2, KivString const &part3,               \
     KivString const &part4),                                                              \
    (part1, part2, part3, part4))                                                          \
  X(C, long, length, (), ())                                                               \
  X(C, KivObject, clone, (), ())                                                           \
  KIV_REAL_ONLY_LINE(X, virtual char *getIOPath();)                                        \
  KIV_REAL_ONLY_LINE(X, virtual void setIOPath(char const *path);)

class KIV_API KivPath : public KivDOMElement {
  KIV_HANDLE_CLASS(KivPath)
};

KIV_BRIDGE_DECLARE(KivPath)

#endif
