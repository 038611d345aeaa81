// Comments: character data of node type 3. A comment has no visitor
// operation: its traverse answers 0 (the node's), which ends a walk.
#include <KivDOMComment.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMComment.h"

KIV_BRIDGE_DEFINE(KivDOMComment)

KivRDOMComment::KivRDOMComment(KivString const &data) : KivRDOMCharacterData(data) {}

KivRDOMComment::KivRDOMComment(KivString const &data, KivDOMOwner owner)
    : KivRDOMCharacterData(data, owner) {}

KivRDOMComment::~KivRDOMComment() {}

KivObject KivRDOMComment::createAnother() { return KivObject(new KivRDOMComment(KivString())); }

int KivRDOMComment::isOfType(long classID) {
  return classID == kivClassDomComment ? 1 : KivRDOMCharacterData::isOfType(classID);
}

long KivRDOMComment::getNodeType() { return kivNodeTypeComment; }

KivString KivRDOMComment::getNodeName() { return KivString("#comment"); }

KivDOMNode KivRDOMComment::cloneNode(int) { return kivDOMMakeFor<KivRDOMComment>(this, _data); }
