// KivProcess's registered errors: an ordered set of elements, one per error
// tag, in process slot 34 under lock 14, made on first use.
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivString.h>

#include "core/KivProcessSingleton.h"
#include "xml/KivProcessValues.h"

namespace {

// The set's order: by node ID.
int byNodeID(void *a, void *b) {
  KivDOMNode const x(*static_cast<KivObject *>(a));
  KivDOMNode const y(*static_cast<KivObject *>(b));
  return const_cast<KivDOMNode &>(x).getNodeID() < const_cast<KivDOMNode &>(y).getNodeID();
}

KivObject *makeErrorSet() {
  KivOrderedSet made(KivFactory::getObjectStatic(kivClassOrderedSet, 0, 0L));
  if (made.getRealObj() == nullptr) return nullptr;
  made.setComparator(&byNodeID);
  return made.newBridge();
}

KivOrderedSet errorSet() {
  KivOrderedSet set;
  kivSingletonGet(kivSlotErrors, kivLockErrors, set, &makeErrorSet);
  return set;
}

KivDOMElement newElement() {
  return KivDOMElement(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
}

// The registered error of tag in set, or an empty element. Under lock 14.
KivDOMElement findIn(KivOrderedSet &set, long tag) {
  if (set.getRealObj() == nullptr) return KivDOMElement();
  KivDOMElement key = newElement();
  if (key.getRealObj() == nullptr) return KivDOMElement();
  key.setNodeID(tag);
  KivOrderedSetIterator it = set.find(key);
  if (it.getRealObj() == nullptr) return KivDOMElement();
  return KivDOMElement(it.get());
}

}  // namespace

long KivProcess::registerError(KivString const &name, KivString const &service,
                               KivString const &text, KivString const &message) {
  kiv::NumberedLock lock(kivLockErrors);
  long const tag = nameToTag(name);
  if (tag == 0) return 0;
  KivOrderedSet set = errorSet();
  if (set.getRealObj() == nullptr || findIn(set, tag).getRealObj() != nullptr) return tag;
  KivDOMElement error = newElement();
  if (error.getRealObj() == nullptr) return tag;
  error.setNodeID(tag);
  error.setService(nameToTag(service));
  kivElementSetText(error, text);
  kivElementSetChildText(error, KivString("Message"), message);
  set.put(error);
  return tag;
}

void KivProcess::registerErrors(KivDOMElement &table) {
  if (table.getRealObj() == nullptr) return;
  kiv::NumberedLock lock(kivLockErrors);
  KivOrderedSet set = errorSet();
  if (set.getRealObj() == nullptr) return;
  for (KivDOMNode child = table.getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling()) {
    if (!kivNodeIsElement(child)) continue;
    if (findIn(set, child.getNodeID()).getRealObj() == nullptr) set.put(child);
  }
}

KivDOMElement KivProcess::getRegisteredError(long tag) {
  kiv::NumberedLock lock(kivLockErrors);
  KivOrderedSet set = errorSet();
  return findIn(set, tag);
}
