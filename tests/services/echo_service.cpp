// libkivecho.so, the service library of the service tests.
//
// Its handler answers the action "Echo" with a response "Echo" holding a
// deep copy of the event object, and marks validations valid. Init and
// Destroy are the version-0 entry points; EchoInit and EchoDestroy the
// version-1 ones, which keep the service's KivServiceBase record: the
// first start registers the class "EchoNote", the last stop unregisters
// it. EchoInit answers null when the service element holds a "Refuse"
// child, and publishes an "Echo" event to its own service first when it
// holds a "PublishOnInit" child. The Echo* probes let a test see what the entry points were given.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServiceBase.h>
#include <KivString.h>

#include <atomic>

namespace {

std::atomic<long> gInitCalls{0};
std::atomic<long> gLastVersion{-1};
std::atomic<long> gLastService{0};
std::atomic<long> gEchoes{0};
std::atomic<long> gValidations{0};
std::atomic<long> gDestroyCalls{0};
std::atomic<long> gEarlyAnswered{-1};

// The handler: one object for the process, never freed (handles made on it
// count it, releasing them never deletes it).
class EchoHandler : public KivObject {
 public:
  int isBridge() const override { return 0; }
  long addRef() override { return count_.fetch_add(1) + 1; }
  long release() override { return count_.fetch_sub(1) - 1; }

  void eventHandler(KivEvent &event) const override {
    if (event.getActionID() != KivProcess::nameToTag(KivString("Echo"))) return;
    KivDOMElement response = KivFactory::getDefaultDoc().createElement(KivString("Echo"));
    KivDOMElement object = event.getEventObject();
    if (object.getRealObj() != nullptr) response.appendChild(object.cloneNode(1));
    event.setResponse(response);
    gEchoes.fetch_add(1);
  }

  void validate(KivEvent &event) const override {
    gValidations.fetch_add(1);
    event.setValid();
  }

 private:
  std::atomic<long> count_{0};
};

EchoHandler gHandler;

// Objects of the class "EchoNote", which the version-1 start registers.
class EchoNote : public KivRObject {
 public:
  explicit EchoNote(long classID) : classID_(classID) {}
  long getClassID() override { return classID_; }
  KivObject createAnother() override { return KivObject(new EchoNote(classID_)); }

 private:
  long classID_;
};

long noteClass() { return KivProcess::nameToTag(KivString("EchoNote")); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) KivObject *Init() {
  gInitCalls.fetch_add(1);
  gLastVersion.store(0);
  return &gHandler;
}

__attribute__((visibility("default"))) void Destroy() { gDestroyCalls.fetch_add(1); }

__attribute__((visibility("default"))) KivObject *EchoInit(KivService &service, int version) {
  gInitCalls.fetch_add(1);
  gLastVersion.store(version);
  long const id = service.getNodeID();
  gLastService.store(id);
  if (service.get(KivString("Refuse")).getRealObj() != nullptr) return nullptr;
  if (service.get(KivString("PublishOnInit")).getRealObj() != nullptr) {
    // An event to this service while it is being loaded.
    KivEvent early(KivString("Echo"));
    early.setOwner(id);
    early.publish();
    gEarlyAnswered.store(early.getResponse().getRealObj() != nullptr ? 1 : 0);
  }
  if (KivServiceBase_ServiceInit(id) == 1) {
    long const note = noteClass();
    KivFactory::registerInternalClass(note, new KivObject(), new EchoNote(note));
    KivServiceBase_UserData *record = KivServiceBase_getUserData(id);
    if (record != nullptr) record->initialised = 1;
  }
  KivServiceBase_UserData *record = KivServiceBase_getUserData(id);
  if (record != nullptr) ++record->refCount;
  return &gHandler;
}

__attribute__((visibility("default"))) void EchoDestroy(KivService &service, int) {
  gDestroyCalls.fetch_add(1);
  long const id = service.getNodeID();
  if (KivServiceBase_ServiceDestroy(id) == 1) {
    KivFactory::unregisterClass(noteClass());
    KivServiceBase_ServiceFinalCleanUp(id);
  }
}

// Probes for the tests.
__attribute__((visibility("default"))) long EchoInitCalls() { return gInitCalls.load(); }
__attribute__((visibility("default"))) long EchoLastVersion() { return gLastVersion.load(); }
__attribute__((visibility("default"))) long EchoLastService() { return gLastService.load(); }
__attribute__((visibility("default"))) long EchoEchoes() { return gEchoes.load(); }
__attribute__((visibility("default"))) long EchoValidations() { return gValidations.load(); }
__attribute__((visibility("default"))) long EchoDestroyCalls() { return gDestroyCalls.load(); }
__attribute__((visibility("default"))) long EchoEarlyAnswered() { return gEarlyAnswered.load(); }
__attribute__((visibility("default"))) void EchoReset() {
  gInitCalls.store(0);
  gLastVersion.store(-1);
  gLastService.store(0);
  gEchoes.store(0);
  gValidations.store(0);
  gDestroyCalls.store(0);
  gEarlyAnswered.store(-1);
}
}
