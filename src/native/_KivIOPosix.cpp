// File records, operations on names and the library's sleep over POSIX calls.
#include <KivMemory.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "native/_KivDate.h"
#include "native/_KivIO.h"
#include "native/_KivIODelay.h"
#include "native/_KivIOPath.h"

namespace {

// Either sign is enough. A zero-filled record has descriptor 0, a valid number to POSIX, but its
// name handle of 0 still makes it count as closed.
bool isClosed(_KivIOFile const *record) { return record->descriptor < 0 || record->name == 0; }

void markClosed(_KivIOFile *record) {
  *record = _KivIOFile{};
  // Set apart from the wipe because 0 is a descriptor a process can really hold.
  record->descriptor = -1;
}

// Opens with close-on-exec, so a program started later by exec does not inherit the descriptor. On
// failure errno is still that of open, and callers read it before doing anything else. The
// permission matters when flags hold O_CREAT, and the process umask is taken off it.
int openRetrying(char const *name, int flags, unsigned int permission) {
  for (;;) {
    int fd = ::open(name, flags | O_CLOEXEC, permission);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// close(2) releases the descriptor even when it reports EINTR.
long closeDescriptor(int fd) {
  // A second close after EINTR could hit a descriptor that another thread has just been given
  // under the same number, so EINTR counts as done.
  if (::close(fd) == 0 || errno == EINTR) return KIV_IO_OK;
  return kivIOMapErrno(errno);
}

// Translates the library's origin into the one lseek takes. An unknown origin leaves *whence
// unset, so callers test the code before using it.
long whenceOf(int origin, int *whence) {
  switch (origin) {
    case KIV_IO_SEEK_SET:
      *whence = SEEK_SET;
      return KIV_IO_OK;
    case KIV_IO_SEEK_CUR:
      *whence = SEEK_CUR;
      return KIV_IO_OK;
    case KIV_IO_SEEK_END:
      *whence = SEEK_END;
      return KIV_IO_OK;
    default:
      return KIV_IO_ERROR;
  }
}

// Repeats step(bytes done so far) until count bytes have moved, a step moves
// none (the end of the file, or a device that takes nothing) or fails with
// an error other than EINTR. *moved counts what moved, also on failure.
template <class Step>
long transferAll(size_t count, size_t *moved, Step step) {
  size_t total = 0;
  long code = KIV_IO_OK;
  // The step gets the offset to go on from: with count 100 and a first step that moves 60, the
  // second is called with 60 and has 40 left. A count of 0 never calls the step and gives
  // KIV_IO_OK.
  while (total < count) {
    ssize_t n = step(total);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = kivIOMapErrno(errno);
      break;
    }
    // The code stays KIV_IO_OK here. Callers compare *moved with count to notice a short transfer
    // and give it their own meaning: end of file when reading, disk full when writing.
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  *moved = total;
  return code;
}

// Copies everything from one descriptor to another; a short copy is an error.
long copyDescriptor(int in, int out) {
  constexpr size_t kChunk = 64 * 1024;
  KivMemHandle handle = 0;
  // The chunk is freed at the single exit below, which is why the loop leaves by break and not by
  // return.
  char *chunk = static_cast<char *>(kivMMAllocLockedDirect(kChunk, &handle, 0));
  if (!chunk) return KIV_IO_ERROR;
  long code = KIV_IO_OK;
  for (;;) {
    ssize_t got = ::read(in, chunk, kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      code = kivIOMapErrno(errno);
      break;
    }
    // A read of 0 bytes is the end of the source, and the code is still KIV_IO_OK from the last
    // round.
    if (got == 0) break;
    size_t done = 0;
    // One read may need several writes; the whole chunk has to be out before the next read
    // overwrites it.
    code = transferAll(static_cast<size_t>(got), &done, [&](size_t at) {
      return ::write(out, chunk + at, static_cast<size_t>(got) - at);
    });
    // A write that takes nothing and reports no error would otherwise pass for a complete copy.
    if (code == KIV_IO_OK && done < static_cast<size_t>(got)) code = KIV_IO_DISK_FULL;
    if (code != KIV_IO_OK) break;
  }
  kivMMFreeDirect(handle);
  return code;
}

// The cross-device half of a move: copy into a new target, then delete the
// source. The source stays whenever the copy is not complete.
long moveByCopy(char const *from, char const *to) {
  int in = openRetrying(from, O_RDONLY, 0);
  if (in < 0) return KIV_IO_COPY_FAILED;
  struct stat st;
  // Opening a folder for reading succeeds, so the type has to be asked for. A folder is therefore
  // not moved between devices.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    closeDescriptor(in);
    return KIV_IO_COPY_FAILED;
  }
  // O_EXCL keeps the rule of _KivIORename that an existing target is not replaced. It also means
  // that the file unlinked after a failed copy is one created here.
  int out = openRetrying(to, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 0777);
  if (out < 0) {
    // Kept now because closing the source may change errno.
    int error = errno;
    closeDescriptor(in);
    return error == EEXIST ? KIV_IO_ACCESS_DENIED : KIV_IO_COPY_FAILED;
  }
  long code = copyDescriptor(in, out);
  // The result of this close counts as much as the copy: some file systems, NFS among them, report
  // a failed write as late as close. The source may go only after both have succeeded.
  long closeCode = closeDescriptor(out);
  closeDescriptor(in);
  if (code != KIV_IO_OK || closeCode != KIV_IO_OK) {
    ::unlink(to);
    return KIV_IO_COPY_FAILED;
  }
  // If the delete fails, its code is returned and both files remain.
  return _KivIODeleteFile(from);
}

}  // namespace

// Folds errno values into the library's file codes. Several causes share one code, so a caller
// cannot get the exact errno back. The seeking flag changes the answer for EINVAL alone.
long kivIOMapErrno(int error, bool seeking) {
  switch (error) {
    case 0:
      return KIV_IO_OK;
    case EACCES:
    case EPERM:
    case EROFS:
    // With EEXIST here, creating over an existing name, in an exclusive open, a mkdir or a
    // no-replace rename, gives the same code as a lack of rights.
    case EEXIST:
    case ETXTBSY:
    case EISDIR:
      return KIV_IO_ACCESS_DENIED;
    case EBADF:
      return KIV_IO_NOT_OPEN;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return KIV_IO_DISK_FULL;
    case ESPIPE:
    case EOVERFLOW:
      return KIV_IO_SEEK_ERROR;
    // From lseek, EINVAL means a bad origin or a resulting position before the start of the file;
    // from other calls it is a general error.
    case EINVAL:
      return seeking ? KIV_IO_SEEK_ERROR : KIV_IO_ERROR;
    // What rmdir reports for a folder that still has entries or is in use, such as a mount point.
    case ENOTEMPTY:
    case EBUSY:
      return KIV_IO_FOLDER_BUSY;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return KIV_IO_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return KIV_IO_TOO_MANY_FILES;
    case ENAMETOOLONG:
      return KIV_IO_NAME_TOO_LONG;
    case ENOLCK:
      return KIV_IO_LOCK_FAILED;
    default:
      return KIV_IO_ERROR;
  }
}

// --- File record ----------------------------------------------------------------------

long _KivIOFileOpen(char const *name, unsigned int mode, _KivIOFile *record, int existing) {
  return _KivIOFileOpen(name, mode, record, existing, KIV_IO_DEFAULT_PERMISSION);
}

// Chooses a creation rule from mode and existing, reserves memory for the name, opens, and fills
// the record last. A failure leaves the record as it was. The record's old content is not closed
// first, so pass one that holds no open file.
long _KivIOFileOpen(char const *name, unsigned int mode, _KivIOFile *record, int existing,
                    unsigned int permission) {
  if (!name || !record) return KIV_IO_ERROR;

  // The creation rule.
  enum Rule { kNewOnly, kCreateOrReplace, kOpenOrCreate, kEmptyExisting, kOpenExisting };
  Rule rule;
  // The create flag or existing == 0 allows a new file. In this branch the new-only flag wins over
  // replace, and read-only is refused.
  if ((mode & KIV_IO_MODE_CREATE) || !existing) {
    if (mode & KIV_IO_MODE_READ_ONLY) return KIV_IO_ACCESS_DENIED;
    rule = (mode & KIV_IO_MODE_NEW_ONLY)  ? kNewOnly
           : (mode & KIV_IO_MODE_REPLACE) ? kCreateOrReplace
                                          : kOpenOrCreate;
  } else if (mode & KIV_IO_MODE_REPLACE) {
    // Emptying a file that is opened for reading only would lose it unasked.
    if (mode & KIV_IO_MODE_READ_ONLY) return KIV_IO_ACCESS_DENIED;
    // Without O_CREAT a missing file is not made: existing = 1 with the replace flag on an absent
    // name ends in KIV_IO_NOT_FOUND.
    rule = kEmptyExisting;
  } else {
    rule = kOpenExisting;
  }
  // Indexed by Rule, so the entries must stay in the order of the enum.
  static int const kRuleFlags[] = {O_CREAT | O_EXCL, O_CREAT | O_TRUNC, O_CREAT, O_TRUNC, 0};
  // Read-only requests for the other four rules have already returned, so O_RDONLY is met together
  // with kOpenExisting alone.
  int access = (existing && (mode & KIV_IO_MODE_READ_ONLY)) ? O_RDONLY : O_RDWR;

  size_t length = std::strlen(name) + 1;
  KivMemHandle handle = 0;
  void *copy = nullptr;
  // The name's memory is reserved before the open. Were it done afterwards, running out of memory
  // could leave a file created or emptied although the call failed.
  if (_KivMMAllocLocked(length, &handle, &copy, 0, __FILE__, __LINE__) != KIV_MM_OK)
    return KIV_IO_ERROR;

  int fd = openRetrying(name, kRuleFlags[rule] | access, permission);
  long code = fd < 0 ? kivIOMapErrno(errno) : KIV_IO_OK;
  // Linux may refuse O_CREAT on an existing file of another owner in a sticky, world-writable
  // folder even when the file itself is writable. The second attempt empties the file without
  // O_CREAT, and its code replaces the first.
  if (fd < 0 && code == KIV_IO_ACCESS_DENIED && rule == kCreateOrReplace) {
    fd = openRetrying(name, kRuleFlags[kEmptyExisting] | access, permission);
    code = fd < 0 ? kivIOMapErrno(errno) : KIV_IO_OK;
  }
  if (fd >= 0) {
    // A read-only open of a folder succeeds, while one for writing fails with EISDIR. This check
    // gives both the same code.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      code = kivIOMapErrno(errno);
    } else if (S_ISDIR(st.st_mode)) {
      code = KIV_IO_ACCESS_DENIED;
    }
    if (code != KIV_IO_OK) closeDescriptor(fd);
  }
  if (code != KIV_IO_OK) {
    _KivMMFreeLocked(&handle, __FILE__, __LINE__);
    return code;
  }

  std::memcpy(copy, name, length);
  // The handle stays allocated but unlocked in the record. _KivIOGetName locks it while reading,
  // and _KivIOFileClose frees it.
  _KivMMUnlock(handle, __FILE__, __LINE__);
  record->descriptor = fd;
  record->name = handle;
  // The length includes the terminator.
  record->nameLength = length;
  return KIV_IO_OK;
}

// Closing a closed record is no error, so cleanup code may call this twice.
long _KivIOFileClose(_KivIOFile *record) {
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) {
    markClosed(record);
    return KIV_IO_OK;
  }
  // A failed free does not keep the descriptor from being closed. Both are released, the record
  // ends as closed either way, and the memory failure takes precedence in the answer.
  long code = _KivMMFree(record->name, __FILE__, __LINE__) == KIV_MM_OK ? KIV_IO_OK : KIV_IO_ERROR;
  long closeCode = closeDescriptor(record->descriptor);
  markClosed(record);
  return code != KIV_IO_OK ? code : closeCode;
}

long _KivIOFileRead(_KivIOFile *record, long long position, unsigned short count, void *buffer,
                    unsigned short *countRead) {
  // Cleared before the checks, so each early return reports 0 bytes.
  if (countRead) *countRead = 0;
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  if (!buffer && count) return KIV_IO_ERROR;
  // Position -1 reads on from the current offset. Other negative positions reach lseek, which
  // refuses them, and give KIV_IO_SEEK_ERROR.
  if (position != -1 && ::lseek(record->descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
    return kivIOMapErrno(errno, true);
  size_t total = 0;
  long code = transferAll(count, &total, [&](size_t at) {
    return ::read(record->descriptor, static_cast<char *>(buffer) + at, count - at);
  });
  if (countRead) *countRead = static_cast<unsigned short>(total);
  if (code != KIV_IO_OK) return code;
  // A short read still delivers its bytes: 100 asked with 30 left gives *countRead = 30 and
  // KIV_IO_END_OF_FILE.
  return total < count ? KIV_IO_END_OF_FILE : KIV_IO_OK;
}

long _KivIOFileWrite(_KivIOFile *record, int origin, long long offset, unsigned short count,
                     void const *buffer, unsigned short *countWritten) {
  if (countWritten) *countWritten = 0;
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  if (!buffer && count) return KIV_IO_ERROR;
  // Writing at the current offset needs no lseek, so it also works on a descriptor that cannot
  // seek.
  if (!(origin == KIV_IO_SEEK_CUR && offset == 0)) {
    int whence;
    if (whenceOf(origin, &whence) != KIV_IO_OK) return KIV_IO_ERROR;
    if (::lseek(record->descriptor, static_cast<off_t>(offset), whence) < 0)
      return kivIOMapErrno(errno, true);
  }
  size_t total = 0;
  long code = transferAll(count, &total, [&](size_t at) {
    return ::write(record->descriptor, static_cast<char const *>(buffer) + at, count - at);
  });
  if (countWritten) *countWritten = static_cast<unsigned short>(total);
  if (code != KIV_IO_OK) return code;
  // Fewer bytes than asked without an errno means the device took no more; *countWritten tells how
  // many did go out.
  return total < count ? KIV_IO_DISK_FULL : KIV_IO_OK;
}

long _KivIOFileSeek(_KivIOFile *record, long long offset, int origin, uint32_t *newPosition) {
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  int whence;
  if (whenceOf(origin, &whence) != KIV_IO_OK) return KIV_IO_ERROR;
  off_t at = ::lseek(record->descriptor, static_cast<off_t>(offset), whence);
  if (at < 0) return kivIOMapErrno(errno, true);
  // The descriptor has moved by now, whatever the conversion to 32 bits answers.
  return kivIOOutput32(at, newPosition);
}

long _KivIOFileTell(_KivIOFile *record, uint32_t *position) {
  // A seek by 0 from the current offset answers it without moving.
  return _KivIOFileSeek(record, 0, KIV_IO_SEEK_CUR, position);
}

long kivIOFileSize64(_KivIOFile *record, long long *size) {
  if (!record || !size) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  struct stat st;
  // The size comes from fstat and not from a seek to the end, so the current offset is kept.
  if (::fstat(record->descriptor, &st) != 0) return kivIOMapErrno(errno);
  *size = static_cast<long long>(st.st_size);
  return KIV_IO_OK;
}

long _KivIOFileSize(_KivIOFile *record, uint32_t *size) {
  long long whole = 0;
  long code = kivIOFileSize64(record, &whole);
  if (code != KIV_IO_OK) return code;
  return kivIOOutput32(whole, size);
}

long _KivIOFileFlush(_KivIOFile *record) {
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  // An interrupted fsync has not confirmed that the data is stored, so it is started again.
  while (::fsync(record->descriptor) != 0) {
    if (errno != EINTR) return kivIOMapErrno(errno);
  }
  return KIV_IO_OK;
}

// Uses pread, which neither reads nor moves the descriptor's offset, so calls can be mixed with
// _KivIOFileRead and _KivIOFileSeek without disturbing them.
long kivIOFileReadAt(_KivIOFile *record, long long position, size_t count, void *buffer,
                     size_t *countRead) {
  if (countRead) *countRead = 0;
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  // There is no "current offset" here: -1, which _KivIOFileRead accepts, is an error.
  if (position < 0 || (!buffer && count)) return KIV_IO_ERROR;
  size_t total = 0;
  long code = transferAll(count, &total, [&](size_t at) {
    return ::pread(record->descriptor, static_cast<char *>(buffer) + at, count - at,
                   static_cast<off_t>(position + static_cast<long long>(at)));
  });
  if (countRead) *countRead = total;
  if (code != KIV_IO_OK) return code;
  return total < count ? KIV_IO_END_OF_FILE : KIV_IO_OK;
}

// The writing twin of kivIOFileReadAt: pwrite leaves the offset alone, and a transfer cut short
// gives KIV_IO_DISK_FULL with the bytes written in *countWritten.
long kivIOFileWriteAt(_KivIOFile *record, long long position, size_t count, void const *buffer,
                      size_t *countWritten) {
  if (countWritten) *countWritten = 0;
  if (!record) return KIV_IO_ERROR;
  if (isClosed(record)) return KIV_IO_NOT_OPEN;
  if (position < 0 || (!buffer && count)) return KIV_IO_ERROR;
  size_t total = 0;
  long code = transferAll(count, &total, [&](size_t at) {
    return ::pwrite(record->descriptor, static_cast<char const *>(buffer) + at, count - at,
                    static_cast<off_t>(position + static_cast<long long>(at)));
  });
  if (countWritten) *countWritten = total;
  if (code != KIV_IO_OK) return code;
  return total < count ? KIV_IO_DISK_FULL : KIV_IO_OK;
}

// --- Operations on names ------------------------------------------------------------------

long _KivIOCopyFile(char const *source, char const *destination) {
  if (!source || !destination) return KIV_IO_ERROR;
  int in = openRetrying(source, O_RDONLY, 0);
  if (in < 0) {
    // A missing source has its own code, so it can be told from a missing target folder, which
    // gives KIV_IO_NOT_FOUND below.
    if (errno == ENOENT || errno == ENOTDIR) return KIV_IO_OPEN_FAILED;
    return kivIOMapErrno(errno);
  }
  struct stat st;
  if (::fstat(in, &st) != 0) {
    long code = kivIOMapErrno(errno);
    closeDescriptor(in);
    return code;
  }
  // A folder cannot be copied, and a file copied onto itself would be emptied.
  struct stat target;
  // Device and inode together identify a file, so this also catches a hard link, a symbolic link
  // or another spelling of the same path. It must come before the open below, which truncates.
  if (S_ISDIR(st.st_mode) || (::stat(destination, &target) == 0 && target.st_dev == st.st_dev &&
                              target.st_ino == st.st_ino)) {
    closeDescriptor(in);
    return KIV_IO_ACCESS_DENIED;
  }
  // The mask passes on the read, write and execute bits but not set-user-ID, set-group-ID or
  // sticky. An existing destination is emptied and keeps its own permissions.
  int out = openRetrying(destination, O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 0777);
  if (out < 0) {
    long code = kivIOMapErrno(errno);
    closeDescriptor(in);
    return code;
  }
  long code = copyDescriptor(in, out);
  long closeCode = closeDescriptor(out);
  closeDescriptor(in);
  // The copy's error goes before that of the close. Unlike in moveByCopy, the destination is not
  // removed after a failure.
  return code != KIV_IO_OK ? code : closeCode;
}

long _KivIORename(char const *from, char const *to) {
  if (!from || !to) return KIV_IO_ERROR;
  // The flag makes the test for an existing target and the move one step in the kernel. An
  // existing target fails with EEXIST, mapped to KIV_IO_ACCESS_DENIED.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return KIV_IO_OK;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system that refuses the no-replace flag: check, then move.
    struct stat st;
    // lstat and not stat, so a symbolic link that points nowhere also counts as an existing
    // target.
    if (::lstat(to, &st) == 0) return KIV_IO_ACCESS_DENIED;
    if (::rename(from, to) == 0) return KIV_IO_OK;
    error = errno;
  }
  // rename cannot cross file systems; the file is copied and the source deleted instead.
  if (error == EXDEV) return moveByCopy(from, to);
  return kivIOMapErrno(error);
}

long _KivIODeleteFile(char const *name) {
  if (!name) return KIV_IO_ERROR;
  // For a symbolic link the link goes and its target stays.
  return ::unlink(name) == 0 ? KIV_IO_OK : kivIOMapErrno(errno);
}

long _KivIOCreateDir(char const *name) {
  if (!name) return KIV_IO_ERROR;
  // The umask is taken off 0777. A name that exists already gives KIV_IO_ACCESS_DENIED.
  return ::mkdir(name, 0777) == 0 ? KIV_IO_OK : kivIOMapErrno(errno);
}

long _KivIORemoveDir(char const *name) {
  if (!name) return KIV_IO_ERROR;
  // A folder that still has entries gives KIV_IO_FOLDER_BUSY.
  return ::rmdir(name) == 0 ? KIV_IO_OK : kivIOMapErrno(errno);
}

long _KivIOExists(char const *name) {
  struct stat st;
  // Whatever makes stat fail counts as not found, including a parent folder that may not be
  // searched.
  if (!name || !*name || ::stat(name, &st) != 0) return KIV_IO_NOT_FOUND;
  return KIV_IO_OK;
}

long _KivIOGetAttributes(char const *name, unsigned char *attributes) {
  if (!name || !attributes) return KIV_IO_ERROR;
  struct stat st;
  if (::stat(name, &st) != 0) return kivIOMapErrno(errno);
  unsigned char value = S_ISDIR(st.st_mode) ? KIV_IO_ATTRIBUTE_FOLDER : 0;
  // Asks whether this process may write, going by its real user ID, rather than looking at the
  // permission bits. A read-only file system therefore sets the attribute too.
  if (::access(name, W_OK) != 0) value |= KIV_IO_ATTRIBUTE_READ_ONLY;
  *attributes = value;
  return KIV_IO_OK;
}

long _KivIOStat(char const *name, KivMemHandle rule, uint32_t *seconds) {
  if (!name || !*name) return KIV_IO_NOT_FOUND;
  if (!seconds) return KIV_IO_ERROR;
  struct stat st;
  if (::stat(name, &st) != 0) return kivIOMapErrno(errno);
  _KivDateRec record;
  // The time stamp is first turned into local calendar fields and then into seconds under the
  // given rule, so the result is not the raw Unix time that kivIOGetModified gives.
  if (kivDateToLocal(static_cast<long long>(st.st_mtime), &record) != 0) return KIV_IO_ERROR;
  uint32_t result = 0;
  long code = _KivDateToSeconds(&record, &result, rule);
  if (code != 0) return code;
  *seconds = result;
  return KIV_IO_OK;
}

long kivIOGetModified(char const *name, uint32_t *seconds) {
  if (!name || !*name) return KIV_IO_NOT_FOUND;
  if (!seconds) return KIV_IO_ERROR;
  struct stat st;
  if (::stat(name, &st) != 0) return kivIOMapErrno(errno);
  // Clamped to what 32 bits hold: -5 becomes 0, and 5000000000 becomes 4294967295.
  long long const t = static_cast<long long>(st.st_mtime);
  *seconds = t < 0                                    ? 0u
             : t > static_cast<long long>(UINT32_MAX) ? UINT32_MAX
                                                      : static_cast<uint32_t>(t);
  return KIV_IO_OK;
}

// Owns the stream of one listing, from kivIODirOpen until kivIODirClose, which frees both.
struct KivIODir {
  DIR *stream;
};

long kivIODirOpen(char const *folder, KivIODir **dir) {
  if (!dir) return KIV_IO_ERROR;
  *dir = nullptr;
  if (!folder || !*folder) return KIV_IO_NOT_FOUND;
  DIR *stream = ::opendir(folder);
  if (stream == nullptr) return kivIOMapErrno(errno);
  KivIODir *made = static_cast<KivIODir *>(kivAlloc(sizeof(KivIODir)));
  if (made == nullptr) {
    ::closedir(stream);
    return KIV_IO_NO_MEMORY;
  }
  made->stream = stream;
  *dir = made;
  return KIV_IO_OK;
}

long kivIODirNext(KivIODir *dir, KivIODirEntry *entry) {
  if (!dir || !entry) return KIV_IO_ERROR;
  // readdir returns null both at the end and on an error, and leaves errno alone at the end.
  // Clearing it first is what tells the two apart.
  errno = 0;
  struct dirent *found = ::readdir(dir->stream);
  if (found == nullptr) return errno != 0 ? kivIOMapErrno(errno) : KIV_IO_NO_MORE_FILES;
  size_t const n = std::strlen(found->d_name);
  // The stream has already moved past this entry, so the next call goes on with the one after it.
  if (n >= sizeof entry->name) return KIV_IO_NAME_TOO_LONG;
  std::memcpy(entry->name, found->d_name, n + 1);
  entry->size = 0;
  entry->attributes = 0;
  // Looking names up relative to the open folder needs no joined path and does not depend on the
  // current directory.
  int const folder = ::dirfd(dir->stream);
  struct stat st;
  // Links are followed. An entry that cannot be examined, such as a link to nowhere, is still
  // returned, with size 0 and no attributes.
  if (::fstatat(folder, found->d_name, &st, 0) == 0) {
    entry->size = static_cast<long long>(st.st_size);
    if (S_ISDIR(st.st_mode)) entry->attributes |= KIV_IO_ATTRIBUTE_FOLDER;
    if (::faccessat(folder, found->d_name, W_OK, 0) != 0)
      entry->attributes |= KIV_IO_ATTRIBUTE_READ_ONLY;
  }
  return KIV_IO_OK;
}

long kivIODirClose(KivIODir *dir) {
  if (!dir) return KIV_IO_OK;
  int const result = ::closedir(dir->stream);
  kivFree(dir);
  return result == 0 ? KIV_IO_OK : kivIOMapErrno(errno);
}

long _KivIOGetName(_KivIOFile *record, char const *path, char *name) {
  if (!name) return KIV_IO_ERROR;
  char const *source = path;
  void *stored = nullptr;
  // A record takes precedence: with one given, path is ignored, and a closed record is an error
  // even if path is usable.
  if (record) {
    if (isClosed(record) || _KivMMLock(record->name, &stored, __FILE__, __LINE__) != KIV_MM_OK)
      return KIV_IO_NOT_OPEN;
    source = static_cast<char const *>(stored);
  } else if (!path) {
    return KIV_IO_NOT_OPEN;
  }
  char const *last = kivIOLastComponent(source);
  size_t length = std::strlen(last);
  long code = KIV_IO_OK;
  // At most 239 characters and the terminator fit; a longer component gives an empty name, not a
  // cut one.
  if (length + 1 > KIV_IO_PATH_MAX) {
    name[0] = '\0';
    code = KIV_IO_NAME_TOO_LONG;
  } else {
    // memmove because name may be the buffer that path points into.
    std::memmove(name, last, length + 1);
  }
  if (stored) _KivMMUnlock(record->name, __FILE__, __LINE__);
  return code;
}

long _KivIOConnectShare(char const *path, char const * /*user*/, char const * /*password*/) {
  if (!path) return KIV_IO_OK;
  // Only a path starting with two slashes or two backslashes is looked up; others succeed
  // untested. The user and password are not used.
  bool sharePath = (path[0] == '/' && path[1] == '/') || (path[0] == '\\' && path[1] == '\\');
  if (sharePath && _KivIOExists(path) != KIV_IO_OK) return KIV_IO_SHARE_FAILED;
  return KIV_IO_OK;
}

// --- Sleep ----------------------------------------------------------------------------------

void _KivIODelay(unsigned long ms) {
  timespec left;
  // Split for nanosleep, which wants less than a second in tv_nsec: 1500 ms becomes 1 s and
  // 500000000 ns.
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // An interrupted nanosleep writes the time still to go into left, so the next round sleeps the
  // rest and not the whole again.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
