// KivRDispatcher: the real object of the dispatcher, and the process-wide
// subscriber state that every dispatcher object works on.
//
// The state (process slot 14) maps actions to subscriber lists. Lists,
// record arrays and records are copy-on-write: a change makes a new array
// (or, for a new list, a new map) under the state's change mutex and
// publishes it with release ordering; a publish takes the map and the list's
// array once and holds a counted reference on the array while it walks, so
// nothing it walks is freed or moved under it. Records never change once
// published; each holds heap handles on its subscriber and filters, freed
// with the last array that holds it. Lists stay until the last destroy.
#ifndef KIV_EVENTS_KIVRDISPATCHER_H
#define KIV_EVENTS_KIVRDISPATCHER_H

#include <KivConnectionEntry.h>
#include <KivDispatcher.h>
#include <KivString.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/KivGlobals.h"
#include "xml/KivRDOMElement.h"

// One subscriber record (seven pointer-sized fields and a count).
struct KivSubscriberRecord {
  std::atomic<int32_t> refs;
  KivWord marker;      // nonzero: with no subscriber, the wildcard list's place
  KivWord async;       // deep copy through the worker queue
  KivWord guaranteed;  // (not async) written to a file instead of delivered
  KivObject *subscriber;
  KivObject *objectFilter;
  KivObject *paramFilter;
  KivObject *extra;  // never set by the dispatcher
};

// An immutable, counted array of records.
struct KivSubscriberArray {
  std::atomic<int32_t> refs;
  int32_t count;
  KivSubscriberRecord *records[1];  // count entries
};

// One action's list: its current array (null while empty).
struct KivSubscriberList {
  int32_t action;
  std::atomic<KivSubscriberArray *> array;
  // Held for the read of array and the count of its reference, and for a
  // change's swap: a replaced array's last reference is then never dropped
  // between a publish's read and its count.
  std::atomic<bool> lock;
};

// An immutable map: lists sorted by kivActionIdLess. Maps replaced by a
// new list are kept (on the retired chain) until the last destroy.
struct KivSubscriberMap {
  KivSubscriberMap *retired;
  // The lists that every publish asks for, found once when the map is made.
  KivSubscriberList *wildcards;
  KivSubscriberList *publishingEvent;
  KivSubscriberList *publishingToSubscriber;
  int32_t count;
  KivSubscriberList *lists[1];  // count entries
};

struct KivDispatcherState {
  std::atomic<KivSubscriberMap *> map;
  std::mutex changes;  // serialises every change of the map and lists
};

// Signed order of action tags.
inline bool kivActionIdLess(int32_t a, int32_t b) { return a < b; }

KIV_INTERNAL void kivSubscriberListLock(KivSubscriberList *list);
KIV_INTERNAL void kivSubscriberListUnlock(KivSubscriberList *list);

// Records and arrays (counted).
KIV_INTERNAL void kivSubscriberRecordAddRef(KivSubscriberRecord *r);
KIV_INTERNAL void kivSubscriberRecordRelease(KivSubscriberRecord *r);
KIV_INTERNAL void kivSubscriberArrayAddRef(KivSubscriberArray *a);
KIV_INTERNAL void kivSubscriberArrayRelease(KivSubscriberArray *a);
// The list's current array with one reference more (null when empty); the
// caller releases it.
KIV_INTERNAL KivSubscriberArray *kivSubscriberListTake(KivSubscriberList *list);
// A new record on heap handles of the arguments (each may be empty), or
// null when memory runs out.
KIV_INTERNAL KivSubscriberRecord *kivSubscriberRecordNew(KivWord marker, KivWord async,
                                                         KivWord guaranteed, KivObject const &s,
                                                         KivObject const &fo, KivObject const &fp);

// The state, or null outside init ... last destroy.
KIV_INTERNAL KivDispatcherState *kivDispatcherState();

class KivOrderedSet;

class KivRDispatcher : public KivRDOMElement {
  KIV_REAL_CLASS(KivDispatcher)

 public:
  KivRDispatcher();
  ~KivRDispatcher() override;
  KivObject createAnother() override;
  int isOfType(long classID) override;

  static void init();
  static void destroy();

  // The list of an action, or null (no map, or no list).
  static KivSubscriberList *_findSubscribers(KivSubscriberMap *map, long action);
  // Removes record i from the list (nothing for an index out of range).
  static void _removeSubscriberAt(KivSubscriberList *list, long i);

  KivString getCurrGroup();
  void setCurrGroup(KivString const &group);

  // The pool of remote connections (events/KivDispatcherRemote.cpp). An
  // entry answered by getConnection is the caller's until putConnection.
  KivConnectionEntry getConnection(KivString const &host, long port);
  static void putConnection(KivConnectionEntry &entry);
  static void closeConnection(KivConnectionEntry &entry);

 protected:
  // The pool (slot 15), made on first use; null when it cannot be made.
  static KivOrderedSet *_getConnections();

 private:
  KivString _currGroup;
};

// The calling thread's delivery stack, made on first use (null when memory
// runs out); freed at the thread's exit.
KIV_INTERNAL KivDeliveryStack *kivDeliveryStackOfThread();
// The last destroy: frees every thread's stack that is not in use (one in
// use goes at its thread's exit).
KIV_INTERNAL void kivDeliveryStacksFree();
// The last destroy: one warning per action whose asynchronous deliveries
// were dropped since the previous report.
KIV_INTERNAL void kivDispatcherLogDropped();

// The last destroy: closes every idle pooled connection and releases the
// pool and the TCP client of remote publishing.
KIV_INTERNAL void kivDispatcherPoolRelease();

// Registers the dispatcher's prototype (class kivClassDispatcher, a local
// class) with the factory; start-up calls it with the other built-in classes.
KIV_INTERNAL void kivDispatcherClassRegister();

// Asynchronous deliveries. Queues a work item that calls subscriber's
// eventHandler with copy, or, with an empty subscriber, publishes copy; an
// item refused by the queue, or freed unrun at shut-down, is counted as
// dropped for the copy's action. Answers 1 when queued.
KIV_INTERNAL int kivDispatcherQueueAsync(KivEvent const &copy, KivObject const &subscriber);
// Deliveries and copies of action dropped since the process started.
KIV_INTERNAL long kivDispatcherDroppedCount(long action);

#endif
