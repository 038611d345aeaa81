// The view class: an element named "View".
#include <KivView.h>

#include "events/KivRView.h"

KIV_BRIDGE_DEFINE(KivView)

KivRView::KivRView() : KivRDOMElement(static_cast<long>(kivClassView)) {}

KivObject KivRView::createAnother() { return KivObject(new KivRView()); }

int KivRView::isOfType(long classID) {
  return classID == kivClassView ? 1 : KivRDOMElement::isOfType(classID);
}
