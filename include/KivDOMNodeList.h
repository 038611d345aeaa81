// KivDOMNodeList: a live view of a parent node's children, or a list of
// collected results. The class is declared here so that node operations can
// name it; its operations come with the node lists.
#ifndef KIV_KIVDOMNODELIST_H
#define KIV_KIVDOMNODELIST_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNodeList_CLASS \
  (KivDOMNodeList, KivObject, KivRDOMNodeList, KivRObject, kivClassDomNodeList, SAFE)
#define KivDOMNodeList_BRIDGES(X, C)

class KIV_API KivDOMNodeList : public KivObject {
  KIV_HANDLE_CLASS(KivDOMNodeList)
};

KIV_BRIDGE_DECLARE(KivDOMNodeList)

#endif
