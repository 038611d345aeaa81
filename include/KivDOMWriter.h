// KivDOMWriter: the serialiser, which writes a node and its subtree as XML
// text. The class is declared here so that node operations can name it; its
// operations come with the writer.
#ifndef KIV_KIVDOMWRITER_H
#define KIV_KIVDOMWRITER_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMWriter_CLASS (KivDOMWriter, KivObject, KivRDOMWriter, KivRObject, kivClassDomWriter, SAFE)
#define KivDOMWriter_BRIDGES(X, C)

class KIV_API KivDOMWriter : public KivObject {
  KIV_HANDLE_CLASS(KivDOMWriter)
};

KIV_BRIDGE_DECLARE(KivDOMWriter)

#endif
