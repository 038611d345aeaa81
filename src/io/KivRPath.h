// KivRPath: the real object of a KivPath, a native path of at most 239
// bytes and the flag that asks for a rebuild from the children "Path" and
// "Name".
#ifndef KIV_IO_KIVRPATH_H
#define KIV_IO_KIVRPATH_H

#include <KivPath.h>

#include <cstdint>

#include "native/_KivIOPath.h"
#include "xml/KivRDOMElement.h"

class KivRPath : public KivRDOMElement {
  KIV_REAL_CLASS(KivPath)

 public:
  KivRPath();
  // A path element named name.
  explicit KivRPath(KivString const &name);

  KivObject createAnother() override;
  KivString toString() override;
  int isOfType(long classID) override;

 private:
  // A failed set: the path empty, the flag cleared, one warning.
  void _fail(char const *what);

  char _native[KIV_IO_PATH_MAX];
  int32_t _rebuild;
};

// The native form of text into out (KIV_IO_PATH_MAX bytes): false, out
// empty, for a lone surrogate or more than 239 bytes. An empty handle gives
// an empty form.
KIV_INTERNAL bool kivPathToNative(KivString const &text, char *out);
// The native form as text, each byte one unit.
KIV_INTERNAL KivString kivPathToText(char const *native);

#endif
