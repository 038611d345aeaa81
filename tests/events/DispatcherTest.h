// A fixture with the node, event and dispatcher classes registered, the
// process context and the dispatcher started, and small subscribers that
// record what they receive into one shared journal (in call order).
// Services: stand-in service elements (class 0x40028) in a configuration's
// "Services" element, so that KivProcess::getServiceFromID finds them.
#ifndef KIV_TEST_EVENTS_DISPATCHER_TEST_H
#define KIV_TEST_EVENTS_DISPATCHER_TEST_H

#include <KivBinary.h>
#include <KivConfiguration.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivThread.h>
#include <KivWorkerThread.h>
#include <KivXMLParser.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "datetime/KivDateInternals.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "support/DOMTest.h"
#include "threads/KivRWorkerThread.h"
#include "xml/KivRDOMElement.h"

// One call of a recording subscriber.
struct Delivery {
  std::string who;
  long action;
  int wildcards, owner, subscriber;  // the event's calling states
  KivEvent event;
  std::thread::id thread;
};

struct Journal {
  std::mutex mutex;
  std::vector<Delivery> calls;
  void add(Delivery d) {
    std::lock_guard<std::mutex> g(mutex);
    calls.push_back(std::move(d));
  }
  std::vector<Delivery> take() {
    std::lock_guard<std::mutex> g(mutex);
    return calls;
  }
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<std::string> out;
    for (auto const &c : calls) out.push_back(c.who);
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> g(mutex);
    calls.clear();
  }
};

inline Journal *gJournal = nullptr;

// Records each event; terminates it when asked; runs an extra action.
class Recorder : public KivRDOMElement {
 public:
  explicit Recorder(std::string name = "", bool terminate = false, long classID = 0)
      : name_(std::move(name)), terminate_(terminate), classID_(classID) {}
  KivObject createAnother() override { return KivObject(new Recorder()); }
  int isOfType(long classID) override {
    return (classID_ != 0 && classID == classID_) ? 1 : KivRDOMElement::isOfType(classID);
  }
  void eventHandler(KivEvent &event) override {
    if (gJournal)
      gJournal->add(Delivery{name_, event.getActionID(), event.callingWildcards(),
                             event.callingOwner(), event.callingSubscriber(), event,
                             std::this_thread::get_id()});
    if (then) then(event);
    if (terminate_) event.terminatedBy(1);
  }
  std::function<void(KivEvent &)> then;
  std::string const &name() const { return name_; }

 private:
  std::string name_;
  bool terminate_;
  long classID_;
};

// A handle on a new recorder (kept alive by the handle).
inline KivObject recorder(std::string name, bool terminate = false, Recorder **real = nullptr) {
  Recorder *r = new Recorder(std::move(name), terminate);
  if (real) *real = r;
  return KivObject(static_cast<KivBridgeToObject *>(r));
}

class DispatcherTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    gJournal = &journal;
    kivEventClassesRegister();
    kivDispatcherClassRegister();
    kivDateClassesRegister();
    kivStreamClassesRegister();
    kivWorkerClassRegister();
    KivProcess::init();
    KivDispatcher::init();
    dispatcher = KivProcess::getDispatcher();
    ASSERT_NE(dispatcher.getRealObj(), nullptr);
  }
  void TearDown() override {
    dispatcher = KivDispatcher();
    KivProcess::setConfiguration(KivConfiguration());
    KivProcess::notifyKivDestroy();
    KivDispatcher::destroy();
    KivProcess::destroy();
    journal.clear();
    gJournal = nullptr;
    DOMTest::TearDown();  // the factory's last destroy drops the prototypes
  }

  // The text of node as the writer writes it.
  static std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
    writer.serializeAsXML(node, out);
    out.close();
    std::string bytes;
    signed char chunk[256];
    for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
      bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
    return bytes;
  }
  // The document element that the parser builds from xml (empty on error);
  // subscribing: the parser's subscribe flag.
  static KivDOMElement parse(std::string const &xml, bool subscribing = false) {
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    if (subscribing) parser.setSubscribe();
    KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
    std::vector<signed char> bytes(xml.begin(), xml.end());
    in.write(bytes.data(), 0, static_cast<long>(bytes.size()));
    in.close();
    KivDOMDocument d = parser.buildObjects(in);
    return d.getRealObj() != nullptr ? d.getDocumentElement() : KivDOMElement();
  }

  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // An element named name holding one empty child per action name.
  KivDOMElement events(std::vector<char const *> const &names) {
    KivDOMElement e = element("Events");
    for (char const *n : names) e.appendChild(element(n));
    return e;
  }
  long tag(char const *name) { return KivProcess::nameToTag(KivString(name)); }

  // A stand-in service of ID id in the process configuration.
  KivObject addService(long id, std::string name, bool terminate = false) {
    if (!services_.getRealObj()) {
      KivDOMElement configuration = element("Configuration");
      services_ = KivDOMElement(KivObject(
          static_cast<KivBridgeToObject *>(new Recorder("services", false, kivClassServices))));
      services_.setNodeID(kivClassServices);
      configuration.appendChild(services_);
      KivProcess::setConfiguration(KivConfiguration(configuration));
    }
    KivDOMElement service(KivObject(static_cast<KivBridgeToObject *>(
        new Recorder(std::move(name), terminate, kivClassService))));
    service.setNodeID(id);
    services_.appendChild(service);
    return service;
  }

  // A record as text: "marker", "owner" or the recorder's name; "+m" when
  // a subscriber's record has its marker word set, "+a" asynchronous, "+g"
  // guaranteed.
  static std::string describe(long marker, long async, long guaranteed, KivObject const *s) {
    std::string out;
    if (!s)
      out = marker ? "marker" : "empty";
    else if (s->getClassID() == kivClassDispatcher)
      out = "owner";
    else if (auto *r = dynamic_cast<Recorder *>(s->getRealKivObj()))
      out = r->name();
    else
      out = "?";
    if (s && marker) out += "+m";
    if (async) out += "+a";
    if (guaranteed) out += "+g";
    return out;
  }
  // The records of action's list as they stand (action 0: the wildcards);
  // {"none"} without a list.
  std::vector<std::string> listOf(long action) {
    KivDispatcherState *state = kivDispatcherState();
    KivSubscriberList *list = KivRDispatcher::_findSubscribers(
        state ? state->map.load(std::memory_order_acquire) : nullptr, action);
    if (!list) return {"none"};
    std::vector<std::string> out;
    KivSubscriberArray *a = kivSubscriberListTake(list);
    for (int32_t i = 0; a && i < a->count; ++i) {
      KivSubscriberRecord *r = a->records[i];
      out.push_back(describe(static_cast<long>(r->marker), static_cast<long>(r->async),
                             static_cast<long>(r->guaranteed), r->subscriber));
    }
    kivSubscriberArrayRelease(a);
    return out;
  }

  KivDispatcher dispatcher;
  Journal journal;
  KivDOMElement services_;
};

#endif
