// The buffered native file and the table of platform error numbers.
//
// The buffer keeps its own idea of positions: bufferPosition is where the
// buffer's first byte lives in the file, and the cursor the next byte to read
// or write, so the file position is bufferPosition + (cursor - start). Fills
// and flushes transfer at explicit positions (pread, pwrite), so the
// descriptor's own offset never matters.
#include "native/_KivIO.h"

#include <climits>
#include <cstring>

namespace {

bool isOpen(_KivIOBuffer const *file) { return file && file->cursor; }

long long positionOf(_KivIOBuffer const *file) {
  return file->bufferPosition + (file->cursor - file->start);
}

void emptyAt(_KivIOBuffer *file, long long position) {
  file->bufferPosition = position;
  file->state &=
      static_cast<uint16_t>(~(KIV_IO_STATE_FILLED | KIV_IO_STATE_PENDING | KIV_IO_STATE_UNLOADED));
  file->cursor = file->dataEnd = file->start;
  file->fill = 0;
}

// Writes pending bytes where the buffer starts and empties the buffer, the
// file position staying where it was. A failed write keeps everything.
long flushBuffer(_KivIOBuffer *file) {
  if (file->state & KIV_IO_STATE_PENDING) {
    size_t written = 0;
    long code =
        kivIOFileWriteAt(&file->file, file->bufferPosition, file->fill, file->start, &written);
    if (code != KIV_IO_OK) return code;
    long long writtenEnd = file->bufferPosition + file->fill;
    if (writtenEnd > file->knownSize) file->knownSize = writtenEnd;
  }
  emptyAt(file, positionOf(file));
  return KIV_IO_OK;
}

// Reads the buffer from the file position on; KIV_IO_END_OF_FILE when the file ended.
long fillBuffer(_KivIOBuffer *file) {
  if (file->state & KIV_IO_STATE_PENDING) {
    long code = flushBuffer(file);
    if (code != KIV_IO_OK) return code;
  } else {
    emptyAt(file, positionOf(file));
  }
  size_t got = 0;
  long code = kivIOFileReadAt(&file->file, file->bufferPosition, file->capacity, file->start, &got);
  if (code != KIV_IO_OK && code != KIV_IO_END_OF_FILE) {
    file->lastRead = 0;
    return code;
  }
  file->fill = file->lastRead = static_cast<uint16_t>(got);
  file->dataEnd = file->start + got;
  if (got) file->state |= KIV_IO_STATE_FILLED;
  if (code == KIV_IO_END_OF_FILE)
    file->state |= KIV_IO_STATE_AT_END;
  else
    file->state &= static_cast<uint16_t>(~KIV_IO_STATE_AT_END);
  return code;
}

void clear(_KivIOBuffer *file) {
  *file = _KivIOBuffer{};
  file->file.descriptor = -1;
}

// Brings the bytes that an unloaded buffer stands for into its memory. When
// they cannot be had as before, the buffer empties at the file position.
void loadBuffer(_KivIOBuffer *file) {
  if (!(file->state & KIV_IO_STATE_UNLOADED)) return;
  size_t got = 0;
  long code = kivIOFileReadAt(&file->file, file->bufferPosition, file->fill, file->start, &got);
  if (code != KIV_IO_OK || got != file->fill)
    emptyAt(file, positionOf(file));
  else
    file->state &= static_cast<uint16_t>(~KIV_IO_STATE_UNLOADED);
}

// Reads whole buffers' worth (a multiple of the capacity, at least one)
// straight into the destination. The outcome is that of filling and copying
// them one by one: the buffer is left standing for the last of them, and the
// end of the file answers KIV_IO_END_OF_FILE, in the last one only when it also ended
// the request. Errors other than the end come back as they are.
long readPast(_KivIOBuffer *file, unsigned char *to, size_t whole, bool endsRequest, size_t *got) {
  if (file->state & KIV_IO_STATE_PENDING) {
    long code = flushBuffer(file);
    if (code != KIV_IO_OK) return code;
  }
  size_t const capacity = file->capacity;
  long long at = positionOf(file);
  *got = 0;
  long code = kivIOFileReadAt(&file->file, at, whole, to, got);
  size_t last = *got % capacity;
  if (code == KIV_IO_OK) last = capacity;
  if (code != KIV_IO_OK && code != KIV_IO_END_OF_FILE) {
    emptyAt(file, at + static_cast<long long>(*got));
    return code;
  }
  if (last == 0) {
    emptyAt(file, at + static_cast<long long>(*got));
    file->state |= KIV_IO_STATE_AT_END;
  } else {
    file->bufferPosition = at + static_cast<long long>(*got - last);
    file->fill = file->lastRead = static_cast<uint16_t>(last);
    file->dataEnd = file->cursor = file->start + last;
    file->state |= KIV_IO_STATE_FILLED | KIV_IO_STATE_UNLOADED;
    if (last < capacity)
      file->state |= KIV_IO_STATE_AT_END;
    else
      file->state &= static_cast<uint16_t>(~KIV_IO_STATE_AT_END);
  }
  if (code == KIV_IO_END_OF_FILE) {
    bool inLast = *got / capacity == whole / capacity - 1;
    if (inLast && endsRequest) code = KIV_IO_OK;
  }
  return code;
}

}  // namespace

long _KivIOMapError(long errorNumber) {
  switch (errorNumber) {
    case 0:
      return KIV_IO_OK;
    case 5:
    case 32:
    case 80:
    case 183:
      return KIV_IO_ACCESS_DENIED;
    case 6:
    case 114:
    case 130:
      return KIV_IO_NOT_OPEN;
    case 39:
    case 112:
      return KIV_IO_DISK_FULL;
    case 38:
      return KIV_IO_END_OF_FILE;
    case 110:
      return KIV_IO_OPEN_FAILED;
    case 25:
    case 131:
    case 132:
      return KIV_IO_SEEK_ERROR;
    case 16:
    case 145:
      return KIV_IO_FOLDER_BUSY;
    case 2:
    case 3:
    case 15:
    case 53:
    case 123:
    case 161:
    case 267:
    case 1203:
      return KIV_IO_NOT_FOUND;
    case 4:
      return KIV_IO_TOO_MANY_FILES;
    case 111:
    case 206:
      return KIV_IO_NAME_TOO_LONG;
    case 18:
    case 113:
      return KIV_IO_NO_MORE_FILES;
    case 33:
    case 167:
      return KIV_IO_LOCK_FAILED;
    case 82:
      return KIV_IO_CANNOT_MAKE;
    default:
      return KIV_IO_ERROR;
  }
}

long _KivIOOpen(char const *name, unsigned int mode, unsigned long capacity, _KivIOBuffer *file) {
  return _KivIOOpen(name, mode, capacity, file, KIV_IO_DEFAULT_PERMISSION);
}

long _KivIOOpen(char const *name, unsigned int mode, unsigned long capacity, _KivIOBuffer *file,
                unsigned int permission) {
  if (!file) return KIV_IO_ERROR;
  unsigned int size = static_cast<unsigned int>(capacity & 0xFFFFu);
  if (size == 0) return KIV_IO_ERROR;
  clear(file);
  long code = _KivIOFileOpen(name, mode, &file->file, 1, permission);
  if (code != KIV_IO_OK) return code;
  file->state =
      (mode & KIV_IO_MODE_READ_ONLY) ? KIV_IO_STATE_READ : (KIV_IO_STATE_READ | KIV_IO_STATE_WRITE);

  KivMemHandle handle = 0;
  void *memory = nullptr;
  while (_KivMMAlloc(size, &handle, 0, __FILE__, __LINE__) != KIV_MM_OK) {
    size /= 2;
    if (size < 256) {
      _KivIOFileClose(&file->file);
      clear(file);
      return KIV_IO_NO_MEMORY;
    }
  }
  long long known = 0;
  code =
      _KivMMLock(handle, &memory, __FILE__, __LINE__) == KIV_MM_OK ? KIV_IO_OK : KIV_IO_NO_MEMORY;
  if (code == KIV_IO_OK) code = kivIOFileSize64(&file->file, &known);
  if (code != KIV_IO_OK) {
    _KivMMFreeLocked(&handle, __FILE__, __LINE__);
    _KivIOFileClose(&file->file);
    clear(file);
    return code;
  }
  file->buffer = handle;
  file->capacity = static_cast<uint16_t>(size);
  file->start = file->cursor = file->dataEnd = static_cast<unsigned char *>(memory);
  file->end = file->start + size;
  file->knownSize = known;
  return KIV_IO_OK;
}

long _KivIOOpenCreate(char const *name, unsigned int mode, unsigned long capacity,
                      _KivIOBuffer *file, uintptr_t) {
  return _KivIOOpen(name, mode | KIV_IO_MODE_CREATE, capacity, file);
}

long _KivIOClose(_KivIOBuffer *file) {
  if (!file) return KIV_IO_ERROR;
  if (!isOpen(file)) return KIV_IO_NOT_OPEN;
  long flushCode = (file->state & KIV_IO_STATE_PENDING) ? flushBuffer(file) : KIV_IO_OK;
  long closeCode = _KivIOFileClose(&file->file);
  _KivMMFreeLocked(&file->buffer, __FILE__, __LINE__);
  clear(file);
  return flushCode != KIV_IO_OK ? flushCode : closeCode;
}

long _KivIORead(_KivIOBuffer *file, unsigned short count, void *destination,
                unsigned short *countRead) {
  if (countRead) *countRead = 0;
  if (!isOpen(file)) return file ? KIV_IO_NOT_OPEN : KIV_IO_ERROR;
  if (!destination && count) return KIV_IO_ERROR;

  if (file->state & KIV_IO_STATE_FILLED) {
    if (file->fill < file->capacity)
      file->state |= KIV_IO_STATE_AT_END;
    else
      file->state &= static_cast<uint16_t>(~KIV_IO_STATE_AT_END);
  } else {
    // An empty buffer, or one holding only bytes written: those go out first
    // and the buffer fills from the file position (the end of those bytes
    // is not the end of the file).
    long code = fillBuffer(file);
    if (code != KIV_IO_OK && code != KIV_IO_END_OF_FILE) return code;
  }
  if ((file->state & KIV_IO_STATE_AT_END) && file->cursor == file->dataEnd)
    return KIV_IO_END_OF_FILE;

  unsigned char *to = static_cast<unsigned char *>(destination);
  size_t remaining = count;
  size_t done = 0;
  while (remaining > static_cast<size_t>(file->end - file->cursor)) {
    size_t available = static_cast<size_t>(file->dataEnd - file->cursor);
    std::memcpy(to, file->cursor, available);
    to += available;
    done += available;
    remaining -= available;
    if (file->state & KIV_IO_STATE_AT_END) {
      file->cursor += available;
      if (countRead) *countRead = static_cast<unsigned short>(done);
      return KIV_IO_END_OF_FILE;
    }
    file->cursor += available;
    if (remaining >= file->capacity) {
      // Whole buffers go straight to the destination.
      size_t whole = remaining - remaining % file->capacity;
      size_t got = 0;
      long code = readPast(file, to, whole, whole == remaining, &got);
      to += got;
      done += got;
      remaining -= got;
      if (code != KIV_IO_OK || remaining == 0) {
        if (countRead) *countRead = static_cast<unsigned short>(done);
        return code;
      }
      continue;
    }
    long code = fillBuffer(file);
    if (code != KIV_IO_OK && code != KIV_IO_END_OF_FILE) {
      if (countRead) *countRead = static_cast<unsigned short>(done);
      return code;
    }
  }
  size_t available = static_cast<size_t>(file->dataEnd - file->cursor);
  if (available > remaining) available = remaining;
  std::memcpy(to, file->cursor, available);
  file->cursor += available;
  done += available;
  if (countRead) *countRead = static_cast<unsigned short>(done);
  return KIV_IO_OK;
}

long _KivIOWrite(_KivIOBuffer *file, unsigned short count, void const *source,
                 unsigned short *countWritten) {
  if (countWritten) *countWritten = 0;
  if (!isOpen(file)) return file ? KIV_IO_NOT_OPEN : KIV_IO_ERROR;
  if (!(file->state & KIV_IO_STATE_WRITE)) return KIV_IO_ACCESS_DENIED;
  if (!source && count) return KIV_IO_ERROR;
  loadBuffer(file);

  unsigned char const *from = static_cast<unsigned char const *>(source);
  size_t remaining = count;
  size_t done = 0;
  for (;;) {
    if (remaining >= file->capacity && file->fill == 0 && file->cursor == file->start &&
        !(file->state & KIV_IO_STATE_PENDING)) {
      // An empty buffer would only pass whole buffers on one at a time:
      // they go to the file in one write, the rest into the buffer.
      size_t const whole = remaining - remaining % file->capacity;
      long long const at = positionOf(file);
      size_t written = 0;
      long code = kivIOFileWriteAt(&file->file, at, whole, from, &written);
      long long const writtenEnd = at + static_cast<long long>(written);
      if (writtenEnd > file->knownSize) file->knownSize = writtenEnd;
      emptyAt(file, writtenEnd);
      from += written;
      done += written;
      remaining -= written;
      if (code != KIV_IO_OK) {
        if (countWritten) *countWritten = static_cast<unsigned short>(done);
        return code;
      }
    }
    if (remaining <= static_cast<size_t>(file->end - file->cursor)) break;
    size_t room = static_cast<size_t>(file->end - file->cursor);
    std::memcpy(file->cursor, from, room);
    from += room;
    done += room;
    remaining -= room;
    file->cursor = file->dataEnd = file->end;
    file->fill = file->capacity;
    bool heldFileData = (file->state & KIV_IO_STATE_FILLED) != 0;
    file->state |= KIV_IO_STATE_PENDING;
    long code = flushBuffer(file);
    if (code == KIV_IO_OK && heldFileData) {
      code = fillBuffer(file);
      if (code == KIV_IO_END_OF_FILE) code = KIV_IO_OK;
    }
    if (code != KIV_IO_OK) {
      if (countWritten) *countWritten = static_cast<unsigned short>(done);
      return code;
    }
  }
  std::memcpy(file->cursor, from, remaining);
  file->cursor += remaining;
  if (file->cursor > file->dataEnd) {
    file->dataEnd = file->cursor;
    file->fill = static_cast<uint16_t>(file->dataEnd - file->start);
  }
  done += remaining;
  file->state |= KIV_IO_STATE_PENDING;
  if (countWritten) *countWritten = static_cast<unsigned short>(done);
  return KIV_IO_OK;
}

long _KivIOSeek(_KivIOBuffer *file, long offset, int origin, uint32_t *newPosition) {
  if (!isOpen(file)) return file ? KIV_IO_NOT_OPEN : KIV_IO_ERROR;
  long long current = positionOf(file);
  long long end = file->bufferPosition + file->fill;
  if (file->knownSize > end) end = file->knownSize;

  long long target;
  switch (origin) {
    case KIV_IO_SEEK_SET:
      if (offset < 0) return KIV_IO_ERROR;
      target = offset;
      break;
    case KIV_IO_SEEK_CUR:
      if (__builtin_add_overflow(current, static_cast<long long>(offset), &target) || target < 0)
        return KIV_IO_ERROR;
      break;
    case KIV_IO_SEEK_END:
      if (offset > 0) return KIV_IO_ERROR;
      target = end + offset;
      if (target < 0) return KIV_IO_ERROR;
      break;
    default:
      return KIV_IO_ERROR;
  }
  if (target > end) return KIV_IO_ERROR;

  if ((file->state & KIV_IO_STATE_UNLOADED) && target >= file->bufferPosition &&
      target < file->bufferPosition + file->fill)
    loadBuffer(file);
  if (target >= file->bufferPosition && target <= file->bufferPosition + file->fill) {
    file->cursor = file->start + (target - file->bufferPosition);
  } else {
    long code = flushBuffer(file);
    if (code != KIV_IO_OK) return code;
    emptyAt(file, target);
    // A failed fill leaves the buffer empty at the target; the next read
    // fills again and reports.
    fillBuffer(file);
  }
  return kivIOOutput32(target, newPosition);
}

long _KivIOFlush(_KivIOBuffer *file, int) {
  if (!isOpen(file)) return file ? KIV_IO_NOT_OPEN : KIV_IO_ERROR;
  return flushBuffer(file);
}

long _KivIOGetSize(_KivIOBuffer *file, uint32_t *size) {
  if (!isOpen(file)) return file ? KIV_IO_NOT_OPEN : KIV_IO_ERROR;
  if (file->state & KIV_IO_STATE_PENDING) {
    long code = flushBuffer(file);
    if (code != KIV_IO_OK) return code;
  }
  long long whole = 0;
  long code = kivIOFileSize64(&file->file, &whole);
  if (code != KIV_IO_OK) return code;
  return kivIOOutput32(whole, size);
}
