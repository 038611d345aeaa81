// KivDOMImplementation: the DOM implementation object (not a node);
// hasFeature answers 1 for any feature and version.
#ifndef KIV_KIVDOMIMPLEMENTATION_H
#define KIV_KIVDOMIMPLEMENTATION_H

#include <KivObject.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMImplementation_CLASS                                                                \
  (KivDOMImplementation, KivObject, KivRDOMImplementation, KivRObject, kivClassDomImplementation, \
   SAFE)
#define KivDOMImplementation_BRIDGES(X, C) \
  X(C, int, hasFeature, (KivString const &feature, KivString const &version), (feature, version))

class KIV_API KivDOMImplementation : public KivObject {
  KIV_HANDLE_CLASS(KivDOMImplementation)
};

KIV_BRIDGE_DECLARE(KivDOMImplementation)

#endif
