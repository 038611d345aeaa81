// KivParameters: the handle of a parameter set, an element named
// "Parameters" (node ID and class ID 0x40025) whose children are the
// parameters, set and read with the element's typed child operations. Its
// getKivClassID is the element's.
//
// An in-process object travels in parameters as a token, never as an
// address: setObjectToken stores, as the integer child tag, the object's
// 32-bit token of the process's token table; getObjectByToken answers the
// object while it lives, and an empty handle for a missing child, 0, a
// stale, made-up or record token. A copy of the parameters carries the
// number only.
//
// The null object answers the element's empty results.
#ifndef KIV_KIVPARAMETERS_H
#define KIV_KIVPARAMETERS_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivParameters_CLASS \
  (KivParameters, KivDOMElement, KivRParameters, KivRDOMElement, kivClassParameters, SAFE)
#define KivParameters_BRIDGES(X, C)

class KIV_API KivParameters : public KivDOMElement {
  KIV_HANDLE_CLASS(KivParameters)

 public:
  static void setObjectToken(KivDOMElement &parameters, long tag, KivObject const &object);
  static KivObject getObjectByToken(KivDOMElement const &parameters, long tag);
};

KIV_BRIDGE_DECLARE(KivParameters)

#endif
