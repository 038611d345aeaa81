// The system calls of the debugger page (KivDebugPagePosix.cpp), behind
// portable types: descriptors are ints, results 0 or the system's error
// number unless said otherwise.
#ifndef KIV_LOGGER_KIVDEBUGPAGESYSTEM_H
#define KIV_LOGGER_KIVDEBUGPAGESYSTEM_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

// A non-blocking TCP socket listening on 127.0.0.1 at port (0: a free one);
// *bound receives the port it got.
KIV_INTERNAL int kivPageListen(unsigned short port, int *fd, unsigned short *bound);
// A non-blocking accepted connection, or -1 (none waiting, or an error).
KIV_INTERNAL int kivPageAccept(int listening);
// A non-blocking event counter: signal adds one, drain empties it.
KIV_INTERNAL int kivPageEventOpen(int *fd);
KIV_INTERNAL void kivPageEventSignal(int fd);
KIV_INTERNAL void kivPageEventDrain(int fd);
// Waits at most timeoutMs for the descriptors: wantWrite[i] asks for
// writable too; ready[i] receives 1 (readable, writable when asked, or
// hung up) or 0.
KIV_INTERNAL void kivPageWait(int const *fds, bool const *wantWrite, size_t n, int timeoutMs,
                              bool *ready);
// Bytes read (> 0), 0 at the peer's end, -1 when nothing is there yet, -2
// on an error.
KIV_INTERNAL long kivPageRecv(int fd, char *buffer, size_t size);
// Bytes sent (>= 0, 0 when the socket is full), -2 on an error; never
// raises SIGPIPE.
KIV_INTERNAL long kivPageSend(int fd, char const *data, size_t size);
KIV_INTERNAL void kivPageClose(int fd);
// 16 random bytes from the system (interrupted calls resumed).
KIV_INTERNAL int kivPageRandom(unsigned char *out, size_t n);
// Monotonic milliseconds.
KIV_INTERNAL int64_t kivPageNowMs();
// Names the calling thread (cut to what the system keeps).
KIV_INTERNAL void kivPageNameThread(char const *name);
KIV_INTERNAL void kivPageErrorText(int error, char *out, size_t size);

#endif
