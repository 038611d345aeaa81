// KivRView: the real object of a view, an element whose node ID is 0x40034
// ("View"). It adds no field.
#ifndef KIV_EVENTS_KIVRVIEW_H
#define KIV_EVENTS_KIVRVIEW_H

#include <KivView.h>

#include "xml/KivRDOMElement.h"

class KivRView : public KivRDOMElement {
  KIV_REAL_CLASS(KivView)

 public:
  KivRView();
  KivObject createAnother() override;
  int isOfType(long classID) override;
};

#endif
