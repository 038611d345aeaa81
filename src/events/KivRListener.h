// KivRListener: the real object of a listener, an element whose node ID is
// 0. It adds no field: the view is its child "View".
#ifndef KIV_EVENTS_KIVRLISTENER_H
#define KIV_EVENTS_KIVRLISTENER_H

#include <KivListener.h>

#include "xml/KivRDOMElement.h"

class KivRListener : public KivRDOMElement {
  KIV_REAL_CLASS(KivListener)

 public:
  KivRListener();
  KivObject createAnother() override;
  int isOfType(long classID) override;
};

#endif
