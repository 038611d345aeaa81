// The thread object's error stack: the element "ErrorStack", made on the
// first setError, whose first child is the newest error; its formatter; and
// the thread's scratch element. Only the owning thread touches them (raisers
// reach the stack through KivProcess::getCurrThread), so nothing here locks.
#include <KivByteArray.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>

#include "core/KivProcessUpper.h"
#include "threads/KivRThread.h"
#include "xml/KivProcessValues.h"
#include "xml/KivRDOMWriter.h"

namespace {

void logLine(KivString const &line) {
  KivByteArray bytes = line.getBytes();
  char const *text = static_cast<char *>(bytes);
  KivProcess::logDebugString(text != nullptr ? text : "");
}

// The level of a registered error: the text of its "Level" child, else the
// name of that child's first child; "Default" without a "Level" child.
KivString levelOf(KivDOMElement &registered) {
  KivDOMElement level = kivElementChild(registered, KivString("Level"));
  if (level.getRealObj() == nullptr) return KivString("Default");
  KivString text;
  if (kivElementText(level, &text)) return text;
  KivDOMNode first = level.getFirstChild();
  return first.getRealObj() != nullptr ? first.getNodeName() : KivString("");
}

}  // namespace

void kivThreadSetError(char const *name, char const *source, long line) {
  KivProcess::getCurrThread().setError(KivString(name), source, line);
}

void kivThreadSetErrorText(char const *name, char const *child, char const *text,
                           char const *source, long line) {
  KivThread &t = KivProcess::getCurrThread();
  t.setError(KivString(name), source, line);
  KivDOMElement entry = t.getErrorObject();
  if (entry.getRealObj() != nullptr)
    kivElementSetChildText(entry, KivString(child), KivString(text));
}

int kivThreadErrorOK() {
  KivThread &t = KivProcess::getCurrThread();
  return t.getRealObj() == nullptr ? 1 : t.errorOK();
}

KivDOMElement kivThreadErrorObject() { return KivProcess::getCurrThread().getErrorObject(); }

// The stack, made on first use (the element class through this object, so
// in its service); false when it can't be made.
static bool haveStack(KivRThread *t) {
  if (t->_errorStack.getRealObj() != nullptr) return true;
  KivDOMElement stack(t->getObject(static_cast<long>(kivClassDomElement)));
  if (stack.getRealObj() == nullptr) return false;
  stack.setNodeName(KivString("ErrorStack"));
  t->_errorStack = stack;
  return true;
}

// Pushes a new entry as the first child. No size limit, no test for repeats.
static void push(KivDOMElement &stack, KivDOMElement entry) {
  if (entry.getRealObj() != nullptr) stack.insert(entry, 0);
}

void KivRThread::setError(KivString const &name, char const *, long) {
  if (!haveStack(this)) return;
  KivDOMDocument doc = _errorStack.getOwnerDocument();
  push(_errorStack, doc.createElement(name));
}

void KivRThread::setError(long errorID, char const *, long) {
  if (!haveStack(this)) return;
  KivDOMDocument doc = _errorStack.getOwnerDocument();
  push(_errorStack, doc.createElement(errorID));
}

int KivRThread::errorOK() { return getErrorID() == 0 ? 1 : 0; }

long KivRThread::getErrorID() {
  if (_errorStack.getRealObj() == nullptr) return 0;
  KivDOMNode first = _errorStack.getFirstChild();
  return first.getRealObj() != nullptr ? first.getNodeID() : 0;
}

KivString KivRThread::getErrorName() {
  if (_errorStack.getRealObj() == nullptr) return KivString();
  KivDOMNode first = _errorStack.getFirstChild();
  return first.getRealObj() != nullptr ? first.getNodeName() : KivString();
}

KivDOMElement KivRThread::getErrorObject() {
  if (_errorStack.getRealObj() == nullptr) return KivDOMElement();
  return KivDOMElement(_errorStack.getFirstChild());
}

void KivRThread::popError() {
  if (_errorStack.getRealObj() == nullptr) return;
  KivDOMNode first = _errorStack.getFirstChild();
  if (first.getRealObj() != nullptr) _errorStack.removeChild(first);
}

void KivRThread::clearErrors() {
  // An entry with ID 0 ends the stack: it and what lies below it stay.
  while (getErrorID() != 0) popError();
}

KivDOMElement KivRThread::getErrors() { return _errorStack; }

void KivRThread::logErrors() {
  // Every call announces itself: "LogError", no event object, no parameters.
  KivEvent announce(KivFactory::getObjectStatic(kivClassEvent, 0, 0L));
  if (announce.getRealObj() != nullptr) {
    announce.setAction(KivString("LogError"));
    announce.publish();
  }
  if (_errorStack.getRealObj() == nullptr || !_errorStack.hasChildNodes()) return;
  KivProcess::logDebugString("Unexpected Error:");
  for (KivDOMNode entry = _errorStack.getFirstChild(); entry.getRealObj() != nullptr;
       entry = entry.getNextSibling())
    _formatError(KivDOMElement(entry));
}

void KivRThread::_formatError(KivDOMElement entry) {
  KivDOMElement registered = KivProcess::getRegisteredError(entry.getNodeID());
  if (registered.getRealObj() != nullptr) {
    KivString localName;
    KivDOMElement local = kivElementChild(registered, KivString("LocalName"));
    if (local.getRealObj() == nullptr || !kivElementText(local, &localName))
      localName = registered.getNodeName();
    KivString service = KivProcess::tagToName(registered.getService());
    if (service.length() == 0) service = KivString("(unknown service)");
    logLine(KivString("\t-- ") + localName + KivString(" (level ") + levelOf(registered) +
            KivString("), service owning error=") + service);
    KivDOMElement message = kivElementChild(registered, KivString("Message"));
    if (message.getRealObj() != nullptr) {
      KivString text;
      kivElementText(message, &text);
      logLine(KivString("\t\t") + text);
    }
  } else {
    logLine(KivString("\t-- ") + entry.getNodeName() + KivString("(unregistered error)"));
  }
  // The entry as XML, written by a new writer into text of its own.
  logLine(KivString("\t\tDetails: ") + kivDOMWriterText(entry));
}

KivDOMElement KivRThread::getXMLData() {
  if (_xmlData.getRealObj() == nullptr)
    _xmlData = KivDOMElement(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  return _xmlData;
}
