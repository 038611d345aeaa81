// What the configuration asks of the services, the dispatcher and the library's start-up, in
// one place, and the error judgement of one call.
#ifndef KIV_SERVICES_KIVCONFIGURATIONSERVICES_H
#define KIV_SERVICES_KIVCONFIGURATIONSERVICES_H

#include <KivAPI.h>
#include <KivDOMElement.h>

// For the life of the object, the calling thread's error stack holds only the entries pushed
// since it was made: the older ones are set aside (so that ok () and every callee that tests
// the stack judge this call alone) and put back below the newer ones at the end.
class KivErrorScope {
 public:
  KivErrorScope();
  ~KivErrorScope();
  KivErrorScope(KivErrorScope const &) = delete;
  KivErrorScope &operator=(KivErrorScope const &) = delete;
  // True when no error was pushed since the scope began.
  bool ok() const;

 private:
  KivDOMElement _older;
};

// doKivActions (0) of a service element: its subscriptions, "Preload" and "RegisterClass".
KIV_INTERNAL void kivConfigDoActions(KivDOMElement &service);
// oldService hands its handler, kind and module over to newService.
KIV_INTERNAL void kivConfigTransfer(KivDOMElement &oldService, KivDOMElement &newService);
// Removes every subscription of the element from the process dispatcher.
KIV_INTERNAL void kivConfigUnsubscribe(KivDOMElement &service);
// Calls the service library's destroy function and frees the library (Kiv::unloadService).
KIV_INTERNAL void kivConfigUnload(KivDOMElement &service);

#endif
