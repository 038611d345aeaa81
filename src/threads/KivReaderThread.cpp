// Readers of the reader pool: the wake-up connection, the run loop that
// collects and then serves connections, interrupt, and the pool commands.
#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivReaderThread.h>
#include <KivString.h>
#include <KivTCPClient.h>
#include <KivTCPServer.h>
#include <KivThread.h>

#include <chrono>

#include "collections/_KivVoidPtrVector.h"
#include "core/KivLogSink.h"
#include "core/KivObjectToken.h"
#include "core/KivProcessUpper.h"
#include "native/_KivIODelay.h"
#include "native/_KivTCPIP.h"
#include "native/_KivThread.h"
#include "net/KivRTCPServer.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRWorkerThread.h"

// Collects connections from the process queue, then serves them through peek once the reader's own
// wake-up connection has arrived or the wait for it is over. run makes that connection as a
// loopback pair: a listener hands in the server's end through _setWakeUpItem, and interrupt writes
// to the client's end. Threads share the client's stream under _wakeLock and the handed-over item
// through an atomic pointer. dispatch maps an event's child nodes to calls on the pool.
KIV_BRIDGE_DEFINE(KivReaderThread)

namespace {

typedef std::chrono::steady_clock Clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

uint32_t numberOf(KivObject const &reader) { return reader.getRealObj() ? kivTokenOf(reader) : 0; }

}  // namespace

KivRReaderThread::KivRReaderThread()
    : _passes(0), _streams(nullptr), _wakeUpItem(nullptr), _isServing(false) {
  _ipc = KivIPC(getObject(kivClassIPC));
}

KivRReaderThread::~KivRReaderThread() {
  // Leftover connections close with their items.
  if (_streams) {
    for (void **p = _streams->begin; p != _streams->end; ++p)
      delete static_cast<_KivTCPStreamWork *>(*p);
    _KivVoidPtrVector::free(_streams);
    kivFree(_streams);
  }
  delete _wakeUpItem.exchange(nullptr);
}

KivObject KivRReaderThread::createAnother() { return KivObject(new KivRReaderThread()); }

KivRReaderThread *KivRReaderThread::of(KivObject const &reader) {
  KivRObject *real = reader.getRealKivObj();
  return real ? KivBridgeCore::asReal<KivRReaderThread>(real) : nullptr;
}

void KivRReaderThread::setIPC(KivIPC &ipc) { _ipc = ipc; }
KivIPC KivRReaderThread::getIPC() { return _ipc; }
void KivRReaderThread::setThread(KivThread &thread) { _thread = thread; }
KivThread KivRReaderThread::getThread() { return _thread; }
void KivRReaderThread::setServer(KivTCPServer &server) { _server = server; }

void KivRReaderThread::_setWakeUpItem(_KivTCPStreamWork *item) {
  // The exchange gives an item one owner: a connection not yet taken is deleted when another
  // replaces it, while one the reader took has already left null here.
  delete _wakeUpItem.exchange(item, std::memory_order_acq_rel);
}

// Takes ownership in both outcomes: without a vector, or when it cannot grow, the item is deleted,
// so a caller must not touch it afterwards.
void KivRReaderThread::_append(void *item) {
  if (!_streams || !_KivVoidPtrVector::push_back(_streams, item)) {
    kivLogLine(KIV_LOG_ERROR, "A reader's connections are out of memory: a connection is closed");
    delete static_cast<_KivTCPStreamWork *>(item);
  }
}

void KivRReaderThread::_drainQueue() {
  while (long item = KivProcess::getReaderWork()) _append(reinterpret_cast<void *>(item));
}

bool KivRReaderThread::_takeWakeUpItem() {
  _KivTCPStreamWork *item = _wakeUpItem.exchange(nullptr, std::memory_order_acq_rel);
  if (!item) return false;
  _append(item);
  return true;
}

void KivRReaderThread::interrupt() {
  KivTCPStream stream;
  {
    // Only the handle is copied under the lock; write and flush run outside it, so a slow write
    // cannot hold up run, which needs the lock too.
    std::lock_guard<std::mutex> guard(_wakeLock);
    stream = _wakeUpStream;
  }
  if (!stream.getRealObj()) return;
  stream.write(0L);
  stream.flush();
}

int KivRReaderThread::run() {
  KivThread self = KivProcess::getCurrThread();
  int result = 1;
  bool suspended = false;
  bool collecting = true;
  _isServing.store(false, std::memory_order_release);

  // The wake-up connection: a server of the reader's own on a loopback port
  // of the system's choice, and a client connected to it, which completes
  // in the server's backlog.
  KivTCPServer server(getObject(kivClassTCPServer));
  KivThread listener;
  if (KivRTCPServer *realServer = KivRTCPServer::of(server)) {
    server.setPort(0);
    realServer->_setLoopbackOnly();
    if (realServer->_bindNow()) {
      KivTCPClient client(getObject(kivClassTCPClient));
      client.setIPAddress(KivString("127.0.0.1"));
      client.setPort(realServer->boundPort());
      KivTCPStream wake = client.openStream(2000, 20);
      uint32_t address = 0;
      unsigned short port = 0;
      auto *block = wake.getRealObj() ? static_cast<_KIV_TCP_CONNBLK *>(wake.getClient()) : nullptr;
      // The client's local address and port are what the listener sees as its peer, so it can tell
      // this connection from others made to the loopback port.
      if (block && _KivTCPIPLocalAddress(block, &address, &port) == 0) {
        {
          std::lock_guard<std::mutex> guard(_wakeLock);
          _wakeUpStream = wake;
        }
        KivReaderThread me(static_cast<KivBridgeToObject *>(this));
        listener = kivStartReaderListener(server, address, port, me);
      }
    }
  }
  if (!listener.getRealObj())
    kivLogLine(KIV_LOG_WARNING, "A reader has no wake-up connection: it serves without one");
  _server = server;

  // The vector is kept from one run to the next. If it cannot be allocated, _append closes each
  // connection and handler skips peek.
  if (!_streams) {
    _streams = static_cast<_KivVoidPtrVector *>(kivAlloc(sizeof(_KivVoidPtrVector)));
    if (_streams) *_streams = _KivVoidPtrVector{nullptr, nullptr, nullptr};
  }
  Clock::time_point started = Clock::now();
  bool warned = !listener.getRealObj();
  // Without a listener no wake-up item is coming, so the first working pass goes straight to
  // handler.
  if (warned) collecting = false;

  for (;;) {
    if (kivProcessShuttingDown()) break;
    long command = self.getCommand();
    bool works;
    if (command == KIV_THREAD_CMD_RUN) {
      suspended = false;
      works = true;
    } else if (command == KIV_THREAD_CMD_SUSPEND) {
      suspended = true;
      works = false;
    } else {
      // Any other value keeps the last state: after a suspend, passes sleep 50 ms each until a run
      // command. A stop also lands here and acts at the end of the pass.
      works = !suspended;
    }
    if (!works) {
      _KivIODelay(kSleepMs);
    } else if (collecting) {
      // The wake-up item is looked for before the queue, and one queue item is taken per pass so
      // that commands are read in between. handler picks up what is left in the queue.
      if (_takeWakeUpItem()) {
        collecting = false;
      } else if (long item = KivProcess::getReaderWork()) {
        _append(reinterpret_cast<void *>(item));
      } else if (msSince(started) >= kWakeUpWaitMs) {
        // Reached only when the queue gave nothing. Suspended time counts too: a reader suspended
        // at 2,000 ms and resumed at 12,000 ms gives up on its first idle pass, as 12,000 exceeds
        // the 10,000 limit.
        if (!warned)
          kivLogLine(KIV_LOG_WARNING,
                     "A reader's wake-up connection did not come within 10 s: it serves without");
        warned = true;
        collecting = false;
      } else {
        _KivIODelay(kCollectPollMs);
      }
      if (!collecting) _isServing.store(true, std::memory_order_release);
    } else {
      result = handler();
      if (result == 0) break;
    }
    ++_passes;
    if (command & KIV_THREAD_CMD_STOP) break;
  }
  {
    // Emptying the handle under the lock makes a later interrupt return without writing.
    std::lock_guard<std::mutex> guard(_wakeLock);
    if (_wakeUpStream.getRealObj()) _wakeUpStream.close();
    _wakeUpStream = KivTCPStream();
  }
  return result;
}

// A wake-up item that came after the wait was given up is still adopted here. The queue is drained
// before peek so that new connections are part of the same call.
int KivRReaderThread::handler() {
  _takeWakeUpItem();
  _drainQueue();
  if (_server.getRealObj() && _streams) _server.peek(_streams);
  return 1;
}

void KivRReaderThread::eventHandler(KivEvent &event) {
  KivDOMElement action = event.getAction();
  KivDOMElement object = event.getEventObject();
  KivDOMElement parameters = event.getParameters();
  dispatch(action, object, parameters);
}

void KivRReaderThread::dispatch(KivDOMElement &holder, KivDOMElement &eventObject,
                                KivDOMElement &parameters) {
  for (KivDOMNode child = holder.getFirstChild(); child.getRealObj();
       child = child.getNextSibling()) {
    long id = child.getNodeID();
    switch (id) {
      case kivTagAddReaderThread: {
        KivReaderThread added = kivReaderPoolAdd();
        if (uint32_t number = numberOf(added))
          parameters.set(static_cast<long>(kivTagNumID),
                         static_cast<long>(static_cast<int32_t>(number)));
        break;
      }
      case kivTagSuspendReaderThread:
      case kivTagResumeReaderThread:
      case kivTagDeleteReaderThread: {
        KivDOMElement numID = parameters.get(static_cast<long>(kivTagNumID));
        if (!numID.getRealObj()) break;
        // The number travels as a signed 32-bit value: token 0x80000001 is stored as -2147483647,
        // and this cast makes it 0x80000001 again.
        uint32_t number = static_cast<uint32_t>(numID.getInteger());
        long command = id == kivTagSuspendReaderThread  ? KIV_THREAD_CMD_SUSPEND
                       : id == kivTagResumeReaderThread ? KIV_THREAD_CMD_RUN
                                                        : KIV_THREAD_CMD_STOP;
        kivReaderPoolSend(number, command, id == kivTagDeleteReaderThread);
        break;
      }
      case kivTagGetThreadList: {
        KivArray readers = kivReaderPoolSnapshot();
        if (!eventObject.isOfType(kivClassList)) break;
        KivList list(eventObject);
        // Inserting at 0 from the last index down keeps pool order: for A, B, C the list holds C,
        // then B, C, then A, B, C, ahead of entries it already had.
        for (long i = readers.size() - 1; i >= 0; --i) {
          uint32_t number = numberOf(readers.at(i));
          if (!number) continue;
          KivDOMElement entry(getObject(kivClassDomElement));
          if (!entry.getRealObj()) break;
          entry.set(static_cast<long>(kivTagNumID),
                    static_cast<long>(static_cast<int32_t>(number)));
          list.add(0L, entry);
        }
        break;
      }
      default:
        break;
    }
  }
}

void kivReaderClassRegister() {
  KivFactory::registerInternalClass(new KivReaderThread(), new KivRReaderThread());
}
