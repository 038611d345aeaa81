// The C interface: start-up and shut-down, the calling thread's errors, and
// C events, whose requests are parsed, published and answered as XML.
#include <Kiv.h>
#include <KivBinary.h>
#include <KivC.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMWriter.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "capi/KivCEvent.h"
#include "capi/KivCUtf8.h"
#include "core/KivProcessUpper.h"
#include "services/KivConfigurationServices.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"

// ---- start-up, shut-down, version ----

void KivInit(long ignored, long loggerMode, char *configurationFile) {
  Kiv::init(ignored, loggerMode, configurationFile);
}

void KivDestroy() { Kiv::destroy(); }

void KivVersion(long *major, long *minor) {
  if (major != nullptr) *major = 1;
  if (minor != nullptr) *minor = 0;
}

long KivCSessionCreate(long loggerMode) {
  KivInit(0, loggerMode, nullptr);
  return 1;
}

void KivCSessionFree(long) { KivDestroy(); }

// ---- errors ----

namespace {

bool childText(KivDOMElement &element, char const *child, KivString *out) {
  KivDOMElement c = kivElementChild(element, KivString(child));
  return c.getRealObj() != nullptr && kivElementText(c, out);
}

// The level of a registered error: its "Level" text, else the name of that
// child's first child.
KivString registeredLevel(KivDOMElement &registered) {
  KivDOMElement level = kivElementChild(registered, KivString("Level"));
  if (level.getRealObj() == nullptr) return KivString();
  KivString text;
  if (kivElementText(level, &text)) return text;
  KivDOMNode first = level.getFirstChild();
  return first.getRealObj() != nullptr ? first.getNodeName() : KivString();
}

bool isOwnField(KivDOMNode &child) {
  KivString n = child.getNodeName();
  return n.equals(KivString("ErrorId")) || n.equals(KivString("Message")) ||
         n.equals(KivString("Level"));
}

// " (Name=value, ...)" of the entry's element children that are not its
// own fields; a credential shows as "(credential)"; "" without any.
KivString detailsOf(KivDOMElement &entry) {
  KivString out("");
  int n = 0;
  for (KivDOMNode c = entry.getFirstChild(kivNodeTypeElement); c.getRealObj() != nullptr;
       c = c.getNextSibling(kivNodeTypeElement)) {
    if (isOwnField(c)) continue;
    KivString value("");
    if (c.isOfType(kivClassCredential)) {
      value = KivString("(credential)");
    } else {
      KivDOMElement e(c);
      if (!kivElementText(e, &value)) value = KivString("");
    }
    out = out + KivString(n++ == 0 ? " (" : ", ") + c.getNodeName() + KivString("=") + value;
  }
  if (n > 0) out = out + KivString(")");
  return out;
}

}  // namespace

int KivGetError(long *id, char *message, long length, int *fatal) {
  if (kivThreadErrorOK()) return 0;
  if (id != nullptr) *id = 0;
  if (message != nullptr) *message = '\0';
  if (fatal != nullptr) *fatal = 0;
  KivThread &thread = KivProcess::getCurrThread();
  KivDOMElement entry = thread.getErrorObject();
  thread.popError();
  if (entry.getRealObj() == nullptr) return 0;

  long const tag = entry.getNodeID();
  KivDOMElement registered = KivProcess::getRegisteredError(tag);
  bool const haveRegistered = registered.getRealObj() != nullptr;

  long value = tag;
  KivDOMElement ownId = kivElementChild(entry, KivString("ErrorId"));
  if (ownId.getRealObj() != nullptr && !kivElementInteger(ownId, &value)) value = 0;

  KivString level;
  if (!childText(entry, "Level", &level) && haveRegistered) level = registeredLevel(registered);

  KivString text;
  if (!childText(entry, "Message", &text)) {
    if (!haveRegistered || !childText(registered, "Message", &text)) text = entry.getNodeName();
    text = text + detailsOf(entry);
  }

  if (id != nullptr) *id = value;
  if (fatal != nullptr) *fatal = level.equalsIgnoreCase(KivString("Fatal")) ? 1 : 0;
  if (message != nullptr) kivCTextCopyUtf8(text, message, length);
  return 1;
}

// ---- C events ----

kivCEvent::kivCEvent()
    : input(KivFactory::getObjectStatic(kivClassBinary, 0L)),
      output(KivFactory::getObjectStatic(kivClassBinary, 0L)) {}

kivCEvent::~kivCEvent() {
  output = KivBinary();
  input = KivBinary();
}

void *kivCEvent::operator new(std::size_t size, std::nothrow_t const &) noexcept {
  return KivProcess::allocate(static_cast<long>(size));
}

void kivCEvent::operator delete(void *p) noexcept { KivProcess::free(p); }

kivCEvent *KivCEventCreate() {
  if (!kivCEventLibraryRunning()) return nullptr;
  kivCEvent *event = new (std::nothrow) kivCEvent();
  if (event == nullptr) return nullptr;
  if (event->input.getRealObj() == nullptr || event->output.getRealObj() == nullptr ||
      !kivCEventAdd(event)) {
    delete event;
    return nullptr;
  }
  return event;
}

void KivCEventFree(kivCEvent *event) {
  if (event == nullptr || !kivCEventRemove(event)) return;
  delete event;
}

KivIOStream *KivCEventGetInputStream(kivCEvent *event) {
  return kivCEventIsLive(event) ? &event->input : nullptr;
}

KivIOStream *KivCEventGetOutputStream(kivCEvent *event) {
  return kivCEventIsLive(event) ? &event->output : nullptr;
}

namespace {

// Offset and count that address buffer + offset ... + count - 1 within
// 32 bits.
bool rangeOk(signed char const *buffer, long offset, long count) {
  if (offset < 0 || count < 0) return false;
  if (static_cast<int64_t>(offset) + count > INT32_MAX) return false;
  return buffer != nullptr || count == 0;
}

}  // namespace

void KivCStreamWrite(KivIOStream *stream, signed char *buffer, long offset, long count) {
  if (!rangeOk(buffer, offset, count) || !kivCEventIsLiveStream(stream)) return;
  stream->write(buffer, offset, count);
}

long KivCStreamRead(KivIOStream *stream, signed char *buffer, long offset, long count) {
  if (!rangeOk(buffer, offset, count) || !kivCEventIsLiveStream(stream)) return -1;
  return stream->read(buffer, offset, count);
}

int KivCEventConfigure(kivCEvent *, int, int, int) { return kivThreadErrorOK(); }

namespace {

// Logs the calling thread's errors (all of them are this call's) and
// removes them; answers deep copies of the element children of a parse
// error among them.
std::vector<KivDOMNode> logAndClearErrors() {
  std::vector<KivDOMNode> details;
  KivThread &thread = KivProcess::getCurrThread();
  KivDOMElement stack = thread.getErrors();
  if (stack.getRealObj() == nullptr) return details;
  for (KivDOMNode e = stack.getFirstChild(kivNodeTypeElement); e.getRealObj() != nullptr;
       e = e.getNextSibling(kivNodeTypeElement)) {
    if (!e.getNodeName().equals(KivString("XMLParserError"))) continue;
    for (KivDOMNode c = e.getFirstChild(kivNodeTypeElement); c.getRealObj() != nullptr;
         c = c.getNextSibling(kivNodeTypeElement))
      details.push_back(c.cloneNode(1));
    break;
  }
  thread.logErrors();
  for (KivDOMNode first = stack.getFirstChild(); first.getRealObj() != nullptr;
       first = stack.getFirstChild())
    stack.removeChild(first);
  return details;
}

void badBody(std::vector<KivDOMNode> const &details) {
  kivThreadSetError("RPCRequestBadBody", "KivC", 163);
  KivDOMElement entry = kivThreadErrorObject();
  if (entry.getRealObj() == nullptr) return;
  for (KivDOMNode const &d : details) entry.appendChild(d);
}

KivDOMElement firstElement(KivDOMNode &node) {
  return KivDOMElement(node.getFirstChild(kivNodeTypeElement));
}

class ResponseWriter {
 public:
  explicit ResponseWriter(KivBinary &out)
      : _out(out), _writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L)) {}
  void node(KivDOMNode node) {
    if (node.getRealObj() == nullptr) return;
    if (node.isOfType(kivClassEvent) == 0) {
      _writer.serializeAsXML(node, _out);
      return;
    }
    // An event written as the node of a write puts an XML declaration
    // before itself; inside the response that would not be well-formed, so
    // it is written aside and copied without it.
    KivBinary aside(KivFactory::getObjectStatic(kivClassBinary, 0L));
    _writer.serializeAsXML(node, aside);
    aside.close();
    long const n = aside.length();
    if (n <= 0) return;
    std::vector<signed char> bytes(static_cast<size_t>(n));
    long const got = aside.read(bytes.data(), 0, n);
    if (got <= 0) return;
    static char const declaration[] = "<?xml version=\"1.0\"?>";
    long const skip = got >= static_cast<long>(sizeof declaration - 1) &&
                              std::memcmp(bytes.data(), declaration, sizeof declaration - 1) == 0
                          ? static_cast<long>(sizeof declaration - 1)
                          : 0;
    _out.write(bytes.data(), skip, got - skip);
  }
  // An event as its action element, then its object when it has one, then
  // (only with an object) its parameters when it has them.
  void parts(KivEvent &event, bool hasParameters) {
    node(event.getAction());
    if (event.hasObject() == 0) return;
    node(event.getEventObject());
    if (hasParameters) node(event.getParameters());
  }

 private:
  KivBinary &_out;
  KivDOMWriter _writer;
};

void writeResponse(KivBinary &out, KivEvent &event) {
  out.write(KivString("<?xml version=\"1.0\"?>"));
  out.write(KivString("<Response>"));
  ResponseWriter w(out);
  // The response lives in the parameters: without them there is none (and
  // hasResponse would make empty ones).
  bool const hasParameters = event.hasParameters() != 0;
  if (hasParameters && event.hasResponse() != 0) {
    w.node(event.getResponse());
  } else {
    KivDOMElement parameters = event.getParameters();
    KivDOMElement rpc =
        hasParameters ? kivElementChild(parameters, KivString("RPCResponse")) : KivDOMElement();
    KivDOMElement inner = rpc.getRealObj() != nullptr ? firstElement(rpc) : KivDOMElement();
    if (inner.getRealObj() == nullptr) {
      w.parts(event, hasParameters);
    } else if (inner.isOfType(kivClassEvent) != 0) {
      KivEvent answer(inner);
      w.parts(answer, answer.hasParameters() != 0);
    } else {
      w.node(inner);
    }
  }
  out.write(KivString("</Response>"));
  out.close();
}

}  // namespace

int KivCEventPublish(kivCEvent *event) {
  // Nothing to publish with once the library has stopped.
  if (!kivCEventIsLive(event) || !kivCEventLibraryRunning()) return 0;
  // Only this call's errors count (the parser fails on any pending one).
  KivErrorScope pending;
  // The previous response goes first, whatever this request gives.
  event->output.close();
  event->output.write(nullptr, 0, 0);
  event->input.close();

  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  KivDOMDocument doc = parser.buildObjects(event->input);
  std::vector<KivDOMNode> details;
  if (kivThreadErrorOK() == 0) details = logAndClearErrors();
  if (doc.getRealObj() == nullptr) {
    badBody(details);
    return kivThreadErrorOK();
  }
  KivDOMElement root = doc.getDocumentElement();
  KivDOMElement body = root.getRealObj() != nullptr ? firstElement(root) : KivDOMElement();
  KivDOMElement parts[3];
  if (body.getRealObj() != nullptr) parts[0] = firstElement(body);
  if (parts[0].getRealObj() == nullptr) {
    badBody(details);
    return kivThreadErrorOK();
  }
  for (int i = 1; i < 3 && parts[i - 1].getRealObj() != nullptr; ++i)
    parts[i] = KivDOMElement(parts[i - 1].getNextSibling(kivNodeTypeElement));

  KivEvent published(KivFactory::getObjectStatic(kivClassEvent, 0L, 0L));
  // No event could be made (memory ran out): nothing was published.
  if (published.getRealObj() == nullptr) return 0;
  published.setAction(parts[0]);
  if (parts[1].getRealObj() != nullptr) published.setEventObject(parts[1]);
  if (parts[2].getRealObj() != nullptr) published.setParameters(parts[2]);
  published.publish();
  writeResponse(event->output, published);
  return kivThreadErrorOK();
}
