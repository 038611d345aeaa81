// The event class: its parts, flags, owner, publishing and the
// asynchronous copy that a worker publishes.
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivParameters.h>
#include <KivProcess.h>
#include <KivString.h>

#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMWriter.h"

KIV_BRIDGE_DEFINE(KivEvent)

namespace {

enum : long {
  kivNodeElement = 7,
  kivTagEventResponse = 0x40120,
};

}  // namespace

// ---------------------------------------------------------------------------
// Creating constructors.

static KivObject kivEventNew() { return KivFactory::getObjectStatic(kivClassEvent, 0, 0L); }

KivEvent::KivEvent(KivString const &action) : KivEvent(kivEventNew()) { setAction(action); }
KivEvent::KivEvent(long action) : KivEvent(kivEventNew()) { setAction(action); }
KivEvent::KivEvent(KivString const &action, KivDOMElement const &object) : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
}
KivEvent::KivEvent(long action, KivDOMElement const &object) : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
}
KivEvent::KivEvent(KivDOMElement const &action, KivDOMElement const &object)
    : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
}
KivEvent::KivEvent(KivString const &action, KivDOMElement const &object,
                   KivDOMElement const &parameters)
    : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
  setParameters(parameters);
}
KivEvent::KivEvent(long action, KivDOMElement const &object, KivDOMElement const &parameters)
    : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
  setParameters(parameters);
}
KivEvent::KivEvent(KivDOMElement const &action, KivDOMElement const &object,
                   KivDOMElement const &parameters)
    : KivEvent(kivEventNew()) {
  setAction(action);
  setEventObject(object);
  setParameters(parameters);
}

// ---------------------------------------------------------------------------
// The real object.

KivREvent::KivREvent() : KivRDOMElement(0L), _flags(0), _actionID(0) {}

KivREvent::~KivREvent() = default;

KivObject KivREvent::createAnother() { return KivObject(new KivREvent()); }

int KivREvent::isOfType(long classID) {
  return classID == kivClassEvent ? 1 : KivRDOMElement::isOfType(classID);
}

KivDOMNode KivREvent::cloneNode(int deep) {
  KivDOMNode copy = KivRDOMElement::cloneNode(deep);
  KivREvent *event = kivDOMReal<KivREvent>(copy);
  if (event == nullptr) return copy;
  event->_actionID = _actionID;
  event->_flags = _flags & kivEventCopied;
  if (deep != 0) {
    if (_action.getRealObj() != nullptr) event->_action = KivDOMElement(_action.cloneNode(1));
    if (_object.getRealObj() != nullptr) event->_object = KivDOMElement(_object.cloneNode(1));
    if (_parameters.getRealObj() != nullptr)
      event->_parameters = KivDOMElement(_parameters.cloneNode(1));
  }
  return copy;
}

// Publishing.

namespace {

// A new action element of tag: an "Action" element in service's factory
// path holding one empty child of that tag.
KivDOMElement kivEventActionElement(KivRObject *event, long tag) {
  KivDOMElement action(event->getObject(kivClassDomElement));
  if (action.getRealObj() == nullptr) return action;
  action.setNodeName(KivString("Action"));
  action.set(tag);
  return action;
}

}  // namespace

void KivREvent::publish() {
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  if (dispatcher.getRealObj() == nullptr) return;
  KivEvent self = kivDOMHandle<KivEvent>(this);
  dispatcher.publish(self);
}

void KivREvent::validate() {
  _flags |= kivEventValidate;
  publish();
}

void KivREvent::validate(KivEvent &event) { event.validate(); }

// The asynchronous copy.

KivEvent KivREvent::_asyncCopy() {
  KivEvent copy(getObject(kivClassEvent));
  KivREvent *made = kivDOMReal<KivREvent>(copy);
  if (made == nullptr) return KivEvent();
  made->_actionID = _actionID;
  made->_flags = _flags & kivEventCopied;
  if (_object.getRealObj() != nullptr) made->_object = KivDOMElement(_object.cloneNode(1));
  if (_parameters.getRealObj() != nullptr)
    made->_parameters = KivDOMElement(_parameters.cloneNode(1));
  for (KivDOMNode child = getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling())
    copy.appendChild(child.cloneNode(1));
  return copy;
}

KivEvent kivEventAsyncCopy(KivEvent const &event) {
  KivREvent *real = kivDOMReal<KivREvent>(event);
  if (real == nullptr) return KivEvent();
  real->threadSafeMethodBegin();
  KivEvent copy = real->_asyncCopy();
  real->threadSafeMethodEnd();
  return copy;
}

int kivEventQueueAsync(KivEvent const &copy) { return kivDispatcherQueueAsync(copy, KivObject()); }

long kivEventDroppedCount(long action) { return kivDispatcherDroppedCount(action); }

void KivREvent::asyncPublish() { kivEventQueueAsync(_asyncCopy()); }

// The action.

KivDOMElement KivREvent::getAction() {
  if (_actionID != 0) _action = kivEventActionElement(this, _actionID);
  return _action;
}

long KivREvent::getActionID() { return _actionID; }

KivString KivREvent::getActionName() { return KivProcess::tagToName(_actionID); }

void KivREvent::setAction(KivString const &name) {
  _actionID = static_cast<int32_t>(static_cast<uint32_t>(KivProcess::nameToTag(name)));
}

void KivREvent::setAction(long tag) {
  _actionID = static_cast<int32_t>(static_cast<uint32_t>(tag));
}

void KivREvent::setAction(KivDOMElement const &action) {
  _action = action;
  if (action.getRealObj() == nullptr) return;
  KivDOMNode first = action.getFirstChild(kivNodeElement);
  if (first.getRealObj() != nullptr) setAction(first.getNodeID());
}

// The parts.

KivDOMElement KivREvent::getEventObject() { return _object; }

KivDOMElement KivREvent::getParameters() { return _parameters; }

KivDOMElement KivREvent::getParametersEx() {
  if (_parameters.getRealObj() == nullptr)
    _parameters = KivDOMElement(getObject(kivClassParameters));
  return _parameters;
}

KivDOMElement KivREvent::getResponse() {
  if (hasResponse() == 0) return KivDOMElement();
  return KivDOMElement(_parameters.get(kivTagEventResponse).getFirstChild());
}

void KivREvent::setEventObject(KivDOMElement const &object) {
  if (_object.getRealObj() == nullptr) _object = object;
}

void KivREvent::setParameters(KivDOMElement const &parameters) {
  if (_parameters.getRealObj() == nullptr) _parameters = parameters;
}

void KivREvent::setResponse(KivDOMElement const &response) {
  KivDOMElement parameters = getParametersEx();
  parameters.set(kivTagEventResponse, response);
}

int KivREvent::hasObject() { return _object.getRealObj() != nullptr ? 1 : 0; }

int KivREvent::hasParameters() { return _parameters.getRealObj() != nullptr ? 1 : 0; }

int KivREvent::hasResponse() {
  KivDOMElement parameters = getParametersEx();
  KivDOMElement response = parameters.get(kivTagEventResponse);
  if (response.getRealObj() == nullptr) return 0;
  return response.getFirstChild().getRealObj() != nullptr ? 1 : 0;
}

// The flags.

int KivREvent::terminated() { return (_flags & kivEventTerminated) != 0 ? 1 : 0; }
void KivREvent::terminatedBy(long) { _flags |= kivEventTerminated; }
int KivREvent::handled() { return (_flags & kivEventHandled) != 0 ? 1 : 0; }
void KivREvent::handledBy(long) { _flags |= kivEventHandled; }
int KivREvent::callingOwner() { return (_flags & kivEventCallingOwner) != 0 ? 1 : 0; }
int KivREvent::callingSubscriber() {
  return (_flags & (kivEventCallingOwner | kivEventCallingWildcards)) == 0 ? 1 : 0;
}
int KivREvent::callingWildcards() { return (_flags & kivEventCallingWildcards) != 0 ? 1 : 0; }
void KivREvent::setValidate() { _flags |= kivEventValidate; }
void KivREvent::clearValidate() { _flags &= ~static_cast<uint32_t>(kivEventValidate); }
int KivREvent::isValidate() { return (_flags & kivEventValidate) != 0 ? 1 : 0; }
void KivREvent::setValid() { _flags |= kivEventValid; }
void KivREvent::clearValid() { _flags &= ~static_cast<uint32_t>(kivEventValid); }
int KivREvent::isValid() { return (_flags & kivEventValid) != 0 ? 1 : 0; }
void KivREvent::setCallingWildcards() {
  _flags = (_flags & ~static_cast<uint32_t>(kivEventCallingOwner)) | kivEventCallingWildcards;
}
void KivREvent::setCallingOwner() {
  _flags = (_flags & ~static_cast<uint32_t>(kivEventCallingWildcards)) | kivEventCallingOwner;
}
void KivREvent::setCallingSubscriber() {
  _flags &= ~static_cast<uint32_t>(kivEventCallingOwner | kivEventCallingWildcards);
}

void KivREvent::reset() {
  _action = KivDOMElement();
  _object = KivDOMElement();
  _parameters = KivDOMElement();
  _flags = 0;
}

// The owner.

void KivREvent::setOwner(KivString const &name) { setOwner(KivProcess::nameToTag(name)); }

void KivREvent::setOwner(long serviceID) {
  if (_object.getRealObj() != nullptr)
    _object.setService(serviceID);
  else
    setService(serviceID);
}

long KivREvent::getOwner() {
  if (_object.getRealObj() != nullptr) {
    long const service = _object.getService();
    if (service != 0) return service;
  }
  return getService();
}

// The XML form read back.

void kivEventReadBack(KivEvent &event, KivDOMElement const &root) {
  KivDOMElement part(root.getFirstChild(kivNodeElement));
  if (part.getRealObj() == nullptr) return;
  event.setAction(part);
  part = KivDOMElement(part.getNextSibling(kivNodeElement));
  if (part.getRealObj() == nullptr) return;
  event.setEventObject(part);
  part = KivDOMElement(part.getNextSibling(kivNodeElement));
  if (part.getRealObj() != nullptr) event.setParameters(part);
}

// ---------------------------------------------------------------------------
// The XML form.

namespace {
// The event that kivEventWriteRequest writes on this thread.
thread_local KivREvent const *tRequestForm = nullptr;
}  // namespace

int kivEventWriteRequest(KivEvent const &event, KivDOMWriter &writer, KivIOStream &out) {
  KivREvent *real = kivDOMReal<KivREvent>(event);
  if (real == nullptr) return 0;
  KivREvent const *const outer = tRequestForm;
  tRequestForm = real;
  KivEvent node(event);
  int const written = writer.serializeAsXML(node, out);
  tRequestForm = outer;
  return written;
}

// The event prints itself whole at the start of its start tag and lets the
// writer write nothing else of it: the declaration (only as the node of the
// outermost call, since a declaration inside a document is not well-formed),
// "<Synchronous>", the action, the object or "<KivNull/>", the parameters
// and "</Synchronous>". Its flags, class and own children are not written.
int KivREvent::serializeAsXML(KivDOMWriter &writer) {
  long const phase = writer.getState();
  if (phase == kivPhaseElementProbe) return 1;
  if (phase == kivPhaseElementOpen) {
    _writeForm(writer);
    return 1;
  }
  if ((phase >= kivPhaseElementName && phase <= kivPhaseElementAfter) ||
      phase == kivPhaseElementEnd)
    return 1;
  return 0;
}

void KivREvent::_writeForm(KivDOMWriter &writer) {
  KivRDOMWriter const *real = kivDOMReal<KivRDOMWriter>(writer);
  if (real != nullptr && real->_isOutermostNode(this))
    writer.write(KivString("<?xml version=\"1.0\"?>"));
  writer.write(KivString("<Synchronous>"));
  if (tRequestForm == this && _actionID != 0) {
    // The request form: the action element that getAction would make,
    // without storing it.
    KivDOMElement action = kivEventActionElement(this, _actionID);
    writer.serializeAsXML(action);
  } else if (_action.getRealObj() != nullptr) {
    writer.serializeAsXML(_action);
  } else {
    // The name as element text, escaped: a name set by text may be any
    // text. Tag 0 has the tag dictionary's own name.
    KivDOMText name(getObject(kivClassDomText));
    name.setData(_actionID != 0 ? KivProcess::tagToName(_actionID) : KivString("NullTerminator"));
    writer.write(KivString("<Action>"));
    writer.serializeAsXML(name);
    writer.write(KivString("</Action>"));
  }
  if (_object.getRealObj() != nullptr)
    writer.serializeAsXML(_object);
  else
    writer.write(KivString("<KivNull/>"));
  if (_parameters.getRealObj() != nullptr) writer.serializeAsXML(_parameters);
  writer.write(KivString("</Synchronous>"));
}
