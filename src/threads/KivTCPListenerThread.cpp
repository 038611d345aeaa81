// TCP listeners: the accept loop of a port, the accept work item that
// publishes "TcpAccept", and the reader pool's wake-up listener.
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivIOStreamSniffer.h>
#include <KivIPC.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTCPListenerThread.h>
#include <KivTCPServer.h>
#include <KivTCPStream.h>
#include <KivThread.h>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "native/_KivIODelay.h"
#include "native/_KivTCPIP.h"
#include "native/_KivThread.h"
#include "net/KivRTCPServer.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRTCPListenerThread.h"

// Connections accepted on a port become work items: handler opens the server, waits for a stream
// and queues a _KivTCPAcceptWork, whose execute later publishes the event on a worker. After
// _setReaderWakeUp the same listener instead waits for one connection from a given peer and hands
// it to a reader thread. Both loops look for a stop or a process shutdown between accept waits.
// The port, stream type, publisher and mode are plain members read by the handler, so they are to
// be set before the thread runs.
KIV_BRIDGE_DEFINE(KivTCPListenerThread)

namespace {

constexpr long kTagTcpAccept = 0x4007C;
constexpr long kTagTcpPort = 0x4005F;
// Passed to setTCPStreamType in place of a class ID, this switches the listener's mode.
constexpr long kReaderMode = -1;

bool stopIn(long command) { return (command & KIV_THREAD_CMD_STOP) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The accept work item.

_KivTCPAcceptWork::_KivTCPAcceptWork(KivTCPStream const &connection, long portNumber, long type,
                                     long publisherID)
    : _KivTCPStreamWork(connection),
      port(static_cast<int32_t>(portNumber)),
      streamType(static_cast<int32_t>(type)),
      publisher(static_cast<int32_t>(publisherID)) {}

// The inner block ends the event and its parameters before the item goes. Because of the delete at
// the end, an item must come from new, and whoever calls execute must not touch it afterwards.
void _KivTCPAcceptWork::execute() {
  {
    KivEvent event(kTagTcpAccept);
    KivDOMElement parameters = event.getParametersEx();
    parameters.set(kTagTcpPort, static_cast<long>(port));
    event.setEventObject(stream);
    // An event nobody subscribed to goes to the service that owns its object.
    stream.setService(static_cast<long>(publisher));
    event.publish();
  }
  delete this;
}

// ---------------------------------------------------------------------------
// The listener.

KivRTCPListenerThread::KivRTCPListenerThread()
    : _streamType(static_cast<int32_t>(kivClassTCPPacketStream)),
      _port(2000),
      _loops(0),
      _sniffer(nullptr),
      _readerMode(0),
      _publisher(0),
      _ssl(0),
      _peerAddress(0),
      _peerPort(0),
      _wakeUp(false) {
  // The channel class may not be registered: the channel is then empty.
  _ipc = KivIPC(getObject(kivClassIPC));
}

KivRTCPListenerThread::~KivRTCPListenerThread() = default;

KivObject KivRTCPListenerThread::createAnother() { return KivObject(new KivRTCPListenerThread()); }

KivRTCPListenerThread *KivRTCPListenerThread::of(KivObject const &listener) {
  KivRObject *real = listener.getRealKivObj();
  return real ? KivBridgeCore::asReal<KivRTCPListenerThread>(real) : nullptr;
}

void KivRTCPListenerThread::setPort(long port) { _port = static_cast<int32_t>(port); }

// Reader mode alone opens nothing: handler refuses it unless _setReaderWakeUp has also set
// _wakeUp. A later call with a class ID changes the stream type but not the mode.
void KivRTCPListenerThread::setTCPStreamType(long classID) {
  if (classID == kReaderMode) {
    _readerMode = 1;
    _streamType = static_cast<int32_t>(kivClassTCPBufferStream);
    return;
  }
  _streamType = static_cast<int32_t>(classID);
}

void KivRTCPListenerThread::setIPC(KivIPC &ipc) { _ipc = ipc; }
KivIPC KivRTCPListenerThread::getIPC() { return _ipc; }
// The listener does not own the sniffer, which must outlive its use here. The pointer is atomic
// because the accept loops load it for each accepted connection, so a new one counts from the next
// connection on.
void KivRTCPListenerThread::setSniffer(KivIOStreamSniffer *sniffer) {
  _sniffer.store(sniffer, std::memory_order_release);
}
void KivRTCPListenerThread::setThread(KivThread &thread) { _thread = thread; }
KivThread KivRTCPListenerThread::getThread() { return _thread; }
long KivRTCPListenerThread::getPort() { return _port; }
void KivRTCPListenerThread::setPublisher(KivString const &name) {
  setPublisher(KivProcess::nameToTag(name));
}
void KivRTCPListenerThread::setPublisher(long serviceID) {
  _publisher = static_cast<int32_t>(serviceID);
}
void KivRTCPListenerThread::setSSL() { _ssl = 1; }

// Address and port are compared unchanged with those in the accepted connection's block, so they
// must come in the same byte order.
void KivRTCPListenerThread::_setReaderWakeUp(KivTCPServer const &server, uint32_t peerAddress,
                                             unsigned short peerPort,
                                             KivReaderThread const &reader) {
  _wakeServer = server;
  _reader = reader;
  _peerAddress = peerAddress;
  _peerPort = peerPort;
  _wakeUp = true;
  setTCPStreamType(kReaderMode);
}

// The repetition lies in handler, which here returns 0 on every path, so this loop ends after one
// pass.
int KivRTCPListenerThread::run() {
  KivThread self = KivProcess::getCurrThread();
  int result = 0;
  for (;;) {
    long command = self.getCommand();
    // A stop given before the first pass ends the listener too.
    if (stopIn(command) || kivProcessShuttingDown()) break;
    result = handler();
    if (result == 0) break;
    _KivIODelay(kRunPauseMs);
    ++_loops;
    if (stopIn(command)) break;
  }
  return result;
}

// Sleeps in short slices so that a stop cuts the wait short. The bits of every read are gathered
// with OR and returned, so a stop seen during the pause is not lost to the caller.
long KivRTCPListenerThread::_pause(KivThread &self, long ms, long command) {
  for (long waited = 0; waited < ms && !stopIn(command) && !kivProcessShuttingDown();
       waited += kRunPauseMs) {
    _KivIODelay(kRunPauseMs);
    command |= self.getCommand();
  }
  return command;
}

int KivRTCPListenerThread::handler() {
  KivThread self = KivProcess::getCurrThread();
  if (_wakeUp) return _readerHandler(self);
  if (_readerMode) {
    kivLogf(KIV_LOG_WARNING,
            "A reader wake-up listener is made by the reader pool only: port %ld is not opened",
            static_cast<long>(_port));
    return 0;
  }
  // The thread's own object is asked for the server first, and this listener's getObject is the
  // fallback.
  KivTCPServer server(self.getObject(kivClassTCPServer));
  if (!server.getRealObj()) server = KivTCPServer(getObject(kivClassTCPServer));
  KivRTCPServer *real = KivRTCPServer::of(server);
  if (!real) {
    kivLogf(KIV_LOG_ERROR, "No TCP server can be made: port %ld is not opened",
            static_cast<long>(_port));
    return 0;
  }
  server.setPort(_port);
  server.setTCPStreamType(_streamType);
  if (_ssl) {
    // Binds nothing: the server logs why.
    server.setSSL();
    server.openStream(kAcceptWait, kTimeout);
    return 0;
  }
  long command = 0;
  // This test also sees the bits that _pause brought back, before getCommand replaces them in the
  // next line.
  while (!stopIn(command) && !kivProcessShuttingDown()) {
    command = self.getCommand();
    if (stopIn(command)) break;
    KivTCPStream stream = server.openStream(kAcceptWait, kTimeout);
    if (!stream.getRealObj()) {
      // Unbound (the port is taken): the next try after one accept wait.
      if (real->boundPort() == 0) command = _pause(self, kAcceptWait * 1000, command);
      continue;
    }
    // Set before the item is queued, as a worker may use the stream as soon as setWork has
    // accepted it.
    if (KivIOStreamSniffer *sniffer = _sniffer.load(std::memory_order_acquire))
      stream.setSniffer(sniffer);
    // The item has one owner at a time: this loop until setWork accepts it, then the worker, whose
    // execute deletes it. After a result other than 0 it may already be gone.
    auto *item = new _KivTCPAcceptWork(stream, _port, _streamType, _publisher);
    if (!item) continue;
    // Refused (shut-down, no workers): the connection closes with the item.
    if (KivProcess::setWork(item) == 0) delete item;
  }
  return 0;
}

// Serves a single connection. With no reader the loop is skipped and only the two handles are
// dropped.
int KivRTCPListenerThread::_readerHandler(KivThread &self) {
  KivRReaderThread *reader = KivRReaderThread::of(_reader);
  _wakeServer.setTCPStreamType(_streamType);
  long command = 0;
  while (reader && !stopIn(command) && !kivProcessShuttingDown()) {
    command = self.getCommand();
    if (stopIn(command)) break;
    KivTCPStream stream = _wakeServer.openStream(kAcceptWait, kTimeout);
    if (!stream.getRealObj()) continue;
    auto *block = static_cast<_KIV_TCP_CONNBLK *>(stream.getClient());
    // Both address and port must match. Other connections are closed and the wait goes on; one
    // without a block is logged as "?:0".
    if (!block || block->address != _peerAddress || block->port != _peerPort) {
      char dotted[KIV_TCPIP_DOTTED_SIZE] = "?";
      if (block) kivTcpSockFormatDotted(block->address, dotted);
      kivLogf(KIV_LOG_WARNING, "Reader wake-up listener refused %s:%u", dotted,
              static_cast<unsigned>(block ? block->port : 0));
      stream.close();
      continue;
    }
    if (KivIOStreamSniffer *sniffer = _sniffer.load(std::memory_order_acquire))
      stream.setSniffer(sniffer);
    stream.setReaderInterrupt();
    _reader.setServer(_wakeServer);
    auto *item = new _KivTCPAcceptWork(stream, _port, _streamType, _publisher);
    // This item goes to the reader and not through setWork, so no pool worker is needed to run it.
    if (item) reader->_setWakeUpItem(item);
    // The expected peer has come, so the listener's task is done.
    break;
  }
  // The reader keeps the server.
  _wakeServer = KivTCPServer();
  _reader = KivReaderThread();
  return 0;
}

void kivListenerClassRegister() {
  KivFactory::registerInternalClass(new KivTCPListenerThread(), new KivRTCPListenerThread());
}
