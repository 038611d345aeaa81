// KivRXPointer: the real object of an empty path. It is a string with no
// data of its own: class ID XPointer, string kind (getKivClassID, so that
// equals with a string holds). A path with content is a string object behind
// a KivXPointer handle.
#ifndef KIV_XML_KIVRXPOINTER_H
#define KIV_XML_KIVRXPOINTER_H

#include <KivXPointer.h>

#include "text/KivRString.h"

class KivRXPointer : public KivRString {
  KIV_REAL_CLASS(KivXPointer)

 public:
  KivRXPointer();
  ~KivRXPointer() override;

  // A new empty path: no character storage, length 0.
  KivObject createAnother() override;
};

#endif
