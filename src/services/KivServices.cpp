// The service list: the "Services" element and the list of its services.
#include <KivList.h>
#include <KivServices.h>

#include "services/KivRServices.h"

// Gives the element its type check and its maker of further objects, and gathers its direct
// service children, in document order, into a list.
KIV_BRIDGE_DEFINE(KivServices)

KivRServices::KivRServices() : KivRCollection() {}

KivObject KivRServices::createAnother() { return KivObject(new KivRServices()); }

int KivRServices::isOfType(long classID) {
  return classID == kivClassServices ? 1 : KivRCollection::isOfType(classID);
}

KivList KivRServices::getList() {
  KivList list(getObject(kivClassList));
  // Without a list object the null handle goes back, so callers must test for it.
  if (list.getRealObj() == nullptr) return list;
  KivDOMElement self(static_cast<KivBridgeToObject *>(this));
  for (KivDOMNode child = self.getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling()) {
    if (child.isOfType(kivClassService) != 0) list.add(KivDOMElement(child));
  }
  return list;
}
