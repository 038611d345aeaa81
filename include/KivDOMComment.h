// KivDOMComment: the handle of a comment (node type 3, name "#comment").
// Its traverse answers 0, so a walk that reaches a comment ends there.
#ifndef KIV_KIVDOMCOMMENT_H
#define KIV_KIVDOMCOMMENT_H

#include <KivDOMCharacterData.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMComment_CLASS                                                                      \
  (KivDOMComment, KivDOMCharacterData, KivRDOMComment, KivRDOMCharacterData, kivClassDomComment, \
   SAFE)
#define KivDOMComment_BRIDGES(X, C)

class KIV_API KivDOMComment : public KivDOMCharacterData {
  KIV_HANDLE_CLASS(KivDOMComment)
};

KIV_BRIDGE_DECLARE(KivDOMComment)

#endif
