// KivDOMNamespace: a namespace name pair (not a node): a name and a
// universal name that nothing sets, and a local name and a name that the
// setters replace (an empty handle empties the field).
#ifndef KIV_KIVDOMNAMESPACE_H
#define KIV_KIVDOMNAMESPACE_H

#include <KivObject.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNamespace_CLASS \
  (KivDOMNamespace, KivObject, KivRDOMNamespace, KivRObject, kivClassDomNameSpace, SAFE)
#define KivDOMNamespace_BRIDGES(X, C)                         \
  X(C, KivString, getName, (), ())                            \
  X(C, KivString, getNSLocalName, (), ())                     \
  X(C, void, setNSLocalName, (KivString const &text), (text)) \
  X(C, KivString, getNSName, (), ())                          \
  X(C, void, setNSName, (KivString const &text), (text))      \
  X(C, KivString, getUniversalName, (), ())

class KIV_API KivDOMNamespace : public KivObject {
  KIV_HANDLE_CLASS(KivDOMNamespace)
};

KIV_BRIDGE_DECLARE(KivDOMNamespace)

#endif
