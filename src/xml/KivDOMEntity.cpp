// Entities: three names that nothing sets.
#include <KivDOMEntity.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMEntity.h"

KIV_BRIDGE_DEFINE(KivDOMEntity)

KivRDOMEntity::KivRDOMEntity() : KivRDOMNode() {}

KivRDOMEntity::~KivRDOMEntity() {}

KivObject KivRDOMEntity::createAnother() { return KivObject(new KivRDOMEntity()); }

KivDOMNode KivRDOMEntity::cloneNode(int) { return KivDOMNode(); }

long KivRDOMEntity::getNodeType() { return kivNodeTypeEntity; }

KivString KivRDOMEntity::getNodeValue() { return KivString(); }

void KivRDOMEntity::setNodeValue(KivString const &) {}

KivString KivRDOMEntity::getNotationName() { return _notationName; }

KivString KivRDOMEntity::getPublicId() { return _publicId; }

KivString KivRDOMEntity::getSystemId() { return _systemId; }
