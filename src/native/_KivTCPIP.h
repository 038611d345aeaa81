// Native TCP/IP: stream and datagram IPv4 sockets, waits with time-outs,
// host and service look-ups.
//
// Every function answers 0 or a code of the 0x89xx family and gives its
// results through out-arguments. A context, made by _KivTCPIPLoad, carries an
// optional log callback and an optional idle callback; each connection is a
// _KIV_TCP_CONNBLK record that the caller owns. Socket waits are in seconds,
// -1 meaning no limit.
//
// Error numbers that go with log lines are those of the layer's own table
// (KIV_TCPIP_ERROR_TABLE below); _KivTCPIPErrorFromErrno maps the platform's
// errno onto them.
#ifndef KIV_NATIVE_KIVTCPIP_H
#define KIV_NATIVE_KIVTCPIP_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory/_KivMM.h"

// Result codes.
#define KIV_TCPIP_BAD_ARGUMENT 0x8900L    // null record, no socket, null buffer, length below 1
#define KIV_TCPIP_NO_CONTEXT 0x8901L      // no usable context (or a null listening record)
#define KIV_TCPIP_NOT_STARTED 0x8903L     // the socket library did not start
#define KIV_TCPIP_NO_SERVICE 0x8905L      // service not found
#define KIV_TCPIP_NO_HOST 0x8906L         // host not found
#define KIV_TCPIP_NO_SOCKET_MADE 0x8907L  // socket not created
#define KIV_TCPIP_CONNECT_FAILED 0x8908L  // connect failed in every attempt
#define KIV_TCPIP_BIND_FAILED 0x8909L
#define KIV_TCPIP_LISTEN_FAILED 0x890AL
#define KIV_TCPIP_ACCEPT_FAILED 0x890BL
#define KIV_TCPIP_WAIT_INTERRUPTED 0x890CL
#define KIV_TCPIP_WAIT_FAILED 0x890DL
#define KIV_TCPIP_OPTION_FAILED 0x890EL
#define KIV_TCPIP_CLOSED_BY_PEER 0x890FL  // reset, aborted, or 0 bytes received
#define KIV_TCPIP_RECV_FAILED 0x8910L
#define KIV_TCPIP_SEND_FAILED 0x8911L
#define KIV_TCPIP_READ_TIMEOUT 0x8912L
#define KIV_TCPIP_WRITE_TIMEOUT 0x8913L
#define KIV_TCPIP_NO_SOCKET 0x8914L      // the record has no socket
#define KIV_TCPIP_NO_MEMORY 0x8915L      // allocating the context failed
#define KIV_TCPIP_NOT_CONNECTED 0x8918L  // datagram send failed twice for want of a connection
#define KIV_TCPIP_NOT_THIS_HOST 0x8919L  // the host given for listening is not this machine

// The numbers reach callers and logs: pinned here, named everywhere else.
static_assert(KIV_TCPIP_BAD_ARGUMENT == 0x8900L && KIV_TCPIP_NO_CONTEXT == 0x8901L &&
                  KIV_TCPIP_NOT_STARTED == 0x8903L && KIV_TCPIP_NO_SERVICE == 0x8905L &&
                  KIV_TCPIP_NO_HOST == 0x8906L && KIV_TCPIP_NO_SOCKET_MADE == 0x8907L &&
                  KIV_TCPIP_CONNECT_FAILED == 0x8908L && KIV_TCPIP_BIND_FAILED == 0x8909L &&
                  KIV_TCPIP_LISTEN_FAILED == 0x890AL && KIV_TCPIP_ACCEPT_FAILED == 0x890BL &&
                  KIV_TCPIP_WAIT_INTERRUPTED == 0x890CL && KIV_TCPIP_WAIT_FAILED == 0x890DL &&
                  KIV_TCPIP_OPTION_FAILED == 0x890EL && KIV_TCPIP_CLOSED_BY_PEER == 0x890FL &&
                  KIV_TCPIP_RECV_FAILED == 0x8910L && KIV_TCPIP_SEND_FAILED == 0x8911L &&
                  KIV_TCPIP_READ_TIMEOUT == 0x8912L && KIV_TCPIP_WRITE_TIMEOUT == 0x8913L &&
                  KIV_TCPIP_NO_SOCKET == 0x8914L && KIV_TCPIP_NO_MEMORY == 0x8915L &&
                  KIV_TCPIP_NOT_CONNECTED == 0x8918L && KIV_TCPIP_NOT_THIS_HOST == 0x8919L,
              "the TCP/IP result codes");

// The layer's error numbers, in the order their names are searched: the
// Windows Sockets numbers (above 10000) and a few C-library ones. A row
// X(id, errno, number, name) is given by that errno; a row N(id, number, name)
// by no errno (EPIPE, which only sends see, gives ECONNABORTED's number). The
// errno column is expanded only in the platform file.
#define KIV_TCPIP_ERROR_TABLE(X, N)                                 \
  X(PERM, EPERM, 1, "_KIV_EPERM")                                   \
  X(SRCH, ESRCH, 3, "_KIV_ESRCH")                                   \
  X(LOOP, ELOOP, 10062, "_KIV_ELOOP")                               \
  X(HOSTDOWN, EHOSTDOWN, 10064, "_KIV_EHOSTDOWN")                   \
  X(HOSTUNREACH, EHOSTUNREACH, 10065, "_KIV_EHOSTUNREACH")          \
  X(NOTEMPTY, ENOTEMPTY, 10066, "_KIV_ENOTEMPTY")                   \
  X(INTR, EINTR, 4, "_KIV_EINTR")                                   \
  X(NXIO, ENXIO, 6, "_KIV_ENXIO")                                   \
  X(BADF, EBADF, 9, "EBADF")                                        \
  X(ACCES, EACCES, 13, "EACCES")                                    \
  X(FAULT, EFAULT, 14, "_KIV_EFAULT")                               \
  X(INVAL, EINVAL, 22, "EINVAL")                                    \
  X(IO, EIO, 5, "_KIV_EIO")                                         \
  X(MFILE, EMFILE, 24, "EMFILE")                                    \
  N(PIPE, 32, "_KIV_EPIPE")                                         \
  X(WOULDBLOCK, EWOULDBLOCK, 10035, "_KIV_EWOULDBLOCK")             \
  X(INPROGRESS, EINPROGRESS, 10036, "_KIV_EINPROGRESS")             \
  X(ALREADY, EALREADY, 10037, "_KIV_EALREADY")                      \
  X(NOTSOCK, ENOTSOCK, 10038, "_KIV_ENOTSOCK")                      \
  X(DESTADDRREQ, EDESTADDRREQ, 10039, "_KIV_EDESTADDRREQ")          \
  X(MSGSIZE, EMSGSIZE, 10040, "_KIV_EMSGSIZE")                      \
  X(PROTOTYPE, EPROTOTYPE, 10041, "_KIV_EPROTOTYPE")                \
  X(NOPROTOOPT, ENOPROTOOPT, 10042, "_KIV_ENOPROTOOPT")             \
  X(PROTONOSUPPORT, EPROTONOSUPPORT, 10043, "_KIV_EPROTONOSUPPORT") \
  X(SOCKTNOSUPPORT, ESOCKTNOSUPPORT, 10044, "_KIV_ESOCKTNOSUPPORT") \
  X(OPNOTSUPP, EOPNOTSUPP, 10045, "_KIV_EOPNOTSUPP")                \
  X(PFNOSUPPORT, EPFNOSUPPORT, 10046, "_KIV_EPFNOSUPPORT")          \
  X(AFNOSUPPORT, EAFNOSUPPORT, 10047, "_KIV_EAFNOSUPPORT")          \
  X(ADDRINUSE, EADDRINUSE, 10048, "_KIV_EADDRINUSE")                \
  X(ADDRNOTAVAIL, EADDRNOTAVAIL, 10049, "_KIV_EADDRNOTAVAIL")       \
  X(NETDOWN, ENETDOWN, 10050, "_KIV_ENETDOWN")                      \
  X(NETUNREACH, ENETUNREACH, 10051, "_KIV_ENETUNREACH")             \
  X(NETRESET, ENETRESET, 10052, "_KIV_ENETRESET")                   \
  X(CONNABORTED, ECONNABORTED, 10053, "_KIV_ECONNABORTED")          \
  X(CONNRESET, ECONNRESET, 10054, "_KIV_ECONNRESET")                \
  X(NOBUFS, ENOBUFS, 10055, "_KIV_ENOBUFS")                         \
  X(ISCONN, EISCONN, 10056, "_KIV_EISCONN")                         \
  X(NOTCONN, ENOTCONN, 10057, "_KIV_ENOTCONN")                      \
  X(SHUTDOWN, ESHUTDOWN, 10058, "_KIV_ESHUTDOWN")                   \
  X(TOOMANYREFS, ETOOMANYREFS, 10059, "_KIV_ETOOMANYREFS")          \
  X(TIMEDOUT, ETIMEDOUT, 10060, "_KIV_ETIMEDOUT")                   \
  X(CONNREFUSED, ECONNREFUSED, 10061, "_KIV_ECONNREFUSED")

// KIV_TCPIP_E<id> for each row of the table.
enum KivTcpErrorNumber : long {
#define KIV_TCPIP_ERROR_ENUM_X(id, errnoName, number, name) KIV_TCPIP_E##id = number,
#define KIV_TCPIP_ERROR_ENUM_N(id, number, name) KIV_TCPIP_E##id = number,
  KIV_TCPIP_ERROR_TABLE(KIV_TCPIP_ERROR_ENUM_X, KIV_TCPIP_ERROR_ENUM_N)
#undef KIV_TCPIP_ERROR_ENUM_X
#undef KIV_TCPIP_ERROR_ENUM_N
  // Windows Sockets' invalid argument: no errno gives it and it has no name,
  // but a connect that reports it is taken as one in progress.
  KIV_TCPIP_EINVAL_SOCKETS = 10022,
};

// Log levels of the log callback.
#define KIV_TCPIP_LOG_ERROR 1L
#define KIV_TCPIP_LOG_INFO 2L
#define KIV_TCPIP_LOG_TRACE 3L

// Sizes of the text outputs: a dotted address and a host name (64 characters
// at most), each with its terminator.
#define KIV_TCPIP_DOTTED_SIZE 16
#define KIV_TCPIP_NAME_SIZE 65

// Log callback: (argument, level, text); the text ends without a newline.
typedef void (*KivTCPIPLogFunc)(void *argument, long level, char const *text);
// Idle callback: (argument, address of a stop code that is 0 on entry). A
// nonzero stop code ends the wait that called it, and becomes its result.
typedef void (*KivTCPIPIdleFunc)(void *argument, long *stopCode);

// An IPv4 socket address in the platform's layout: the family, then the port
// and the address in network byte order, then eight zero bytes.
#define KIV_TCPIP_FAMILY_INET 2
struct KivTcpSocketAddress {
  uint16_t family = 0;
  uint16_t port = 0;     // network order
  uint32_t address = 0;  // network order
  unsigned char zero[8] = {};
};
static_assert(sizeof(KivTcpSocketAddress) == 16, "an IPv4 socket address is 16 bytes");

// Network byte order from host order and back (the same swap both ways).
inline uint16_t kivTcpNetOrder16(uint16_t value) {
  unsigned char const bytes[2] = {static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  uint16_t result;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}
inline uint32_t kivTcpNetOrder32(uint32_t value) {
  unsigned char const bytes[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  uint32_t result;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}
// The socket address of a host-order address and port.
inline KivTcpSocketAddress kivTcpSocketAddressOf(uint32_t address, unsigned short port) {
  KivTcpSocketAddress a;
  a.family = KIV_TCPIP_FAMILY_INET;
  a.port = kivTcpNetOrder16(port);
  a.address = kivTcpNetOrder32(address);
  return a;
}

// The connection record. A value-initialised record ({} or a default
// constructed one) has no socket (-1) and no context.
struct _KIV_TCP_CONNBLK {
  // The peer's address (accepted or connected) or the local one (listening).
  KivTcpSocketAddress socketAddress;
  uint32_t address = 0;     // the same address in host order; 0 for every local address
  unsigned short port = 0;  // host order
  int socket = -1;
  int32_t timeout = 0;  // seconds a receive or a send waits; -1 no limit
  KivMemHandle context = 0;
  int32_t datagram = 0;
  KivTCPIPIdleFunc idle = nullptr;  // called after every slice of a wait on this record
  void *idleArgument = nullptr;
  int32_t nonBlocking = 0;  // 1 after _KivTCPIPSetNonBlocking switched the socket
};

// A set of sockets to wait on: the TCP server fills at most 64.
#define KIV_WAIT_SET_SIZE 64
struct KivWaitSet {
  uint32_t count;
  int sockets[KIV_WAIT_SET_SIZE];
};

// Context.
KIV_INTERNAL long _KivTCPIPLoad(KivTCPIPLogFunc log, void *logArgument, KivMemHandle *context);
KIV_INTERNAL long _KivTCPIPUnload(KivMemHandle *context);
KIV_INTERNAL long _KivTCPIPSetContextIdle(KivMemHandle context, KivTCPIPIdleFunc idle,
                                          void *argument);

// Connections. An empty host listens on or connects to 127.0.0.1; listening
// on every local address takes the host "0.0.0.0".
KIV_INTERNAL long _KivTCPIPListen(KivMemHandle context, unsigned short port, char const *host,
                                  _KIV_TCP_CONNBLK *record, long datagram);
KIV_INTERNAL long _KivTCPIPAccept(_KIV_TCP_CONNBLK *listening, long wait, long timeout,
                                  _KIV_TCP_CONNBLK *record);
// connectTimeout: 0 one attempt that does not wait; 1 to 4 that many attempts
// of 5 seconds; 5 or more five attempts of that many seconds; negative one
// attempt without limit.
KIV_INTERNAL long _KivTCPIPConnect(KivMemHandle context, char const *host, unsigned short port,
                                   long connectTimeout, long timeout, long datagram,
                                   _KIV_TCP_CONNBLK *record);
KIV_INTERNAL long _KivTCPIPConnectEx(KivMemHandle context, char const *host, unsigned short port,
                                     long connectTimeout, long timeout, long datagram,
                                     _KIV_TCP_CONNBLK *record, KivTCPIPIdleFunc idle,
                                     void *idleArgument);
KIV_INTERNAL long _KivTCPIPClose(_KIV_TCP_CONNBLK *record);

// Transfers. Counts are bytes moved, also when a failure stopped the call.
KIV_INTERNAL long _KivTCPIPRecv(_KIV_TCP_CONNBLK *record, void *buffer, long length, long *count);
KIV_INTERNAL long _KivTCPIPRecvAll(_KIV_TCP_CONNBLK *record, void *buffer, long length,
                                   long *count);
KIV_INTERNAL long _KivTCPIPRecvFrom(_KIV_TCP_CONNBLK *record, void *buffer, long length,
                                    long *count, KivTcpSocketAddress *sender);
KIV_INTERNAL long _KivTCPIPSendPart(_KIV_TCP_CONNBLK *record, void const *data, long length,
                                    long *count, long retry);
KIV_INTERNAL long _KivTCPIPSend(_KIV_TCP_CONNBLK *record, void const *data, long length,
                                long *count);
KIV_INTERNAL long _KivTCPIPSendTo(_KIV_TCP_CONNBLK *record, KivTcpSocketAddress const *target,
                                  void const *data, long length, long *count);

// Waits until the socket is ready to read (readFlag nonzero) or to write.
KIV_INTERNAL long svSocketPeek(_KIV_TCP_CONNBLK *record, long timeout, long readFlag);
KIV_INTERNAL int _KivTCPIPFindSocket(int socket, KivWaitSet const *set);
// Waits up to milliseconds (-1 no limit) until one of count sockets is
// readable (input, the peer's close, an error); ready[i] becomes 1 for each
// such socket, else 0. 0 also when the wait ran out; KIV_TCPIP_WAIT_INTERRUPTED
// when a signal ended it, KIV_TCPIP_WAIT_FAILED on any other failure.
KIV_INTERNAL long _KivTCPIPWaitReadable(int const *sockets, uint32_t count, long milliseconds,
                                        unsigned char *ready);
// The bytes received on the record's socket and not read yet.
KIV_INTERNAL long _KivTCPIPPending(_KIV_TCP_CONNBLK *record, long *count);

// Look-ups.
KIV_INTERNAL long _KivTCPIPServicePort(KivMemHandle context, char const *name,
                                       unsigned short *port);
// address: host order.
KIV_INTERNAL long _KivTCPIPResolve(KivMemHandle context, char const *host, uint32_t *address);
KIV_INTERNAL long _KivTCPIPSetAddress(KivMemHandle context, char const *host, unsigned short port,
                                      _KIV_TCP_CONNBLK *record);
// dotted: KIV_TCPIP_DOTTED_SIZE bytes, name: KIV_TCPIP_NAME_SIZE bytes (either
// may be null). thisMachine (may be null): nonzero on entry asks whether the
// host is this machine, and receives 1 or 0.
KIV_INTERNAL long _KivTCPIPHostInfo(KivMemHandle context, char const *host, char *dotted,
                                    char *name, int *thisMachine);
KIV_INTERNAL long _KivTCPIPPeerNames(_KIV_TCP_CONNBLK *record, char *dotted, char *name);
KIV_INTERNAL long _KivTCPIPIsLocalAddress(KivMemHandle context, char const *dotted, int *flag);
// The local end of the record's socket: address and port in host order.
KIV_INTERNAL long _KivTCPIPLocalAddress(_KIV_TCP_CONNBLK *record, uint32_t *address,
                                        unsigned short *port);

// Options.
KIV_INTERNAL long _KivTCPIPSetIdle(_KIV_TCP_CONNBLK *record, KivTCPIPIdleFunc idle, void *argument);
// Switches the listening record's socket when one is given, else the
// record's, and records the mode in the record switched.
KIV_INTERNAL long _KivTCPIPSetNonBlocking(KivMemHandle context, _KIV_TCP_CONNBLK *listening,
                                          _KIV_TCP_CONNBLK *record, int on);
KIV_INTERNAL long _KivTCPIPSetNoDelay(_KIV_TCP_CONNBLK *record, int on);

// Error numbers: the name of a number of the layer's table, or its decimal
// text written into buffer (at least 12 bytes), which is answered then.
KIV_INTERNAL char const *_KivTCPIPErrorName(long number, char *buffer, size_t size);
// The layer's error number for an errno value (EPIPE counts as a send's).
KIV_INTERNAL long _KivTCPIPErrorFromErrno(int error);

// Socket primitives of the platform file. Each answers 0 or an error number
// of the layer's table, the look-ups 0 or a result code; interrupted calls
// resume.
KIV_INTERNAL long kivTcpSockOpen(int datagram, int *socket);
KIV_INTERNAL void kivTcpSockClose(int socket);
KIV_INTERNAL void kivTcpSockShutdown(int socket);
KIV_INTERNAL long kivTcpSockSetReuse(int socket);
KIV_INTERNAL long kivTcpSockSetNoDelay(int socket, int on);
KIV_INTERNAL long kivTcpSockSetNonBlocking(int socket, int on);
KIV_INTERNAL long kivTcpSockBind(int socket, KivTcpSocketAddress const *address);
KIV_INTERNAL long kivTcpSockListen(int socket, int backlog);
KIV_INTERNAL long kivTcpSockAccept(int socket, int *accepted, KivTcpSocketAddress *peer);
KIV_INTERNAL long kivTcpSockConnect(int socket, KivTcpSocketAddress const *address);
KIV_INTERNAL long kivTcpSockConnectResult(int socket);
// milliseconds -1 waits without limit; ready is 1 when the socket is ready.
KIV_INTERNAL long kivTcpSockWait(int socket, int readFlag, long long milliseconds, int *ready);
KIV_INTERNAL long kivTcpSockRecv(int socket, void *buffer, long length, int dontWait, long *count);
KIV_INTERNAL long kivTcpSockRecvFrom(int socket, void *buffer, long length, long *count,
                                     KivTcpSocketAddress *sender);
KIV_INTERNAL long kivTcpSockSend(int socket, void const *data, long length, int dontWait,
                                 long *count);
KIV_INTERNAL long kivTcpSockSendTo(int socket, void const *data, long length,
                                   KivTcpSocketAddress const *target, long *count);
KIV_INTERNAL long kivTcpSockLocalName(int socket, KivTcpSocketAddress *address);
// KIV_TCPIP_NO_SERVICE when the service is unknown.
KIV_INTERNAL long kivTcpSockServicePort(char const *name, char const *protocol,
                                        unsigned short *port);
// Parses dotted text, address in host order: KIV_TCPIP_NO_HOST when the text
// is not a dotted address.
KIV_INTERNAL long kivTcpSockParseDotted(char const *text, uint32_t *address);
KIV_INTERNAL void kivTcpSockFormatDotted(uint32_t address, char *text);
// The first IPv4 address of a host name: KIV_TCPIP_NO_HOST when it has none.
KIV_INTERNAL long kivTcpSockResolveName(char const *name, uint32_t *address);
// This machine's name cut to 64 characters; KIV_TCPIP_NO_HOST without one.
KIV_INTERNAL long kivTcpSockMachineName(char *name);
// An IPv4 address of this machine; KIV_TCPIP_NO_HOST without one.
KIV_INTERNAL long kivTcpSockMachineAddress(uint32_t *address);
// Whether the text equals, ignoring case, the dotted form of one of this
// machine's IPv4 addresses.
KIV_INTERNAL bool kivTcpSockIsOwnAddressText(char const *text);
// The address's host name cut to 64 characters; KIV_TCPIP_NO_HOST when it
// has none.
KIV_INTERNAL long kivTcpSockAddressName(uint32_t address, char *name);

#endif
