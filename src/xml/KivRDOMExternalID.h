// KivRDOMExternalID: the real object of an external identifier: kind (1
// system, 2 public) and the two literals.
#ifndef KIV_XML_KIVRDOMEXTERNALID_H
#define KIV_XML_KIVRDOMEXTERNALID_H

#include <KivDOMExternalID.h>
#include <KivString.h>

#include <cstdint>

class KivRDOMExternalID : public KivRObject {
  KIV_REAL_CLASS(KivDOMExternalID)

 public:
  KivRDOMExternalID(KivString const &publicLiteral, KivString const &systemLiteral);
  ~KivRDOMExternalID() override;

  KivObject createAnother() override;

 private:
  int32_t _kind;
  KivString _publicLiteral;
  KivString _systemLiteral;
};

#endif
