// Native inter-process channels: one interface over three transports.
//
//   type 1  a message queue inside this process
//   type 2  a message queue in named shared memory, open to other processes
//   type 3  anonymous pipes to a child process
//
// A channel handle is a memory handle naming a channel record. A channel has
// one or more connections; with duplex 2 a connection owns two channels, one
// for each direction. Bytes (mode 0) or framed messages (mode 1) are sent on
// a connection and received from it. Time-outs are milliseconds and apply
// only to taking the lock of the shared structure (-1: no limit); nothing
// waits for room or for data in a queue.
//
// Every function answers 0 or a code below (lock, named-object and memory
// codes of the layers underneath pass through unchanged) and logs nothing.
#ifndef KIV_NATIVE_KIVIPC_H
#define KIV_NATIVE_KIVIPC_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"

// Codes.
#define KIV_IPC_OK 0L
#define KIV_IPC_BAD_ARGUMENT 0x8801L    // null handle, type, kind, channel out of range
#define KIV_IPC_NO_VIEW 0x8802L         // the shared memory of a new queue gave no view
#define KIV_IPC_LOCK_FAILED 0x8803L     // a memory handle, descriptor or redirection failed
#define KIV_IPC_TOO_LARGE 0x8804L       // message larger than the channel
#define KIV_IPC_FULL 0x8805L            // not enough free room (pipes: not all written)
#define KIV_IPC_EMPTY 0x8806L           // channel empty (pipes: end of data)
#define KIV_IPC_DAMAGED 0x8807L         // damaged channel or queue block
#define KIV_IPC_BUFFER_SMALL 0x8808L    // receive buffer too small for the waiting message
#define KIV_IPC_EXISTS 0x880AL          // a cross-process queue with that ID exists
#define KIV_IPC_BAD_PREFIX 0x880CL      // the user-data prefix of an opened queue is not valid
#define KIV_IPC_NO_MATCH 0x880DL        // no queued message matches sender and message ID
#define KIV_IPC_NOT_SUPPORTED 0x880EL   // operation not supported by this type
#define KIV_IPC_NO_USER_DATA 0x880FL    // user data asked of a pipe object opened from text
#define KIV_IPC_BAD_DESCRIPTOR 0x8810L  // descriptor text not well formed
#define KIV_IPC_BROKEN_PIPE 0x8812L     // write to a pipe without a reader
#define KIV_IPC_NO_MEMORY 0x8813L       // out of memory in a pipe operation
#define KIV_IPC_PIPE_FAILED 0x8815L     // any other pipe failure

// The numbers reach callers and logs: pinned here, named everywhere else.
static_assert(KIV_IPC_BAD_ARGUMENT == 0x8801L && KIV_IPC_NO_VIEW == 0x8802L &&
                  KIV_IPC_LOCK_FAILED == 0x8803L && KIV_IPC_TOO_LARGE == 0x8804L &&
                  KIV_IPC_FULL == 0x8805L && KIV_IPC_EMPTY == 0x8806L &&
                  KIV_IPC_DAMAGED == 0x8807L && KIV_IPC_BUFFER_SMALL == 0x8808L &&
                  KIV_IPC_EXISTS == 0x880AL && KIV_IPC_BAD_PREFIX == 0x880CL &&
                  KIV_IPC_NO_MATCH == 0x880DL && KIV_IPC_NOT_SUPPORTED == 0x880EL &&
                  KIV_IPC_NO_USER_DATA == 0x880FL && KIV_IPC_BAD_DESCRIPTOR == 0x8810L &&
                  KIV_IPC_BROKEN_PIPE == 0x8812L && KIV_IPC_NO_MEMORY == 0x8813L &&
                  KIV_IPC_PIPE_FAILED == 0x8815L,
              "the channel codes");

// Types and modes.
#define KIV_IPC_TYPE_LOCAL 1L
#define KIV_IPC_TYPE_SHARED 2L
#define KIV_IPC_TYPE_PIPE 3L
#define KIV_IPC_MODE_BYTES 0L
#define KIV_IPC_MODE_MESSAGES 1L

// Send flags.
#define KIV_IPC_SWAP 1L   // use the other channel of a duplex-2 connection
#define KIV_IPC_FRONT 4L  // queue the message in front of everything queued
// Receive flags (with KIV_IPC_SWAP).
#define KIV_IPC_SELECT 4L       // by sender and message ID (0 matches any)
#define KIV_IPC_FIRST_ONLY 8L   // look at the first message only
#define KIV_IPC_NO_RESTORE 16L  // leave messages rotated by a selective receive

typedef KivMemHandle KivIPCHandle;

// The channel record that a handle names.
struct KivIPCRecord {
  uint16_t type;
  uint16_t role;    // 1 created here, 2 opened or attached
  uint16_t duplex;  // 0 or 1 one way, 2 two ways
  KivIPCHandle self;
  uintptr_t transport;  // the queue object or the pipe object
};

// Makes a channel (this process its creator). For types 1 and 2 the queue
// has `connections` channels (twice as many with duplex 2) of channelSize
// bytes each and keeps the user data (at most 65,527 bytes) for openers;
// *descriptor comes back as the value an opener passes (type 2: the queue ID
// given in *descriptor, not 0; type 1: a token valid in this process). Type 3
// gives no descriptor (see _KivIPCDescribe). On failure *handle is 0.
KIV_INTERNAL long _KivIPCCreate(long type, long mode, long duplex, long connections,
                                uint32_t channelSize, long timeout, void const *userData,
                                unsigned short userDataLength, uintptr_t *descriptor,
                                KivIPCHandle *handle);
// Opens an existing channel (type 3: descriptor is a text memory handle).
// Reports mode, connections, channel size, duplex and as much user data as
// fits (*userDataLength becomes the bytes copied). Outputs may be null.
KIV_INTERNAL long _KivIPCOpen(uintptr_t descriptor, long type, long timeout, void *userData,
                              unsigned short *userDataLength, KivIPCHandle *handle, long *mode,
                              long *connections, uint32_t *channelSize, long *duplex);
// Closes the transport and frees the record; *handle becomes 0.
KIV_INTERNAL long _KivIPCClose(KivIPCHandle *handle, long timeout);
// senderId and messageId may be null; a message ID of 0 (or none) is
// replaced by the channel's next number, handed back through messageId.
KIV_INTERNAL long _KivIPCSend(KivIPCHandle *handle, long connection, long flags, void const *data,
                              uint32_t length, uint32_t const *senderId, uint32_t *messageId,
                              long timeout);
// senderId and messageId select (KIV_IPC_SELECT) and report the message.
KIV_INTERNAL long _KivIPCReceive(KivIPCHandle *handle, long connection, long flags, void *buffer,
                                 uint32_t size, uint32_t *count, uint32_t *senderId,
                                 uint32_t *messageId, long timeout);
// Pipes: the descriptor text in a new memory handle the caller frees.
// Queues: KIV_IPC_NOT_SUPPORTED.
KIV_INTERNAL long _KivIPCDescribe(KivIPCHandle handle, KivMemHandle *text);
// Pipes: fills the pipe object from a descriptor text. Queues: KIV_IPC_NOT_SUPPORTED.
KIV_INTERNAL long _KivIPCAttach(KivIPCHandle handle, KivMemHandle text);

#endif
