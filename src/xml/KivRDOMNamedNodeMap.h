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
  // The first entry from start on whose node name is name (and that is an
  // element when elementsOnly), or -1.
  long _find(KivString const &name, long start, bool elementsOnly);
  // Where a search behind `after` starts: 0 for an empty after, one past
  // after's first entry, or -1 when after is not in the map.
  long _startBehind(KivDOMNode &after);

  KivRArray _nodes;
};

#endif
