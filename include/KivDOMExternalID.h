// KivDOMExternalID: an external identifier (not a node): a public and a
// system literal. It is a public ID when made with a public literal, else a
// system ID. toString answers the empty string handle.
#ifndef KIV_KIVDOMEXTERNALID_H
#define KIV_KIVDOMEXTERNALID_H

#include <KivObject.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMExternalID_CLASS \
  (KivDOMExternalID, KivObject, KivRDOMExternalID, KivRObject, kivClassDomExternalID, SAFE)
#define KivDOMExternalID_BRIDGES(X, C)      \
  X(C, int, isSystem, (), ())               \
  X(C, int, isPublic, (), ())               \
  X(C, KivString, getSystemLiteral, (), ()) \
  X(C, KivString, getPublicLiteral, (), ()) \
  X(C, KivString, toString, (), ())

class KIV_API KivDOMExternalID : public KivObject {
  KIV_HANDLE_CLASS(KivDOMExternalID)
};

KIV_BRIDGE_DECLARE(KivDOMExternalID)

#endif
