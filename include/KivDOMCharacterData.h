// KivDOMCharacterData: the handle of a node that holds one string and
// edits it (text, CDATA sections, comments).
//
// The data may be the null string (a node made without text): its length
// is 0 and substringData answers the null string. Offsets count 16-bit
// units from 0. insertData, deleteData and replaceData clamp the offset to
// 0..length; a negative count runs to the end. substringData answers the
// null string for a start past the end and for a negative count (but
// (0, -1), the whole data); its end is capped at the length. Each edit puts
// a new string in the node (strings never change) and, when the node
// captures changes, records the text before and after it.
//
// equals compares the data of two character-data nodes (0 for any other
// object and for a node without data). The null object answers every
// method with the empty result. Every operation takes the node's lock once
// it is shared between threads.
#ifndef KIV_KIVDOMCHARACTERDATA_H
#define KIV_KIVDOMCHARACTERDATA_H

#include <KivDOMChildNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMCharacterData_CLASS                                                \
  (KivDOMCharacterData, KivDOMChildNode, KivRDOMCharacterData, KivRDOMChildNode, \
   kivClassDomCharacterData, SAFE)
#define KivDOMCharacterData_BRIDGES(X, C)                                                          \
  X(C, int, isOfType, (long classID), (classID))                                                   \
  X(C, void, appendData, (KivString const &text), (text))                                          \
  X(C, void, deleteData, (long offset, long count), (offset, count))                               \
  X(C, KivString, getData, (), ())                                                                 \
  X(C, long, getLength, (), ())                                                                    \
  X(C, void, insertData, (long offset, KivString const &text), (offset, text))                     \
  X(C, void, replaceData, (long offset, long count, KivString const &text), (offset, count, text)) \
  X(C, void, setData, (KivString const &text), (text))                                             \
  X(C, KivString, substringData, (long offset, long count), (offset, count))

class KIV_API KivDOMCharacterData : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMCharacterData)
};

KIV_BRIDGE_DECLARE(KivDOMCharacterData)

#endif
