// KivIOStream: the handle of a byte stream, itself an element.
#ifndef KIV_KIVIOSTREAM_H
#define KIV_KIVIOSTREAM_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivIOStream_CLASS \
  (KivIOStream, KivDOMElement, KivRIOStream, KivRDOMElement, kivClassIOStream, SAFE)
#define KivIOStream_BRIDGES(X, C)

class KIV_API KivIOStream : public KivDOMElement {
  KIV_HANDLE_CLASS(KivIOStream)
};

KIV_BRIDGE_DECLARE(KivIOStream)

#endif
