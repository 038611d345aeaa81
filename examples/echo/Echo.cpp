// The echo service: a sample service library. The configuration names it
// (examples/khost.xml):
//
//   <Echo dt="Service">
//     <Library>libkivecho.so</Library>
//     <Fname version="1">EchoInit</Fname>
//     <DestroyFunctionName version="1">EchoDestroy</DestroyFunctionName>
//     <Subscribe><Action><Echo/></Action></Subscribe>
//   </Echo>
//
// The library loads it when the first "Echo" event reaches the service and
// calls EchoInit, which answers the service's handler; its last stop calls
// EchoDestroy. The handler answers each event with the response
// <Echo>...</Echo> holding a copy of the event's object (an empty <Echo/>
// without one).
//
// EchoInit and EchoDestroy are the service library's entry points of
// version 1: they take the service and the number 1. The per-service record
// of <KivServiceBase.h> tells the first start of the service from later
// ones, as every service library that may be loaded more than once does.
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivObject.h>
#include <KivService.h>
#include <KivServiceBase.h>
#include <KivString.h>

#include <mutex>

namespace {

class EchoHandler : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new EchoHandler()); }

  void eventHandler(KivEvent &event) override {
    KivDOMElement echo(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    if (echo.getRealObj() == nullptr) return;
    echo.setNodeName(KivString("Echo"));
    if (event.hasObject()) echo.appendChild(event.getEventObject().cloneNode(1));
    event.setResponse(echo);
  }
};

// The handle EchoInit answers: it need stay valid only until the call
// returns, and EchoDestroy lets its object go.
std::mutex gLock;
KivObject *gHandler = nullptr;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) KivObject *EchoInit(KivService &service, int) {
  long const id = service.getNodeID();
  std::lock_guard<std::mutex> g(gLock);
  if (KivServiceBase_ServiceInit(id)) {
    KivServiceBase_UserData *record = KivServiceBase_getUserData(id);
    if (record != nullptr) record->initialised = 1;
  }
  KivServiceBase_UserData *record = KivServiceBase_getUserData(id);
  if (record != nullptr) ++record->refCount;
  if (gHandler == nullptr) gHandler = new KivObject();
  *gHandler = KivObject(new EchoHandler());
  return gHandler->getRealObj() != nullptr ? gHandler : nullptr;
}

__attribute__((visibility("default"))) void EchoDestroy(KivService &service, int) {
  long const id = service.getNodeID();
  std::lock_guard<std::mutex> g(gLock);
  if (KivServiceBase_ServiceDestroy(id)) {
    if (gHandler != nullptr) *gHandler = KivObject();
    KivServiceBase_ServiceFinalCleanUp(id);
  }
}

}  // extern "C"
