// KivCredential: an element that carries credentials (a login, a password,
// a key) in its children, recognised by its class: isOfType answers 1 for
// 0x40004 and for what an element answers. The library reads none of its
// children.
//
// Log lines never show a credential's content: wherever element XML goes
// into a log line, a credential (of this class, or a plain element whose
// "dt" attribute is "Credential") is written as its start tag with its
// "dt" and nothing else, <Login dt="Credential"/>. Responses, files and
// peers that ask for the element get the full text.
//
// The null object answers the empty results. Every operation takes the
// element's lock once it is shared between threads.
#ifndef KIV_KIVCREDENTIAL_H
#define KIV_KIVCREDENTIAL_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivCredential_CLASS \
  (KivCredential, KivDOMElement, KivRCredential, KivRDOMElement, kivClassCredential, SAFE)
#define KivCredential_BRIDGES(X, C)

class KIV_API KivCredential : public KivDOMElement {
  KIV_HANDLE_CLASS(KivCredential)
};

KIV_BRIDGE_DECLARE(KivCredential)

#endif
