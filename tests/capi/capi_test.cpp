// The C interface as a host uses it: linked against libkiv11.so, the
// library started by KivInit with the sample configuration (the echo
// service) and the error table next to this program.
#include <KivC.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Exercises the C interface end to end: a request is written to an event's input stream, the event
// is published, and the response and the thread's errors are read back. The fixture starts the
// library and creates one event for each of its tests; the last test runs without it, to see the
// calls before the start and after the stop. Errors lie on a stack of the calling thread, so tests
// take or drain what they cause before they count again. Expected error texts come from the error
// table, not from literals, where the table defines them.
std::string const kSource = KIV_SOURCE_DIR;

// Binary mode keeps the bytes as stored, for exact comparison. A file that cannot be opened gives
// an empty string.
std::string fileText(std::string const &name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The "Message" text of an error in the table beside this program.
std::string tableMessage(char const *error) {
  // The search includes both angle brackets, so an error whose name merely begins with this one
  // does not match. The first Message after that tag is then taken as raw text, with entities left
  // as written.
  std::string const table = fileText(kSource + "/tools/khost/KivErr.xml");
  std::string const open = std::string("<") + error + ">";
  size_t at = table.find(open);
  if (at == std::string::npos) return "";
  at = table.find("<Message>", at);
  size_t const end = table.find("</Message>", at);
  // 9 is the length of "<Message>".
  return table.substr(at + 9, end - at - 9);
}

// The size is passed explicitly, so no terminating NUL goes into the stream. The cast drops const
// because the C function takes a plain pointer.
void write(kivCEvent *e, std::string const &text) {
  KivCStreamWrite(KivCEventGetInputStream(e),
                  reinterpret_cast<signed char *>(const_cast<char *>(text.data())), 0,
                  static_cast<long>(text.size()));
}

// The whole output, read in small pieces to the end.
std::string output(kivCEvent *e) {
  std::string out;
  // Far smaller than a response, so one response takes many reads and the stream has to keep its
  // position between them.
  signed char buf[7];
  long n;
  while ((n = KivCStreamRead(KivCEventGetOutputStream(e), buf, 0, sizeof buf)) > 0)
    out.append(reinterpret_cast<char *>(buf), static_cast<size_t>(n));
  // The loop would also end at 0; the end of the output has to be -1.
  EXPECT_EQ(n, -1);
  return out;
}

// One result of KivGetError: got is its return value, the rest what it stored.
struct Error {
  int got;
  long id;
  std::string message;
  int fatal;
};

// Takes the newest error off the stack. length counts message bytes without the NUL, so 1023 is
// the most that the buffer of 1024 can take.
Error takeError(long length = 1023) {
  char message[1024];
  // The -5 marks make a field that the call left alone stand out in a failed comparison.
  Error e{0, -5, "", -5};
  e.got = KivGetError(&e.id, message, length, &e.fatal);
  // The buffer is not initialised, so it is read only after the call reported an error.
  if (e.got) e.message = message;
  return e;
}

// Empties the calling thread's error stack. Tests compare the count with 0 to show that nothing
// unexpected was pushed.
int drain() {
  int n = 0;
  while (takeError().got) ++n;
  return n;
}

KivDOMElement element(char const *name) {
  KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  e.setNodeName(KivString(name));
  return e;
}

// A handler that runs a test's function on each event it receives.
class Handler : public KivRObject {
 public:
  explicit Handler(std::function<void(KivEvent &)> f) : _f(std::move(f)) {}
  void eventHandler(KivEvent &event) override { _f(event); }

 private:
  std::function<void(KivEvent &)> _f;
};

// Starts and stops the library around each test, so subscriptions made by one test do not reach
// the next.
class CInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string config = kSource + "/examples/khost.xml";
    // KivInit gets a pointer to modifiable characters, hence the local, non-const string.
    KivInit(0, 0, &config[0]);
    // Later checks count errors from an empty stack, so a start-up error has to end the test here.
    ASSERT_EQ(drain(), 0) << "start-up left errors";
    event = KivCEventCreate();
    ASSERT_NE(event, nullptr);
  }
  // GoogleTest runs this even when SetUp failed; event is then still null, which KivCEventFree
  // accepts. The event and the errors go while the library is still running.
  void TearDown() override {
    KivCEventFree(event);
    drain();
    KivDestroy();
  }
  // Subscribes a handler to action; false when the library has no
  // dispatcher to subscribe with.
  bool subscribe(char const *action, std::function<void(KivEvent &)> f) {
    KivDispatcher d = KivProcess::getDispatcher();
    if (d.getRealObj() == nullptr) return false;
    KivObject handler(new Handler(std::move(f)));
    // The filter has the shape of a request's action: an Action element with the action's name as
    // its child, as in <Action><Pong/></Action>.
    KivDOMElement a = element("Action");
    a.appendChild(element(action));
    KivFilter none;
    d.subscribe(handler, a, none, none);
    return true;
  }
  kivCEvent *event = nullptr;
};

// The rows share the fixture's event, so each also shows that nothing of the row before it is left
// in the request or the output.
TEST_F(CInterface, EventWithoutSubscriberComesBackAsItWent) {
  struct Case {
    char const *request, *response;
  } const cases[] = {
      {"<R><B><Action><Ping/></Action></B></R>",
       "<?xml version=\"1.0\"?><Response><Action><Ping/></Action></Response>"},
      // Parameters are written only together with an event object.
      {"<R><B><Action><Ping/></Action><Obj>1</Obj><P><X>2</X></P></B><Ignored/></R>",
       "<?xml version=\"1.0\"?><Response><Action><Ping/></Action><Obj>1</Obj><P><X>2</X></P>"
       "</Response>"},
      // Events among the parts print in their XML form, without a second
      // XML declaration.
      {"<R><B><Action><Ping/></Action><X dt=\"Event\"/><P dt=\"Event\"/></B></R>",
       "<?xml "
       "version=\"1.0\"?><Response><Action><Ping/></Action><Synchronous><Action>NullTerminator"
       "</Action><KivNull/></Synchronous><Synchronous><Action>NullTerminator</Action><KivNull/>"
       "</Synchronous></Response>"},
      // Text and later children are skipped; the names of root and body are free.
      {"<?xml version=\"1.0\"?>\n<Any>\n <Body> t <Action> <Ping/> </Action> <O/> </Body>\n</Any>",
       "<?xml version=\"1.0\"?><Response><Action><Ping/></Action><O/></Response>"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.request);
    write(event, c.request);
    EXPECT_EQ(KivCEventPublish(event), 1);
    EXPECT_EQ(output(event), c.response);
    EXPECT_EQ(drain(), 0);
  }
}

// Covers a root without children, a root with text only, a body without elements, a body with text
// only, and no input at all. They must fail alike, with the table's message and no details after
// it.
TEST_F(CInterface, RequestsWithoutBodyPushBadBody) {
  std::string const message = tableMessage("RPCRequestBadBody");
  // Without this check, an entry not found in the table would turn the expected message into an
  // empty string.
  ASSERT_FALSE(message.empty());
  char const *const requests[] = {"<R/>", "<R>text only</R>", "<R><B/></R>", "<R><B>text</B></R>",
                                  ""};
  for (char const *r : requests) {
    SCOPED_TRACE(r);
    write(event, r);
    EXPECT_EQ(KivCEventPublish(event), 0);
    EXPECT_EQ(output(event), "");
    Error e = takeError();
    EXPECT_EQ(e.got, 1);
    EXPECT_EQ(e.id, KivNameToTag("RPCRequestBadBody"));
    EXPECT_EQ(e.message, message);
    EXPECT_EQ(e.fatal, 0);
    // The failure pushes exactly one error.
    EXPECT_EQ(takeError().got, 0);
  }
}

// A good request goes first, so that output left over from it would show up when the bad ones are
// read.
TEST_F(CInterface, NotWellFormedAfterGoodRequest) {
  write(event, "<R><B><Action><Ping/></Action></B></R>");
  ASSERT_EQ(KivCEventPublish(event), 1);
  // An unclosed root, a wrong end tag, bytes that are not XML, and a prologue without a root
  // element.
  char const *const bad[] = {"<R><B><Action><Ping/></Action></B>", "<R><B></R>", "\x01\x02garbage",
                             "<?xml version=\"1.0\"?><?pi x?>"};
  for (char const *r : bad) {
    SCOPED_TRACE(r);
    write(event, r);
    EXPECT_EQ(KivCEventPublish(event), 0);
    signed char buf[8];
    EXPECT_EQ(KivCStreamRead(KivCEventGetOutputStream(event), buf, 0, sizeof buf), -1);
    Error e = takeError();
    EXPECT_EQ(e.id, KivNameToTag("RPCRequestBadBody"));
    // rfind with position 0 can match only at the start, so this tests for a prefix: the table's
    // message, then the opening bracket of the details.
    EXPECT_EQ(e.message.rfind(tableMessage("RPCRequestBadBody") + " (", 0), 0u) << e.message;
    EXPECT_NE(e.message.find("Line="), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("Column="), std::string::npos) << e.message;
    // The parse error itself does not reach the caller.
    EXPECT_EQ(takeError().got, 0);
  }
}

TEST_F(CInterface, EchoServiceAnswersAndRepublishingReplacesTheOutput) {
  std::string const expected = fileText(kSource + "/examples/requests/echo.expected");
  write(event, fileText(kSource + "/examples/requests/echo.xml"));
  // The second round publishes without a new write: the request is kept, and the output must be
  // the same response once, not twice.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(KivCEventPublish(event), 1);
    // The expected file ends with a line feed that the response does not have.
    EXPECT_EQ(output(event) + "\n", expected);
  }
  // A new request after a publish replaces the old one whole.
  write(event, "<R><B><Action><Ping/></Action></B></R>");
  EXPECT_EQ(KivCEventPublish(event), 1);
  EXPECT_EQ(output(event), "<?xml version=\"1.0\"?><Response><Action><Ping/></Action></Response>");
}

// An error pushed before the publish belongs to the caller: it must neither turn the result into 0
// nor be removed.
TEST_F(CInterface, PendingErrorsStayAndDoNotFailThePublish) {
  KivProcess::getCurrThread().setError(KivString("XMLParserError"), __FILE__, __LINE__);
  write(event, "<R><B><Action><Ping/></Action></B></R>");
  EXPECT_EQ(KivCEventPublish(event), 1);
  EXPECT_EQ(output(event), "<?xml version=\"1.0\"?><Response><Action><Ping/></Action></Response>");
  // Expects 0 with the error still on the stack; the last line of the test expects 1 once the
  // stack is empty.
  EXPECT_EQ(KivCEventConfigure(event, 1, 2, 3), 0);
  // A failing publish leaves its error above the older one.
  write(event, "<R/>");
  EXPECT_EQ(KivCEventPublish(event), 0);
  // Errors come off newest first, so the publish's own error precedes the one set at the start.
  EXPECT_EQ(takeError().id, KivNameToTag("RPCRequestBadBody"));
  EXPECT_EQ(takeError().id, KivNameToTag("XMLParserError"));
  EXPECT_EQ(takeError().got, 0);
  EXPECT_EQ(KivCEventConfigure(event, 0, 0, 0), 1);
}

// A handler can answer in two ways: with setResponse, or with an RPCResponse element among the
// event's parameters, whose content becomes the response.
TEST_F(CInterface, HandlerResponses) {
  // The first subscription also finds out whether there is a dispatcher; the later ones can then
  // ignore their result.
  if (!subscribe("Pong", [](KivEvent &e) { e.setResponse(element("Pong")); }))
    GTEST_SKIP() << "the library has no dispatcher";
  subscribe("Forward", [](KivEvent &e) {
    KivEvent inner(KivFactory::getObjectStatic(kivClassEvent, 0L, 0L));
    inner.setAction(KivString("Inner"));
    KivDOMElement object = element("Object");
    object.appendChild(element("Payload"));
    inner.setEventObject(object);
    KivDOMElement rpc = element("RPCResponse");
    // The inner event is not printed as an element of its own: its action and its object become
    // the children of Response.
    rpc.appendChild(inner);
    e.getParametersEx().appendChild(rpc);
  });
  subscribe("Plain", [](KivEvent &e) {
    KivDOMElement rpc = element("RPCResponse");
    rpc.appendChild(element("JustThis"));
    e.getParametersEx().appendChild(rpc);
  });
  subscribe("Fail", [](KivEvent &e) {
    KivProcess::getCurrThread().setError(KivString("IOUnknownError"), __FILE__, __LINE__);
    // Sets a response besides the error: the publish must answer 0 and still deliver the output.
    e.setResponse(element("Partial"));
  });
  struct Case {
    char const *request, *response;
    int result;
  } const cases[] = {
      {"<R><B><Action><Pong/></Action><O/></B></R>",
       "<?xml version=\"1.0\"?><Response><Pong/></Response>", 1},
      {"<R><B><Action><Forward/></Action></B></R>",
       "<?xml version=\"1.0\"?><Response><Action><Inner/></Action><Object><Payload/></Object>"
       "</Response>",
       1},
      {"<R><B><Action><Plain/></Action></B></R>",
       "<?xml version=\"1.0\"?><Response><JustThis/></Response>", 1},
      {"<R><B><Action><Fail/></Action></B></R>",
       "<?xml version=\"1.0\"?><Response><Partial/></Response>", 0},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.request);
    write(event, c.request);
    EXPECT_EQ(KivCEventPublish(event), c.result);
    EXPECT_EQ(output(event), c.response);
    if (c.result == 0) {
      // The handler's own error reaches the caller under its own name. It is taken here so that
      // the drain below can expect an empty stack.
      EXPECT_EQ(takeError().id, KivNameToTag("IOUnknownError"));
    }
    EXPECT_EQ(drain(), 0);
  }
  // Two publishes leave one response.
  write(event, cases[0].request);
  EXPECT_EQ(KivCEventPublish(event), 1);
  EXPECT_EQ(KivCEventPublish(event), 1);
  EXPECT_EQ(output(event), cases[0].response);
}

// Pushes name on the calling thread's stack with the given text children.
void push(char const *name, std::initializer_list<std::pair<char const *, char const *>> children) {
  KivThread &t = KivProcess::getCurrThread();
  t.setError(KivString(name), __FILE__, __LINE__);
  // Fetched right after setError, so the children land on the entry just pushed.
  KivDOMElement entry = t.getErrorObject();
  for (auto const &c : children) entry.set(KivString(c.first), KivString(c.second));
}

// The message has 10 characters: 4 cuts it, 10 fits exactly, 20 leaves room, and 0 and -1 leave an
// empty string.
TEST_F(CInterface, ErrorMessagesFitTheBuffer) {
  struct Case {
    long length;
    char const *written;
  } const cases[] = {{4, "0123"}, {20, "0123456789"}, {10, "0123456789"}, {0, ""}, {-1, ""}};
  for (Case const &c : cases) {
    SCOPED_TRACE(c.length);
    push("SomeError", {{"Message", "0123456789"}});
    char buf[32];
    // The filler shows how far the call wrote. For length 4 the digits fill bytes 0 to 3, the NUL
    // is byte 4, and byte 5 must still be x.
    std::memset(buf, 'x', sizeof buf);
    long id = 0;
    int fatal = 0;
    ASSERT_EQ(KivGetError(&id, buf, c.length, &fatal), 1);
    size_t const n = std::strlen(c.written);
    EXPECT_EQ(std::string(buf), c.written);
    EXPECT_EQ(buf[n + 1], 'x') << "a byte past the NUL was written";
    EXPECT_EQ(id, KivNameToTag("SomeError"));
  }
  // Null pointers are skipped; the error is still taken.
  push("SomeError", {});
  EXPECT_EQ(KivGetError(nullptr, nullptr, 10, nullptr), 1);
  // 0 here proves that the call with null pointers removed the error.
  EXPECT_EQ(KivGetError(nullptr, nullptr, 10, nullptr), 0);
}

TEST_F(CInterface, ErrorFieldsOwnRegisteredAndDetails) {
  // The entry's own ErrorId, Message and Level win over the name's tag and the table; the level is
  // matched without regard to case.
  push("Whatever", {{"ErrorId", "77"}, {"Message", "own text"}, {"Level", "fATal"}});
  Error e = takeError();
  EXPECT_EQ(e.id, 77);
  EXPECT_EQ(e.message, "own text");
  EXPECT_EQ(e.fatal, 1);

  // Registered: the table's message and level, then the details.
  push("IOMemoryError", {{"Filename", "/tmp/x"}, {"Size", "12"}});
  e = takeError();
  EXPECT_EQ(e.id, KivNameToTag("IOMemoryError"));
  // Children other than the special ones become details, in the order in which they were set.
  EXPECT_EQ(e.message, tableMessage("IOMemoryError") + " (Filename=/tmp/x, Size=12)");
  EXPECT_EQ(e.fatal, 1);

  // Not registered: the name stands for the message.
  push("NoSuchRegisteredError", {{"A", "1"}});
  e = takeError();
  EXPECT_EQ(e.message, "NoSuchRegisteredError (A=1)");
  EXPECT_EQ(e.fatal, 0);

  // A credential among the details shows no value.
  KivDOMElement credential(KivFactory::getObjectStatic(kivClassCredential, 0L));
  // Skipped when the factory gives no credential object.
  if (credential.getRealObj() != nullptr) {
    credential.setNodeName(KivString("Login"));
    push("NoSuchRegisteredError", {{"User", "ann"}});
    KivProcess::getCurrThread().getErrorObject().appendChild(credential);
    EXPECT_EQ(takeError().message, "NoSuchRegisteredError (User=ann, Login=(credential))");
  }

  // Units above 0x7F as UTF-8, never a cut character.
  unsigned short latin[] = {'c', 'a', 'f', 0xE9, 0};
  KivThread &t = KivProcess::getCurrThread();
  t.setError(KivString("SomeError"), __FILE__, __LINE__);
  t.getErrorObject().set(KivString("Message"), KivString(latin));
  EXPECT_EQ(takeError().message, "caf\xC3\xA9");
  t.setError(KivString("SomeError"), __FILE__, __LINE__);
  t.getErrorObject().set(KivString("Message"), KivString(latin));
  // The text takes 5 bytes as UTF-8, the last two for one character. A length of 4 would split it,
  // so the whole character is dropped and 3 bytes remain.
  EXPECT_EQ(takeError(4).message, "caf");
}

TEST_F(CInterface, PointersFromOutsideReachNothing) {
  signed char buf[16] = {'a', 'b', 'c'};
  KivIOStream *in = KivCEventGetInputStream(event);
  KivIOStream *out = KivCEventGetOutputStream(event);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(in, out);

  // Offsets and counts out of range write nothing and read -1.
  KivCStreamWrite(in, buf, -1, 2);
  KivCStreamWrite(in, buf, 0, -2);
  // Offset and count are valid one by one, but their sum, 0x80000010, passes the largest signed
  // 32-bit value.
  KivCStreamWrite(in, buf, 0x7FFFFFF0L, 0x20);
  KivCStreamWrite(in, nullptr, 0, 3);
  // The result is ignored; the error taken next shows that the four writes stored nothing.
  KivCEventPublish(event);
  EXPECT_EQ(takeError().id, KivNameToTag("RPCRequestBadBody"));  // the request stayed empty
  EXPECT_EQ(KivCStreamRead(out, buf, -1, 4), -1);
  EXPECT_EQ(KivCStreamRead(out, buf, 4, -1), -1);
  EXPECT_EQ(KivCStreamRead(out, nullptr, 0, 4), -1);

  // Foreign pointers: an address that is no C event, and the null event.
  int local = 0;
  // A real address, but not one that the library handed out; the calls must answer as they do for
  // null.
  kivCEvent *foreign = reinterpret_cast<kivCEvent *>(&local);
  EXPECT_EQ(KivCEventGetInputStream(foreign), nullptr);
  EXPECT_EQ(KivCEventGetOutputStream(nullptr), nullptr);
  EXPECT_EQ(KivCEventPublish(foreign), 0);
  EXPECT_EQ(KivCEventPublish(nullptr), 0);
  EXPECT_EQ(KivCStreamRead(reinterpret_cast<KivIOStream *>(&local), buf, 0, 4), -1);
  KivCStreamWrite(reinterpret_cast<KivIOStream *>(event), buf, 0, 3);  // the event, not a stream
  KivCEventFree(foreign);
  KivCEventFree(nullptr);

  // A freed event: its streams answer -1, a second free does nothing.
  kivCEvent *other = KivCEventCreate();
  ASSERT_NE(other, nullptr);
  KivIOStream *otherOut = KivCEventGetOutputStream(other);
  KivCEventFree(other);
  EXPECT_EQ(KivCStreamRead(otherOut, buf, 0, 4), -1);
  // The getter is called on a freed event, and the write must do nothing with whatever it answers.
  KivCStreamWrite(KivCEventGetInputStream(other), buf, 0, 3);
  EXPECT_EQ(KivCEventPublish(other), 0);
  KivCEventFree(other);
  // None of the rejected calls since the bad-body error may push an error of its own.
  EXPECT_EQ(drain(), 0);
}

// Uses no fixture, so the library is not running at first: the version can be read, but no event
// can be created.
TEST(CInterfaceOutside, VersionSessionsAndEventsOnlyWhileStarted) {
  long major = -1, minor = -1;
  KivVersion(&major, &minor);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  KivVersion(nullptr, &minor);
  KivVersion(&major, nullptr);

  EXPECT_EQ(KivCEventCreate(), nullptr);
  EXPECT_EQ(KivCSessionCreate(0), 1);
  // Sessions are counted: after two creates, the first free leaves the library running and the
  // second stops it.
  EXPECT_EQ(KivCSessionCreate(0), 1);
  kivCEvent *e = KivCEventCreate();
  EXPECT_NE(e, nullptr);
  KivCSessionFree(0);
  KivCEventFree(e);
  // Creating another event proves that the library survived the first free.
  EXPECT_NE(e = KivCEventCreate(), nullptr);
  KivCEventFree(e);
  // An event that outlives the library is still freed safely.
  EXPECT_NE(e = KivCEventCreate(), nullptr);
  KivCSessionFree(0);
  EXPECT_EQ(KivCEventCreate(), nullptr);
  // The event's memory belongs to a stopped library, so publishing must answer 0, and both frees
  // below must return quietly.
  EXPECT_EQ(KivCEventPublish(e), 0);
  KivCEventFree(e);
  KivCEventFree(e);
}

}  // namespace
