// KivParameters: the handle of a parameter set, an element named
// "Parameters" whose children are the parameters. Its operations come with
// the parameters class; until then the handle has the element's.
#ifndef KIV_KIVPARAMETERS_H
#define KIV_KIVPARAMETERS_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivParameters_CLASS \
  (KivParameters, KivDOMElement, KivRParameters, KivRDOMElement, kivClassParameters, SAFE)
#define KivParameters_BRIDGES(X, C)

class KIV_API KivParameters : public KivDOMElement {
  KIV_HANDLE_CLASS(KivParameters)
};

KIV_BRIDGE_DECLARE(KivParameters)

#endif
