// Repeating node lists: members wrapped in "Item" elements; the start-up
// registration of the list classes (and of the sort order).
#include <KivDOMNode.h>
#include <KivDOMRepeatingNodeList.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "collections/elements/KivRSort.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNode.h"
#include "xml/KivRDOMText.h"

KIV_BRIDGE_DEFINE(KivDOMRepeatingNodeList)

KivRDOMRepeatingNodeList::KivRDOMRepeatingNodeList() : _memberClass(-1) {}
KivRDOMRepeatingNodeList::~KivRDOMRepeatingNodeList() {}

KivObject KivRDOMRepeatingNodeList::createAnother() {
  return KivObject(new KivRDOMRepeatingNodeList());
}

int KivRDOMRepeatingNodeList::add(long index, KivDOMElement const &element) {
  return KivRList::add(index, element);
}

int KivRDOMRepeatingNodeList::add(KivDOMElement const &element) { return KivRList::add(element); }

void KivRDOMRepeatingNodeList::setRepeatingName(KivString &name) { _repeatingName = name; }

int KivRDOMRepeatingNodeList::add(long index, KivObject &object) {
  KivRObject *real = object.getRealKivObj();
  if (real == nullptr || real == static_cast<KivRObject *>(this)) return 0;
  long const classID = object.getClassID();
  if (_memberClass == -1) _memberClass = static_cast<int32_t>(classID);
  if (classID != _memberClass) return 0;  // one class per list, the first one's
  // The Item is the list's alone, parentless as the Items that the parser
  // reads: a detached node holds a counted reference on its document, and
  // the document that holds this list in its tree would then be held by its
  // own list's entry, a cycle that nothing would ever release.
  KivDOMOwner const none{nullptr};
  KivDOMElement item = kivDOMHandle<KivDOMElement>(
      new KivRDOMElement(KivProcess::nameToTag(KivString("Item")), none));
  if (item.getRealObj() == nullptr) return 0;
  if (KivBridgeCore::asReal<KivRDOMElement>(real) != nullptr) {
    item.appendChild(KivDOMNode(object));
  } else if (KivBridgeCore::asReal<KivRString>(real) != nullptr) {
    item.appendChild(kivDOMHandle<KivDOMNode>(new KivRDOMText(KivString(object), none)));
  }
  return add(index, item);
}

int KivRDOMRepeatingNodeList::add(KivObject &object) { return add(getSize(), object); }

KivString KivRDOMRepeatingNodeList::getStringAt(long index) {
  KivDOMElement entry = elementAt(index);
  return entry.getRealObj() != nullptr ? entry.getString() : KivString();
}

KivDOMElement KivRDOMRepeatingNodeList::getElementAt(long index) {
  KivDOMElement entry = elementAt(index);
  if (entry.getRealObj() == nullptr) return KivDOMElement();
  return KivDOMElement(entry.getFirstChild());
}

namespace {

// The element model's search into a list's entries: each visible entry,
// through the list's bridges.
void walkEntries(KivRDOMNode *node, KivDOMEntryVisit visit, void *context) {
  KivList list = kivDOMHandle<KivList>(node);
  for (long i = 0; i < list.size(); ++i) {
    KivRDOMNode *entry = kivDOMReal<KivRDOMNode>(list.elementAt(i));
    if (entry != nullptr) visit(entry, context);
  }
}

}  // namespace

void kivListClassesRegister() {
  KivFactory::registerInternalClass(new KivList(), new KivRList());
  KivFactory::registerInternalClass(new KivDOMRepeatingNodeList(), new KivRDOMRepeatingNodeList());
  kivSortClassRegister();
  kivDOMSetEntryWalk(&walkEntries);
}
