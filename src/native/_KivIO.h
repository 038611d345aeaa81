// Native files on POSIX descriptors.
//
// Two levels. The file record (_KivIOFile) wraps the descriptor calls one to
// one and turns every failure into a file code of the 0x82xx family. The
// buffered file (_KivIOBuffer) puts one memory-handle buffer in front of a
// record, so that small reads and writes cost no system call. Beside them
// stand the operations on names (copy, rename, delete, folders, existence,
// attributes, last-modified time, last component).
//
// Every function answers 0 or a code below. Transfer counts are 16-bit:
// callers cut their requests to 32,000 bytes. Positions and sizes that leave
// the layer are 32-bit; one that does not fit answers KIV_IO_SEEK_ERROR and
// leaves the output unset (the files themselves may be larger).
//
// A record or buffered file belongs to one thread at a time; nothing here
// takes a lock or logs.
#ifndef KIV_NATIVE_KIVIO_H
#define KIV_NATIVE_KIVIO_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"

// --- File codes -----------------------------------------------------------------
#define KIV_IO_OK 0L
#define KIV_IO_ERROR 0x8200L           // failure without a closer code; bad argument
#define KIV_IO_ACCESS_DENIED 0x8201L   // access denied, exists, shared
#define KIV_IO_NOT_OPEN 0x8202L        // bad descriptor; file not open
#define KIV_IO_COPY_FAILED 0x8203L     // copy failed during a move
#define KIV_IO_DISK_FULL 0x8204L       // disk full; short write
#define KIV_IO_END_OF_FILE 0x8205L     // end of file; short read
#define KIV_IO_OPEN_FAILED 0x8206L     // open failed; copy source missing
#define KIV_IO_SEEK_ERROR 0x8207L      // seek error; position beyond 32 bits
#define KIV_IO_FOLDER_BUSY 0x8208L     // current folder; folder not empty
#define KIV_IO_NOT_FOUND 0x8209L       // file, path or folder not found
#define KIV_IO_TOO_MANY_FILES 0x820AL  // too many open files
#define KIV_IO_NAME_TOO_LONG 0x820BL   // name too long; buffer too small
#define KIV_IO_NO_MORE_FILES 0x820CL   // no more files
#define KIV_IO_LOCK_FAILED 0x820EL     // lock violation or lock failure
#define KIV_IO_CANNOT_MAKE 0x8210L     // cannot make the file; no unique name
#define KIV_IO_CANNOT_SPLIT 0x8215L    // the path has no component to split off
#define KIV_IO_SHARE_FAILED 0x8219L    // connecting a network share failed
// An open function's answer that ends the attempts of _KivIOCreateUnique
// (native/_KivIOPath.h) at once, as KIV_IO_NOT_FOUND does.
#define KIV_IO_STOP_ATTEMPTS 0x8212L
#define KIV_IO_NO_MEMORY KIV_MM_ERROR  // no buffer even at 256 bytes

// The numbers reach callers and logs: pinned here, named everywhere else.
static_assert(KIV_IO_ERROR == 0x8200L && KIV_IO_ACCESS_DENIED == 0x8201L &&
                  KIV_IO_NOT_OPEN == 0x8202L && KIV_IO_COPY_FAILED == 0x8203L &&
                  KIV_IO_DISK_FULL == 0x8204L && KIV_IO_END_OF_FILE == 0x8205L &&
                  KIV_IO_OPEN_FAILED == 0x8206L && KIV_IO_SEEK_ERROR == 0x8207L &&
                  KIV_IO_FOLDER_BUSY == 0x8208L && KIV_IO_NOT_FOUND == 0x8209L &&
                  KIV_IO_TOO_MANY_FILES == 0x820AL && KIV_IO_NAME_TOO_LONG == 0x820BL &&
                  KIV_IO_NO_MORE_FILES == 0x820CL && KIV_IO_LOCK_FAILED == 0x820EL &&
                  KIV_IO_CANNOT_MAKE == 0x8210L && KIV_IO_CANNOT_SPLIT == 0x8215L &&
                  KIV_IO_SHARE_FAILED == 0x8219L && KIV_IO_STOP_ATTEMPTS == 0x8212L,
              "the file codes");

// --- Open modes -----------------------------------------------------------------
#define KIV_IO_MODE_READ_ONLY 0x01u  // read only; refused together with create
#define KIV_IO_MODE_WRITE 0x02u      // write intent (no effect of its own)
#define KIV_IO_MODE_CREATE 0x04u     // the file may be created
#define KIV_IO_MODE_REPLACE 0x08u    // an existing file is emptied
#define KIV_IO_MODE_NEW_ONLY 0x10u   // with create: only when no such file exists
// Bits above 0x10 are ignored.

// --- Buffered-file state bits ------------------------------------------------------
#define KIV_IO_STATE_READ 0x01u
#define KIV_IO_STATE_WRITE 0x02u
#define KIV_IO_STATE_AT_END 0x04u   // the last fill met the end of the file
#define KIV_IO_STATE_FILLED 0x08u   // the buffer holds bytes read from the file
#define KIV_IO_STATE_PENDING 0x10u  // the buffer holds bytes not yet written
// With 0x08: the buffer stands for file bytes that went straight to a reader
// and are not in its memory (the cursor is at the end of data).
#define KIV_IO_STATE_UNLOADED 0x20u

// Seek origins.
#define KIV_IO_SEEK_SET 0
#define KIV_IO_SEEK_CUR 1
#define KIV_IO_SEEK_END 2

// New files get this permission under the umask unless the caller names one.
#define KIV_IO_DEFAULT_PERMISSION 0666

// The file record. Closed: descriptor -1. A record without a stored name
// counts as closed too, so a zeroed record (`_KivIOFile{}`) is a closed one
// and never closes descriptor 0.
struct _KivIOFile {
  int descriptor;
  KivMemHandle name;  // copy of the name as opened, with its terminator
  size_t nameLength;  // bytes of that copy, terminator included
};

// The buffered file. Closed while the cursor is null; a zeroed record
// (`_KivIOBuffer{}`) is a closed one.
struct _KivIOBuffer {
  _KivIOFile file;
  uint16_t fill;          // valid bytes in the buffer
  uint16_t lastRead;      // bytes the last fill read from the file
  unsigned char *cursor;  // next byte to read or write
  unsigned char *start;
  unsigned char *end;      // start + capacity
  unsigned char *dataEnd;  // start + fill
  uint16_t capacity;
  uint16_t state;  // KIV_IO_STATE_* bits
  KivMemHandle buffer;
  long long knownSize;       // the file's size as far as this file knows it
  long long bufferPosition;  // file position of the buffer start
};

// --- File record ------------------------------------------------------------------

// Opens or creates name (mode bits above) into record. existing: the caller
// expects an existing file, so creation rules apply only with mode 0x04. A
// folder is refused with KIV_IO_ACCESS_DENIED.
KIV_INTERNAL long _KivIOFileOpen(char const *name, unsigned int mode, _KivIOFile *record,
                                 int existing);
// The same with the permission of a file it creates (still under the umask).
KIV_INTERNAL long _KivIOFileOpen(char const *name, unsigned int mode, _KivIOFile *record,
                                 int existing, unsigned int permission);
// A closed record gives 0.
KIV_INTERNAL long _KivIOFileClose(_KivIOFile *record);
// position -1 reads at the current position; KIV_IO_END_OF_FILE when fewer than count came.
KIV_INTERNAL long _KivIOFileRead(_KivIOFile *record, long long position, unsigned short count,
                                 void *buffer, unsigned short *countRead);
// Unless origin 1 with offset 0, moves by offset from origin first; KIV_IO_DISK_FULL
// when fewer than count were written.
KIV_INTERNAL long _KivIOFileWrite(_KivIOFile *record, int origin, long long offset,
                                  unsigned short count, void const *buffer,
                                  unsigned short *countWritten);
KIV_INTERNAL long _KivIOFileSeek(_KivIOFile *record, long long offset, int origin,
                                 uint32_t *newPosition);
KIV_INTERNAL long _KivIOFileTell(_KivIOFile *record, uint32_t *position);
KIV_INTERNAL long _KivIOFileSize(_KivIOFile *record, uint32_t *size);
// fsync.
KIV_INTERNAL long _KivIOFileFlush(_KivIOFile *record);

// 64-bit forms for the buffered file and for callers that handle large files.
KIV_INTERNAL long kivIOFileSize64(_KivIOFile *record, long long *size);
// Whole transfers at a position, without moving the descriptor's offset.
// The count tells what was moved even when a failure ended the transfer.
KIV_INTERNAL long kivIOFileReadAt(_KivIOFile *record, long long position, size_t count,
                                  void *buffer, size_t *countRead);
KIV_INTERNAL long kivIOFileWriteAt(_KivIOFile *record, long long position, size_t count,
                                   void const *buffer, size_t *countWritten);

// --- Operations on names ------------------------------------------------------------

// Copies, replacing an existing destination (which keeps nothing of its old
// content); a missing source gives KIV_IO_OPEN_FAILED; a source and destination that are
// one file give KIV_IO_ACCESS_DENIED.
KIV_INTERNAL long _KivIOCopyFile(char const *source, char const *destination);
// Moves a file; an existing target is never replaced (KIV_IO_ACCESS_DENIED). Between
// devices it copies into a new target and deletes the source only after a
// complete copy; a failed copy gives KIV_IO_COPY_FAILED and leaves the source alone.
KIV_INTERNAL long _KivIORename(char const *from, char const *to);
KIV_INTERNAL long _KivIODeleteFile(char const *name);
KIV_INTERNAL long _KivIOCreateDir(char const *name);
KIV_INTERNAL long _KivIORemoveDir(char const *name);
// 0 when the name exists, else KIV_IO_NOT_FOUND.
KIV_INTERNAL long _KivIOExists(char const *name);
// 0x10 for a folder, 0x01 when the caller may not write it, else 0.
#define KIV_IO_ATTRIBUTE_READ_ONLY 0x01u
#define KIV_IO_ATTRIBUTE_FOLDER 0x10u
KIV_INTERNAL long _KivIOGetAttributes(char const *name, unsigned char *attributes);
// Last-modified time as UTC seconds since 1970, clamped into 0 ... 2^32 - 1.
// The output is untouched on failure (an empty name: KIV_IO_NOT_FOUND).
KIV_INTERNAL long kivIOGetModified(char const *name, uint32_t *seconds);
// Last-modified time as local calendar time, turned into seconds through the
// zone rule (0: none). The output is untouched on failure.
KIV_INTERNAL long _KivIOStat(char const *name, KivMemHandle rule, uint32_t *seconds);
// The last component (after the last '/') of the record's stored name, or of
// path when record is null, into a 240-byte buffer. A closed record, or
// neither a record nor a path, gives KIV_IO_NOT_OPEN.
KIV_INTERNAL long _KivIOGetName(_KivIOFile *record, char const *path, char *name);
// Network shares do not exist here: a path beginning with two slashes or two
// backslashes that cannot be found gives KIV_IO_SHARE_FAILED, any other 0. user and
// password are never stored.
KIV_INTERNAL long _KivIOConnectShare(char const *path, char const *user, char const *password);

// --- Folder listing -----------------------------------------------------------------
// The entries of one folder in the system's order, "." and ".." included.
// A listing belongs to one thread at a time.

#define KIV_IO_DIR_NAME_MAX 256  // bytes of an entry's name, terminator included

struct KivIODir;  // an open listing (opaque)

struct KivIODirEntry {
  char name[KIV_IO_DIR_NAME_MAX];
  long long size;           // bytes; 0 when the entry cannot be examined
  unsigned int attributes;  // KIV_IO_ATTRIBUTE_* bits, as _KivIOGetAttributes gives them
};

// Opens the listing of folder into *dir (null on failure).
KIV_INTERNAL long kivIODirOpen(char const *folder, KivIODir **dir);
// The next entry; KIV_IO_NO_MORE_FILES after the last one (entry untouched).
KIV_INTERNAL long kivIODirNext(KivIODir *dir, KivIODirEntry *entry);
// Ends the listing and frees it; null gives 0.
KIV_INTERNAL long kivIODirClose(KivIODir *dir);

// A position or size for a 32-bit output: KIV_IO_SEEK_ERROR, the output
// untouched, when it does not fit; a null output takes nothing.
inline long kivIOOutput32(long long value, uint32_t *out) {
  if (value < 0 || value > static_cast<long long>(UINT32_MAX)) return KIV_IO_SEEK_ERROR;
  if (out) *out = static_cast<uint32_t>(value);
  return KIV_IO_OK;
}

// Maps the platform error numbers of the code table (the numbers that the
// original file services gave) to file codes.
KIV_INTERNAL long _KivIOMapError(long errorNumber);
// Maps an errno value; seeking: EINVAL came from a seek (KIV_IO_SEEK_ERROR).
KIV_INTERNAL long kivIOMapErrno(int error, bool seeking = false);

// --- Buffered file ------------------------------------------------------------------
// A file that is not open gives KIV_IO_NOT_OPEN.

// capacity: its low 16 bits are the buffer size (0 gives KIV_IO_ERROR); the buffer
// halves while it cannot be had, and below 256 bytes the open fails (KIV_IO_NO_MEMORY).
KIV_INTERNAL long _KivIOOpen(char const *name, unsigned int mode, unsigned long capacity,
                             _KivIOBuffer *file);
KIV_INTERNAL long _KivIOOpen(char const *name, unsigned int mode, unsigned long capacity,
                             _KivIOBuffer *file, unsigned int permission);
// _KivIOOpen with 0x04 added. The extra word is unused; it lets this serve as
// the open function of _KivIOCreateUnique (native/_KivIOPath.h).
KIV_INTERNAL long _KivIOOpenCreate(char const *name, unsigned int mode, unsigned long capacity,
                                   _KivIOBuffer *file, uintptr_t extra = 0);
// A failed flush comes first; the file is closed either way.
KIV_INTERNAL long _KivIOClose(_KivIOBuffer *file);
// A read that meets the end of the file answers KIV_IO_END_OF_FILE together with the
// bytes it copied; one that ends exactly at the end answers 0.
KIV_INTERNAL long _KivIORead(_KivIOBuffer *file, unsigned short count, void *destination,
                             unsigned short *countRead);
KIV_INTERNAL long _KivIOWrite(_KivIOBuffer *file, unsigned short count, void const *source,
                              unsigned short *countWritten);
// Origin 0: offset >= 0; 1: current + offset; 2: end + offset with offset <= 0.
// A target below 0 or beyond the end gives KIV_IO_ERROR: seeking never extends a file.
// A target beyond 32 bits is reached but answers KIV_IO_SEEK_ERROR without a position.
KIV_INTERNAL long _KivIOSeek(_KivIOBuffer *file, long offset, int origin, uint32_t *newPosition);
// Writes what is pending; the position stays. keep has no effect.
KIV_INTERNAL long _KivIOFlush(_KivIOBuffer *file, int keep);
// Flushes what is pending, then gives the file's size.
KIV_INTERNAL long _KivIOGetSize(_KivIOBuffer *file, uint32_t *size);

#endif
