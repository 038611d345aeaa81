// KivRDOMImplementation: the real object of the DOM implementation object.
#ifndef KIV_XML_KIVRDOMIMPLEMENTATION_H
#define KIV_XML_KIVRDOMIMPLEMENTATION_H

#include <KivDOMImplementation.h>

class KivRDOMImplementation : public KivRObject {
  KIV_REAL_CLASS(KivDOMImplementation)

 public:
  KivRDOMImplementation();
  ~KivRDOMImplementation() override;

  KivObject createAnother() override;
};

#endif
