// The dispatcher class, its start and stop, and the subscriptions: the
// copy-on-write map of subscriber lists (see events/KivRDispatcher.h).
#include <KivByteArray.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivString.h>

#include <cinttypes>
#include <cstring>
#include <new>
#include <thread>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "events/KivEventTiming.h"
#include "events/KivRDispatcher.h"

// Keeps, for each action, a list of subscriber records that publishes can read while subscriptions
// change. A map sorted by action points to the lists, each list to a counted array of counted
// records. A change takes the state's mutex, builds a new array and swaps it in; a reader holds
// the old one by a reference from kivSubscriberListTake. A new action needs a new map, and
// replaced maps stay linked until destroy, since a reader may still be searching one. init must
// come before the first subscription, as without the state those calls do nothing.
KIV_BRIDGE_DEFINE(KivDispatcher)

namespace {

constexpr uint32_t kDispatcherMagic = 0x18F43AF6u;
KivStartupRecord const kStartup = {kivLockDispatcher, kivSlotDispatcherMagic,
                                   kivSlotDispatcherCount, kDispatcherMagic, "KivDispatcher"};

enum : long {
  kivNodeElement = 7,
  kivTagAction = 0x40057,
  kivTagOwner = 0xc3a1,
  kivTagServices = 0x40029,
  kivTagKivAnyEvent = 0x400e1,
  kivTagPublishingEvent = 0x40122,
  kivTagPublishingToSubscriber = 0x40123,
};

// ---------------------------------------------------------------------------
// Allocation through the counting allocator.

void *tableAlloc(size_t size) {
  void *p = KivGlobalAlloc(KIV_SCOPE_PROCESS, static_cast<long>(size));
  // The zero fill is relied on: mapNew runs no constructor, and the reorder reads its taken flags
  // as false at first.
  if (p) std::memset(p, 0, size);
  return p;
}
void tableFree(void *p) {
  if (p) KivGlobalFree(KIV_SCOPE_PROCESS, p);
}

// There is room for at least one record, so a count of 0 is valid too. count is set to the full
// number while the slots are still empty; a caller that adds records one by one first sets it
// back.
KivSubscriberArray *arrayNew(int32_t count) {
  size_t const size = offsetof(KivSubscriberArray, records) +
                      sizeof(KivSubscriberRecord *) * static_cast<size_t>(count > 0 ? count : 1);
  void *p = tableAlloc(size);
  if (!p) return nullptr;
  KivSubscriberArray *a = new (p) KivSubscriberArray;
  a->refs.store(1, std::memory_order_relaxed);
  a->count = count;
  return a;
}

KivSubscriberMap *mapNew(int32_t count) {
  size_t const size = offsetof(KivSubscriberMap, lists) +
                      sizeof(KivSubscriberList *) * static_cast<size_t>(count > 0 ? count : 1);
  void *p = tableAlloc(size);
  if (!p) return nullptr;
  KivSubscriberMap *m = static_cast<KivSubscriberMap *>(p);
  m->count = count;
  return m;
}

// Swaps the list's array for a (null: empty) and answers the old one, whose
// reference the caller now holds. A publish that read the old array has
// counted its reference before the swap completes.
KivSubscriberArray *listSwap(KivSubscriberList *list, KivSubscriberArray *a) {
  kivSubscriberListLock(list);
  KivSubscriberArray *old = list->array.load(std::memory_order_relaxed);
  list->array.store(a, std::memory_order_release);
  kivSubscriberListUnlock(list);
  return old;
}

// The subscription flags of an event element.
void flagsOf(KivDOMElement const &e, KivWord *async, KivWord *guaranteed) {
  // A missing attribute gives 0. The mode has to match by exact case, while "TRUE" also counts for
  // guaranteed.
  KivString const mode("mode");
  KivString const sure("guaranteed");
  *async =
      (e.hasAttribute(mode) != 0 && e.getAttribute(mode).equals(KivString("Asynchronous")) != 0)
          ? 1
          : 0;
  *guaranteed =
      (e.hasAttribute(sure) != 0 && e.getAttribute(sure).equalsIgnoreCase(KivString("true")) != 0)
          ? 1
          : 0;
}

// Arrays built during a change, released once the change mutex is left
// (releasing runs subscribers' destructors, which may subscribe again).
struct Garbage {
  KivSubscriberArray *arrays[8];
  int count = 0;
  void add(KivSubscriberArray *a) {
    if (!a) return;
    if (count == 8) {
      kivSubscriberArrayRelease(a);  // more than a change makes: release at once
      return;
    }
    arrays[count++] = a;
  }
  ~Garbage() {
    for (int i = 0; i < count; ++i) kivSubscriberArrayRelease(arrays[i]);
  }
};

// A copy of src (null: empty) with room for extra more records; the
// records copied gain a reference. Null when memory runs out.
KivSubscriberArray *arrayCopy(KivSubscriberArray const *src, int32_t extra) {
  int32_t const n = src ? src->count : 0;
  KivSubscriberArray *a = arrayNew(n + extra);
  if (!a) return nullptr;
  a->count = n;
  for (int32_t i = 0; i < n; ++i) {
    a->records[i] = src->records[i];
    kivSubscriberRecordAddRef(src->records[i]);
  }
  return a;
}

void warnNoMemory(char const *what, long action) {
  kivLogf(KIV_LOG_WARNING, "KivDispatcher: out of memory, %s of action %ld left unchanged", what,
          action);
}

// The heap handle's real object, for identity.
KivRObject *realOf(KivObject const *h) { return h ? h->getRealKivObj() : nullptr; }

KivDOMElement elementOf(KivObject const *h) { return h ? KivDOMElement(*h) : KivDOMElement(); }

}  // namespace

// ---------------------------------------------------------------------------
// Records, arrays, lists.

void kivSubscriberListLock(KivSubscriberList *list) {
  // Waits with plain loads and yields, and tries the exchange again when the lock looks free. The
  // lock is held just for a pointer load or swap and a count, so waits are short; releasing
  // records under it would let destructors run inside.
  while (list->lock.exchange(true, std::memory_order_acquire)) {
    while (list->lock.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
}

void kivSubscriberListUnlock(KivSubscriberList *list) {
  list->lock.store(false, std::memory_order_release);
}

KivSubscriberRecord *kivSubscriberRecordNew(KivWord marker, KivWord async, KivWord guaranteed,
                                            KivObject const &s, KivObject const &fo,
                                            KivObject const &fp) {
  void *p = tableAlloc(sizeof(KivSubscriberRecord));
  if (!p) return nullptr;
  KivSubscriberRecord *r = new (p) KivSubscriberRecord;
  r->refs.store(1, std::memory_order_relaxed);
  r->marker = marker;
  r->async = async;
  r->guaranteed = guaranteed;
  r->subscriber = s.getRealObj() ? s.newBridge() : nullptr;
  r->objectFilter = fo.getRealObj() ? fo.newBridge() : nullptr;
  r->paramFilter = fp.getRealObj() ? fp.newBridge() : nullptr;
  r->extra = nullptr;
  // An object that was given but got no handle is a failure, as a null filter handle would
  // otherwise read as no filter. The release frees the handles that were made.
  if ((s.getRealObj() && !r->subscriber) || (fo.getRealObj() && !r->objectFilter) ||
      (fp.getRealObj() && !r->paramFilter)) {
    kivSubscriberRecordRelease(r);
    return nullptr;
  }
  return r;
}

void kivSubscriberRecordAddRef(KivSubscriberRecord *r) {
  r->refs.fetch_add(1, std::memory_order_relaxed);
}

void kivSubscriberRecordRelease(KivSubscriberRecord *r) {
  if (!r || r->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  r->marker = r->async = r->guaranteed = 0;
  // The handles are taken out of the record first: freeBridge can run a subscriber's destructor,
  // and by then the record points to none of them.
  KivObject *handles[4] = {r->subscriber, r->objectFilter, r->paramFilter, r->extra};
  r->subscriber = r->objectFilter = r->paramFilter = r->extra = nullptr;
  for (KivObject *h : handles)
    if (h) h->freeBridge();
  tableFree(r);
}

void kivSubscriberArrayAddRef(KivSubscriberArray *a) {
  a->refs.fetch_add(1, std::memory_order_relaxed);
}

void kivSubscriberArrayRelease(KivSubscriberArray *a) {
  if (!a || a->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  for (int32_t i = 0; i < a->count; ++i) kivSubscriberRecordRelease(a->records[i]);
  tableFree(a);
}

// Load and count happen under the lock that listSwap takes, so the array cannot be swapped out and
// freed between the two. The caller owns one reference and gives it back with
// kivSubscriberArrayRelease. Null means no list or an emptied one.
KivSubscriberArray *kivSubscriberListTake(KivSubscriberList *list) {
  if (!list) return nullptr;
  kivSubscriberListLock(list);
  KivSubscriberArray *a = list->array.load(std::memory_order_acquire);
  if (a) kivSubscriberArrayAddRef(a);
  kivSubscriberListUnlock(list);
  return a;
}

KivDispatcherState *kivDispatcherState() {
  return reinterpret_cast<KivDispatcherState *>(
      KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotSubscribers));
}

// ---------------------------------------------------------------------------
// The class.

KivRDispatcher::KivRDispatcher() : KivRDOMElement(kivClassDispatcher) {}

KivRDispatcher::~KivRDispatcher() = default;

KivObject KivRDispatcher::createAnother() { return KivObject(new KivRDispatcher()); }

int KivRDispatcher::isOfType(long classID) {
  return classID == kivClassDispatcher ? 1 : KivRDOMElement::isOfType(classID);
}

KivString KivRDispatcher::getCurrGroup() { return _currGroup; }

void KivRDispatcher::setCurrGroup(KivString const &group) { _currGroup = group; }

void KivRDispatcher::wildcardEventHandler(KivEvent &) {}

long KivRDispatcher::canExecute(KivDOMElement &, KivDOMElement &, KivDOMElement &) { return 1; }

// The owner record's delivery: the event's owning service.
void KivRDispatcher::eventHandler(KivEvent &event) {
  long const owner = event.getOwner();
  if (owner == 0) return;
  KivService service = KivProcess::getServiceFromID(owner);
  if (!service.getRealObj()) return;
  event.setCallingOwner();
  service.eventHandler(event);
  event.setCallingSubscriber();
}

// ---------------------------------------------------------------------------
// Start and stop.

void KivDispatcher::init() { KivRDispatcher::init(); }
void KivDispatcher::destroy() { KivRDispatcher::destroy(); }

void KivRDispatcher::init() {
  // Calls are counted, and the first one sets up the state. The start-up lock is still held when a
  // positive count comes back, so the set-up is finished before another thread gets the lock; it
  // is let go below.
  long const count = KivStartupRecordInit(kStartup, true);
  if (count == 1) {
    kivEventTimingSetUp();
    KivDispatcherState *state = new (std::nothrow) KivDispatcherState;
    if (state) {
      state->map.store(nullptr, std::memory_order_relaxed);
    } else {
      kivLogLine(KIV_LOG_ERROR, "KivDispatcher: out of memory, no subscriptions can be made");
    }
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotSubscribers, reinterpret_cast<KivWord>(state));
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotConnectionPool, 0);
    kivDeliveryStackOfThread();
  }
  if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockDispatcher);
  char line[96];
  std::snprintf(line, sizeof line,
                "Initializating KivDispatcher, invocation #%ld, for current process", count);
  KivProcess::logDebugString(line);
}

void KivRDispatcher::destroy() {
  // The last destroy frees what the first init made. A negative count returns without an unlock;
  // the other paths leave through the unlock at the end.
  long const count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  if (count == 0) {
    KivProcess::logDebugString("Destroying KivDispatcher");
    kivEventTimingFree();
    KivDispatcherState *state = kivDispatcherState();
    // The slot is cleared before the tables are freed, so a look-up from here on finds no state.
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotSubscribers, 0);
    if (state) {
      KivSubscriberMap *map = state->map.exchange(nullptr, std::memory_order_acq_rel);
      if (map) {
        // The newest map holds the lists of all older ones, as subscribePrim copies each pointer
        // over and adds one. Lists are therefore freed through this map alone, and the loop after
        // it frees the older maps without touching their lists; freeing lists per map would free
        // the same one twice.
        for (int32_t i = 0; i < map->count; ++i) {
          KivSubscriberList *list = map->lists[i];
          kivSubscriberArrayRelease(list->array.exchange(nullptr, std::memory_order_acq_rel));
          list->~KivSubscriberList();
          tableFree(list);
        }
      }
      while (map) {
        KivSubscriberMap *older = map->retired;
        tableFree(map);
        map = older;
      }
      delete state;
    }
    kivDispatcherPoolRelease();
    kivDeliveryStacksFree();
    kivDispatcherLogDropped();
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockDispatcher);
}

// ---------------------------------------------------------------------------
// Look-ups and removal.

KivSubscriberList *KivRDispatcher::_findSubscribers(KivSubscriberMap *map, long action) {
  // Binary search for the first list not less than the action, in the order of kivActionIdLess
  // that subscribePrim keeps. In a map of three, seeking the third: mid 1 is less, so lo is 2; mid
  // 2 is not less, so hi is 2 and lists[2] is compared. An action that is not listed gives null.
  if (!map) return nullptr;
  int32_t const key = static_cast<int32_t>(static_cast<uint32_t>(action));
  int32_t lo = 0, hi = map->count;
  while (lo < hi) {
    int32_t const mid = lo + (hi - lo) / 2;
    if (kivActionIdLess(map->lists[mid]->action, key))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < map->count && map->lists[lo]->action == key) return map->lists[lo];
  return nullptr;
}

namespace {

// Under the change mutex: a copy of list's array without the records that
// drop (r) selects; publishes it and answers how many went. Out of memory
// leaves the list as it was.
template <class Drop>
int listRemoveIf(KivSubscriberList *list, Garbage &garbage, Drop drop) {
  KivSubscriberArray *old = list->array.load(std::memory_order_acquire);
  if (!old) return 0;
  int32_t keep = 0;
  // drop is asked about the records twice, here to count and below to copy, and must answer the
  // same both times, or the copies would not fit the new array. With four records and one dropped,
  // the new array has three and the answer is 1.
  for (int32_t i = 0; i < old->count; ++i)
    if (!drop(i, old->records[i])) ++keep;
  if (keep == old->count) return 0;
  KivSubscriberArray *a = nullptr;
  // When no record is kept the list gets a null array and stays in the map, so a later
  // subscription finds it again.
  if (keep > 0) {
    a = arrayNew(keep);
    if (!a) {
      warnNoMemory("the removal from the subscribers", list->action);
      return 0;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < old->count; ++i) {
      if (drop(i, old->records[i])) continue;
      a->records[k++] = old->records[i];
      kivSubscriberRecordAddRef(old->records[i]);
    }
  }
  garbage.add(listSwap(list, a));
  return old->count - keep;
}

}  // namespace

void KivRDispatcher::_removeSubscriberAt(KivSubscriberList *list, long i) {
  KivDispatcherState *state = kivDispatcherState();
  if (!state || !list || i < 0) return;
  // Garbage has to be declared before the guard: locals are destroyed in reverse order, so the
  // mutex is let go before the old array is released. The index counts in the array that is
  // current under the mutex; one past its end removes nothing.
  Garbage garbage;
  std::lock_guard<std::mutex> guard(state->changes);
  listRemoveIf(list, garbage, [i](int32_t at, KivSubscriberRecord *) { return at == i; });
}

// ---------------------------------------------------------------------------
// Subscribing.

void KivRDispatcher::subscribePrim(KivObject &subscriber, KivDOMElement &event,
                                   KivFilter &objectFilter, KivFilter &paramFilter, int single) {
  KivDispatcherState *state = kivDispatcherState();
  if (!state || !event.getRealObj()) return;
  KivWord async, guaranteed;
  flagsOf(event, &async, &guaranteed);
  int32_t key;
  if (event.getNodeName().equals(KivString("KivAnyEvent")) != 0) {
    key = 0;
  } else {
    // The cast matches the one in _findSubscribers, so an ID with the top bit set, such as
    // 0x80000001, gets the same negative key in both.
    key = static_cast<int32_t>(static_cast<uint32_t>(event.getNodeID()));
    if (key == 0) {
      // Only "KivAnyEvent" names the wildcard list.
      KivByteArray name = event.getNodeName().getBytes();
      char const *text = static_cast<char *>(name);
      kivLogf(KIV_LOG_WARNING, "KivDispatcher: \"%s\" has no tag number: nothing subscribed",
              text ? text : "");
      return;
    }
  }
  KivObject const empty;
  KivObject const &fo =
      objectFilter.getRealObj() ? static_cast<KivObject const &>(objectFilter) : empty;
  KivObject const &fp =
      paramFilter.getRealObj() ? static_cast<KivObject const &>(paramFilter) : empty;
  KivWord const ownMarker = subscriber.getRealObj() ? 0 : 1;
  // Made before the change mutex: the dispatcher's singleton has a lock of
  // its own, which destroy holds around the state.
  KivDispatcher dispatcher = KivProcess::getDispatcher();

  Garbage garbage;
  std::lock_guard<std::mutex> guard(state->changes);
  KivSubscriberMap *map = state->map.load(std::memory_order_acquire);
  KivSubscriberList *list = _findSubscribers(map, key);
  if (list) {
    KivSubscriberArray *old = list->array.load(std::memory_order_acquire);
    // An existing list gains one record at its end; single has no effect here. A publish that
    // holds the old array goes on with the old records.
    KivSubscriberArray *a = arrayCopy(old, 1);
    KivSubscriberRecord *r =
        a ? kivSubscriberRecordNew(ownMarker, async, guaranteed, subscriber, fo, fp) : nullptr;
    if (!r) {
      kivSubscriberArrayRelease(a);
      warnNoMemory("a subscription", key);
      return;
    }
    a->records[a->count++] = r;
    garbage.add(listSwap(list, a));
    return;
  }

  // A new list, and a new map holding it.
  KivSubscriberArray *a;
  if (key == 0 || single != 0) {
    a = arrayNew(1);
    if (a) {
      a->count = 0;
      KivSubscriberRecord *r = kivSubscriberRecordNew(1, async, guaranteed, subscriber, fo, fp);
      if (r) a->records[a->count++] = r;
    }
    if (a && a->count != 1) {
      kivSubscriberArrayRelease(a);
      a = nullptr;
    }
  } else {
    a = arrayNew(3);
    if (a) {
      a->count = 0;
      KivObject const none;
      // Other lists start with three records: a marked one without a subscriber (the reorder makes
      // the same for a kivTagKivAnyEvent child), the dispatcher, whose eventHandler passes the
      // event to its owner, and the subscriber. A second subscription to the action makes the
      // array four long.
      KivSubscriberRecord *made[3] = {
          kivSubscriberRecordNew(1, async, guaranteed, none, none, none),
          kivSubscriberRecordNew(0, async, guaranteed, dispatcher, none, none),
          kivSubscriberRecordNew(ownMarker, async, guaranteed, subscriber, fo, fp)};
      for (KivSubscriberRecord *r : made)
        if (r) a->records[a->count++] = r;
      if (a->count != 3 || !dispatcher.getRealObj()) {
        kivSubscriberArrayRelease(a);
        a = nullptr;
      }
    }
  }
  int32_t const n = map ? map->count : 0;
  // Each allocation is tried if the one before it worked, so a null next stands for a failure of
  // any of the three, and both frees below accept null.
  void *place = a ? tableAlloc(sizeof(KivSubscriberList)) : nullptr;
  KivSubscriberMap *next = place ? mapNew(n + 1) : nullptr;
  if (!next) {
    tableFree(place);
    kivSubscriberArrayRelease(a);
    warnNoMemory("a new subscriber list", key);
    return;
  }
  list = new (place) KivSubscriberList;
  list->action = key;
  list->lock.store(false, std::memory_order_relaxed);
  list->array.store(a, std::memory_order_relaxed);
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    // k equals i until the new list is placed, so it goes in once, before the first greater
    // action. Adding B to A, C: A goes to 0; at i = 1 B is less than C, so B takes 1 and C 2. If
    // nothing was greater, or the map was empty, k still equals n after the loop and the list goes
    // last.
    if (k == i && kivActionIdLess(key, map->lists[i]->action)) next->lists[k++] = list;
    next->lists[k++] = map->lists[i];
  }
  if (k == n) next->lists[k++] = list;
  // The old map is linked here and not freed, as a reader may have loaded it just before the store
  // below.
  next->retired = map;
  next->wildcards = _findSubscribers(next, 0);
  next->publishingEvent = _findSubscribers(next, kivTagPublishingEvent);
  next->publishingToSubscriber = _findSubscribers(next, kivTagPublishingToSubscriber);
  // The release store shows the finished map and list to readers in one step, which is why the
  // stores into them before it can be relaxed or plain.
  state->map.store(next, std::memory_order_release);
}

void KivRDispatcher::subscribe(KivObject &subscriber, KivDOMElement &events,
                               KivFilter &objectFilter, KivFilter &paramFilter) {
  if (!events.getRealObj()) return;
  for (KivDOMNode child = events.getFirstChild(kivNodeElement); child.getRealObj();
       child = child.getNextSibling(kivNodeElement)) {
    KivDOMElement e(child);
    subscribePrim(subscriber, e, objectFilter, paramFilter, 0);
  }
}

void KivRDispatcher::subscribe(KivObject &subscriber, KivDOMElement &events) {
  KivFilter none;
  subscribe(subscriber, events, none, none);
}

void KivRDispatcher::subscribe(KivObject &subscriber, long action) {
  KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  if (!e.getRealObj()) return;
  // The element is given just an ID and no attributes, so the subscription is neither asynchronous
  // nor guaranteed.
  e.setNodeID(action);
  KivFilter none;
  subscribePrim(subscriber, e, none, none, 0);
}

// ---------------------------------------------------------------------------
// Unsubscribing.

void KivRDispatcher::unsubscribe(KivObject &subscriber, long action) {
  KivDispatcherState *state = kivDispatcherState();
  KivRObject *who = subscriber.getRealKivObj();
  // An empty subscriber must stop here: records without a subscriber would all match a null who
  // and be removed.
  if (!state || !who) return;
  int32_t key = static_cast<int32_t>(static_cast<uint32_t>(action));
  // The wildcard list by its name's tag.
  if (key == kivTagKivAnyEvent) key = 0;
  Garbage garbage;
  std::lock_guard<std::mutex> guard(state->changes);
  KivSubscriberList *list = _findSubscribers(state->map.load(std::memory_order_acquire), key);
  if (!list) return;
  listRemoveIf(list, garbage,
               [who](int32_t, KivSubscriberRecord *r) { return realOf(r->subscriber) == who; });
}

void KivRDispatcher::unsubscribe(KivObject &subscriber) {
  KivDispatcherState *state = kivDispatcherState();
  KivRObject *who = subscriber.getRealKivObj();
  if (!state || !who) return;
  // Each list's old array goes once the mutex is left; a batch at a time.
  for (int32_t from = 0;;) {
    Garbage garbage;
    std::lock_guard<std::mutex> guard(state->changes);
    KivSubscriberMap *map = state->map.load(std::memory_order_acquire);
    if (!map || from >= map->count) return;
    // Stops after eight replaced arrays, the room of Garbage, so that they are released outside
    // the mutex: 20 lists holding the subscriber go in batches of 8, 8 and 4. from carries over
    // between batches. If a new list is inserted before it meanwhile, the lists shift up and one
    // already done is looked at again; none is skipped, since lists do not leave the map.
    for (; from < map->count && garbage.count < 8; ++from)
      listRemoveIf(map->lists[from], garbage,
                   [who](int32_t, KivSubscriberRecord *r) { return realOf(r->subscriber) == who; });
  }
}

// ---------------------------------------------------------------------------
// Reordering.

void KivRDispatcher::changeSubscriberOrder(KivDOMElement &order) {
  KivDispatcherState *state = kivDispatcherState();
  // Rebuilds the array of each action under kivTagAction in the order of order's children, then
  // appends old subscribers that were not named. From marker, dispatcher, S1, S2 and an order of
  // S2, then owner, comes S2, dispatcher, S1: the marker without a subscriber and the dispatcher
  // return just where the order names them. Actions without a list are passed over, and one that
  // runs out of memory keeps its old array.
  if (!state || !order.getRealObj()) return;
  KivDOMElement actions = order.get(kivTagAction);
  if (!actions.getRealObj()) return;
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  KivObject const none;
  for (KivDOMNode c = actions.getFirstChild(); c.getRealObj(); c = c.getNextSibling()) {
    KivDOMElement ce(c);
    Garbage garbage;
    std::lock_guard<std::mutex> guard(state->changes);
    KivSubscriberList *list =
        _findSubscribers(state->map.load(std::memory_order_acquire), c.getNodeID());
    if (!list) continue;
    KivWord async, guaranteed;
    // The flags come from the action's element and go into all records of the new array; those of
    // the old records are not kept.
    flagsOf(ce, &async, &guaranteed);
    KivSubscriberArray *old = list->array.load(std::memory_order_acquire);
    int32_t const n = old ? old->count : 0;
    // The new order holds at most every old record, one owner and one
    // marker per order child, and every service named.
    int32_t room = n;
    // add does not check bounds, so this count has to cover each call of it. With 4 old records
    // and an order of the actions, an owner, two services and an any-event child, the room is 4 +
    // 1 + 1 + 2 + 1 = 9.
    for (KivDOMNode p = order.getFirstChild(kivNodeElement); p.getRealObj();
         p = p.getNextSibling(kivNodeElement)) {
      if (p.getNodeID() == kivTagServices)
        for (KivDOMNode v = p.getFirstChild(kivNodeElement); v.getRealObj();
             v = v.getNextSibling(kivNodeElement))
          ++room;
      else
        ++room;
    }
    KivSubscriberArray *a = arrayNew(room);
    bool *taken = a ? static_cast<bool *>(tableAlloc(static_cast<size_t>(n > 0 ? n : 1))) : nullptr;
    if (!taken) {
      kivSubscriberArrayRelease(a);
      warnNoMemory("the reorder", list->action);
      continue;
    }
    a->count = 0;
    bool failed = false;
    auto add = [&](KivWord marker, KivObject const &s, KivObject const &fo, KivObject const &fp) {
      // New records are made instead of sharing the old ones, because the flags can differ and a
      // publish may still be reading the old.
      KivSubscriberRecord *r = kivSubscriberRecordNew(marker, async, guaranteed, s, fo, fp);
      if (!r) {
        failed = true;
        return;
      }
      a->records[a->count++] = r;
    };
    auto handleOf = [](KivObject *h) -> KivObject { return h ? KivObject(*h) : KivObject(); };
    auto isService = [](KivObject *h, long id) {
      if (!h || h->isOfType(kivClassService) == 0) return false;
      return elementOf(h).getNodeID() == id;
    };
    for (KivDOMNode p = order.getFirstChild(kivNodeElement); p.getRealObj() && !failed;
         p = p.getNextSibling(kivNodeElement)) {
      long const id = p.getNodeID();
      if (id == kivTagOwner) {
        add(0, dispatcher, none, none);
      } else if (id == kivTagServices) {
        for (KivDOMNode v = p.getFirstChild(kivNodeElement); v.getRealObj() && !failed;
             v = v.getNextSibling(kivNodeElement)) {
          long const sid = v.getNodeID();
          int32_t found = -1;
          // Takes the first record of this service that is not used yet, so a service subscribed
          // twice with different filters keeps both when it is named twice. Naming a service that
          // has no record does not subscribe it.
          for (int32_t i = 0; i < n && found < 0; ++i)
            if (!taken[i] && isService(old->records[i]->subscriber, sid)) found = i;
          if (found >= 0) {
            KivSubscriberRecord *r = old->records[found];
            taken[found] = true;
            add(0, handleOf(r->subscriber), handleOf(r->objectFilter), handleOf(r->paramFilter));
            continue;
          }
          // Named again: the record made for it above, once more.
          for (int32_t i = 0; i < a->count; ++i) {
            KivSubscriberRecord *r = a->records[i];
            if (!isService(r->subscriber, sid)) continue;
            add(0, handleOf(r->subscriber), handleOf(r->objectFilter), handleOf(r->paramFilter));
            break;
          }
        }
      } else if (id == kivTagKivAnyEvent) {
        add(1, none, none, none);
      }
    }
    for (int32_t i = 0; i < n && !failed; ++i) {
      if (taken[i]) continue;
      KivSubscriberRecord *r = old->records[i];
      if (!r->subscriber) continue;
      if (r->marker != 0) {
        kivLogf(KIV_LOG_DEBUG,
                "KivDispatcher: the reorder of action %" PRId32
                " drops a subscriber of class 0x%lX that it does not name",
                list->action, r->subscriber->getClassID());
        continue;
      }
      if (r->subscriber->getClassID() == kivClassDispatcher) continue;
      add(0, handleOf(r->subscriber), handleOf(r->objectFilter), handleOf(r->paramFilter));
    }
    tableFree(taken);
    if (failed) {
      kivSubscriberArrayRelease(a);
      warnNoMemory("the reorder", list->action);
      continue;
    }
    // An emptied list is stored as a null array, as in listRemoveIf.
    if (a->count == 0) {
      kivSubscriberArrayRelease(a);
      a = nullptr;
    }
    garbage.add(listSwap(list, a));
  }
}

// ---------------------------------------------------------------------------
// The prototype.

void kivDispatcherClassRegister() {
  KivFactory::registerInternalClass(new KivDispatcher(), new KivRDispatcher());
}
