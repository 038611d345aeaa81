// KivRParameters: the real object of a parameter set, an element whose
// node ID is 0x40025 ("Parameters"). It adds no field.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRPARAMETERS_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRPARAMETERS_H

#include <KivParameters.h>

#include "xml/KivRDOMElement.h"

class KivRParameters : public KivRDOMElement {
  KIV_REAL_CLASS(KivParameters)

 public:
  KivRParameters();
  KivObject createAnother() override;
  int isOfType(long classID) override;
};

#endif
