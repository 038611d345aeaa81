// The collection class: its requests for the list it stands for and for
// the collection that holds it.
#include <KivCollection.h>
#include <KivDispatcher.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>

#include "collections/elements/KivRCollection.h"
#include "xml/KivDOMInternals.h"

KIV_BRIDGE_DEFINE(KivCollection)

namespace {

enum : long {
  kivTagGetList = 0x40073,
  kivTagList = 0x40023,
  kivTagCollection = 0x40002,
};

}  // namespace

KivRCollection::KivRCollection() : KivRDOMElement() {}

KivObject KivRCollection::createAnother() { return KivObject(new KivRCollection()); }

int KivRCollection::isOfType(long classID) {
  return classID == kivClassCollection ? 1 : KivRDOMElement::isOfType(classID);
}

long KivRCollection::getKivClassID() { return kivClassCollection; }

KivDOMNode KivRCollection::_request(long action, long reply) {
  if (shouldPublish() == 0) return KivDOMNode();
  // Both in the collection's service.
  KivDOMElement request(getObject(kivClassParameters));
  KivDOMElement parameters(getObject(kivClassParameters));
  if (request.getRealObj() == nullptr || parameters.getRealObj() == nullptr) return KivDOMNode();
  if (action != 0)
    request.set(action);
  else
    request.set(KivString("GetParentCollection"));
  KivDOMElement self = kivDOMHandle<KivCollection>(this);
  KivProcess::getDispatcher().publish(request, self, parameters);
  KivDOMElement answer = parameters.get(reply);
  if (answer.getRealObj() == nullptr) return KivDOMNode();
  return answer.getFirstChild();
}

KivList KivRCollection::getList() { return KivList(_request(kivTagGetList, kivTagList)); }

KivCollection KivRCollection::getParentCollection() {
  return KivCollection(_request(0, kivTagCollection));
}
