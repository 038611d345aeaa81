// TCP/IP contexts, connection records, waits in slices, transfers and
// look-ups over the socket primitives of the platform file.
#include "native/_KivTCPIP.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "native/_KivIODelay.h"

namespace {

// The context kept in its memory handle.
struct TcpContext {
  char tag[4];  // "TCP"
  KivTCPIPLogFunc log;
  void *logArgument;
  KivTCPIPIdleFunc idle;
  void *idleArgument;
  KivMemHandle self;
};

constexpr char kTag[4] = {'T', 'C', 'P', '\0'};
constexpr char kProtocol[] = "tcp";

// Locks a context handle for the life of the view; get() is null for an
// empty handle or a block that is not a context.
class ContextView {
 public:
  explicit ContextView(KivMemHandle handle) : handle_(handle) {
    if (!handle) return;
    void *p = nullptr;
    if (_KivMMLock(handle, &p, __FILE__, __LINE__) != KIV_MM_OK) return;
    locked_ = true;
    if (p && std::memcmp(static_cast<TcpContext *>(p)->tag, kTag, sizeof kTag) == 0)
      context_ = static_cast<TcpContext *>(p);
  }
  ~ContextView() {
    if (locked_) _KivMMUnlock(handle_, __FILE__, __LINE__);
  }
  ContextView(ContextView const &) = delete;
  ContextView &operator=(ContextView const &) = delete;
  TcpContext *get() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }
  TcpContext *operator->() const { return context_; }

 private:
  KivMemHandle handle_;
  bool locked_ = false;
  TcpContext *context_ = nullptr;
};

struct ErrorNameEntry {
  long number;
  char const *name;
};

// The names of the error numbers, searched in the order of the table.
constexpr ErrorNameEntry kErrorNames[] = {
#define KIV_TCPIP_NAME_X(id, errnoName, number, name) {number, name},
#define KIV_TCPIP_NAME_N(id, number, name) {number, name},
    KIV_TCPIP_ERROR_TABLE(KIV_TCPIP_NAME_X, KIV_TCPIP_NAME_N)
#undef KIV_TCPIP_NAME_X
#undef KIV_TCPIP_NAME_N
};

constexpr bool errorNumbersDistinct() {
  for (size_t i = 0; i < sizeof kErrorNames / sizeof kErrorNames[0]; ++i)
    for (size_t j = 0; j < i; ++j)
      if (kErrorNames[i].number == kErrorNames[j].number) return false;
  return true;
}
static_assert(errorNumbersDistinct(), "each error number has one name");

// One log line: the formatted text, then " (name) - WIN32 Specific" when an
// error number goes with it. Nothing without a log callback.
__attribute__((format(printf, 4, 5))) void logLine(TcpContext const *context, long level,
                                                   long error, char const *format, ...) {
  if (!context || !context->log) return;
  char text[640];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, 512, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  if (error) {
    size_t used = std::strlen(text);
    char number[24];
    std::snprintf(text + used, sizeof text - used, " (%s) - %s",
                  _KivTCPIPErrorName(error, number, sizeof number), "WIN32 Specific");
  }
  context->log(context->logArgument, level, text);
}

void closeRecordSocket(_KIV_TCP_CONNBLK *record) {
  kivTcpSockClose(record->socket);
  record->socket = -1;
}

// The wait of svSocketPeek; stopped tells a stop code of the idle callback
// from the wait's own results, error gives the socket library's error.
long peekWait(_KIV_TCP_CONNBLK *record, long timeout, long readFlag, long *error, bool *stopped) {
  *error = 0;
  *stopped = false;
  if (!record || record->socket < 0) return KIV_TCPIP_BAD_ARGUMENT;
  long remaining = timeout < 0 ? -1 : timeout;
  for (;;) {
    long slice = remaining;
    if (remaining > 2 && record->idle) slice = 2;
    int ready = 0;
    long failure = kivTcpSockWait(record->socket, readFlag ? 1 : 0,
                                  slice < 0 ? -1LL : static_cast<long long>(slice) * 1000, &ready);
    if (failure) {
      *error = failure;
      return failure == KIV_TCPIP_EINTR ? KIV_TCPIP_WAIT_INTERRUPTED : KIV_TCPIP_WAIT_FAILED;
    }
    if (ready) return 0;
    if (remaining > 0) remaining -= slice;
    {
      ContextView context(record->context);
      logLine(context.get(), KIV_TCPIP_LOG_TRACE, KIV_TCPIP_ETIMEDOUT,
              "svSocketPeek: select timeout:");
    }
    if (record->idle) {
      long stop = 0;
      record->idle(record->idleArgument, &stop);
      if (stop) {
        *stopped = true;
        return stop;
      }
    }
    if (remaining == 0) {
      *error = KIV_TCPIP_ETIMEDOUT;
      return readFlag ? KIV_TCPIP_READ_TIMEOUT : KIV_TCPIP_WRITE_TIMEOUT;
    }
    if (remaining > 0) _KivIODelay(200);
  }
}

// The checks every transfer starts with; the count is cleared first.
long checkTransfer(_KIV_TCP_CONNBLK const *record, void const *buffer, long length, long *count) {
  if (count) *count = 0;
  if (!record || record->socket < 0 || !buffer || length < 1 || !count)
    return KIV_TCPIP_BAD_ARGUMENT;
  return record->context ? 0 : KIV_TCPIP_NO_CONTEXT;
}

// "recv failed (0x8912): (_KIV_ETIMEDOUT) - WIN32 Specific" for KIV_TCPIP_READ_TIMEOUT, and
// the send form.
void logTransferFailure(_KIV_TCP_CONNBLK const *record, char const *what, long error, long code) {
  ContextView c(record->context);
  logLine(c.get(), KIV_TCPIP_LOG_ERROR, error, "%s failed (0x%x):", what,
          static_cast<unsigned>(code));
}

// The end of one transfer: a failure of the socket library logged and
// answered as failure; else the bytes moved, none meaning the peer closed.
long transferResult(_KIV_TCP_CONNBLK const *record, char const *what, long error, long failure,
                    long moved, long *count) {
  if (error) {
    logTransferFailure(record, what, error, failure);
    return failure;
  }
  if (moved == 0) return KIV_TCPIP_CLOSED_BY_PEER;
  *count = moved;
  return 0;
}

// One receive or send: tried at once without waiting (with no limit the
// blocking call is itself the wait); when the socket is not ready, it waits
// within the record's time-out and tries again. transfer(dontWait) answers
// the socket library's error. A failed wait is logged and answered; *error
// is the error of the last try.
template <class Transfer>
long transferWhenReady(_KIV_TCP_CONNBLK *record, long readFlag, Transfer transfer, long *error) {
  *error = transfer(record->timeout >= 0);
  if (*error != KIV_TCPIP_EWOULDBLOCK) return 0;
  long waitError = 0;
  bool stopped = false;
  long waited = peekWait(record, record->timeout, readFlag, &waitError, &stopped);
  if (waited) {
    logTransferFailure(record, readFlag ? "recv" : "send", waitError, waited);
    return waited;
  }
  *error = transfer(0);
  return 0;
}

// The end of a receive: a reset counts as the peer's close.
long receiveResult(_KIV_TCP_CONNBLK const *record, long error, long got, long *count) {
  long failure = error == KIV_TCPIP_ECONNRESET ? KIV_TCPIP_CLOSED_BY_PEER : KIV_TCPIP_RECV_FAILED;
  return transferResult(record, "recv", error, failure, got, count);
}

void copyText(char *out, size_t size, char const *text) {
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the first n characters of a and b are the same, ASCII case ignored.
bool sameIgnoringCase(char const *a, char const *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// A host name without a dot matches this machine's name up to its first dot.
bool isMachineName(char const *host, char const *machine) {
  size_t hostLength = std::strlen(host);
  size_t n = std::strchr(host, '.') ? std::strlen(machine) : std::strcspn(machine, ".");
  return hostLength == n && sameIgnoringCase(host, machine, n);
}

}  // namespace

char const *_KivTCPIPErrorName(long number, char *buffer, size_t size) {
  for (ErrorNameEntry const &e : kErrorNames)
    if (e.number == number) return e.name;
  if (!buffer || size == 0) return "";
  auto result = std::to_chars(buffer, buffer + size - 1, number);
  *(result.ec == std::errc() ? result.ptr : buffer) = '\0';
  return buffer;
}

long _KivTCPIPLoad(KivTCPIPLogFunc log, void *logArgument, KivMemHandle *context) {
  if (!context) return KIV_TCPIP_NO_CONTEXT;
  *context = 0;
  KivMemHandle handle = 0;
  void *p = nullptr;
  if (_KivMMAllocLocked(sizeof(TcpContext), &handle, &p, 1, __FILE__, __LINE__) != KIV_MM_OK || !p)
    return KIV_TCPIP_NO_MEMORY;
  TcpContext *c = static_cast<TcpContext *>(p);
  std::memcpy(c->tag, kTag, sizeof kTag);
  c->log = log;
  c->logArgument = logArgument;
  c->self = handle;
  logLine(c, KIV_TCPIP_LOG_INFO, 0, "_KivTCPIPLoad successfully completed!");
  _KivMMUnlock(handle, __FILE__, __LINE__);
  *context = handle;
  return 0;
}

long _KivTCPIPUnload(KivMemHandle *context) {
  if (!context || !*context) return KIV_TCPIP_NO_CONTEXT;
  KivMemHandle handle = *context;
  {
    ContextView c(handle);
    if (!c) return KIV_TCPIP_NO_CONTEXT;
    logLine(c.get(), KIV_TCPIP_LOG_INFO, 0, "Terminating (_KivTCPIPUnload)");
    std::memset(c->tag, 0, sizeof c->tag);
  }
  _KivMMFree(handle, __FILE__, __LINE__);
  *context = 0;
  return 0;
}

long _KivTCPIPSetContextIdle(KivMemHandle context, KivTCPIPIdleFunc idle, void *argument) {
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  c->idle = idle;
  c->idleArgument = argument;
  return 0;
}

long _KivTCPIPSetIdle(_KIV_TCP_CONNBLK *record, KivTCPIPIdleFunc idle, void *argument) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  record->idle = idle;
  record->idleArgument = argument;
  return 0;
}

long _KivTCPIPListen(KivMemHandle context, unsigned short port, char const *host,
                     _KIV_TCP_CONNBLK *record, long datagram) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  record->socket = -1;
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  *record = _KIV_TCP_CONNBLK{};
  record->context = context;
  record->datagram = datagram ? 1 : 0;
  // Without a host the listener stays on the loopback address; every local
  // address takes "0.0.0.0".
  char const *bindHost = (host && *host) ? host : "127.0.0.1";
  long code;
  if (datagram && (code = _KivTCPIPSetAddress(context, bindHost, port, record)) != 0) return code;
  if (kivTcpSockOpen(record->datagram, &record->socket)) {
    record->socket = -1;
    return KIV_TCPIP_NO_SOCKET_MADE;
  }
  if (kivTcpSockSetReuse(record->socket)) {
    closeRecordSocket(record);
    return KIV_TCPIP_OPTION_FAILED;
  }
  if (!datagram) {
    char dotted[KIV_TCPIP_DOTTED_SIZE];
    int thisMachine = 1;
    code = _KivTCPIPHostInfo(context, bindHost, dotted, nullptr, &thisMachine);
    if (code || !thisMachine) {
      closeRecordSocket(record);
      return code ? code : KIV_TCPIP_NOT_THIS_HOST;
    }
    uint32_t address = 0;
    kivTcpSockParseDotted(dotted, &address);
    record->address = address;
    record->socketAddress.address = kivTcpNetOrder32(address);
  }
  record->socketAddress.family = KIV_TCPIP_FAMILY_INET;
  record->socketAddress.port = kivTcpNetOrder16(port);
  record->port = port;
  if (kivTcpSockBind(record->socket, &record->socketAddress)) {
    closeRecordSocket(record);
    return KIV_TCPIP_BIND_FAILED;
  }
  if (!datagram && kivTcpSockListen(record->socket, 5)) {
    closeRecordSocket(record);
    return KIV_TCPIP_LISTEN_FAILED;
  }
  return 0;
}

long _KivTCPIPAccept(_KIV_TCP_CONNBLK *listening, long wait, long timeout,
                     _KIV_TCP_CONNBLK *record) {
  if (!listening) {
    if (record) *record = _KIV_TCP_CONNBLK{};
    return KIV_TCPIP_NO_CONTEXT;
  }
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  *record = _KIV_TCP_CONNBLK{};
  record->context = listening->context;
  long code = svSocketPeek(listening, wait, 1);
  if (code) return code;
  KivTcpSocketAddress peer;
  int accepted = -1;
  if (kivTcpSockAccept(listening->socket, &accepted, &peer)) return KIV_TCPIP_ACCEPT_FAILED;
  record->socket = accepted;
  record->socketAddress = peer;
  record->address = kivTcpNetOrder32(peer.address);
  record->port = kivTcpNetOrder16(peer.port);
  record->timeout = static_cast<int32_t>(timeout);
  return 0;
}

long _KivTCPIPConnect(KivMemHandle context, char const *host, unsigned short port,
                      long connectTimeout, long timeout, long datagram, _KIV_TCP_CONNBLK *record) {
  return _KivTCPIPConnectEx(context, host, port, connectTimeout, timeout, datagram, record, nullptr,
                            nullptr);
}

long _KivTCPIPConnectEx(KivMemHandle context, char const *host, unsigned short port,
                        long connectTimeout, long timeout, long datagram, _KIV_TCP_CONNBLK *record,
                        KivTCPIPIdleFunc idle, void *idleArgument) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  record->socket = -1;
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  *record = _KIV_TCP_CONNBLK{};
  record->context = context;
  record->datagram = datagram ? 1 : 0;
  long code = _KivTCPIPSetAddress(context, (host && *host) ? host : "127.0.0.1", port, record);
  if (code) return code;

  long attempts = 1;
  long wait = 0;
  if (connectTimeout < 0) {
    wait = -1;
  } else if (connectTimeout >= 5) {
    attempts = 5;
    wait = connectTimeout;
  } else if (connectTimeout > 0) {
    attempts = connectTimeout;
    wait = 5;
  }
  if (idle) {
    record->idle = idle;
    record->idleArgument = idleArgument;
  } else {
    record->idle = c->idle;
    record->idleArgument = c->idleArgument;
  }

  long error = 0;
  for (long attempt = 0; attempt < attempts; ++attempt) {
    // Every attempt takes a fresh socket: a second connect on a socket whose
    // first one failed is not defined.
    error = kivTcpSockOpen(record->datagram, &record->socket);
    if (error) {
      record->socket = -1;
      logLine(c.get(), KIV_TCPIP_LOG_ERROR, error, "can't allocate socket: ");
      return KIV_TCPIP_NO_SOCKET_MADE;
    }
    if (record->datagram) {
      record->timeout = static_cast<int32_t>(timeout);
      return 0;
    }
    if (kivTcpSockSetNonBlocking(record->socket, 1)) {
      closeRecordSocket(record);
      return KIV_TCPIP_OPTION_FAILED;
    }
    error = kivTcpSockConnect(record->socket, &record->socketAddress);
    if (error == KIV_TCPIP_EINVAL_SOCKETS || error == KIV_TCPIP_EWOULDBLOCK)
      error = KIV_TCPIP_EINPROGRESS;
    if (error == KIV_TCPIP_EINVAL) error = KIV_TCPIP_EADDRNOTAVAIL;
    if (error == KIV_TCPIP_EINPROGRESS) {
      // The connect goes on in the background: wait until the socket turns
      // writable (connected or refused), not a fixed pause first.
      long waitError = 0;
      bool stopped = false;
      long waited = peekWait(record, wait, 0, &waitError, &stopped);
      if (stopped) {
        closeRecordSocket(record);
        return waited;
      }
      // Writable is not yet connected: a refused connect turns writable too.
      error = waited ? waitError : kivTcpSockConnectResult(record->socket);
    }
    if (error == 0 || error == KIV_TCPIP_EISCONN) {
      if (kivTcpSockSetNonBlocking(record->socket, 0)) {
        closeRecordSocket(record);
        return KIV_TCPIP_OPTION_FAILED;
      }
      record->timeout = static_cast<int32_t>(timeout);
      return 0;
    }
    closeRecordSocket(record);
  }
  logLine(c.get(), KIV_TCPIP_LOG_ERROR, error, "Connect call failure:");
  return KIV_TCPIP_CONNECT_FAILED;
}

long _KivTCPIPClose(_KIV_TCP_CONNBLK *record) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  if (!record->context) return KIV_TCPIP_NO_CONTEXT;
  if (record->socket < 0) return KIV_TCPIP_NO_SOCKET;
  kivTcpSockShutdown(record->socket);
  closeRecordSocket(record);
  record->port = 0;
  return 0;
}

long svSocketPeek(_KIV_TCP_CONNBLK *record, long timeout, long readFlag) {
  long error = 0;
  bool stopped = false;
  return peekWait(record, timeout, readFlag, &error, &stopped);
}

long _KivTCPIPRecv(_KIV_TCP_CONNBLK *record, void *buffer, long length, long *count) {
  long code = checkTransfer(record, buffer, length, count);
  if (code) return code;
  long got = 0;
  long error = 0;
  code = transferWhenReady(
      record, 1,
      [&](int dontWait) { return kivTcpSockRecv(record->socket, buffer, length, dontWait, &got); },
      &error);
  if (code) return code;
  return receiveResult(record, error, got, count);
}

long _KivTCPIPRecvAll(_KIV_TCP_CONNBLK *record, void *buffer, long length, long *count) {
  long code = checkTransfer(record, buffer, length, count);
  if (code) return code;
  long total = 0;
  while (total < length) {
    long got = 0;
    code = _KivTCPIPRecv(record, static_cast<char *>(buffer) + total, length - total, &got);
    total += got;
    if (code) {
      *count = total;
      return code;
    }
    if (record->datagram) break;
  }
  *count = total;
  return 0;
}

long _KivTCPIPRecvFrom(_KIV_TCP_CONNBLK *record, void *buffer, long length, long *count,
                       KivTcpSocketAddress *sender) {
  long code = checkTransfer(record, buffer, length, count);
  if (code) return code;
  long got = 0;
  long error = kivTcpSockRecvFrom(record->socket, buffer, length, &got, sender);
  return receiveResult(record, error, got, count);
}

long _KivTCPIPSendPart(_KIV_TCP_CONNBLK *record, void const *data, long length, long *count,
                       long retry) {
  long code = checkTransfer(record, data, length, count);
  if (code) return code;
  long sent = 0;
  long error = 0;
  code = transferWhenReady(
      record, 0,
      [&](int dontWait) { return kivTcpSockSend(record->socket, data, length, dontWait, &sent); },
      &error);
  if (code) return code;
  if (error == KIV_TCPIP_EWOULDBLOCK && retry < 5) {
    _KivIODelay(static_cast<unsigned long>(retry + 1) * 100);
    return _KivTCPIPSendPart(record, data, length, count, retry + 1);
  }
  return transferResult(
      record, "send", error,
      error == KIV_TCPIP_ECONNABORTED ? KIV_TCPIP_CLOSED_BY_PEER : KIV_TCPIP_SEND_FAILED, sent,
      count);
}

long _KivTCPIPSend(_KIV_TCP_CONNBLK *record, void const *data, long length, long *count) {
  if (count) *count = 0;
  if (!record || record->socket < 0 || !count || length < 0 || (!data && length > 0))
    return KIV_TCPIP_BAD_ARGUMENT;
  if (!record->context) return KIV_TCPIP_NO_CONTEXT;
  long total = 0;
  while (total < length) {
    long sent = 0;
    long code = _KivTCPIPSendPart(record, static_cast<char const *>(data) + total, length - total,
                                  &sent, 0);
    total += sent;
    if (code) {
      *count = total;
      return code;
    }
  }
  *count = total;
  return 0;
}

long _KivTCPIPSendTo(_KIV_TCP_CONNBLK *record, KivTcpSocketAddress const *target, void const *data,
                     long length, long *count) {
  long code = checkTransfer(record, data, length, count);
  if (code) return code;
  KivTcpSocketAddress const *to = target ? target : &record->socketAddress;
  long sent = 0;
  long error = kivTcpSockSendTo(record->socket, data, length, to, &sent);
  code = KIV_TCPIP_SEND_FAILED;
  if (error == KIV_TCPIP_ENOTCONN) {
    error = kivTcpSockSendTo(record->socket, data, length, to, &sent);
    if (error == KIV_TCPIP_ENOTCONN) code = KIV_TCPIP_NOT_CONNECTED;
  }
  return transferResult(record, "send", error, code, sent, count);
}

int _KivTCPIPFindSocket(int socket, KivWaitSet const *set) {
  if (!set) return 0;
  uint32_t n = set->count < KIV_WAIT_SET_SIZE ? set->count : KIV_WAIT_SET_SIZE;
  for (uint32_t i = 0; i < n; ++i)
    if (set->sockets[i] == socket) return 1;
  return 0;
}

long _KivTCPIPServicePort(KivMemHandle context, char const *name, unsigned short *port) {
  if (port) *port = 0;
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  if (!port) return KIV_TCPIP_BAD_ARGUMENT;
  unsigned short found = 0;
  if (!name || !*name || kivTcpSockServicePort(name, kProtocol, &found)) {
    logLine(c.get(), KIV_TCPIP_LOG_ERROR, 0, "Unknown service %s/%s", name ? name : "", kProtocol);
    return KIV_TCPIP_NO_SERVICE;
  }
  logLine(c.get(), KIV_TCPIP_LOG_INFO, 0, "Service %s/%s, port %d", name, kProtocol,
          static_cast<int>(found));
  *port = found;
  return 0;
}

long _KivTCPIPResolve(KivMemHandle context, char const *host, uint32_t *address) {
  if (address) *address = 0;
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  if (!address) return KIV_TCPIP_BAD_ARGUMENT;
  if (!host || !*host) return KIV_TCPIP_NO_HOST;
  uint32_t found = 0;
  if (kivTcpSockParseDotted(host, &found) != 0 && kivTcpSockResolveName(host, &found) != 0)
    return KIV_TCPIP_NO_HOST;
  *address = found;
  return 0;
}

long _KivTCPIPSetAddress(KivMemHandle context, char const *host, unsigned short port,
                         _KIV_TCP_CONNBLK *record) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  uint32_t address = 0;
  if (host && *host) {
    long code = _KivTCPIPResolve(context, host, &address);
    if (code) return code;
  } else if (!ContextView(context)) {
    return KIV_TCPIP_NO_CONTEXT;
  }
  record->socketAddress = kivTcpSocketAddressOf(address, port);
  record->address = address;
  record->port = port;
  return 0;
}

long _KivTCPIPHostInfo(KivMemHandle context, char const *host, char *dotted, char *name,
                       int *thisMachine) {
  bool asked = thisMachine && *thisMachine;
  if (dotted) dotted[0] = '\0';
  if (name) name[0] = '\0';
  if (thisMachine) *thisMachine = 0;
  ContextView c(context);
  if (!c) return KIV_TCPIP_NO_CONTEXT;
  char machine[KIV_TCPIP_NAME_SIZE];
  char text[KIV_TCPIP_DOTTED_SIZE];
  uint32_t address = 0;
  if (!host || !*host) {
    if (kivTcpSockMachineName(machine) != 0 || kivTcpSockMachineAddress(&address) != 0)
      return KIV_TCPIP_NO_HOST;
    kivTcpSockFormatDotted(address, text);
    if (dotted) copyText(dotted, KIV_TCPIP_DOTTED_SIZE, text);
    if (name) copyText(name, KIV_TCPIP_NAME_SIZE, machine);
    if (asked) *thisMachine = 1;
    return 0;
  }
  if (kivTcpSockParseDotted(host, &address) == 0) {
    kivTcpSockFormatDotted(address, text);
    if (dotted) copyText(dotted, KIV_TCPIP_DOTTED_SIZE, text);
    if (asked) {
      int local = 0;
      long code = _KivTCPIPIsLocalAddress(context, text, &local);
      if (code) return code;
      *thisMachine = local;
      if (local && name && kivTcpSockMachineName(machine) == 0)
        copyText(name, KIV_TCPIP_NAME_SIZE, machine);
    }
    return 0;
  }
  if (kivTcpSockResolveName(host, &address) != 0) return KIV_TCPIP_NO_HOST;
  kivTcpSockFormatDotted(address, text);
  if (dotted) copyText(dotted, KIV_TCPIP_DOTTED_SIZE, text);
  if (name) copyText(name, KIV_TCPIP_NAME_SIZE, host);
  if (asked) {
    bool local = kivTcpSockIsOwnAddressText(host);
    if (!local && kivTcpSockMachineName(machine) == 0) local = isMachineName(host, machine);
    *thisMachine = local ? 1 : 0;
  }
  return 0;
}

long _KivTCPIPPeerNames(_KIV_TCP_CONNBLK *record, char *dotted, char *name) {
  if (dotted) dotted[0] = '\0';
  if (name) name[0] = '\0';
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  if (!ContextView(record->context)) return KIV_TCPIP_NO_CONTEXT;
  if (record->address == 0)
    return _KivTCPIPHostInfo(record->context, nullptr, dotted, name, nullptr);
  char text[KIV_TCPIP_DOTTED_SIZE];
  kivTcpSockFormatDotted(record->address, text);
  if (dotted) copyText(dotted, KIV_TCPIP_DOTTED_SIZE, text);
  if (name && kivTcpSockAddressName(record->address, name) != 0)
    copyText(name, KIV_TCPIP_NAME_SIZE, text);
  return 0;
}

long _KivTCPIPIsLocalAddress(KivMemHandle context, char const *dotted, int *flag) {
  if (flag) *flag = 0;
  if (!ContextView(context)) return KIV_TCPIP_NO_CONTEXT;
  if (!flag) return KIV_TCPIP_BAD_ARGUMENT;
  uint32_t address = 0;
  if (kivTcpSockParseDotted(dotted, &address) != 0) return 0;
  int s = -1;
  if (kivTcpSockOpen(0, &s)) return KIV_TCPIP_NO_SOCKET_MADE;
  if (kivTcpSockSetReuse(s)) {
    kivTcpSockClose(s);
    return KIV_TCPIP_OPTION_FAILED;
  }
  KivTcpSocketAddress a = kivTcpSocketAddressOf(address, 0);
  *flag = kivTcpSockBind(s, &a) == 0 ? 1 : 0;
  kivTcpSockClose(s);
  return 0;
}

long _KivTCPIPLocalAddress(_KIV_TCP_CONNBLK *record, uint32_t *address, unsigned short *port) {
  if (address) *address = 0;
  if (port) *port = 0;
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  if (record->socket < 0) return KIV_TCPIP_NO_SOCKET;
  KivTcpSocketAddress a;
  if (kivTcpSockLocalName(record->socket, &a)) return KIV_TCPIP_BAD_ARGUMENT;
  if (address) *address = kivTcpNetOrder32(a.address);
  if (port) *port = kivTcpNetOrder16(a.port);
  return 0;
}

long _KivTCPIPSetNonBlocking(KivMemHandle context, _KIV_TCP_CONNBLK *listening,
                             _KIV_TCP_CONNBLK *record, int on) {
  if (!ContextView(context)) return KIV_TCPIP_NO_CONTEXT;
  _KIV_TCP_CONNBLK *target = listening ? listening : record;
  if (!target || target->socket < 0) return KIV_TCPIP_BAD_ARGUMENT;
  if (kivTcpSockSetNonBlocking(target->socket, on)) return KIV_TCPIP_OPTION_FAILED;
  target->nonBlocking = on ? 1 : 0;
  return 0;
}

long _KivTCPIPSetNoDelay(_KIV_TCP_CONNBLK *record, int on) {
  if (!record) return KIV_TCPIP_BAD_ARGUMENT;
  if (!record->context) return KIV_TCPIP_NO_CONTEXT;
  if (record->socket < 0) return KIV_TCPIP_NO_SOCKET;
  return kivTcpSockSetNoDelay(record->socket, on) ? KIV_TCPIP_OPTION_FAILED : 0;
}
