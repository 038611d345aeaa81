// KivRSort: the real object of a sort order, an element that adds
// no field. Its keys are its element children, which the list reads through
// node operations; its own operations change nothing.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRSORT_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRSORT_H

#include <KivSort.h>

#include "xml/KivRDOMElement.h"

class KivRSort : public KivRDOMElement {
  KIV_REAL_CLASS(KivSort)

 public:
  KivRSort();
  KivObject createAnother() override;
};

// Registers the sort order's prototype with the factory (a value
// class, built from any XML).
KIV_INTERNAL void kivSortClassRegister();

#endif
