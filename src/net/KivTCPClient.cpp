// The TCP client: connected streams of a class, to a host and port.
#include <KivString.h>
#include <KivTCPClient.h>
#include <KivTCPStream.h>

#include "core/KivLogSink.h"
#include "net/KivRTCPClient.h"
#include "net/KivRTCPStream.h"
#include "net/KivTCPContext.h"
#include "xml/KivDOMInternals.h"

// Opens outgoing TCP connections from settings kept on the client. The setters only store values,
// and the short openStream passes the stored class, address and port to the full one. That one
// makes an object of the requested class and lets the stream itself connect. The client holds at
// most one reference on the shared TCP/IP context, taken at the first open and given back by the
// destructor.
KIV_BRIDGE_DEFINE(KivTCPClient)

KivRTCPClient::KivRTCPClient()
    : _kernel(0),
      _port(0),
      _address("127.0.0.1"),
      _streamType(static_cast<int32_t>(kivClassTCPPacketStream)),
      _ssl(0) {}

KivRTCPClient::~KivRTCPClient() { unloadKernel(); }

KivObject KivRTCPClient::createAnother() { return KivObject(new KivRTCPClient()); }

int KivRTCPClient::isOfType(long classID) {
  return classID == kivClassTCPClient ? 1 : KivRObject::isOfType(classID);
}

// A failed load leaves _kernel at 0, so the next openStream tries again.
void KivRTCPClient::ensureKernelIsLoaded() {
  if (_kernel != 0) return;
  KivMemHandle context = 0;
  long const code = kivTcpContextAcquire(&context);
  if (code != 0) {
    kivLogf(KIV_LOG_WARNING, "Error loading TCP client: %d", static_cast<int>(code));
    return;
  }
  _kernel = context;
}

void KivRTCPClient::unloadKernel() {
  // Keeps the count balanced: a client that never loaded the context, or has already given it
  // back, releases nothing.
  if (_kernel == 0) return;
  _kernel = 0;
  kivTcpContextRelease();
}

void KivRTCPClient::setPort(long port) { _port = static_cast<int32_t>(port); }

void KivRTCPClient::setIPAddress(KivString const &address) { _address = address; }

void KivRTCPClient::setTCPStreamType(long classID) { _streamType = static_cast<int32_t>(classID); }

void KivRTCPClient::setSSL() { _ssl = 1; }

KivTCPStream KivRTCPClient::openStream(long type, KivString const &host, long port, long wait,
                                       long timeout) {
  ensureKernelIsLoaded();
  KivObject made = getObject(type);
  // Only a TCP stream class is connected: nothing else is cast.
  KivRTCPStream *real = made.getRealObj() != nullptr && made.isOfType(kivClassTCPStream) != 0
                            ? kivDOMReal<KivRTCPStream>(made)
                            : nullptr;
  if (real == nullptr) {
    kivLogf(KIV_LOG_WARNING, "TCP client: class 0x%lx is not a TCP stream",
            static_cast<unsigned long>(static_cast<uint32_t>(type)));
    return KivTCPStream();
  }
  KivTCPStream stream(made);
  // Must come before openClient, which looks at the flag and refuses the connection when it is
  // set.
  if (_ssl != 0) stream.setSSL();
  int opened;
  {
    // The new stream stays locked through the whole connect, including its wait.
    KivBridgeCore::Guard<KivRObject> guard(made.getRealKivObj());
    opened = real->openClient(reinterpret_cast<void *>(_kernel), host, port, wait, timeout);
  }
  if (opened == 0) return KivTCPStream();
  return stream;
}

KivTCPStream KivRTCPClient::openStream(long wait, long timeout) {
  return openStream(_streamType, _address, _port, wait, timeout);
}
