// KivRCollection: the real object of a collection, an element with node
// ID 0. It adds no field; services derive their real classes from it.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRCOLLECTION_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRCOLLECTION_H

#include <KivCollection.h>

#include "xml/KivRDOMElement.h"

class KivRCollection : public KivRDOMElement {
  KIV_REAL_CLASS(KivCollection)

 public:
  KivRCollection();
  KivObject createAnother() override;
  int isOfType(long classID) override;
  long getKivClassID() override;

 private:
  // Publishes the request of action (by tag; 0: "GetParentCollection",
  // added by name) and answers the first child of the reply child of tag
  // reply that the handlers gave the parameters; empty without one.
  KivDOMNode _request(long action, long reply);
};

#endif
