// KivRDispatcher: the real object of the dispatcher. Its subscriber tables
// and delivery come with the dispatcher's own class; a class derived from
// it (a test's recording dispatcher) may be registered in its place.
#ifndef KIV_EVENTS_KIVRDISPATCHER_H
#define KIV_EVENTS_KIVRDISPATCHER_H

#include <KivDispatcher.h>

#include "xml/KivRDOMElement.h"

class KivRDispatcher : public KivRDOMElement {
  KIV_REAL_CLASS(KivDispatcher)

 public:
  KivRDispatcher();
  KivObject createAnother() override;
  int isOfType(long classID) override;
};

#endif
