// Remote publishing: an event's XML form as one packet-stream message to a
// dispatcher in another process, the reply read back into the event, over
// connections pooled per (host, port).
//
// The pool (a KivOrderedSet in process slot 15) and the TCP client are
// guarded by one mutex, held for the look-up, the in-use mark, put and
// remove, never while connecting, writing or reading. An entry in use is
// never handed out again: a second publish to its peer meanwhile (another
// thread, or a "TCPDispatch" subscriber on the same thread) gets a
// connection of its own, closed after its exchange.
#include "events/KivDispatcherRemote.h"

#include <KivBinary.h>
#include <KivConnectionEntry.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivParameters.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTCPClient.h>
#include <KivTCPStream.h>
#include <KivThread.h>
#include <KivXMLParser.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "core/KivSlots.h"
#include "events/KivRConnectionEntry.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "native/_KivTCPIP.h"
#include "net/KivTCPStreamInternals.h"
#include "xml/KivDOMInternals.h"

namespace {

enum : long {
  kivTagTcpStream = 0x40060,
  kivTagTCPDispatch = 0x400b1,
};

// The pool's mutex, and what it guards beside the slot.
std::mutex gPoolLock;
KivTCPClient *gClient = nullptr;  // heap handle, made once
uint64_t gUseClock = 0;

std::atomic<long> gReplyLimit{kivRemoteReplyLimit};
std::atomic<long> gTimeout{kivRemoteTimeout};
std::atomic<long> gPoolMax{kivRemotePoolMax};

thread_local int tNesting = 0;

std::string textOf(KivString const &s) {
  std::string out;
  long const n = s.length();
  out.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (long i = 0; i < n; ++i) {
    unsigned short const c = s.charAt(i);
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

bool sameEntry(KivObject const &a, KivObject const &b) {
  return a.getRealObj() != nullptr && a.getRealObj() == b.getRealObj();
}

void stamp(KivConnectionEntry const &entry) {
  KivRConnectionEntry *real = kivDOMReal<KivRConnectionEntry>(entry);
  if (real != nullptr) real->_lastUse = ++gUseClock;
}

uint64_t stampOf(KivConnectionEntry const &entry) {
  KivRConnectionEntry *real = kivDOMReal<KivRConnectionEntry>(entry);
  return real != nullptr ? real->_lastUse : 0;
}

// Under gPoolLock: the pool, made when make is set and the dispatcher runs.
KivOrderedSet *poolLocked(bool make) {
  KivWord const word = KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotConnectionPool);
  if (word != 0) return reinterpret_cast<KivOrderedSet *>(word);
  if (!make || kivDispatcherState() == nullptr) return nullptr;
  KivOrderedSet set(KivFactory::getObjectStatic(kivClassOrderedSet, 0L));
  if (set.getRealObj() == nullptr) return nullptr;
  set.setComparator(kivConnectionEntryLess);
  KivOrderedSet *held = static_cast<KivOrderedSet *>(set.newBridge());
  if (held == nullptr) return nullptr;
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotConnectionPool, reinterpret_cast<KivWord>(held));
  return held;
}

// Under gPoolLock: the pooled entry equivalent to key (empty when none).
KivConnectionEntry findLocked(KivOrderedSet *pool, KivConnectionEntry &key) {
  if (pool == nullptr) return KivConnectionEntry();
  KivOrderedSetIterator it = pool->find(key);
  if (it.getRealObj() == nullptr) return KivConnectionEntry();
  return KivConnectionEntry(it.get());
}

// Under gPoolLock: the least recently used idle entry (empty when every
// entry is in use).
KivConnectionEntry oldestIdleLocked(KivOrderedSet *pool) {
  KivConnectionEntry oldest;
  uint64_t oldestUse = 0;
  KivOrderedSetIterator it = pool->begin();
  if (it.getRealObj() == nullptr) return oldest;
  for (KivObject item = it.get(); item.getRealObj() != nullptr; item = it.nextElement()) {
    KivConnectionEntry entry(item);
    if (entry.inUse() != 0) continue;
    uint64_t const use = stampOf(entry);
    if (oldest.getRealObj() == nullptr || use < oldestUse) {
      oldest = entry;
      oldestUse = use;
    }
  }
  return oldest;
}

// A pooled stream that may carry a new exchange: open, and nothing to read
// (readable means the peer closed or sent what nobody asked for). Waits
// for nothing; nothing was sent, so replacing it loses nothing.
bool usable(KivTCPStream const &stream) {
  if (stream.getRealObj() == nullptr) return false;
  if ((kivTcpPacketStreamState(stream) & kivTcpPacketOpen) == 0) return false;
  return stream.peek(0, 1) != 0;
}

// Ends a wait within one slice once the library shuts down.
void remoteIdle(void *, long *stopCode) {
  if (kivProcessShuttingDown()) *stopCode = KIV_TCPIP_WAIT_INTERRUPTED;
}

// Removes entry from the pool when it is the pooled one, and cuts its
// connection (no flush: the exchange on it failed).
void dropConnection(KivConnectionEntry &entry) {
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    KivOrderedSet *pool = poolLocked(false);
    KivConnectionEntry pooled = findLocked(pool, entry);
    if (sameEntry(pooled, entry)) pool->remove(pooled);
  }
  kivTcpPacketStreamCut(entry.getStream());
}

class Exchange {
 public:
  Exchange(KivString const &host, long port, KivEvent &event)
      : _host(host), _port(port), _event(event) {}

  // The reason of a failure, or null once the reply was applied.
  char const *reason() const { return _reason.empty() ? nullptr : _reason.c_str(); }
  void fail(char const *reason) { _reason = reason; }
  void failf(char const *format, long value) {
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    _reason = line;
  }

  void report() {
    KivThread &thread = KivProcess::getCurrThread();
    thread.setError(KivString("RemotePublishFailed"), "KivRDispatcher", __LINE__);
    KivDOMElement entry = thread.getErrorObject();
    if (entry.getRealObj() != nullptr) {
      entry.set(KivString("Host"), _host);
      entry.set(KivString("Port"), _port);
      entry.set(KivString("String"), KivString(_reason.c_str()));
    }
    kivLogf(KIV_LOG_WARNING, "Remote publish to %s:%ld failed: %s", textOf(_host).c_str(), _port,
            _reason.c_str());
  }

  KivString const &_host;
  long const _port;
  KivEvent &_event;
  std::string _reason;
};

using Clock = std::chrono::steady_clock;

// Whole seconds left until deadline, rounded up (0 once it passed).
long secondsLeft(Clock::time_point deadline) {
  auto const left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  return static_cast<long>((ms + 999) / 1000);
}

}  // namespace

// ---------------------------------------------------------------------------
// The pool.

KivOrderedSet *KivRDispatcher::_getConnections() {
  std::lock_guard<std::mutex> guard(gPoolLock);
  return poolLocked(true);
}

KivConnectionEntry KivRDispatcher::getConnection(KivString const &host, long port) {
  KivConnectionEntry entry(getObject(kivClassConnectionEntry));
  if (entry.getRealObj() == nullptr) return entry;
  entry.setIPP(port);
  entry.setIPA(host);
  entry.setNotInUse();
  KivTCPStream stale;
  KivTCPClient client;
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    KivOrderedSet *pool = poolLocked(true);
    if (pool == nullptr) return entry;
    KivConnectionEntry found = findLocked(pool, entry);
    if (found.getRealObj() != nullptr && found.inUse() == 0) {
      if (usable(found.getStream())) {
        found.setInUse();
        stamp(found);
        return found;
      }
      // Closed by the peer, or holding bytes nobody asked for: replaced.
      stale = found.getStream();
      pool->remove(found);
    }
    if (gClient == nullptr) {
      KivTCPClient made(KivFactory::getObjectStatic(kivClassTCPClient, 0L));
      if (made.getRealObj() != nullptr) gClient = static_cast<KivTCPClient *>(made.newBridge());
    }
    if (gClient != nullptr) client = *gClient;
  }
  if (stale.getRealObj() != nullptr) kivTcpPacketStreamCut(stale);
  // Listeners bind 127.0.0.1: the machine's own name may reach none.
  KivString const target =
      host.equals(KivString("{localHost}")) != 0 ? KivString("127.0.0.1") : host;
  KivTCPStream stream = client.openStream(kivClassTCPPacketStream, target, port, 1, -1);
  if (stream.getRealObj() == nullptr) return entry;
  entry.setStream(stream);
  entry.setInUse();
  KivConnectionEntry evicted;
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    KivOrderedSet *pool = poolLocked(false);
    // Gone (shut-down), or another publish pooled its connection first:
    // this one stays unpooled.
    if (pool == nullptr || findLocked(pool, entry).getRealObj() != nullptr) return entry;
    if (pool->size() >= gPoolMax.load(std::memory_order_relaxed)) {
      evicted = oldestIdleLocked(pool);
      if (evicted.getRealObj() == nullptr) return entry;
      pool->remove(evicted);
    }
    pool->put(entry);
    stamp(entry);
  }
  if (evicted.getRealObj() != nullptr) kivTcpPacketStreamCut(evicted.getStream());
  return entry;
}

void KivRDispatcher::putConnection(KivConnectionEntry &entry) {
  if (entry.getRealObj() == nullptr) return;
  bool pooled = false;
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    KivConnectionEntry found = findLocked(poolLocked(false), entry);
    pooled = sameEntry(found, entry);
    entry.setNotInUse();
    if (pooled) stamp(entry);
  }
  // A connection of its own (the pooled one was in use, or the pool had no
  // room) ends with its exchange.
  if (!pooled) kivTcpPacketStreamCut(entry.getStream());
}

void KivRDispatcher::closeConnection(KivConnectionEntry &entry) {
  if (entry.getRealObj() == nullptr) return;
  KivTCPStream toClose;
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    KivOrderedSet *pool = poolLocked(false);
    KivConnectionEntry found = findLocked(pool, entry);
    if (!sameEntry(found, entry)) return;
    pool->remove(found);
    // In use: its putConnection closes it.
    if (found.inUse() == 0) toClose = found.getStream();
  }
  if (toClose.getRealObj() != nullptr) toClose.close();
}

void kivDispatcherPoolRelease() {
  KivOrderedSet *pool = nullptr;
  KivTCPClient *client = nullptr;
  {
    std::lock_guard<std::mutex> guard(gPoolLock);
    pool =
        reinterpret_cast<KivOrderedSet *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotConnectionPool));
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotConnectionPool, 0);
    client = gClient;
    gClient = nullptr;
  }
  if (pool != nullptr) {
    KivOrderedSetIterator it = pool->begin();
    if (it.getRealObj() != nullptr) {
      for (KivObject item = it.get(); item.getRealObj() != nullptr; item = it.nextElement()) {
        KivConnectionEntry entry(item);
        // An entry in use is closed by its putConnection.
        if (entry.inUse() == 0) entry.getStream().close();
      }
    }
    pool->freeBridge();
  }
  if (client != nullptr) client->freeBridge();
}

void kivRemoteSetLimits(long replyLimit, long timeout, long poolMax) {
  gReplyLimit.store(replyLimit > 0 ? replyLimit : kivRemoteReplyLimit);
  gTimeout.store(timeout > 0 ? timeout : kivRemoteTimeout);
  gPoolMax.store(poolMax > 0 ? poolMax : kivRemotePoolMax);
}

long kivRemotePoolSize() {
  std::lock_guard<std::mutex> guard(gPoolLock);
  KivOrderedSet *pool = poolLocked(false);
  return pool != nullptr ? pool->size() : 0;
}

// ---------------------------------------------------------------------------
// The exchange.

void KivRDispatcher::publish(KivString const &host, long port, KivEvent &event) {
  Exchange x(host, port, event);
  if (tNesting >= kivRemoteNestingMax) {
    x.fail("nested too deeply");
    x.report();
    return;
  }
  if (kivProcessShuttingDown()) {
    x.fail("library shutting down");
    x.report();
    return;
  }
  struct Nesting {
    Nesting() { ++tNesting; }
    ~Nesting() { --tNesting; }
  } nesting;

  KivConnectionEntry entry = getConnection(host, port);
  KivTCPStream stream = entry.getStream();
  if (stream.getRealObj() == nullptr) {
    putConnection(entry);
    x.fail("no connection");
    x.report();
    return;
  }

  // "TCPDispatch" first, with the stream as "TcpStream": its subscribers
  // act on the connection before anything is written.
  {
    KivDOMElement action(getObject(kivClassDomElement));
    KivDOMElement parameters(getObject(kivClassDomElement));
    if (action.getRealObj() != nullptr && parameters.getRealObj() != nullptr) {
      action.set(static_cast<long>(kivTagTCPDispatch));
      KivParameters::setObjectToken(parameters, kivTagTcpStream, stream);
      KivDOMElement none;
      publish(action, none, parameters);
    }
  }

  _KIV_TCP_CONNBLK *record = static_cast<_KIV_TCP_CONNBLK *>(stream.getClient());
  long const timeout = gTimeout.load(std::memory_order_relaxed);
  long const limit = gReplyLimit.load(std::memory_order_relaxed);
  Clock::time_point const deadline = Clock::now() + std::chrono::seconds(timeout);
  auto arm = [&]() -> bool {
    long const left = secondsLeft(deadline);
    if (left <= 0) return false;
    if (record != nullptr) {
      record->timeout = static_cast<int32_t>(left);
      _KivTCPIPSetIdle(record, remoteIdle, nullptr);
    }
    return true;
  };

  // The request.
  KivBinary reply(getObject(kivClassBinary));
  KivDOMWriter writer(getObject(kivClassDomWriter));
  if (!arm()) x.failf("no reply within %ld s", timeout);
  if (x.reason() == nullptr) {
    kivEventWriteRequest(event, writer, stream);
    stream.flush();
    if ((kivTcpPacketStreamState(stream) & kivTcpPacketOpen) == 0) x.fail("request not sent");
  }

  // The reply, read whole before it is parsed.
  long total = 0;
  signed char buffer[16384];
  while (x.reason() == nullptr) {
    if (!arm()) {
      x.failf("no reply within %ld s", timeout);
      break;
    }
    long const n = stream.read(buffer, 0, static_cast<long>(sizeof buffer));
    long const state = kivTcpPacketStreamState(stream);
    if (n > 0) {
      total += n;
      if (total > limit) {
        x.failf("reply larger than %ld bytes", limit);
        break;
      }
      reply.write(buffer, 0, n);
    }
    if ((state & kivTcpPacketEnded) != 0) break;
    if ((state & kivTcpPacketOpen) == 0) {
      if (kivProcessShuttingDown())
        x.fail("library shutting down");
      else if (secondsLeft(deadline) == 0)
        x.failf("no reply within %ld s", timeout);
      else
        x.fail("connection ended before the reply");
      break;
    }
    // Open, and nothing came: a message of whole packets ends with an empty
    // one once bytes arrived (a wait that runs out inside a message closes
    // the stream); before that, a wait ran out or an empty message came.
    if (n < 0 && total > 0) break;
    if (n < 0 && kivProcessShuttingDown()) x.fail("library shutting down");
  }
  if (record != nullptr) {
    _KivTCPIPSetIdle(record, nullptr, nullptr);
    record->timeout = -1;
  }

  if (x.reason() != nullptr) {
    // A late reply would answer the next exchange: the connection goes.
    dropConnection(entry);
    putConnection(entry);
    x.report();
    return;
  }

  // Outside input: an untrusted parse, its limits in force.
  reply.close();
  KivXMLParser parser(getObject(kivClassXMLParser));
  KivDOMDocument document = parser.buildObjects(reply);
  KivDOMElement root = document.getDocumentElement();
  // The message was read whole: the connection stays pooled.
  putConnection(entry);
  if (root.getRealObj() == nullptr) {
    x.fail("reply does not parse");
    x.report();
    return;
  }
  kivEventReadBack(event, root);
}
