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
// (10035 would block ... 10061 refused, and a few C-library numbers);
// _KivTCPIPErrorFromErrno maps the platform's errno onto them.
#ifndef KIV_NATIVE_KIVTCPIP_H
#define KIV_NATIVE_KIVTCPIP_H

#include <KivAPI.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"

// Result codes.
#define KIV_TCPIP_BAD_ARGUMENT 0x8900L       // null record, no socket, null buffer, length below 1
#define KIV_TCPIP_NO_CONTEXT 0x8901L         // no usable context (or a null listening record)
#define KIV_TCPIP_NOT_STARTED 0x8903L        // the socket library did not start
#define KIV_TCPIP_NO_SERVICE 0x8905L         // service not found
#define KIV_TCPIP_NO_HOST 0x8906L            // host not found
#define KIV_TCPIP_NO_SOCKET_MADE 0x8907L     // socket not created
#define KIV_TCPIP_CONNECT_FAILED 0x8908L     // connect failed in every attempt
#define KIV_TCPIP_BIND_FAILED 0x8909L
#define KIV_TCPIP_LISTEN_FAILED 0x890AL
#define KIV_TCPIP_ACCEPT_FAILED 0x890BL
#define KIV_TCPIP_WAIT_INTERRUPTED 0x890CL
#define KIV_TCPIP_WAIT_FAILED 0x890DL
#define KIV_TCPIP_OPTION_FAILED 0x890EL
#define KIV_TCPIP_CLOSED_BY_PEER 0x890FL    // reset, aborted, or 0 bytes received
#define KIV_TCPIP_RECV_FAILED 0x8910L
#define KIV_TCPIP_SEND_FAILED 0x8911L
#define KIV_TCPIP_READ_TIMEOUT 0x8912L
#define KIV_TCPIP_WRITE_TIMEOUT 0x8913L
#define KIV_TCPIP_NO_SOCKET 0x8914L          // the record has no socket
#define KIV_TCPIP_NO_MEMORY 0x8915L          // allocating the context failed
#define KIV_TCPIP_NOT_CONNECTED 0x8918L      // datagram send failed twice for want of a connection
#define KIV_TCPIP_NOT_THIS_HOST 0x8919L      // the host given for listening is not this machine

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

// The connection record. A value-initialised record ({} or a default
// constructed one) has no socket (-1) and no context.
struct _KIV_TCP_CONNBLK {
  // The peer's address (accepted or connected) or the local one (listening).
  struct sockaddr_in socketAddress {};
  uint32_t address = 0;        // the same address in host order; 0 for every local address
  unsigned short port = 0;     // host order
  int socket = -1;
  int32_t timeout = 0;         // seconds a receive or a send waits; -1 no limit
  KivMemHandle context = 0;
  int32_t datagram = 0;
  KivTCPIPIdleFunc idle = nullptr;  // called after every slice of a wait on this record
  void *idleArgument = nullptr;
  int32_t nonBlocking = 0;     // 1 after _KivTCPIPSetNonBlocking switched the socket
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
                                    long *count, struct sockaddr_in *sender);
KIV_INTERNAL long _KivTCPIPSendPart(_KIV_TCP_CONNBLK *record, void const *data, long length,
                                    long *count, long retry);
KIV_INTERNAL long _KivTCPIPSend(_KIV_TCP_CONNBLK *record, void const *data, long length,
                                long *count);
KIV_INTERNAL long _KivTCPIPSendTo(_KIV_TCP_CONNBLK *record, struct sockaddr_in const *target,
                                  void const *data, long length, long *count);

// Waits until the socket is ready to read (readFlag nonzero) or to write.
KIV_INTERNAL long svSocketPeek(_KIV_TCP_CONNBLK *record, long timeout, long readFlag);
KIV_INTERNAL int _KivTCPIPFindSocket(int socket, KivWaitSet const *set);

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
KIV_INTERNAL long _KivTCPIPSetIdle(_KIV_TCP_CONNBLK *record, KivTCPIPIdleFunc idle,
                                   void *argument);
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
// of the layer's table; interrupted calls resume.
KIV_INTERNAL long kivTcpSockOpen(int datagram, int *socket);
KIV_INTERNAL void kivTcpSockClose(int socket);
KIV_INTERNAL void kivTcpSockShutdown(int socket);
KIV_INTERNAL long kivTcpSockSetReuse(int socket);
KIV_INTERNAL long kivTcpSockSetNoDelay(int socket, int on);
KIV_INTERNAL long kivTcpSockSetNonBlocking(int socket, int on);
KIV_INTERNAL long kivTcpSockBind(int socket, struct sockaddr_in const *address);
KIV_INTERNAL long kivTcpSockListen(int socket, int backlog);
KIV_INTERNAL long kivTcpSockAccept(int socket, int *accepted, struct sockaddr_in *peer);
KIV_INTERNAL long kivTcpSockConnect(int socket, struct sockaddr_in const *address);
KIV_INTERNAL long kivTcpSockConnectResult(int socket);
// milliseconds -1 waits without limit; ready is 1 when the socket is ready.
KIV_INTERNAL long kivTcpSockWait(int socket, int readFlag, long long milliseconds, int *ready);
KIV_INTERNAL long kivTcpSockRecv(int socket, void *buffer, long length, int dontWait, long *count);
KIV_INTERNAL long kivTcpSockRecvFrom(int socket, void *buffer, long length, long *count,
                                     struct sockaddr_in *sender);
KIV_INTERNAL long kivTcpSockSend(int socket, void const *data, long length, int dontWait,
                                 long *count);
KIV_INTERNAL long kivTcpSockSendTo(int socket, void const *data, long length,
                                   struct sockaddr_in const *target, long *count);
KIV_INTERNAL long kivTcpSockLocalName(int socket, struct sockaddr_in *address);
KIV_INTERNAL long kivTcpSockServicePort(char const *name, char const *protocol,
                                        unsigned short *port);
// Parses dotted text (1 on success); address in host order.
KIV_INTERNAL int kivTcpSockParseDotted(char const *text, uint32_t *address);
KIV_INTERNAL void kivTcpSockFormatDotted(uint32_t address, char *text);
KIV_INTERNAL long kivTcpSockResolveName(char const *name, uint32_t *address);
// This machine's name cut to 64 characters (1 on success).
KIV_INTERNAL int kivTcpSockMachineName(char *name);
KIV_INTERNAL int kivTcpSockMachineAddress(uint32_t *address);
// 1 when the text equals, ignoring case, the dotted form of one of this
// machine's IPv4 addresses.
KIV_INTERNAL int kivTcpSockIsOwnAddressText(char const *text);
// The address's host name cut to 64 characters (1 when it has one).
KIV_INTERNAL int kivTcpSockAddressName(uint32_t address, char *name);

#endif
