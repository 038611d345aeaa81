// KivRDOMNamespace: the real object of a namespace name pair.
#ifndef KIV_XML_KIVRDOMNAMESPACE_H
#define KIV_XML_KIVRDOMNAMESPACE_H

#include <KivDOMNamespace.h>
#include <KivString.h>

class KivRDOMNamespace : public KivRObject {
  KIV_REAL_CLASS(KivDOMNamespace)

 public:
  KivRDOMNamespace();
  ~KivRDOMNamespace() override;

  KivObject createAnother() override;

 private:
  KivString _name;
  KivString _nsLocalName;
  KivString _nsName;
  KivString _universalName;
};

#endif
