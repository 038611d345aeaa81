// KivREvent: the real object of an event. Its parts are handles, each
// holding one reference; the flags and the action ID are 32-bit words.
#ifndef KIV_EVENTS_KIVREVENT_H
#define KIV_EVENTS_KIVREVENT_H

#include <KivEvent.h>

#include <cstdint>

#include "xml/KivRDOMElement.h"

class KivREvent : public KivRDOMElement {
  KIV_REAL_CLASS(KivEvent)

 public:
  // The flag bits.
  enum : uint32_t {
    kivEventCallingOwner = 1,
    kivEventCallingWildcards = 2,
    kivEventTerminated = 4,
    kivEventHandled = 8,
    kivEventValidate = 16,
    kivEventValid = 32,
    // What a copy of an event keeps.
    kivEventCopied = kivEventValidate | kivEventValid,
  };

  KivREvent();
  KivREvent(KivREvent const &) = delete;
  KivREvent &operator=(KivREvent const &) = delete;
  ~KivREvent() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivDOMNode cloneNode(int deep) override;
  // The writer's hook: the event writes its own XML form.
  int serializeAsXML(KivDOMWriter &writer) override;

  // The copy that an asynchronous delivery publishes: a new event in this
  // event's service with the action ID, the validate and valid flags, and
  // deep clones of the object, the parameters and the event's own
  // children. Empty when the factory cannot make an event.
  KivEvent _asyncCopy();

 private:
  void _writeForm(KivDOMWriter &writer);

  KivDOMElement _action;
  KivDOMElement _object;
  KivDOMElement _parameters;
  uint32_t _flags;
  int32_t _actionID;
};

// The asynchronous copy of event (an empty handle for an empty or
// non-event target): the one routine that every asynchronous delivery uses.
KIV_INTERNAL KivEvent kivEventAsyncCopy(KivEvent const &event);
// Queues a worker's publish of the copy (an empty copy queues nothing);
// a refused copy is released and counted. Answers 1 when queued.
KIV_INTERNAL int kivEventQueueAsync(KivEvent const &copy);
// How many asynchronous copies of action were dropped unrun (refused by
// the queue or freed at shut-down) since the process started.
KIV_INTERNAL long kivEventDroppedCount(long action);
// Reads an event's parts back from the element children of root, in
// document order: the action element, the object, the parameters (the
// name of root plays no part; occupied parts stay).
KIV_INTERNAL void kivEventReadBack(KivEvent &event, KivDOMElement const &root);
// Writes event's XML form into out with writer, its action always in
// element form (the form getAction makes, not stored in the event). The
// writer's answer.
KIV_INTERNAL int kivEventWriteRequest(KivEvent const &event, KivDOMWriter &writer,
                                      KivIOStream &out);
// Registers the prototypes of the event, filter, parameters and collection
// classes (all value classes, built from any XML).
KIV_INTERNAL void kivEventClassesRegister();

#endif
