// KivRServices: the real object of the "Services" element, a collection
// whose list is its own service children.
#ifndef KIV_SERVICES_KIVRSERVICES_H
#define KIV_SERVICES_KIVRSERVICES_H

#include <KivServices.h>

#include "collections/elements/KivRCollection.h"

class KivRServices : public KivRCollection {
  KIV_REAL_CLASS(KivServices)

 public:
  KivRServices();
  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivList getList() override;
};

#endif
