// Remote publishing against fake peers on loopback: the request's bytes,
// the reply read back, the pool (one connection per host and port, dead
// ones replaced, bounded), bad replies, nesting and closeConnection.
#include <Kiv.h>
#include <KivBinary.h>
#include <KivConnectionEntry.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivParameters.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTCPStream.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "events/KivDispatcherRemote.h"
#include "events/KivRDispatcher.h"
#include "events/RemotePeer.h"
#include "net/KivTCPStreamInternals.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"

using remote_peer::FakePeer;

namespace {

// The action the writer prints as GetList, and the one a reply naming GetList resolves to. The
// tests' other actions get their ids from nameToTag.
constexpr long kGetList = 0x40073L;
constexpr long kTCPDispatch = 0x400b1L;
constexpr long kTcpStream = 0x40060L;

// Narrows each unit to one char, so comparisons hold for text whose units fit in a byte, as the
// names and reasons here do.
std::string str(KivString const &s) {
  std::string out;
  for (long i = 0; i < s.length(); ++i) out += static_cast<char>(s.charAt(i));
  return out;
}

// A subscriber that runs a function.
class Hook : public KivRDOMElement {
 public:
  // The function usually captures locals of a test body by reference. TearDown unsubscribes after
  // those locals are gone, so nothing may publish the hooked action in between.
  explicit Hook(std::function<void(KivEvent &)> fn) : fn_(std::move(fn)) {}
  // A copy made this way carries no function, which is why eventHandler tests fn_ before calling
  // it.
  KivObject createAnother() override { return KivObject(new Hook(nullptr)); }
  void eventHandler(KivEvent &event) override {
    if (fn_) fn_(event);
  }

 private:
  std::function<void(KivEvent &)> fn_;
};

class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiv::init(0, 0);
    dispatcher = KivProcess::getDispatcher();
    ASSERT_NE(dispatcher.getRealObj(), nullptr);
  }
  // The order matters: the hooks are unsubscribed while the dispatcher still runs, and the handles
  // are dropped before Kiv::destroy ends the library. The limits go back to zeros last, so a small
  // pool or short timeout set by one test does not reach the next.
  void TearDown() override {
    for (KivObject &h : hooks_) dispatcher.unsubscribe(h);
    hooks_.clear();
    KivProcess::getCurrThread().clearErrors();
    dispatcher = KivDispatcher();
    Kiv::destroy();
    kivRemoteSetLimits(0, 0, 0);
  }

  KivDOMElement element(char const *name) {
    KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    e.setNodeName(KivString(name));
    return e;
  }
  long tag(char const *name) { return KivProcess::nameToTag(KivString(name)); }
  // The writer's text of node.
  static std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
    writer.serializeAsXML(node, out);
    out.close();
    std::string bytes;
    signed char chunk[256];
    // Reads until the count is zero or negative, so text longer than the 256-byte chunk is
    // gathered over several reads.
    for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
      bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
    return bytes;
  }
  // Keeps the same handle that was subscribed, because TearDown needs it to unsubscribe.
  void hook(long action, std::function<void(KivEvent &)> fn) {
    KivObject h(static_cast<KivBridgeToObject *>(new Hook(std::move(fn))));
    dispatcher.subscribe(h, action);
    hooks_.push_back(h);
  }
  void publish(char const *host, long port, KivEvent &event) {
    dispatcher.publish(KivString(host), port, event);
  }
  // The failure's reason on top of the error stack ("" when none).
  std::string reason() {
    KivThread &t = KivProcess::getCurrThread();
    // A nonzero errorOK means no error is pending. The error is looked at but not removed, so a
    // test that goes on after a failure must call clearErrors, or the next reason() reports the
    // old one.
    if (t.errorOK() != 0) return "";
    // An unrelated error gets a prefix, so it can match neither an expected reason nor the empty
    // text that means success.
    if (str(t.getErrorName()) != "RemotePublishFailed") return "other: " + str(t.getErrorName());
    return str(t.getErrorObject().get(KivString("String")).getString());
  }
  void clearErrors() { KivProcess::getCurrThread().clearErrors(); }
  KivRDispatcher *real() { return kivDOMReal<KivRDispatcher>(dispatcher); }

  KivDispatcher dispatcher;

 private:
  std::vector<KivObject> hooks_;
};

// The request for GetList with an empty Item object. The action travels as a child element here,
// while the writer prints the event's own action as text, <Action>GetList</Action>.
std::string const kRequest =
    "<?xml version=\"1.0\"?><Synchronous><Action><GetList/></Action><Item/></Synchronous>";

// ---------------------------------------------------------------------------
// The exchange.

TEST_F(Remote, RequestBytesAndTheTCPDispatchHookBeforeThem) {
  // Atomic because the peer's script sets it while the hook reads it on the publishing side.
  std::atomic<int> received{0};
  std::string raw;
  FakePeer peer([&](int fd, int) {
    std::string payload;
    remote_peer::readMessage(fd, payload, &raw);
    received = 1;
  });  // then closes unanswered
  int hooked = 0;
  hook(kTCPDispatch, [&](KivEvent &e) {
    ++hooked;
    EXPECT_EQ(e.getActionID(), kTCPDispatch);
    EXPECT_EQ(e.getEventObject().getRealObj(), nullptr);
    EXPECT_EQ(received.load(), 0) << "before the peer's first byte";
    KivObject s = KivParameters::getObjectByToken(e.getParameters(), kTcpStream);
    EXPECT_NE(s.isOfType(kivClassTCPPacketStream), 0);
  });
  KivEvent ev(kGetList, element("Item"));
  // Text of the event before publishing. Comparing it again afterwards shows that a failed publish
  // left no trace in the event.
  std::string const before = write(ev);
  EXPECT_NE(before.find("<Action>GetList</Action>"), std::string::npos) << before;
  LogCapture log;
  publish("127.0.0.1", peer.port(), ev);
  // The script fills raw, so the peer is stopped before raw is compared.
  peer.stop();
  EXPECT_EQ(hooked, 1);
  // Two little-endian 32-bit words come before the payload: 1, then the length, 0x52 = 82, which
  // is the size of kRequest. The explicit count of 8 is needed because the literal contains NUL
  // bytes that would otherwise end it at once.
  std::string const expected = std::string("\x01\x00\x00\x00\x52\x00\x00\x00", 8) + kRequest;
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(kRequest.size(), 82u);
  EXPECT_EQ(write(ev), before) << "nothing stored in the event";
  EXPECT_EQ(reason(), "connection ended before the reply");
  EXPECT_EQ(log.count("failed: connection ended before the reply"), 1);
}

TEST_F(Remote, ReplyFillsTheActionAndOnlyEmptySlots) {
  FakePeer peer(remote_peer::answering([](std::string const &request) {
    return request.find("Ping") != std::string::npos
               ? std::string("<R><Action><Ping/></Action><KivNull/></R>")
               : std::string("<R>\n <Action><GetList/></Action> <X/><Y/></R>");
  }));
  // The event starts with an object but no parameters. From the reply, X belongs to the object
  // slot, which is taken, so it is dropped; Y goes to the empty parameters slot. The line break
  // and spaces between the elements do not count as slots.
  KivDOMElement object = element("O");
  KivEvent ev(tag("Other"), object);
  publish("127.0.0.1", peer.port(), ev);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(ev.getActionID(), kGetList);
  // Compares the real objects, not their text, so replacing the object with an equal one would
  // fail too.
  EXPECT_EQ(ev.getEventObject().getRealObj(), object.getRealObj());
  EXPECT_EQ(str(ev.getParameters().getNodeName()), "Y");

  // Here the object slot is empty, so the element named KivNull is stored as an ordinary object
  // instead of being read as no object.
  KivEvent ping(tag("Ping"));
  publish("127.0.0.1", peer.port(), ping);
  EXPECT_EQ(reason(), "");
  ASSERT_NE(ping.getEventObject().getRealObj(), nullptr);
  EXPECT_EQ(str(ping.getEventObject().getNodeName()), "KivNull");
  // Both publishes went to the same host text and port, so the second reused the first one's
  // connection.
  EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(Remote, LocalClassInTheReplyIsAPlainElement) {
  FakePeer peer(remote_peer::answering(
      [](std::string const &) { return "<R><Action><A/></Action><O dt=\"File\"/></R>"; }));
  KivEvent ev(tag("Q"));
  publish("127.0.0.1", peer.port(), ev);
  EXPECT_EQ(reason(), "");
  // The reply's dt attribute names the File class, but the object built from it must have the
  // plain element class: a peer cannot make this side create a file object.
  KivDOMElement object = ev.getEventObject();
  ASSERT_NE(object.getRealObj(), nullptr);
  EXPECT_EQ(object.getClassID(), kivClassDomElement);
  EXPECT_EQ(object.isOfType(kivClassFile), 0);
}

// ---------------------------------------------------------------------------
// The pool.

std::string const kOk = "<R><Action><Done/></Action></R>";

TEST_F(Remote, OneConnectionPerHostTextAndPort) {
  FakePeer p(remote_peer::answering([](std::string const &) { return kOk; }));
  FakePeer q(remote_peer::answering([](std::string const &) { return kOk; }));
  // The pool compares host text exactly, case included. These five publishes use three texts, so p
  // accepts three connections; the last localhost finds its entry again although LOCALHOST came
  // between.
  for (char const *host : {"127.0.0.1", "127.0.0.1", "localhost", "LOCALHOST", "localhost"}) {
    KivEvent ev(tag("E"));
    publish(host, p.port(), ev);
    EXPECT_EQ(reason(), "") << host;
    EXPECT_EQ(ev.getActionID(), tag("Done"));
  }
  // The same host text with another port is a separate entry: three for p and one for q make a
  // pool of four.
  KivEvent ev(tag("E"));
  publish("127.0.0.1", q.port(), ev);
  EXPECT_EQ(p.accepted(), 3);
  EXPECT_EQ(q.accepted(), 1);
  EXPECT_EQ(kivRemotePoolSize(), 4);

  // The placeholder is resolved to a host text not used above, which adds a fourth connection to p
  // and a fifth entry. The second publish with it finds that entry, so the counts do not rise
  // again.
  KivString local("{localHost}");
  KivEvent viaName(tag("E"));
  dispatcher.publish(local, p.port(), viaName);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(str(local), "{localHost}") << "the caller's host is left as it was";
  dispatcher.publish(local, p.port(), viaName);
  EXPECT_EQ(p.accepted(), 4);
  EXPECT_EQ(kivRemotePoolSize(), 5);
}

TEST_F(Remote, NobodyListeningPoolsNothingAndTheNextPublishTriesAgain) {
  // Takes a port from a short-lived peer and releases it at the end of the block, which gives a
  // port number with no listener.
  unsigned short port;
  {
    FakePeer taken([](int, int) {});
    port = taken.port();
  }
  KivEvent ev(kGetList, element("Item"));
  std::string const before = write(ev);
  LogCapture log;
  publish("127.0.0.1", port, ev);
  EXPECT_EQ(reason(), "no connection");
  EXPECT_EQ(write(ev), before);
  // A failed connect must not leave an entry behind, or the publish further down would find a dead
  // one.
  EXPECT_EQ(kivRemotePoolSize(), 0);
  EXPECT_EQ(
      log.count("Remote publish to 127.0.0.1:" + std::to_string(port) + " failed: no connection"),
      1);
  clearErrors();
  // Listens on the very port that just refused. The same event can be published again because the
  // failure left it unchanged.
  FakePeer peer(remote_peer::answering([](std::string const &) { return kOk; }), port);
  ASSERT_EQ(peer.port(), port);
  publish("127.0.0.1", port, ev);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(ev.getActionID(), tag("Done"));
  EXPECT_EQ(kivRemotePoolSize(), 1);
}

TEST_F(Remote, PeerThatClosedIsReplacedBeforeSending) {
  // Counts requests, not connections, because the waiting loop below may itself cause a new
  // connection.
  std::atomic<int> requests{0};
  FakePeer peer([&](int fd, int) {
    std::string request;
    if (!remote_peer::readMessage(fd, request)) return;
    ++requests;
    remote_peer::writeMessage(fd, kOk);
  });  // one exchange per connection
  for (int i = 0; i < 3; ++i) {
    KivEvent ev(tag("E"));
    publish("127.0.0.1", peer.port(), ev);
    EXPECT_EQ(reason(), "") << i;
    EXPECT_EQ(ev.getActionID(), tag("Done"));
    // The peer's close reaches this side before the next publish looks.
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until this side can see the peer's close. The loop borrows the pooled entry and looks
    // at its stream; getConnection may already have replaced a dead one, which shows as an extra
    // accepted connection and also ends the wait. The deadline keeps a close that never shows from
    // hanging the test.
    while (peer.accepted() == i + 1 && requests.load() == i + 1 &&
           std::chrono::steady_clock::now() < end) {
      KivConnectionEntry e = real()->getConnection(KivString("127.0.0.1"), peer.port());
      bool const open = (kivTcpPacketStreamState(e.getStream()) & kivTcpPacketOpen) != 0 &&
                        e.getStream().peek(0, 1) != 0;
      // The entry goes back before the loop is left. While it was still in use, the next publish
      // would have to open a connection of its own.
      KivRDispatcher::putConnection(e);
      if (!open || peer.accepted() > i + 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Three publishes, three requests: a replaced connection must not cause an event to be sent
  // twice.
  EXPECT_EQ(requests.load(), 3) << "each event sent once";
}

TEST_F(Remote, FullPoolEvictsTheLeastRecentlyUsedIdleEntry) {
  // Room for two entries. Publishing to a, b and c in turn makes the third publish push out a's
  // entry, the one unused for longest.
  kivRemoteSetLimits(0, 0, 2);
  // Declared before the peer whose script sets it, so it is destroyed after that peer.
  std::atomic<bool> firstClosed{false};
  FakePeer a([&](int fd, int) {
    std::string request;
    while (remote_peer::readMessage(fd, request, nullptr, 30000))
      remote_peer::writeMessage(fd, kOk);
    // Reached when readMessage fails, which is how a's script notices that its connection was
    // closed.
    firstClosed = true;
  });
  FakePeer b(remote_peer::answering([](std::string const &) { return kOk; }));
  FakePeer c(remote_peer::answering([](std::string const &) { return kOk; }));
  for (unsigned short port : {a.port(), b.port(), c.port()}) {
    KivEvent ev(tag("E"));
    publish("127.0.0.1", port, ev);
    EXPECT_EQ(reason(), "");
  }
  EXPECT_EQ(kivRemotePoolSize(), 2);
  auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!firstClosed && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(firstClosed.load());
}

TEST_F(Remote, CloseConnectionRemovesOnlyThePooledEntry) {
  FakePeer peer(remote_peer::answering([](std::string const &) { return kOk; }));
  KivEvent ev(tag("E"));
  publish("127.0.0.1", peer.port(), ev);
  ASSERT_EQ(kivRemotePoolSize(), 1);
  // An entry of its own (the pooled one is in use) is not the pool's.
  KivConnectionEntry pooled = real()->getConnection(KivString("127.0.0.1"), peer.port());
  // The pooled entry is still lent out, so this call returns a separate entry that never joins the
  // pool.
  KivConnectionEntry own = real()->getConnection(KivString("127.0.0.1"), peer.port());
  EXPECT_NE(own.getRealObj(), pooled.getRealObj());
  KivRDispatcher::closeConnection(own);
  EXPECT_EQ(kivRemotePoolSize(), 1);
  KivRDispatcher::putConnection(own);
  EXPECT_EQ(kivTcpPacketStreamState(own.getStream()), 0) << "closed after its exchange";
  // In use: removed, and closed by its putConnection.
  KivRDispatcher::closeConnection(pooled);
  EXPECT_EQ(kivRemotePoolSize(), 0);
  EXPECT_NE(kivTcpPacketStreamState(pooled.getStream()), 0);
  KivRDispatcher::putConnection(pooled);
  EXPECT_EQ(kivTcpPacketStreamState(pooled.getStream()), 0);
}

// ---------------------------------------------------------------------------
// Bad replies.

TEST_F(Remote, BadRepliesLeaveTheEventAsItWasAndSayWhy) {
  // One bad first answer and what it must lead to. In the first case the length bytes 00 80 00 00
  // are little-endian 32768, one more than the largest packet allowed.
  struct Case {
    char const *name;
    std::function<void(int fd)> answer;  // after the request was read
    // Seconds and bytes, with 0 where the case sets no limit of its own. The oversized reply is 3
    // + 4993 + 4 = 5000 bytes against a limit of 1000. kivRemoteSetLimits takes these two in the
    // opposite order.
    long timeout, limit;
    char const *reason;
    // True where the reply arrived as a complete message and just its XML was bad: the stream is
    // then at a message boundary and can carry another exchange.
    bool pooled;  // the connection stays
  } const cases[] = {
      {"header over 32767",
       [](int fd) { remote_peer::sendAll(fd, "\x01\x00\x00\x00\x00\x80\x00\x00", 8); }, 0, 0,
       "connection ended before the reply", false},
      {"10 of 40 bytes",
       [](int fd) {
         // The header promises 40 bytes but 10 follow before the script returns and the connection
         // closes.
         std::string h = remote_peer::header(1, 40) + "0123456789";
         remote_peer::sendAll(fd, h.data(), h.size());
       },
       0, 0, "connection ended before the reply", false},
      {"closed", [](int) {}, 0, 0, "connection ended before the reply", false},
      {"silence", [](int fd) { remote_peer::waitForClose(fd, 20000); }, 1, 0, "no reply within 1 s",
       false},
      {"5000 bytes over 1000",
       [](int fd) { remote_peer::writeMessage(fd, "<R>" + std::string(4993, 'x') + "</R>"); }, 0,
       1000, "reply larger than 1000 bytes", false},
      {"cut XML",
       [](int fd) {
         remote_peer::writeMessage(fd, "<R><Action>");
         // Holds the peer's end open, so that the connection staying in the pool depends on the
         // publishing side alone.
         remote_peer::waitForClose(fd, 20000);
       },
       0, 0, "reply does not parse", true},
      {"300 levels",
       [](int fd) {
         std::string deep;
         // The tags are balanced, so the parse fails because of the depth, not because of
         // malformed text.
         for (int i = 0; i < 300; ++i) deep += "<a>";
         for (int i = 0; i < 300; ++i) deep += "</a>";
         remote_peer::writeMessage(fd, deep);
         remote_peer::waitForClose(fd, 20000);
       },
       0, 0, "reply does not parse", true},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    kivRemoteSetLimits(c.limit, c.timeout, 0);
    std::atomic<int> requests{0};
    FakePeer peer([&](int fd, int n) {
      std::string request;
      if (!remote_peer::readMessage(fd, request)) return;
      ++requests;
      // Connection 0 gets the bad answer. Later ones are answered well, so the follow-up publish
      // can prove that the peer is reachable again.
      if (n == 0) {
        c.answer(fd);
        return;
      }
      // Later connections answer properly.
      remote_peer::writeMessage(fd, kOk);
      remote_peer::waitForClose(fd, 20000);
    });
    KivEvent ev(kGetList, element("Item"));
    std::string const before = write(ev);
    LogCapture log;
    auto const start = std::chrono::steady_clock::now();
    publish("127.0.0.1", peer.port(), ev);
    auto const took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reason(), c.reason);
    EXPECT_EQ(write(ev), before);
    EXPECT_EQ(log.count("Remote publish to"), 1);
    // The silent peer holds on far longer than the 1 s timeout, so returning within 3 s shows that
    // the timeout ended the wait.
    if (c.timeout == 1) {
      EXPECT_LT(took, std::chrono::seconds(3));
    }
    KivThread &t = KivProcess::getCurrThread();
    if (c.pooled) {
      // The publish failure lies on top of the parser's own error; removing it uncovers the cause.
      t.popError();
      EXPECT_EQ(str(t.getErrorName()), "XMLParserError");
    }
    clearErrors();
    EXPECT_EQ(kivRemotePoolSize(), c.pooled ? 1 : 0);
    if (!c.pooled) {
      // The next publish connects anew and succeeds.
      KivEvent next(tag("E"));
      publish("127.0.0.1", peer.port(), next);
      EXPECT_EQ(reason(), "");
      EXPECT_EQ(next.getActionID(), tag("Done"));
      EXPECT_EQ(peer.accepted(), 2);
    }
    clearErrors();
    Kiv::destroy();  // closes the pooled connection: the peer's scripts end
    peer.stop();
    // The next case, and TearDown after the last one, need a running library and a dispatcher
    // handle taken from it.
    Kiv::init(0, 0);
    dispatcher = KivProcess::getDispatcher();
  }
}

// ---------------------------------------------------------------------------
// Nesting.

TEST_F(Remote, TCPDispatchHookPublishingToTheSamePeer) {
  FakePeer peer(remote_peer::answering([](std::string const &request) {
    return request.find("Inner") != std::string::npos ? "<R><Action><InnerDone/></Action></R>"
                                                      : "<R><Action><Done/></Action></R>";
  }));
  KivEvent inner(tag("Inner"));
  int depth = 0;
  hook(kTCPDispatch, [&](KivEvent &) {
    // The inner publish fires this hook again. depth is never lowered, so the second call returns
    // at once and there is a single nested publish.
    if (depth++ > 0) return;
    dispatcher.publish(KivString("127.0.0.1"), peer.port(), inner);
  });
  KivEvent ev(tag("Outer"));
  publish("127.0.0.1", peer.port(), ev);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(ev.getActionID(), tag("Done"));
  EXPECT_EQ(inner.getActionID(), tag("InnerDone"));
  // The outer publish holds the pooled connection while its hook runs, so the inner one opens a
  // second. That one is closed after its exchange, which leaves one entry in the pool.
  EXPECT_EQ(peer.accepted(), 2);
  EXPECT_EQ(kivRemotePoolSize(), 1);
}

TEST_F(Remote, PublishingFromEveryTCPDispatchStopsAtDepthNine) {
  FakePeer peer(remote_peer::answering([](std::string const &) { return kOk; }));
  int depth = 0, deepest = 0;
  std::vector<std::string> reasons;
  hook(kTCPDispatch, [&](KivEvent &) {
    ++depth;
    deepest = depth > deepest ? depth : deepest;
    KivEvent again(tag("Again"));
    dispatcher.publish(KivString("127.0.0.1"), peer.port(), again);
    // Just the innermost hook sees a failure. The outer publish is level 1 and its hook publishes
    // level 2; the hook at depth 8 publishes level 9, which is refused before any hook runs. Hence
    // deepest is 8 and there is one reason.
    std::string const r = reason();
    if (!r.empty()) reasons.push_back(r);
    // Without this, the hooks further out would find the same error after their own publishes and
    // record it again.
    clearErrors();
    --depth;
  });
  KivEvent ev(tag("Outer"));
  publish("127.0.0.1", peer.port(), ev);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(ev.getActionID(), tag("Done"));
  EXPECT_EQ(deepest, 8);
  EXPECT_EQ(reasons, std::vector<std::string>{"nested too deeply"});
}

}  // namespace
