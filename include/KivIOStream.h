// KivIOStream: the handle of a byte stream, itself an element.
#include <KivDOMElement.h>

#ifndef KIV_KIVIOSTREAM_H
#define KIV_KIVIOSTREAM_H

// (handle, handle base, real class, real base, class ID, shape)
#define KivIOStream_CLASS \
  (KivIOStream, KivDOMElement, KivRIOStream, KivRDOMElement, 0x40039, SAFE)
#define KivIOStream_BRIDGES(X, C)

class KIV_API KivIOStream : public KivDOMElement {
  KIV_HANDLE_CLASS(KivIOStream)
};

KIV_BRIDGE_DECLARE(KivIOStream)

#endif
