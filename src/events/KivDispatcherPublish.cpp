// Publishing: the order of delivery, filters, meta-events, timings, and the
// three ways of delivery (direct, asynchronous copy, guaranteed file); the
// remote form until remote publishing exists.
#include <KivByteArray.h>
#include <KivDOMElement.h>
#include <KivDate.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivString.h>
#include <KivThread.h>

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivRecordToken.h"
#include "core/KivThreadKey.h"
#include "events/KivEventTiming.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "events/KivRFilter.h"
#include "native/_KivIO.h"
#include "threads/_KivWork.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMWriter.h"

namespace {

// The first two are the actions of the meta-events; the other three tag the children of a
// meta-event's parameters that hold carrier numbers.
enum : long {
  kivTagPublishingEvent = 0x40122,
  kivTagPublishingToSubscriber = 0x40123,
  kivTagEventSubscribers = 0x40124,
  kivTagEventSubscriber = 0x40125,
  kivTagEventSubscriberStack = 0x40126,
};

// Tells the meta-events apart so that metaWanted can refuse them: a meta-event is published
// without being announced by further ones.
bool isMeta(long action) {
  return action == kivTagPublishingEvent || action == kivTagPublishingToSubscriber;
}

// ---------------------------------------------------------------------------
// The carriers of a meta-event on the publishing thread: the numbers put in
// its parameters resolve only here, and only while it is delivered.

struct Carrier {
  uint32_t token;
  uint32_t kind;
  void *object;
};

// Fixed room, shared by all nested meta-events of the thread. publishMeta puts at most two
// entries, so 24 nested ones fit; after that put gives 0 and the listener finds no object.
struct CarrierStack {
  Carrier entries[48];
  int count = 0;
};

thread_local CarrierStack tCarriers;

// Marks the height of the thread's carrier stack and drops all that was put above it at its end.
// Scopes must therefore end in the reverse order of their start, as locals do.
class CarrierScope {
 public:
  CarrierScope() : _base(tCarriers.count) {}
  ~CarrierScope() {
    while (tCarriers.count > _base) kivTokenDrop(tCarriers.entries[--tCarriers.count].token);
  }
  // The number of object as kind, 0 when none can be had.
  uint32_t put(void *object, uint32_t kind) {
    // A full stack is refused before a token is made, since a token without an entry here would
    // never be dropped.
    if (!object ||
        tCarriers.count == static_cast<int>(sizeof tCarriers.entries / sizeof tCarriers.entries[0]))
      return 0;
    uint32_t const token = kivTokenPut(object, kind);
    if (token != 0) tCarriers.entries[tCarriers.count++] = Carrier{token, kind, object};
    return token;
  }

 private:
  int _base;
};

// Null unless the number under tag belongs to an entry of this thread with the same kind. A number
// kept after its delivery, or read on another thread, thus gives null.
void *carrierGet(KivDOMElement const &parameters, long tag, uint32_t kind) {
  if (!parameters.getRealObj()) return nullptr;
  KivDOMElement child = parameters.get(tag);
  if (!child.getRealObj()) return nullptr;
  // Undoes the signed form written by publishMeta: token 0xFFFFFFFF is stored as -1 and comes back
  // as 0xFFFFFFFF, whatever the width of long.
  uint32_t const token = static_cast<uint32_t>(child.getInteger());
  if (token == 0) return nullptr;
  for (int i = tCarriers.count - 1; i >= 0; --i) {
    Carrier const &c = tCarriers.entries[i];
    if (c.token == token && c.kind == kind)
      return kivTokenGet(token, kind) == c.object ? c.object : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Asynchronous deliveries: queued or running, and dropped per action.

std::mutex gAsyncLock;
std::condition_variable gAsyncIdle;
std::atomic<long> gAsyncPending{0};  // queued or running

// The difference of the two is what the log has not told yet: total 7 with reported 5 logs 2, then
// reported becomes 7.
struct DropCount {
  uint64_t total;
  uint64_t reported;
};
// Made by the first drop; null reads as nothing dropped.
std::unordered_map<int32_t, DropCount> *gDropped = nullptr;  // under gAsyncLock

void asyncBegin() { gAsyncPending.fetch_add(1, std::memory_order_relaxed); }

void asyncEnd() {
  // fetch_sub gives the value before the subtraction, so just the call that takes the count from 1
  // to 0 goes on to wake the waiters.
  if (gAsyncPending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Under the lock: a waiter between its test and its sleep holds it.
  std::lock_guard<std::mutex> guard(gAsyncLock);
  gAsyncIdle.notify_all();
}

// Without memory for the map the drop goes uncounted. A new action's entry starts with both
// numbers at 0.
void countDropped(int32_t action) {
  std::lock_guard<std::mutex> guard(gAsyncLock);
  if (!gDropped) gDropped = new (std::nothrow) std::unordered_map<int32_t, DropCount>();
  if (gDropped) ++(*gDropped)[action].total;
}

// A worker's delivery of an asynchronous copy: the subscriber's handler, or
// (no subscriber) a publish of the copy. Freed unrun, it counts as dropped.
class KivAsyncDeliveryWork : public _KivWork {
 public:
  // The delivery counts as pending from here, before it is queued, so waitAsyncIdle also waits for
  // work that no worker has picked up. The action is kept apart because the destructor may need it
  // for the drop count.
  KivAsyncDeliveryWork(KivEvent const &copy, KivObject const &subscriber)
      : _copy(copy),
        _subscriber(subscriber),
        _action(static_cast<int32_t>(copy.getActionID())),
        _ran(false) {
    asyncBegin();
  }
  void execute() override {
    _ran = true;
    if (_subscriber.getRealObj())
      _subscriber.eventHandler(_copy);
    else
      _copy.publish();
    // The work must come from new, and whoever queued it must not touch it once it is accepted.
    // The destructor ends the pending count, on this path as on the unrun one.
    delete this;
  }
  ~KivAsyncDeliveryWork() override {
    if (!_ran) countDropped(_action);
    // The references go before the delivery counts as ended.
    _copy = KivEvent();
    _subscriber = KivObject();
    asyncEnd();
  }

 private:
  KivEvent _copy;
  KivObject _subscriber;
  int32_t _action;
  bool _ran;
};

// ---------------------------------------------------------------------------
// Guaranteed deliveries: the event's XML form in a new file of the current
// folder named by the time, written to a temporary file and renamed.

class ByteSink : public KivDOMWriterSink {
 public:
  // Gathers the whole XML in memory, so its full size is known and can be checked against what was
  // written.
  void put(unsigned char const *bytes, size_t count) override {
    bytes_.append(reinterpret_cast<char const *>(bytes), count);
  }
  std::string bytes_;
};

// Keeps the temporary names of one process apart when two threads write within the same
// millisecond.
std::atomic<unsigned long> gGuaranteedSerial{0};

// Copies the text while the byte array still lives; a null pointer gives an empty string.
std::string textOf(KivString const &s) {
  KivByteArray bytes = s.getBytes();
  char const *text = static_cast<char *>(bytes);
  return text ? std::string(text) : std::string();
}

// Nothing is returned: a failure is only logged and the publish goes on. Each file step runs only
// if those before it succeeded, and rc keeps the first error for the log line.
void publishGuaranteed(KivEvent &ev) {
  KivDate date(KivFactory::getObjectStatic(kivClassDate, 0, ev.getService()));
  if (!date.getRealObj()) {
    kivLogLine(KIV_LOG_WARNING, "KivDispatcher: guaranteed event not written (no date class)");
    return;
  }
  date.setNow();
  // A name of 20 characters with Z at index 19 has no milliseconds and grows to 24, ending in
  // ".000Z". Otherwise "05Z" would sort after "05.500Z", as 'Z' is greater than '.'.
  std::string name = textOf(date.toString());
  // Always three digits of milliseconds, so that names sort by time.
  if (name.size() == 20 && name[19] == 'Z') name.insert(19, ".000");
  ByteSink sink;
  KivDOMNode node(ev);
  kivDOMWriterWrite(node, sink);
  char temporary[160];
  std::snprintf(temporary, sizeof temporary, ".%s.%ld.%lu.tmp", name.c_str(),
                KivProcess::getProcessID(),
                gGuaranteedSerial.fetch_add(1, std::memory_order_relaxed));
  _KivIOFile file{};
  long rc = _KivIOFileOpen(temporary, KIV_IO_MODE_WRITE | KIV_IO_MODE_CREATE | KIV_IO_MODE_NEW_ONLY,
                           &file, 0, 0600);
  if (rc == KIV_IO_OK) {
    size_t written = 0;
    rc = kivIOFileWriteAt(&file, 0, sink.bytes_.size(), sink.bytes_.data(), &written);
    // A short write without an error code must count as a failure too, or a cut-off event would
    // get its final name.
    if (rc == KIV_IO_OK && written != sink.bytes_.size()) rc = KIV_IO_DISK_FULL;
    if (rc == KIV_IO_OK) rc = _KivIOFileFlush(&file);
    // Closed whatever happened before, so the handle is not lost; its error counts only if there
    // was none earlier.
    long const closed = _KivIOFileClose(&file);
    if (rc == KIV_IO_OK) rc = closed;
    if (rc != KIV_IO_OK) {
      _KivIODeleteFile(temporary);
    } else {
      // A taken name gets "-1", "-2", ...: the rename never replaces.
      std::string target = name;
      // Goes on only while the rename is denied and the target exists; any other error ends it.
      // The first round tries the plain name, the second "-1", and round 10000 tries "-9999" and
      // is the last.
      for (int n = 1;; ++n) {
        rc = _KivIORename(temporary, target.c_str());
        if (rc != KIV_IO_ACCESS_DENIED || _KivIOExists(target.c_str()) != KIV_IO_OK || n > 9999)
          break;
        target = name + "-" + std::to_string(n);
      }
      if (rc != KIV_IO_OK) _KivIODeleteFile(temporary);
      // The log line below then names the last target tried.
      name = target;
    }
  }
  if (rc != KIV_IO_OK)
    kivLogf(KIV_LOG_WARNING, "KivDispatcher: guaranteed event not written to \"%s\" (error 0x%lX)",
            name.c_str(), rc);
}

// ---------------------------------------------------------------------------
// Delivery.

// The event's own operations: on its real object directly, inside one
// thread-safe section for the whole publish (as the event's publish holds
// it), else through the handle.
class EventAccess {
 public:
  // _real is null when the event is no real object of this library; then no section is entered and
  // the calls go through the handle.
  explicit EventAccess(KivEvent &ev) : _ev(ev), _real(kivDOMReal<KivREvent>(ev)) {
    if (_real) _real->threadSafeMethodBegin();
  }
  ~EventAccess() {
    if (_real) _real->threadSafeMethodEnd();
  }
  // A copy would end the thread-safe section a second time.
  EventAccess(EventAccess const &) = delete;
  EventAccess &operator=(EventAccess const &) = delete;

// Defines one forwarding method per operation, choosing between the real object and the handle at
// each call.
#define KIV_EVENT_ACCESS_(Ret, name) \
  Ret name() { return _real ? _real->name() : _ev.name(); }
  KIV_EVENT_ACCESS_(KivDOMElement, getEventObject)
  KIV_EVENT_ACCESS_(KivDOMElement, getParameters)
  KIV_EVENT_ACCESS_(long, getActionID)
  KIV_EVENT_ACCESS_(long, getOwner)
  KIV_EVENT_ACCESS_(long, getService)
  KIV_EVENT_ACCESS_(int, terminated)
  KIV_EVENT_ACCESS_(int, hasObject)
  KIV_EVENT_ACCESS_(int, hasParameters)
  KIV_EVENT_ACCESS_(void, setCallingWildcards)
  KIV_EVENT_ACCESS_(void, setCallingOwner)
  KIV_EVENT_ACCESS_(void, setCallingSubscriber)
#undef KIV_EVENT_ACCESS_

  KivEvent &handle() { return _ev; }

 private:
  KivEvent &_ev;
  KivREvent *_real;
};

// One object serves one publish. run sets _action, _map and _stack, which the other methods read,
// so they may be called only from within run.
class Publisher {
 public:
  explicit Publisher(KivEvent &ev) : _ev(ev), _access(ev) {}
  void run();

 private:
  void toWildcards(KivDOMNode const &object, KivDOMNode const &parameters);
  void deliver(KivSubscriberRecord *r);
  bool passes(KivSubscriberRecord *r, KivDOMNode const &object, KivDOMNode const &parameters);
  bool metaWanted(KivSubscriberList *list);
  void announceList(KivSubscriberList *list);
  void announceDelivery(KivSubscriberRecord *r);
  void publishMeta(long metaAction, long tag, uint32_t kind, void *object);

  KivEvent &_ev;
  EventAccess _access;
  long _action = 0;
  KivSubscriberMap *_map = nullptr;
  // Null when the thread can have no stack; deliveries then go on without being recorded.
  KivDeliveryStack *_stack = nullptr;
  // -1 is not asked yet, 0 no, 1 yes.
  int _ownerNamesService = -1;  // asked once per publish
};

// A filter given as a plain element (read from XML without its class)
// filters by its content like a filter object.
bool filterPasses(KivObject const *filter, KivDOMNode const &target) {
  if (filter->isOfType(kivClassFilter) != 0) return KivFilter(*filter).passes(target) != 0;
  return kivFilterPasses(KivDOMNode(*filter), target) != 0;
}

bool Publisher::passes(KivSubscriberRecord *r, KivDOMNode const &object,
                       KivDOMNode const &parameters) {
  // A missing filter lets everything pass; with both present, both must pass.
  if (r->objectFilter && !filterPasses(r->objectFilter, object)) return false;
  if (r->paramFilter && !filterPasses(r->paramFilter, parameters)) return false;
  return true;
}

// A meta-event is made only when somebody would receive it: its action has
// records, wildcard subscribers exist, or its owner (the published event's
// service) names a service.
bool Publisher::metaWanted(KivSubscriberList *list) {
  // Without this, announcing a meta-event would publish another meta-event, and so on without end.
  if (isMeta(_action)) return false;
  // Only looks whether an array is there and takes no reference, since the records themselves are
  // not read.
  for (KivSubscriberList *l : {list, _map->wildcards})
    if (l && l->array.load(std::memory_order_acquire)) return true;
  if (_ownerNamesService < 0) {
    long const service = _access.getService();
    _ownerNamesService =
        service != 0 && KivProcess::getServiceFromID(service).getRealObj() != nullptr ? 1 : 0;
  }
  return _ownerNamesService == 1;
}

// The nested publish runs to its end on this thread before carriers goes out of scope, so the
// numbers resolve for its direct listeners. An asynchronous copy handled by a worker finds
// nothing. If either object cannot be made, the meta-event is skipped and the outer publish
// continues.
void Publisher::publishMeta(long metaAction, long tag, uint32_t kind, void *object) {
  KivEvent meta(KivFactory::getObjectStatic(kivClassEvent, 0, 0L));
  KivDOMElement parameters(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  if (!meta.getRealObj() || !parameters.getRealObj()) return;
  meta.setAction(metaAction);
  meta.setEventObject(_ev);
  CarrierScope carriers;
  uint32_t const own = carriers.put(object, kind);
  uint32_t const stack = carriers.put(_stack, kivClassDeliveryStack);
  parameters.set(tag, static_cast<long>(static_cast<int32_t>(own)));
  parameters.set(kivTagEventSubscriberStack, static_cast<long>(static_cast<int32_t>(stack)));
  meta.setParameters(parameters);
  Publisher(meta).run();
}

// Asks metaWanted first, so the usual publish without listeners allocates nothing. The reference
// taken here keeps the iterator alive until the meta-event is delivered.
void Publisher::announceList(KivSubscriberList *list) {
  if (!metaWanted(_map->publishingEvent)) return;
  KivSubscriberIterator *it = new (std::nothrow) KivSubscriberIterator(list);
  if (!it) return;
  it->addRef();
  publishMeta(kivTagPublishingEvent, kivTagEventSubscribers, kivClassSubscriberIterator, it);
  it->release();
}

void Publisher::announceDelivery(KivSubscriberRecord *r) {
  if (!metaWanted(_map->publishingToSubscriber)) return;
  KivSubscriberCursor *c = new (std::nothrow) KivSubscriberCursor(r);
  if (!c) return;
  c->addRef();
  publishMeta(kivTagPublishingToSubscriber, kivTagEventSubscriber, kivClassSubscriberCursor, c);
  c->release();
}

// The record must have a subscriber; the callers see to that. The announcement falls within the
// measured time and comes before the push, so its listeners see the stack without this record. If
// both flags are set, async wins over guaranteed.
void Publisher::deliver(KivSubscriberRecord *r) {
  KivEventTimingMark mark;
  kivEventTimingStart(_action, &mark);
  announceDelivery(r);
  // Popping after a failed push would remove the entry of an outer delivery, hence the flag.
  bool const pushed = _stack && _stack->_push(r) != 0;
  if (r->async != 0) {
    // Only queues the work, so the record leaves the stack without waiting for the handler. A
    // failure to queue does not stop the publish.
    kivDispatcherQueueAsync(kivEventAsyncCopy(_ev), *r->subscriber);
  } else if (r->guaranteed != 0) {
    publishGuaranteed(_ev);
  } else {
    // The object's own handler, as the object's plain bridge calls it.
    KivBridgeToObject *target = r->subscriber->getRealObj();
    if (target && kivIsRealObject(target))
      static_cast<KivRObject *>(target)->eventHandler(_ev);
    else
      r->subscriber->eventHandler(_ev);
  }
  if (pushed) _stack->_pop();
  kivEventTimingEnd(&mark);
}

void Publisher::toWildcards(KivDOMNode const &object, KivDOMNode const &parameters) {
  KivSubscriberList *wildcards = _map->wildcards;
  if (!wildcards) return;
  _access.setCallingWildcards();
  // The loop walks the array taken here, not the list, and holds its reference until the release
  // below.
  KivSubscriberArray *a = kivSubscriberListTake(wildcards);
  for (int32_t i = 0; a && i < a->count; ++i) {
    KivSubscriberRecord *r = a->records[i];
    if (!passes(r, object, parameters)) continue;
    if (r->subscriber) deliver(r);
    // Leaves only the loop: the calling state must still be set back below, and run asks
    // terminated again for its own loop.
    if (_access.terminated() != 0) break;
  }
  kivSubscriberArrayRelease(a);
  _access.setCallingSubscriber();
}

// Without a list for the action, the wildcards come first and then the owner, unless the event was
// terminated. With a list, wildcards are called only at a marker and the owner is not called at
// all. Action 0 delivers nothing.
void Publisher::run() {
  // (Asked first: an empty part is not copied.)
  KivDOMElement const object =
      _access.hasObject() != 0 ? _access.getEventObject() : KivDOMElement();
  // The object's publishing is off for the delivery, then as it was.
  bool const restore = object.getRealObj() && object.disablePublish() != 0;
  _action = _access.getActionID();
  KivDispatcherState *state = _action != 0 ? kivDispatcherState() : nullptr;
  if (state) {
    // No subscription yet: an empty map (the owner may still be called).
    static KivSubscriberMap const kEmpty{};
    _map = state->map.load(std::memory_order_acquire);
    // Lets everything below use _map without a null test.
    if (!_map) _map = const_cast<KivSubscriberMap *>(&kEmpty);
    _stack = kivDeliveryStackOfThread();
    // Filters see the parameters as they are now, all along the publish.
    KivDOMNode const parameters =
        _access.hasParameters() != 0 ? KivDOMNode(_access.getParameters()) : KivDOMNode();
    KivSubscriberList *list = KivRDispatcher::_findSubscribers(_map, _action);
    if (!list) {
      toWildcards(object, parameters);
      long const owner = _access.terminated() == 0 ? _access.getOwner() : 0;
      KivService service = owner != 0 ? KivProcess::getServiceFromID(owner) : KivService();
      if (service.getRealObj()) {
        KivObject const none;
        // A temporary record, so that the owner's call gets the same announcement, stack entry and
        // timing as a subscriber's.
        KivSubscriberRecord *r = kivSubscriberRecordNew(0, 0, 0, service, none, none);
        if (r) {
          _access.setCallingOwner();
          deliver(r);
          _access.setCallingSubscriber();
          kivSubscriberRecordRelease(r);
        }
      }
    } else {
      // Comes before the array is taken, so a change that a listener makes to this list during the
      // announcement still counts for this publish.
      announceList(list);
      KivSubscriberArray *a = kivSubscriberListTake(list);
      for (int32_t i = 0; a && i < a->count; ++i) {
        KivSubscriberRecord *r = a->records[i];
        if (!passes(r, object, parameters)) continue;
        // Records A, marker, B give the order A, all wildcards, B. A record with neither
        // subscriber nor marker is passed over.
        if (r->subscriber)
          deliver(r);
        else if (r->marker != 0)
          toWildcards(object, parameters);
        if (_access.terminated() != 0) break;
      }
      kivSubscriberArrayRelease(a);
    }
  }
  if (restore) object.enablePublish();
}

}  // namespace

// ---------------------------------------------------------------------------
// The operations.

void KivRDispatcher::publish(KivEvent &event) { Publisher(event).run(); }

// The three arguments are also results: they are read back from the event after delivery, so
// changes made by handlers reach the caller. If no event can be made they stay as they were.
void KivRDispatcher::publish(KivDOMElement &action, KivDOMElement &eventObject,
                             KivDOMElement &parameters) {
  KivEvent event(getObject(kivClassEvent));
  if (!event.getRealObj()) return;
  event.setAction(action);
  event.setEventObject(eventObject);
  event.setParameters(parameters);
  publish(event);
  parameters = event.getParameters();
  eventObject = event.getEventObject();
  action = event.getAction();
}

// Gives 1 once the work is accepted, else 0. A null copy gives 0 without counting as a drop.
int kivDispatcherQueueAsync(KivEvent const &copy, KivObject const &subscriber) {
  if (!copy.getRealObj()) return 0;
  KivAsyncDeliveryWork *work = new (std::nothrow) KivAsyncDeliveryWork(copy, subscriber);
  if (!work) {
    countDropped(static_cast<int32_t>(copy.getActionID()));
    return 0;
  }
  if (KivProcess::setWork(work) == 1) return 1;
  // The destructor counts the drop, as the work never ran; counting it here as well would count it
  // twice.
  delete work;
  return 0;
}

// All drops of the action so far, whether logged or not.
long kivDispatcherDroppedCount(long action) {
  std::lock_guard<std::mutex> guard(gAsyncLock);
  if (!gDropped) return 0;
  auto found = gDropped->find(static_cast<int32_t>(action));
  return found == gDropped->end() ? 0 : static_cast<long>(found->second.total);
}

void kivDispatcherLogDropped() {
  struct Line {
    int32_t action;
    uint64_t count;
  };
  // Lines are collected under the lock and logged after it: should naming or logging lead to a
  // drop on this thread, countDropped would wait for a lock the thread already holds.
  std::vector<Line> lines;
  {
    std::lock_guard<std::mutex> guard(gAsyncLock);
    if (!gDropped) return;
    for (auto &entry : *gDropped) {
      uint64_t const fresh = entry.second.total - entry.second.reported;
      if (fresh == 0) continue;
      entry.second.reported = entry.second.total;
      lines.push_back(Line{entry.first, fresh});
    }
  }
  for (Line const &line : lines) {
    std::string name = textOf(KivProcess::tagToName(line.action));
    // An action without a name is logged by its number.
    if (name.empty()) name = std::to_string(line.action);
    kivLogf(KIV_LOG_WARNING, "KivDispatcher: %" PRIu64 " asynchronous event(s) of %s dropped",
            line.count, name.c_str());
  }
}

// A negative ms waits without limit, 0 only tests, and a positive one waits at most that long. 0
// is returned when deliveries are still pending at the end.
int KivDispatcher::waitAsyncIdle(long ms) {
  std::unique_lock<std::mutex> guard(gAsyncLock);
  auto idle = [] { return gAsyncPending.load(std::memory_order_acquire) == 0; };
  // Not for use inside an asynchronous delivery: that one counts as pending until its handler
  // returns, so this wait would never end.
  if (ms < 0) {
    gAsyncIdle.wait(guard, idle);
    return 1;
  }
  return gAsyncIdle.wait_for(guard, std::chrono::milliseconds(ms), idle) ? 1 : 0;
}

// The pointer is not counted for the caller, and announceList releases its own reference after the
// meta-event; a listener that keeps it longer needs its own.
KivSubscriberIterator *KivDispatcher::getSubscriberIterator(KivDOMElement const &parameters) {
  return static_cast<KivSubscriberIterator *>(
      carrierGet(parameters, kivTagEventSubscribers, kivClassSubscriberIterator));
}

KivSubscriberCursor *KivDispatcher::getSubscriberCursor(KivDOMElement const &parameters) {
  return static_cast<KivSubscriberCursor *>(
      carrierGet(parameters, kivTagEventSubscriber, kivClassSubscriberCursor));
}

// Both kinds of meta-event carry the stack. Null also comes back when the publishing thread had
// none.
KivDeliveryStack *KivDispatcher::getDeliveryStack(KivDOMElement const &parameters) {
  return static_cast<KivDeliveryStack *>(
      carrierGet(parameters, kivTagEventSubscriberStack, kivClassDeliveryStack));
}
