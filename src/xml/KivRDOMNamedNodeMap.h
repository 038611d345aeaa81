// KivRDOMNamedNodeMap: the real object of a named node map: an array of
// node handles held in the map itself. Every operation works on the array
// and the map's own operations directly, under the map's one lock.
#ifndef KIV_XML_KIVRDOMNAMEDNODEMAP_H
#define KIV_XML_KIVRDOMNAMEDNODEMAP_H

#include <KivDOMNamedNodeMap.h>

#include "collections/KivRArray.h"

class KivRDOMNamedNodeMap : public KivRObject {
  KIV_REAL_CLASS(KivDOMNamedNodeMap)

 public:
  KivRDOMNamedNodeMap();
  ~KivRDOMNamedNodeMap() override;

  KivObject createAnother() override;

 protected:
  KivRArray _nodes;
};

#endif
