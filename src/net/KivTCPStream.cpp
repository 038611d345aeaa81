// The raw TCP stream: connecting, accepting, the receive and send loops,
// the lent record, the sniffer and the flags.
#include <KivDOMWriter.h>
#include <KivIOStreamSniffer.h>
#include <KivMemory.h>
#include <KivString.h>
#include <KivTCPStream.h>

#include <cstdint>
#include <cstring>

#include "core/KivLogSink.h"
#include "net/KivRTCPStream.h"
#include "net/KivTCPContext.h"
#include "net/KivTCPStreamInternals.h"
#include "xml/KivDOMInternals.h"

// Runs one TCP connection over a native record, either the stream's own or one lent through
// setClient. The opening methods fill the own record, _receiveOnce and _sendAll move the bytes and
// close the stream when the connection is lost, and derived streams build on the same two. _open
// speaks of the record in use, and _ownsBlock tells whether that is the own one. A lent record is
// used but never closed here. While its own connection is open, the stream normally holds a
// reference on the shared context.
KIV_BRIDGE_DEFINE(KivTCPStream)

namespace {

// A receive that ran out of time and the peer's close are normal ends of an
// idle or finished connection; every other failure is logged as one.
int receiveLevel(long code) {
  return code == KIV_TCPIP_READ_TIMEOUT || code == KIV_TCPIP_CLOSED_BY_PEER ? KIV_LOG_INFO
                                                                            : KIV_LOG_WARNING;
}

// A space, 0x20, and the delete character, 0x7F, lie just outside the range.
bool hostCharacterAllowed(unsigned short c) { return c >= 0x21 && c <= 0x7E; }

}  // namespace

KivRTCPStream::KivRTCPStream() : KivRTCPStream(kivClassTCPStream) {}

// Derived classes pass their own class number as the tag. A new stream uses its own record and is
// closed.
KivRTCPStream::KivRTCPStream(long tag)
    : KivRIOStream(tag),
      _connection{},
      _client(&_connection),
      _sniffer(nullptr),
      _open(0),
      _ownsBlock(1),
      _readerInterrupt(0),
      _ssl(0),
      _holdsContext(false) {}

KivRTCPStream::~KivRTCPStream() {
  // The own record may still be connected while a lent one is in use.
  if (_connection.socket >= 0) _KivTCPIPClose(&_connection);
  _open = 0;
  if (_holdsContext) kivTcpContextRelease();
}

KivObject KivRTCPStream::createAnother() { return KivObject(new KivRTCPStream()); }

int KivRTCPStream::isOfType(long classID) {
  return classID == kivClassTCPStream ? 1 : KivRIOStream::isOfType(classID);
}

int KivRTCPStream::serializeAsXML(KivDOMWriter &) { return 0; }

// Only the pointer is kept and the stream never deletes it, so the sniffer must outlive the stream
// or be replaced first.
void KivRTCPStream::setSniffer(KivIOStreamSniffer *sniffer) { _sniffer = sniffer; }

void KivRTCPStream::_sniffRead(signed char *bytes, long count) {
  if (_sniffer != nullptr) _sniffer->onRead(bytes, count);
}

void KivRTCPStream::_sniffWrite(signed char *bytes, long count) {
  if (_sniffer != nullptr) _sniffer->onWrite(bytes, count);
}

// ---------------------------------------------------------------------------
// Opening and closing.

void KivRTCPStream::_closeConnection() {
  // Does nothing for a lent record, which belongs to its lender, nor for a stream already closed.
  if (_open == 0 || _ownsBlock == 0) return;
  _KivTCPIPClose(&_connection);
  _open = 0;
  if (_holdsContext) {
    // Cleared so that the destructor does not give the same reference back again.
    _holdsContext = false;
    kivTcpContextRelease();
  }
}

void KivRTCPStream::close() { _closeConnection(); }

void KivRTCPStream::_opened() {
  // The streams gather their own output: no Nagle wait for a small send.
  _KivTCPIPSetNoDelay(&_connection, 1);
  _open = 1;
  KivMemHandle context = 0;
  // The stream takes its own reference and so can outlive the client or server that opened it. If
  // that fails the stream stays open, and the flag keeps it from releasing what it never got.
  _holdsContext = kivTcpContextAcquire(&context) == 0;
}

bool KivRTCPStream::_refuseSSL(char const *host, long port) {
  if (_ssl == 0) return false;
  kivLogf(KIV_LOG_ERROR, "SSL is not supported: no connection to %s:%ld", host, port);
  return true;
}

int KivRTCPStream::openClient(void *kernel, KivString const &host, long port, long wait,
                              long timeout) {
  // While a record is lent the own one is not in use, so no connection can be opened into it.
  if (_ownsBlock == 0) return 0;
  // Closes through the derived class, which may still have gathered output to send.
  if (_open != 0) close();
  long const n = host.getRealObj() != nullptr ? host.length() : 0;
  char *text = static_cast<char *>(kivAlloc(static_cast<size_t>(n > 0 ? n : 0) + 1));
  if (text == nullptr) {
    kivLogf(KIV_LOG_WARNING, "Error opening TCP client: %x",
            static_cast<unsigned>(KIV_TCPIP_NO_MEMORY));
    return 0;
  }
  // Every character must be a printable ASCII one: cutting a wider one to
  // its low byte would name another host.
  long code = 0;
  for (long i = 0; i < n; ++i) {
    unsigned short const c = host.charAt(i);
    if (!hostCharacterAllowed(c)) code = KIV_TCPIP_NO_HOST;
    text[i] = static_cast<char>(c & 0xFF);
  }
  text[n] = '\0';
  // Each step runs only while code is 0, so the first error is the one logged: a bad host hides a
  // bad port.
  if (code == 0 && (port < 1 || port > 65535)) code = KIV_TCPIP_BAD_ARGUMENT;
  if (code == 0 && _refuseSSL(text, port)) {
    kivFree(text);
    return 0;
  }
  if (code == 0)
    code = _KivTCPIPConnect(reinterpret_cast<KivMemHandle>(kernel), text,
                            static_cast<unsigned short>(port), wait, timeout, 0, &_connection);
  kivFree(text);
  if (code != 0) {
    kivLogf(KIV_LOG_WARNING, "Error opening TCP client: %x", static_cast<unsigned>(code));
    // Closed directly, because _open is still 0 and _closeConnection would skip it.
    if (_connection.socket >= 0) _KivTCPIPClose(&_connection);
    return 0;
  }
  _opened();
  return _open;
}

int KivRTCPStream::openServer(_KIV_TCP_CONNBLK &listening, long wait, long timeout) {
  if (_ownsBlock == 0) return 0;
  if (_open != 0) close();
  if (_ssl != 0) {
    char dotted[KIV_TCPIP_DOTTED_SIZE];
    // Only for the log line: a listening record without an address is shown as 127.0.0.1.
    kivTcpSockFormatDotted(listening.address != 0 ? listening.address : 0x7F000001u, dotted);
    _refuseSSL(dotted, static_cast<long>(listening.port));
    return 0;
  }
  long const code = _KivTCPIPAccept(&listening, wait, timeout, &_connection);
  if (code != 0) {
    // Nobody connecting within the wait is a normal outcome, so it is not logged.
    if (code != KIV_TCPIP_READ_TIMEOUT)
      kivLogf(KIV_LOG_WARNING, "Error waiting for connection: %x", static_cast<unsigned>(code));
    if (_connection.socket >= 0) _KivTCPIPClose(&_connection);
    return 0;
  }
  _opened();
  return 1;
}

long KivRTCPStream::_attachSocket(int socket, long timeout) {
  if (_ownsBlock == 0) return KIV_TCPIP_BAD_ARGUMENT;
  if (_open != 0) close();
  KivMemHandle context = 0;
  // Acquired before the record is touched: when this fails, the stream has not taken the socket
  // and it remains the caller's. After success the stream closes it.
  long const code = kivTcpContextAcquire(&context);
  if (code != 0) return code;
  _connection = _KIV_TCP_CONNBLK{};
  _connection.context = context;
  _connection.socket = socket;
  _connection.timeout = static_cast<int32_t>(timeout);
  // Set here and not through _opened, which would acquire the context a second time.
  _open = 1;
  _holdsContext = true;
  return 0;
}

long kivTcpStreamAttachSocket(KivTCPStream &stream, int socket, long timeout) {
  KivRTCPStream *real = kivDOMReal<KivRTCPStream>(stream);
  if (real == nullptr) return KIV_TCPIP_BAD_ARGUMENT;
  KivBridgeCore::Guard<KivRObject> guard(stream.getRealKivObj());
  return real->_attachSocket(socket, timeout);
}

// ---------------------------------------------------------------------------
// Transfers.

long KivRTCPStream::_receiveOnce(_KIV_TCP_CONNBLK *block, signed char *buffer, long length,
                                 long *code) {
  // One native receive, which may bring fewer bytes than asked for. On failure it answers -1 with
  // the reason in code.
  long got = 0;
  *code = _KivTCPIPRecv(block, buffer, length, &got);
  if (*code != 0) {
    kivLogf(receiveLevel(*code), "Error reading TCP stream: %x", static_cast<unsigned>(*code));
    // Only the peer's close ends the stream. After a time-out it stays open and a later read may
    // go on.
    if (*code == KIV_TCPIP_CLOSED_BY_PEER) {
      kivLogf(KIV_LOG_INFO, "Closing TCP stream");
      _closeConnection();
    }
    return -1;
  }
  _sniffRead(buffer, got);
  return got;
}

long KivRTCPStream::_sendAll(_KIV_TCP_CONNBLK *block, signed char const *data, long length,
                             long *sent, char const *what, bool hex) {
  *sent = 0;
  // The packet stream's _sendPacket relies on sent to tell how much went out before a failure.
  long const code = _KivTCPIPSend(block, data, length, sent);
  if (code == 0) return 0;
  if (hex)
    kivLogf(KIV_LOG_WARNING, "%s: %x", what, static_cast<unsigned>(code));
  else
    kivLogf(KIV_LOG_WARNING, "%s: %d", what, static_cast<int>(code));
  // What follows a lost piece would reach the peer as if it came next.
  kivLogf(KIV_LOG_INFO, "Closing TCP stream");
  _closeConnection();
  return code;
}

long KivRTCPStream::read(signed char *buffer, long offset, long count) {
  if (_open == 0) return -1;
  // A count of 0 is an error here, while the packet stream answers it with 0.
  if (count < 1 || offset < 0 || buffer == nullptr) {
    kivLogf(KIV_LOG_WARNING, "Error reading TCP stream: %x",
            static_cast<unsigned>(KIV_TCPIP_BAD_ARGUMENT));
    return -1;
  }
  long received = 0;
  // Goes on until count bytes are there or a receive fails. If 10 are wanted and 4 arrive before a
  // time-out, the answer is 4; -1 means that nothing came at all.
  while (received < count && _open != 0) {
    long code = 0;
    long const got = _receiveOnce(_client, buffer + offset + received, count - received, &code);
    if (got < 0) break;
    received += got;
  }
  return received > 0 ? received : -1;
}

void KivRTCPStream::write(signed char *buffer, long offset, long count) {
  if (_open == 0 || count < 1 || offset < 0 || buffer == nullptr) return;
  // Shown before the send, so the sniffer also sees bytes that a failed send never delivered.
  _sniffWrite(buffer + offset, count);
  long sent = 0;
  _sendAll(_client, buffer + offset, count, &sent, "Error writing to TCP stream", true);
}

void KivRTCPStream::write(signed char byte) { KivRIOStream::write(byte); }

void KivRTCPStream::write(long value) { KivRIOStream::write(value); }

void KivRTCPStream::write(unsigned short value) { KivRIOStream::write(value); }

void KivRTCPStream::write(KivString const &text) { KivRIOStream::write(text); }

long KivRTCPStream::peek(long wait, int mode) {
  if (_open == 0) return 0;
  return svSocketPeek(_client, wait, mode);
}

// ---------------------------------------------------------------------------
// The lent record and the flags.

void *KivRTCPStream::getClient() { return _client; }

void KivRTCPStream::setClient(void *block) {
  if (block != nullptr) {
    // A derived stream flushes what it gathered for the record in use.
    if (_open != 0 && _ownsBlock == 0) close();
    _client = static_cast<_KIV_TCP_CONNBLK *>(block);
    _open = 1;
    // From here on closing leaves the record alone, and openClient, openServer and _attachSocket
    // refuse until setClient is called with null.
    _ownsBlock = 0;
    return;
  }
  // Null without a loan changes nothing, so an open connection of its own is not disturbed.
  if (_ownsBlock != 0) return;
  _client = &_connection;
  _ownsBlock = 1;
  // The own record may still hold a connection that was open before the
  // loan: it counts as open again.
  _open = _connection.socket >= 0 ? 1 : 0;
}

// Marks the stream as a reader's wake-up stream: the server's peek reads its messages itself and
// never hands it to a worker.
void KivRTCPStream::setReaderInterrupt() { _readerInterrupt = 1; }

int KivRTCPStream::isReaderInterrupt() { return _readerInterrupt; }

// Looked at only when a connection is opened, so one that is already open is not affected.
void KivRTCPStream::setSSL() { _ssl = 1; }
