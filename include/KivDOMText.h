// KivDOMText: the handle of a text node (node type 12, name "#text").
//
// splitText (offset) keeps the first offset units in this node and puts
// the rest into a new text node right after it (answered); an offset
// outside 0..length changes nothing and answers empty. A node in no chain
// gets its tail back detached, owned by its document.
#ifndef KIV_KIVDOMTEXT_H
#define KIV_KIVDOMTEXT_H

#include <KivDOMCharacterData.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMText_CLASS \
  (KivDOMText, KivDOMCharacterData, KivRDOMText, KivRDOMCharacterData, kivClassDomText, SAFE)
#define KivDOMText_BRIDGES(X, C) X(C, KivDOMText, splitText, (long offset), (offset))

class KIV_API KivDOMText : public KivDOMCharacterData {
  KIV_HANDLE_CLASS(KivDOMText)
};

KIV_BRIDGE_DECLARE(KivDOMText)

#endif
