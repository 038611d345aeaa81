// KivDispatcher: the process's event dispatcher (KivProcess::getDispatcher),
// itself an element. Every dispatcher object works on the same process-wide
// subscriptions, built by the first init and torn down by the last destroy.
//
// Subscriptions. Each action (a tag) has an ordered list of subscriber
// records: a subscriber, an optional object filter and parameters filter, and
// the way of delivery, taken from the subscribing element's attributes:
// mode="Asynchronous" (exactly) hands a deep copy to a worker thread,
// guaranteed="true" (any case) writes the event's XML form to a file in the
// current folder instead of calling the subscriber; both give asynchronous.
// The first subscription to an action makes [marker, owner, subscriber]: the
// marker stands for the wildcard subscribers (those of "KivAnyEvent"), the
// owner record for the service that owns the event. subscribe (s, events)
// subscribes s to each element child of events; subscribe (s, action) to one
// tag. The same subscriber subscribed twice receives the event twice;
// unsubscribe removes all its records (from one list, or from every list).
// An element child whose node ID is 0 other than "KivAnyEvent" subscribes
// nothing (logged). changeSubscriberOrder rebuilds lists from a
// "SubscriberOrder" element.
//
// Publishing delivers on the caller's thread, with no lock held: to the
// wildcard subscribers at the marker's place, to the owning service, to the
// subscribers in order, skipping records whose filters reject the event
// object or the parameters (as they were when the publish began), until a
// handler marks the event terminated. An action without a list goes to the
// wildcard subscribers, then to the owning service. Action 0 reaches nobody.
// The event object's publishing flag is off during the delivery and is back
// as it was afterwards. Each publish that finds a list is announced by
// "PublishingEvent" and each delivery by "PublishingToSubscriber", when
// anybody listens to them.
//
// Changes during publishes: a publish walks the records as they were when it
// began (a publish begun just before an unsubscribe may still call the
// subscriber once); nothing it walks is freed under it, and a subscriber it
// may call stays alive until it ends.
//
// Asynchronous deliveries hold their own references; an asynchronous copy
// of a stream object is not connected to the stream. Deliveries that the
// worker queue refuses or that shut-down frees unrun are counted per action
// and logged by the last destroy. waitAsyncIdle waits until none is queued
// or running.
//
// Remote publishing. publish (host, port, ev) sends ev's XML form (its
// action in element form, no flags: a validation arrives as an execution)
// as one packet-stream message to a dispatcher in another process and
// applies the reply, on the caller's thread, which it blocks until the
// reply is read: the reply's first element child replaces ev's action
// element (and its action, when it has an element child), the next two
// fill ev's object and parameters where ev has none. Before the first byte
// goes out, "TCPDispatch" is published locally with no event object and
// the connection's stream in the parameter "TcpStream" (a token:
// KivParameters::getObjectByToken); such a subscriber acts synchronously
// and keeps no handle on the stream (an asynchronous copy would mix its
// bytes into another exchange). The reply is outside input: at most
// 64 MiB, parsed untrusted (a "dt" of a local class gives a plain element),
// within 60 s of the first byte written. A publish that applies no reply
// leaves ev as it was, pushes "RemotePublishFailed" (children "Host",
// "Port" and "String", the reason) and logs a warning; a reply that does
// not parse leaves "XMLParserError" below it (so does a reply read while
// the calling thread's error stack already holds an error). Nothing is
// sent again once bytes went out: the peer may have acted.
//
// Connections are pooled per (host, port), the host text compared with
// case, one exchange per connection at a time: a publish to a peer whose
// pooled connection is busy (on another thread, or from a "TCPDispatch"
// subscriber) gets a connection of its own for that exchange. An idle
// pooled connection that the peer closed, or on which it sent unasked, is
// replaced before use; one whose exchange failed (but for a reply that does
// not parse) is closed. At most 64 are pooled (a new peer evicts the least
// recently used idle one). "{localHost}" connects to 127.0.0.1. Remote
// publishes nest at most 8 deep on one thread. The last destroy closes the
// pooled connections.
//
// The null object answers the empty results and does nothing. The bridges
// take no object lock.
#ifndef KIV_KIVDISPATCHER_H
#define KIV_KIVDISPATCHER_H

#include <KivDOMElement.h>

class KivEvent;
class KivFilter;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDispatcher_CLASS \
  (KivDispatcher, KivDOMElement, KivRDispatcher, KivRDOMElement, kivClassDispatcher, PLAIN)
#define KivDispatcher_BRIDGES(X, C)                                                             \
  X(C, void, wildcardEventHandler, (KivEvent & event), (event))                                 \
  X(C, void, publish, (KivString const &host, long port, KivEvent &event), (host, port, event)) \
  X(C, void, publish,                                                                           \
    (KivDOMElement & action, KivDOMElement & eventObject, KivDOMElement & parameters),          \
    (action, eventObject, parameters))                                                          \
  X(C, void, publish, (KivEvent & event), (event))                                              \
  X(C, long, canExecute,                                                                        \
    (KivDOMElement & action, KivDOMElement & eventObject, KivDOMElement & parameters),          \
    (action, eventObject, parameters))                                                          \
  X(C, void, subscribe,                                                                         \
    (KivObject & subscriber, KivDOMElement & events, KivFilter & objectFilter,                  \
     KivFilter & paramFilter),                                                                  \
    (subscriber, events, objectFilter, paramFilter))                                            \
  X(C, void, subscribe, (KivObject & subscriber, long action), (subscriber, action))            \
  X(C, void, subscribe, (KivObject & subscriber, KivDOMElement & events), (subscriber, events)) \
  X(C, void, subscribePrim,                                                                     \
    (KivObject & subscriber, KivDOMElement & event, KivFilter & objectFilter,                   \
     KivFilter & paramFilter, int single),                                                      \
    (subscriber, event, objectFilter, paramFilter, single))                                     \
  X(C, void, unsubscribe, (KivObject & subscriber), (subscriber))                               \
  X(C, void, unsubscribe, (KivObject & subscriber, long action), (subscriber, action))          \
  X(C, void, changeSubscriberOrder, (KivDOMElement & order), (order))                           \
  X(C, void, eventHandler, (KivEvent & event), (event))

class KivSubscriberCursor;
class KivSubscriberIterator;
class KivDeliveryStack;

class KIV_API KivDispatcher : public KivDOMElement {
  KIV_HANDLE_CLASS(KivDispatcher)

 public:
  // Start and stop of the process-wide state, counted: the first init (or
  // the first after the last destroy) builds the subscriptions, the last
  // destroy frees them, logging the asynchronous deliveries dropped per
  // action. An unmatched destroy logs a line and does nothing.
  static void init();
  static void destroy();
  // 1 once no asynchronous delivery is queued or running, 0 when ms
  // milliseconds passed first (ms < 0: no limit).
  static int waitAsyncIdle(long ms);

  // For listeners of "PublishingEvent" and "PublishingToSubscriber": the
  // objects that the meta-event's parameters name ("EventSubscribers",
  // "EventSubscriber", "EventSubscriberStack"). Valid only on the publishing
  // thread while the meta-event is delivered: null after it, on another
  // thread, for a missing, made-up or wrong-kind number, and for copies of
  // the parameters once it has ended. Not the caller's to release.
  static KivSubscriberIterator *getSubscriberIterator(KivDOMElement const &parameters);
  static KivSubscriberCursor *getSubscriberCursor(KivDOMElement const &parameters);
  static KivDeliveryStack *getDeliveryStack(KivDOMElement const &parameters);
};

KIV_BRIDGE_DECLARE(KivDispatcher)

// One subscriber record seen from outside. The handles it answers belong to
// the record (do not free them) and stay valid while the cursor lives.
// Cursors answered by first and next are the caller's: release () them.
class KIV_API KivSubscriberCursor : public KivRObject {
 public:
  // Nonzero for a position marker (no subscriber: the wildcard subscribers'
  // place) and for a record made by a reorder or a single subscription.
  virtual long isPositionMarker();
  virtual KivObject *getSubscriber();
  virtual KivObject *getObjectFilter();
  virtual KivObject *getParametersFilter();
  // Always null: the dispatcher makes no record with an extra object.
  virtual KivObject *getExtraObject();

  long getClassID() override;
  int isOfType(long classID) override;

  explicit KivSubscriberCursor(void *record);
  ~KivSubscriberCursor() override;

 private:
  void *_record;
};

// The records of one action's list, in delivery order (markers and the
// owner record included), as the list was when first was called.
class KIV_API KivSubscriberIterator : public KivRObject {
 public:
  virtual KivSubscriberCursor *first();
  virtual KivSubscriberCursor *next();

  long getClassID() override;
  int isOfType(long classID) override;

  explicit KivSubscriberIterator(void *list);
  ~KivSubscriberIterator() override;

 private:
  void *_list;
  void *_records;
  long _index;
};

// The deliveries in progress on the calling thread, outermost first (nested
// publishes included).
class KIV_API KivDeliveryStack : public KivRObject {
 public:
  virtual KivSubscriberCursor *first();
  virtual KivSubscriberCursor *next();

  long getClassID() override;
  int isOfType(long classID) override;

  KivDeliveryStack();
  ~KivDeliveryStack() override;

  // The entries, pushed and popped by the publishing thread.
  int _push(void *record);
  void _pop();
  long _size() const { return _count; }

 private:
  void **_entries;
  long _count;
  long _capacity;
  long _index;
};

#endif
