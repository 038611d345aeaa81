// KivEvent: the handle of an event, the one message of the system: an
// action (a tag number), an optional event object, optional parameters (an
// element whose children are the named parameters, a KivParameters when the
// event makes it) and flags. An event is itself an element.
//
// The action ID is a signed 32-bit value: setAction (long) keeps the low 32
// bits, getActionID answers them sign-extended. KivEvent (0) is ambiguous
// (it also reads as the pointer constructor): write KivEvent (0L).
//
// getAction, with a non-zero action ID, builds a new "Action" element
// holding one empty child of the action's tag each time it is called; with
// ID 0 it answers the stored action element (empty unless set). setAction
// by element stores the element and takes the ID from its first element
// child (an element holding only text leaves the ID). setEventObject and
// setParameters fill an empty slot only (reset first to replace a part);
// hasResponse makes the parameters when there are none; setResponse
// replaces the parameters' "KivEventResponse" child. terminatedBy and
// handledBy store nothing but the flag; reset empties the parts and clears
// the flags, keeping the action ID. The owner is the event object's service
// when it has a non-zero one, else the event's own; setOwner changes the
// object's service when there is an object, else the event's.
//
// publish and validate deliver on the caller's thread, holding the event's
// lock once the event is shared: a handler must not wait for another
// thread that uses the event. validate leaves the validate flag set.
// asyncPublish queues a copy (action ID, the validate and valid flags, deep
// clones of the object, the parameters and the event's own children) that a
// worker publishes; later changes to this event do not reach it. A copy
// that the queue refuses, or that shut-down frees unrun, is released and
// counted (see the dropped count of src/events). cloneNode copies the
// action ID and the validate and valid flags; deep also clones the action
// element, the object and the parameters. Events cannot be copied in place.
//
// Written by the XML writer, an event prints itself as
// <Synchronous>, the action element (or <Action> holding the action's name
// as escaped text, "NullTerminator" for action 0), the object (or
// <KivNull/>), the parameters when there are any, </Synchronous>, preceded
// by <?xml version="1.0"?> only when the event is the node the outermost
// write was asked for. The form carries no flags, no class and not the
// event's own children: read back (the root's first three element children
// as action, object and parameters) a validation arrives as an execution,
// and an event inside another element reads back as a plain "Synchronous"
// element.
//
// The null object answers 0 or an empty handle and does nothing.
#ifndef KIV_KIVEVENT_H
#define KIV_KIVEVENT_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivEvent_CLASS (KivEvent, KivDOMElement, KivREvent, KivRDOMElement, kivClassEvent, SAFE)
#define KivEvent_BRIDGES(X, C)                                               \
  X(C, void, publish, (), ())                                                \
  X(C, void, asyncPublish, (), ())                                           \
  X(C, void, validate, (), ())                                               \
  X(C, KivDOMElement, getAction, (), ())                                     \
  X(C, long, getActionID, (), ())                                            \
  X(C, KivString, getActionName, (), ())                                     \
  X(C, KivDOMElement, getEventObject, (), ())                                \
  X(C, KivDOMElement, getParameters, (), ())                                 \
  X(C, KivDOMElement, getParametersEx, (), ())                               \
  X(C, KivDOMElement, getResponse, (), ())                                   \
  X(C, void, setAction, (KivString const &name), (name))                     \
  X(C, void, setAction, (long tag), (tag))                                   \
  X(C, void, setAction, (KivDOMElement const &action), (action))             \
  X(C, void, setEventObject, (KivDOMElement const &object), (object))        \
  X(C, void, setParameters, (KivDOMElement const &parameters), (parameters)) \
  X(C, void, setResponse, (KivDOMElement const &response), (response))       \
  X(C, int, hasObject, (), ())                                               \
  X(C, int, hasParameters, (), ())                                           \
  X(C, int, hasResponse, (), ())                                             \
  X(C, int, terminated, (), ())                                              \
  X(C, void, terminatedBy, (long by), (by))                                  \
  X(C, int, handled, (), ())                                                 \
  X(C, void, handledBy, (long by), (by))                                     \
  X(C, int, callingOwner, (), ())                                            \
  X(C, int, callingSubscriber, (), ())                                       \
  X(C, int, callingWildcards, (), ())                                        \
  X(C, void, setValidate, (), ())                                            \
  X(C, void, clearValidate, (), ())                                          \
  X(C, int, isValidate, (), ())                                              \
  X(C, void, setValid, (), ())                                               \
  X(C, void, clearValid, (), ())                                             \
  X(C, int, isValid, (), ())                                                 \
  X(C, void, setCallingWildcards, (), ())                                    \
  X(C, void, setCallingOwner, (), ())                                        \
  X(C, void, setCallingSubscriber, (), ())                                   \
  X(C, void, reset, (), ())                                                  \
  X(C, void, setOwner, (KivString const &name), (name))                      \
  X(C, void, setOwner, (long serviceID), (serviceID))                        \
  X(C, long, getOwner, (), ())                                               \
  X(C, void, validate, (KivEvent & event), (event))

class KIV_API KivEvent : public KivDOMElement {
  KIV_HANDLE_CLASS(KivEvent)

 public:
  // New events made by the factory (service 0), then set part by part.
  explicit KivEvent(KivString const &action);
  explicit KivEvent(long action);
  KivEvent(KivString const &action, KivDOMElement const &object);
  KivEvent(long action, KivDOMElement const &object);
  KivEvent(KivDOMElement const &action, KivDOMElement const &object);
  KivEvent(KivString const &action, KivDOMElement const &object, KivDOMElement const &parameters);
  KivEvent(long action, KivDOMElement const &object, KivDOMElement const &parameters);
  KivEvent(KivDOMElement const &action, KivDOMElement const &object,
           KivDOMElement const &parameters);
};

KIV_BRIDGE_DECLARE(KivEvent)

#endif
