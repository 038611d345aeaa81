// Pipe channels: anonymous pipes between a process and a child that
// inherits their ends, described by a short text that travels on the
// child's command line after " /IPCDESC=":
//
//   {FFFFFFFF,SSSSSSSS[,V1][,V2],CCCC,RRRRRRRR,WWWWWWWW,...}
//
// the flags' six low bits, the buffer size, value 1 and value 2 when flag
// bits 0 and 1 say so, the channel count and each channel's read and write
// end, all upper-case hexadecimal (an end of -1, not open, is FFFFFFFF).
#ifndef KIV_NATIVE_KIVIPCPIPES_H
#define KIV_NATIVE_KIVIPCPIPES_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"
#include "native/_KivIPC.h"

// Pipe object flags.
#define KIV_PIPE_VALUE1 0x01u
#define KIV_PIPE_VALUE2 0x02u
#define KIV_PIPE_TWO_WAY 0x04u
#define KIV_PIPE_TO_OPENER 0x08u   // one way, creator to opener (else opener to creator)
#define KIV_PIPE_MESSAGES 0x10u    // framed with the 16-byte message header
#define KIV_PIPE_REDIRECT 0x20u    // the child redirects its standard streams
#define KIV_PIPE_CREATOR 0x8000u   // this object made the pipes
#define KIV_PIPE_TEXT_FLAGS 0x3Fu  // the bits that travel in the text

// Channel directions, from this side.
#define KIV_PIPE_READS 1u
#define KIV_PIPE_WRITES 2u

struct KivPipeChannel {
  uint16_t direction;
  int readEnd;   // -1 while not open
  int writeEnd;  // -1 while not open
};

// The pipe object (in a zeroed memory handle).
struct KivPipeObject {
  uint32_t messageCounter;  // last message ID issued by this side
  uint32_t value1, value2;
  uint32_t flags;
  uint32_t bufferSize;  // asked of every pipe; includes the 16 header bytes in message mode
  uint16_t userDataLength;
  KivMemHandle userData;
  uint16_t channelCount;
  KivMemHandle channels;  // channelCount KivPipeChannel entries
};

typedef KivMemHandle KivPipeHandle;

// Length of the text of an object: 18 + 9 per value + 5 + 18 per channel + 1.
KIV_INTERNAL size_t kivPipeDescriptorLength(uint32_t flags, uint32_t channels);

// One pipe per channel, its ends inheritable; *bufferSize grows by 16 in
// message mode and is reported back. The time-out is not used.
KIV_INTERNAL long _KivPipeCreate(uint32_t flags, long channels, uint32_t *bufferSize, long timeout,
                                 void const *userData, unsigned short userDataLength,
                                 KivPipeHandle *out);
// Frees the user data, closes every open end, frees the table and the object.
KIV_INTERNAL long _KivPipeClose(KivPipeHandle *pipe, long timeout);
// One block of header (message mode) and body to the channel's write end.
KIV_INTERNAL long _KivPipeSend(KivPipeHandle pipe, long channel, long flags, void const *data,
                               uint32_t length, uint32_t const *senderId, uint32_t *messageId,
                               long timeout);
// From the channel's read end: a whole message, or what the pipe holds.
KIV_INTERNAL long _KivPipeReceive(KivPipeHandle pipe, long channel, long flags, void *buffer,
                                  uint32_t size, uint32_t *count, uint32_t *senderId,
                                  uint32_t *messageId, long timeout);
// The text, NUL-terminated, in a new memory handle that the caller frees.
KIV_INTERNAL long _KivPipeDescribe(KivPipeHandle pipe, KivMemHandle *text);
// Parses a text into the object (flags, size, values, channel table, with
// the directions of the other side); on any failure the object is unchanged.
KIV_INTERNAL long _KivPipeAttach(KivPipeHandle pipe, KivMemHandle text);
// A new object attached to the text. Asking for user data (a non-zero
// *userDataLength) answers KIV_IPC_NO_USER_DATA and leaves no object.
KIV_INTERNAL long _KivPipeOpen(KivMemHandle text, long timeout, void *userData,
                               unsigned short *userDataLength, KivPipeHandle *out, uint32_t *flags,
                               uint32_t *bufferSize, long *channels);
// The creating side, once the child runs: closes, per channel, the end that
// this side does not use, so that it sees end of data and broken pipes.
KIV_INTERNAL long _KivPipeCloseChildEnds(KivPipeHandle pipe);
// The child side: commandLine is the process's command line as one writable
// text (its arguments joined by spaces). With "IPCTYPE=0003" and a
// descriptor with flag 32 after " /IPCDESC=" at its end, standard input and
// output are redirected to the pipe ends (at most 2 channels) and their
// digits in the text become 00000000 and 00000001. Without that key, for
// another type or with flag 32 clear: 0 and nothing changes.
KIV_INTERNAL long _KivIPCAttachChild(char *commandLine);

// ---------------------------------------------------------------------------
// Platform operations (…Posix.cpp).

// A pipe whose ends survive exec; its buffer is asked to hold size bytes
// (a refused size keeps the default). 0 or KIV_IPC_PIPE_FAILED.
KIV_INTERNAL long kivPipeMake(uint32_t size, int *readEnd, int *writeEnd);
// Closes an end (-1 counts as closed) and sets it to -1; 0 or KIV_IPC_LOCK_FAILED.
KIV_INTERNAL long kivPipeCloseEnd(int *end);
// Writes head (headLength bytes, may be 0) and then data as one block, all
// of it; a write without a reader answers KIV_IPC_BROKEN_PIPE and raises no signal that
// would end the process. KIV_IPC_FULL when an error stops the block part-way.
KIV_INTERNAL long kivPipeWriteAll(int end, void const *head, size_t headLength, void const *data,
                                  size_t n);
// One read of up to n bytes (waits for some); KIV_IPC_EMPTY at end of data.
KIV_INTERNAL long kivPipeReadSome(int end, void *data, size_t n, size_t *got);
// Reads exactly n bytes; KIV_IPC_EMPTY when the data ends first.
KIV_INTERNAL long kivPipeReadAll(int end, void *data, size_t n);
// Reads and drops n bytes.
KIV_INTERNAL long kivPipeSkip(int end, size_t n);
// true when the descriptor is open and is a pipe.
KIV_INTERNAL bool kivPipeIsPipe(int end);
// Makes standard input (which 0) or output (1) use the end; 0 or KIV_IPC_LOCK_FAILED.
KIV_INTERNAL long kivPipeRedirect(int end, int which);

#endif
