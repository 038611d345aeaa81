// The factory's making of the object that a "dt" attribute names. It lives
// with the element model: it looks the name up in the tag dictionary and
// accepts only classes whose prototype is an element.
#include <KivFactory.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>

#include "core/KivFactoryInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

KivObject kivFactoryObjectForXmlType(KivString const &name, long serviceID, int trusted) {
  if (name.getRealObj() == nullptr) return KivObject();
  // The dictionary's own look-up: "dt" text never adds a name.
  long const classID = KivProcess::getTagManager().nameToTag(name);
  if (classID == 0) return KivObject();
  KivObject prototype = kivFactoryXmlPrototype(classID, trusted);
  if (kivDOMReal<KivRDOMElement>(prototype) == nullptr) return KivObject();
  KivObject made = prototype.createAnother();
  if (made.getRealObj() != nullptr) made.setService(serviceID);
  return made;
}
