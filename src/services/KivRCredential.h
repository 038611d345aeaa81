// KivRCredential: the real object of a credential, an element of its own
// class and nothing more.
#ifndef KIV_SERVICES_KIVRCREDENTIAL_H
#define KIV_SERVICES_KIVRCREDENTIAL_H

#include <KivCredential.h>

#include "xml/KivRDOMElement.h"

class KivRCredential : public KivRDOMElement {
  KIV_REAL_CLASS(KivCredential)

 public:
  KivRCredential();
  KivObject createAnother() override;
  int isOfType(long classID) override;
};

#endif
