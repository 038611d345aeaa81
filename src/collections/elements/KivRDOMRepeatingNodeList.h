// KivRDOMRepeatingNodeList: the real object of a repeating node list.
//
// The Items that the object forms of add make are parentless, owned by no
// document (as the Items the parser reads): a list inside a document would
// otherwise hold that document through its own entries. The member class is
// -1 until an object form of add fixes it.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRDOMREPEATINGNODELIST_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRDOMREPEATINGNODELIST_H

#include <KivDOMRepeatingNodeList.h>
#include <KivString.h>

#include <cstdint>

#include "collections/elements/KivRList.h"

class KivRDOMRepeatingNodeList : public KivRList {
  KIV_REAL_CLASS(KivDOMRepeatingNodeList)

 public:
  KivRDOMRepeatingNodeList();
  ~KivRDOMRepeatingNodeList() override;

  KivObject createAnother() override;

 private:
  KivString _repeatingName;
  int32_t _memberClass;
};

// Registers the prototypes of the list classes (the list, the repeating
// node list and the sort order) with the factory. Start-up calls it once, after the node
// classes.
KIV_INTERNAL void kivListClassesRegister();

#endif
