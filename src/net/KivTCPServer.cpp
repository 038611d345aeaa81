// The TCP server: a lazily bound listening socket, accepts as streams of a
// class, and the reader pool's watch over many connections.
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTCPServer.h>
#include <KivTCPStream.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "collections/_KivVoidPtrVector.h"
#include "core/KivLogSink.h"
#include "core/KivProcessSingleton.h"
#include "native/_KivIODelay.h"
#include "net/KivRTCPServer.h"
#include "net/KivRTCPStream.h"
#include "net/KivTCPContext.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"

// Listens on a port and accepts connections as streams of a chosen class, and watches a reader's
// connections for input. The socket is bound by the first openStream or peek, and changing the
// port or asking for SSL unbinds it until the next one. Each peek works through a list of items
// the reader owns: it waits until one has bytes, then takes that item off the list and hands it to
// the workers. The wake-up stream is the exception: it stays listed, and its messages tell the
// reader to fetch new work.
KIV_BRIDGE_DEFINE(KivTCPServer)

namespace {

// A wake-up message: packet type 1, length 4, the value 0.
constexpr long kWakeUpBytes = 12;
// The buffer in ensureServerIsBound is one byte longer, for the terminator.
constexpr long kMaxAddress = 64;

// The configuration's "TcpListenAddress" into address (empty when absent).
void listenAddress(char *address) {
  // Set first, because every early return below leaves it as the answer.
  address[0] = '\0';
  KivDOMElement configuration;
  kivSingletonGet(kivSlotConfiguration, kivLockConfiguration, configuration, nullptr);
  if (!configuration.getRealObj()) return;
  KivDOMElement child = kivElementChild(configuration, KivString("TcpListenAddress"));
  KivString text;
  if (!child.getRealObj() || !kivElementText(child, &text) || !text.getRealObj()) return;
  long length = text.length();
  // An address that is too long counts as absent; it is not cut, since a shortened one could name
  // another address.
  if (length <= 0 || length > kMaxAddress) return;
  text.getBytes(0, length, reinterpret_cast<signed char *>(address), 0);
  address[length] = '\0';
}

KivRTCPStream *realStream(KivTCPStream const &stream) {
  return stream.getRealObj() != nullptr && stream.isOfType(kivClassTCPStream) != 0
             ? kivDOMReal<KivRTCPStream>(stream)
             : nullptr;
}

// What peek needs of a stream, read under its lock: its socket (-1 when the
// connection is gone), and the bytes it holds already received.
struct Watch {
  // Not the same as a socket of -1: peek leaves an item that is not watchable in the list, but
  // deletes one that has a record without a socket.
  bool watchable = false;
  int socket = -1;
  long buffered = 0;
};

Watch watchOf(KivTCPStream const &stream) {
  Watch w;
  KivRTCPStream *real = realStream(stream);
  if (!real) return w;
  KivBridgeCore::Guard<KivRObject> guard(stream.getRealKivObj());
  auto *block = static_cast<_KIV_TCP_CONNBLK *>(real->getClient());
  if (!block) return w;
  w.watchable = true;
  w.socket = block->socket;
  // Bytes the stream has already taken from the socket no longer make it readable, so they have to
  // be counted apart.
  w.buffered = real->_bufferedInput();
  return w;
}

// The bytes waiting on the wake-up stream: its buffer's and its socket's.
long wakeUpBytesHeld(KivTCPStream const &stream) {
  KivRTCPStream *real = realStream(stream);
  if (!real) return 0;
  KivBridgeCore::Guard<KivRObject> guard(stream.getRealKivObj());
  auto *block = static_cast<_KIV_TCP_CONNBLK *>(real->getClient());
  long pending = 0;
  if (block && block->socket >= 0) _KivTCPIPPending(block, &pending);
  return real->_bufferedInput() + pending;
}

_KivTCPStreamWork *itemAt(_KivVoidPtrVector *items, size_t i) {
  return static_cast<_KivTCPStreamWork *>(items->begin[i]);
}

// Takes over the item, which getReaderWork hands out as a number. When the list cannot grow nobody
// else holds the item, so it is deleted here.
void append(_KivVoidPtrVector *items, long item) {
  void *pointer = reinterpret_cast<void *>(item);
  if (!_KivVoidPtrVector::push_back(items, pointer)) {
    kivLogLine(KIV_LOG_ERROR, "A reader's connections are out of memory: a connection is closed");
    delete static_cast<_KivTCPStreamWork *>(pointer);
  }
}

}  // namespace

KivRTCPServer::KivRTCPServer()
    : _port(0),
      _bound(0),
      _kernel(0),
      _listening(),
      _streamType(static_cast<int32_t>(kivClassTCPPacketStream)),
      _ssl(0),
      _loopbackOnly(0),
      _bindWarned(false),
      _sslLogged(false) {}

KivRTCPServer::~KivRTCPServer() {
  // The listening socket is closed while the context is still held.
  unbind();
  unloadKernel();
}

KivObject KivRTCPServer::createAnother() { return KivObject(new KivRTCPServer()); }

int KivRTCPServer::isOfType(long classID) {
  return classID == kivClassTCPServer ? 1 : KivRObject::isOfType(classID);
}

KivRTCPServer *KivRTCPServer::of(KivObject const &server) {
  KivRObject *real = server.getRealKivObj();
  return real ? KivBridgeCore::asReal<KivRTCPServer>(real) : nullptr;
}

// Reports no failure to its caller: _kernel simply stays 0, which ensureServerIsBound turns into
// KIV_TCPIP_NO_CONTEXT.
void KivRTCPServer::ensureKernelIsLoaded() {
  if (_kernel != 0) return;
  KivMemHandle context = 0;
  long const code = kivTcpContextAcquire(&context);
  if (code != 0) {
    kivLogf(KIV_LOG_WARNING, "Error loading TCP server: %x", static_cast<unsigned>(code));
    return;
  }
  _kernel = context;
}

void KivRTCPServer::unloadKernel() {
  if (_kernel == 0) return;
  _kernel = 0;
  kivTcpContextRelease();
}

bool KivRTCPServer::ensureServerIsBound() {
  if (_bound != 0) return true;
  // Refused before the context is loaded or a socket made. Since every openStream and peek comes
  // through here, the error is logged once for each server.
  if (_ssl != 0) {
    if (!_sslLogged) {
      _sslLogged = true;
      kivLogf(KIV_LOG_ERROR, "SSL is not supported: port %ld is not opened",
              static_cast<long>(_port));
    }
    return false;
  }
  ensureKernelIsLoaded();
  long code;
  if (_kernel == 0) {
    code = KIV_TCPIP_NO_CONTEXT;
  } else if (_port < 0 || _port > 65535) {
    code = KIV_TCPIP_BAD_ARGUMENT;
  } else {
    char address[kMaxAddress + 1];
    if (_loopbackOnly)
      address[0] = '\0';
    else
      listenAddress(address);
    code = _KivTCPIPListen(_kernel, static_cast<unsigned short>(_port), address, &_listening, 0);
  }
  if (code != 0) {
    // A failed listen can leave a socket in the record. It has to be closed now, because unbind
    // does nothing while _bound is 0.
    if (_listening.socket >= 0) _KivTCPIPClose(&_listening);
    // Each later call tries to bind again, so only the first failure of a row is logged. A bind
    // that works clears the mark.
    if (!_bindWarned) {
      _bindWarned = true;
      kivLogf(KIV_LOG_WARNING, "Error binding TCP server on port %ld: %x", static_cast<long>(_port),
              static_cast<unsigned>(code));
    }
    return false;
  }
  _bindWarned = false;
  _bound = 1;
  return true;
}

void KivRTCPServer::unbind() {
  if (_bound == 0) return;
  _KivTCPIPClose(&_listening);
  _listening = _KIV_TCP_CONNBLK{};
  _bound = 0;
}

long KivRTCPServer::boundPort() {
  if (_bound == 0) return 0;
  unsigned short port = 0;
  // Asks the socket instead of answering _port: with port 0 the system picks the number, and only
  // the socket knows it.
  if (_KivTCPIPLocalAddress(&_listening, nullptr, &port) != 0) return 0;
  return port;
}

void KivRTCPServer::setPort(long port) {
  // Only closes the old socket. The new port is bound by the next openStream or peek.
  unbind();
  _loopbackOnly = 0;
  // A number outside 32 bits becomes -1, which the bind refuses, instead of being cut to another
  // port: with a 64-bit long, 4294967376 would otherwise turn into 80.
  _port = port < INT32_MIN || port > INT32_MAX ? -1 : static_cast<int32_t>(port);
}

void KivRTCPServer::setTCPStreamType(long classID) { _streamType = static_cast<int32_t>(classID); }

void KivRTCPServer::setSSL() {
  // Without this a socket already bound would go on accepting, because the SSL test comes after
  // the test of _bound.
  unbind();
  _ssl = 1;
}

KivTCPStream KivRTCPServer::openStream(long wait, long timeout) {
  if (!ensureServerIsBound()) return KivTCPStream();
  KivObject made = getObject(static_cast<long>(_streamType));
  KivRTCPStream *real = realStream(KivTCPStream(made));
  if (real == nullptr) {
    kivLogf(KIV_LOG_WARNING, "TCP server: class 0x%lx is not a TCP stream",
            static_cast<unsigned long>(static_cast<uint32_t>(_streamType)));
    return KivTCPStream();
  }
  KivTCPStream stream(made);
  int opened;
  {
    // The new stream stays locked while it waits for a connection to accept.
    KivBridgeCore::Guard<KivRObject> guard(made.getRealKivObj());
    opened = real->openServer(_listening, wait, timeout);
  }
  // A wait that ran out and a failed accept look the same to the caller: both give an empty
  // stream.
  if (opened == 0) return KivTCPStream();
  return stream;
}

void KivRTCPServer::peek(void *vector) {
  auto *items = static_cast<_KivVoidPtrVector *>(vector);
  if (!items) return;
  if (!ensureServerIsBound()) {
    // Keeps a reader that calls peek again and again from spinning while the port cannot be bound.
    _KivIODelay(kIdleMs);
    return;
  }
  void *pointer = nullptr;
  // Held for the rest of the pass, the wait included, so every return below this point has to
  // unlock it.
  long code = _KivMMLock(_kernel, &pointer, __FILE__, __LINE__);
  if (code != 0) {
    kivLogf(KIV_LOG_WARNING, "Error locking TCP kernel: %x", static_cast<unsigned>(code));
    return;
  }
  // Only an empty list fetches work here. A reader that already has connections gets more when its
  // wake-up stream speaks.
  if (items->size() == 0) {
    if (long item = KivProcess::getReaderWork()) append(items, item);
  }
  // Every item's socket, from the last item to the first; gone connections
  // are deleted first.
  size_t const count = items->size();
  int *sockets = count ? static_cast<int *>(kivAlloc(count * sizeof(int))) : nullptr;
  size_t *at = count ? static_cast<size_t *>(kivAlloc(count * sizeof(size_t))) : nullptr;
  auto *ready = count ? static_cast<unsigned char *>(kivAlloc(count)) : nullptr;
  if (count && (!sockets || !at || !ready)) {
    kivFree(sockets);
    kivFree(at);
    kivFree(ready);
    _KivMMUnlock(_kernel, __FILE__, __LINE__);
    kivLogLine(KIV_LOG_ERROR, "Error locking TCP kernel: no memory for the wait");
    _KivIODelay(kIdleMs);
    return;
  }
  uint32_t watched = 0;
  bool readyNow = false;
  for (size_t i = items->size(); i-- > 0;) {
    _KivTCPStreamWork *item = itemAt(items, i);
    Watch w = item ? watchOf(item->stream) : Watch();
    if (!w.watchable) continue;
    if (w.socket < 0) {
      delete item;
      _KivVoidPtrVector::erase(items, items->begin + i);
      continue;
    }
    sockets[watched] = w.socket;
    at[watched] = i;
    // One stream with bytes in its buffer is enough to make the wait below a mere look. Its socket
    // may stay silent, and the wait would delay bytes that are already here.
    if (w.buffered > 0) readyNow = true;
    ++watched;
  }
  if (watched == 0) {
    kivFree(sockets);
    kivFree(at);
    kivFree(ready);
    _KivMMUnlock(_kernel, __FILE__, __LINE__);
    _KivIODelay(kIdleMs);
    return;
  }
  code = _KivTCPIPWaitReadable(sockets, watched, readyNow ? 0 : kPeekWaitMs, ready);
  // After a failed wait the items stay in the list for the next pass.
  if (code != 0) {
    kivLogf(KIV_LOG_WARNING, "Error locking TCP kernel: %x", static_cast<unsigned>(code));
  } else {
    // From the last item to the first: removing one never moves those
    // still to be looked at.
    for (uint32_t k = 0; k < watched; ++k) {
      size_t i = at[k];
      _KivTCPStreamWork *item = itemAt(items, i);
      // A silent socket alone does not rule an item out: its stream may still hold bytes received
      // earlier.
      if (!ready[k] && watchOf(item->stream).buffered <= 0) continue;
      if (item->stream.isReaderInterrupt()) {
        // Every whole wake-up message received, without waiting for more;
        // nothing at all to read is the peer's close, which the read sees.
        long held = wakeUpBytesHeld(item->stream);
        // Rounded down, so that no read waits for the rest of a message: 30 bytes make 2 messages,
        // and the other 6 wait for a later pass.
        long messages = held / kWakeUpBytes;
        if (held == 0) item->stream.readInt();
        // Three reads of four bytes take one message: its type, its length and its value.
        for (long m = 0; m < messages; ++m)
          for (int v = 0; v < 3; ++v) item->stream.readInt();
        while (long queued = KivProcess::getReaderWork()) append(items, queued);
        continue;
      }
      kivLogf(KIV_LOG_DEBUG, "Data available on TCP stream: %x", static_cast<unsigned>(i));
      // The item leaves the list before it is handed over, because a worker may be using it as
      // soon as setWork accepts it.
      _KivVoidPtrVector::erase(items, items->begin + i);
      // Refused (shut-down, no workers): the item goes, and its connection.
      if (KivProcess::setWork(item) == 0) delete item;
    }
  }
  kivFree(sockets);
  kivFree(at);
  kivFree(ready);
  _KivMMUnlock(_kernel, __FILE__, __LINE__);
}

void kivTcpServerClassRegister() {
  KivFactory::registerInternalClass(new KivTCPServer(), new KivRTCPServer());
  KivFactory::setXmlLocal(kivClassTCPServer);
}
