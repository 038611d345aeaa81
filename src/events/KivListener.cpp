// The listener class: add calls the factory's listener, setView stores the
// view as a child.
#include <KivDOMNode.h>
#include <KivFactory.h>
#include <KivListener.h>

#include "events/KivRListener.h"

KIV_BRIDGE_DEFINE(KivListener)

KivRListener::KivRListener() : KivRDOMElement(0L) {}

KivObject KivRListener::createAnother() { return KivObject(new KivRListener()); }

int KivRListener::isOfType(long classID) {
  return classID == kivClassListener ? 1 : KivRDOMElement::isOfType(classID);
}

void KivRListener::add(KivDOMNode &) {
  // The class the factory has for the listener's ID in this service: a
  // service's own listener class hears of the change.
  KivListener other(KivFactory::getObjectStatic(kivClassListener, 0, getService()));
  if (other.getRealObj() == nullptr) return;
  KivDOMNode empty;
  other.remove(empty);
  other.modify(empty);
}

void KivRListener::remove(KivDOMNode &) {}

void KivRListener::modify(KivDOMNode &) {}

KivView KivRListener::getView() {
  KivDOMElement child = get(static_cast<long>(kivClassView));
  if (child.getRealObj() == nullptr || child.isOfType(kivClassView) == 0) return KivView();
  return KivView(child);
}

void KivRListener::setView(KivView &view) {
  // The view itself becomes the child: an earlier view is replaced.
  _set(static_cast<long>(kivClassView), view, 0L);
}
