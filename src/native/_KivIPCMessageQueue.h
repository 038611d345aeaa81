// Message queues: rings of bytes or framed messages in one block.
//
// Kind 1 keeps the block in a memory handle of this process, guarded by a
// lock semaphore; kind 2 keeps it in the named shared memory "/TQVNMEM_%08X"
// of its queue ID, guarded by the robust named mutex "/TQV_MUTEX_%08X", so
// that other processes open it by ID. The block is read by other processes
// and is laid out byte for byte, little-endian, without alignment:
//
//   0  u16 kind          2  u16 mode (0 bytes, 1 messages)
//   4  u16 open count    6  u16 channel count
//   8  u32 ring size (the requested size, plus 16 in message mode)
//  12  u32 kind 1: the descriptor token; kind 2: the queue ID
//  16  u32 0             20  u16 user-data length (prefix included)
//  22  u32 last message ID issued
//  26  20 bytes per channel: ring start, ring size, write offset,
//      read offset (block offsets inside the ring), free bytes
//  then the rings, channel 0 first, and the user data at the block's end.
//
// A message in a ring is a 16-byte header (FF 51 44 43, u32 sender ID,
// u32 message ID, u32 body length) and its body.
#ifndef KIV_NATIVE_KIVIPCMESSAGEQUEUE_H
#define KIV_NATIVE_KIVIPCMESSAGEQUEUE_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"
#include "native/_KivIPC.h"

#define KIV_MQ_HEADER_SIZE 26u
#define KIV_MQ_RECORD_SIZE 20u
#define KIV_MQ_MESSAGE_HEADER 16u
#define KIV_MQ_PREFIX_SIZE 8u
#define KIV_MQ_MAX_USER_DATA (65535u - KIV_MQ_PREFIX_SIZE)

// Block offsets.
#define KIV_MQ_OFF_KIND 0u
#define KIV_MQ_OFF_MODE 2u
#define KIV_MQ_OFF_OPENS 4u
#define KIV_MQ_OFF_CHANNELS 6u
#define KIV_MQ_OFF_RING_SIZE 8u
#define KIV_MQ_OFF_LOCK 12u
#define KIV_MQ_OFF_RESERVED 16u
#define KIV_MQ_OFF_USER_LENGTH 20u
#define KIV_MQ_OFF_LAST_ID 22u

typedef KivMemHandle KivMQHandle;

// A user's queue object (each creator and opener has its own).
struct KivMQObject {
  uint16_t kind;
  KivMQHandle self;
  uintptr_t lock;         // kind 1: the lock semaphore; kind 2: this process's mutex handle
  void *view;             // kind 2: the mapped block
  uintptr_t blockHandle;  // kind 1: the block's memory handle; kind 2: the mapping
  uint32_t blockSize;
  uint32_t word12;  // the value at block offset 12
  uint32_t token;   // kind 1, creator only: the descriptor token
};

// The block size for a queue: 26 + (ringSize + 20) x channels + user-data
// length (prefix included); 0 when it does not fit in 32 bits.
KIV_INTERNAL uint32_t kivMQBlockSize(uint32_t ringSize, uint32_t channels, uint32_t userDataLength);

// userData is stored as given (the caller puts its prefix in front). Kind 1
// hands back a token for *descriptor; kind 2 takes the queue ID from it.
KIV_INTERNAL long _KivMQCreate(long kind, long mode, long channels, uint32_t ringSize, long timeout,
                               void const *userData, unsigned short length, uintptr_t *descriptor,
                               KivMQHandle *queue);
// Copies min(*length, user-data length) bytes of the stored user data
// (prefix included) and sets *length to that. ringSize is the creator's.
KIV_INTERNAL long _KivMQOpen(uintptr_t descriptor, long kind, long timeout, void *userData,
                             unsigned short *length, KivMQHandle *queue, long *mode, long *channels,
                             uint32_t *ringSize);
KIV_INTERNAL long _KivMQClose(KivMQHandle *queue, long timeout);
KIV_INTERNAL long _KivMQSend(KivMQHandle queue, long channel, long flags, void const *data,
                             uint32_t length, uint32_t const *senderId, uint32_t *messageId,
                             long timeout);
KIV_INTERNAL long _KivMQReceive(KivMQHandle queue, long channel, long flags, void *buffer,
                                uint32_t size, uint32_t *count, uint32_t *senderId,
                                uint32_t *messageId, long timeout);
// Copies up to size bytes from the channel's read offset without consuming
// them; *count tells how many.
KIV_INTERNAL long _KivMQPeek(KivMQHandle queue, long channel, void *buffer, uint32_t size,
                             uint32_t *count, long timeout);

#endif
