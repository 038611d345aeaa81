// KivProcess's singletons above the element model: the dispatcher (slot 22,
// lock 4), the configuration (slot 23, lock 6) with its services and time
// zone, and the time-zone array (slot 26, lock 12).
#include <KivArray.h>
#include <KivConfiguration.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivString.h>

#include "core/KivProcessSingleton.h"
#include "xml/KivProcessValues.h"

namespace {

// A new singleton of class ID made through the factory (service 0), as a
// heap handle of class H; null when the factory makes none.
template <class H, long ID>
KivObject *make() {
  H made(KivFactory::getObjectStatic(ID, 0, 0L));
  return made.getRealObj() != nullptr ? made.newBridge() : nullptr;
}

// The stored configuration, never made here.
KivConfiguration storedConfiguration() {
  KivConfiguration c;
  kivSingletonGet(kivSlotConfiguration, kivLockConfiguration, c, nullptr);
  return c;
}

}  // namespace

KivDispatcher KivProcess::getDispatcher() {
  KivDispatcher d;
  kivSingletonGet(kivSlotDispatcher, kivLockDispatcher, d,
                  &make<KivDispatcher, kivClassDispatcher>);
  return d;
}

KivConfiguration KivProcess::getConfiguration() {
  KivConfiguration c;
  kivSingletonGet(kivSlotConfiguration, kivLockConfiguration, c,
                  &make<KivConfiguration, kivClassConfiguration>);
  return c;
}

void KivProcess::setConfiguration(KivConfiguration const &c) {
  kivSingletonSet(kivSlotConfiguration, kivLockConfiguration,
                  c.getRealObj() != nullptr ? c.newBridge() : nullptr);
}

// The configuration's lock is held only to copy its handle: the look-up
// below takes the element's own lock, which a commit holds while it asks for
// the services.
KivServices KivProcess::getServices() {
  KivConfiguration c = storedConfiguration();
  KivDOMElement services = kivElementChild(c, static_cast<long>(kivClassServices));
  if (services.getRealObj() == nullptr) return KivServices();
  if (!services.isOfType(kivClassServices)) {
    logError(1, "Invalid \"Services\" node in KIV configuration", __FILE__, __LINE__, nullptr);
    return KivServices();
  }
  return KivServices(services);
}

KivService KivProcess::getServiceFromID(long serviceID) {
  KivServices services = getServices();
  return KivService(kivElementChild(services, serviceID));
}

KivArray KivProcess::getTimezones() {
  KivArray zones;
  kivSingletonGet(kivSlotTimezones, kivLockTimezones, zones, &make<KivArray, kivClassArray>);
  return zones;
}

KivDOMNode KivProcess::getTimezone() {
  KivConfiguration c = storedConfiguration();
  return KivDOMNode(kivElementChild(c, KivString("Timezone")));
}
