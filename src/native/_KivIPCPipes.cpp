// Pipe objects, their descriptor text and framed transfers over the pipe
// primitives of the platform file.
#include "native/_KivIPCPipes.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kHeader = 16;
constexpr unsigned char kMagic[4] = {0xFF, 0x51, 0x44, 0x43};
constexpr uint32_t kNoEnd = 0xFFFFFFFFu;

inline uint32_t ld32(unsigned char const *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void st32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Directions of channel i: the creator's, and the other side's (the opposite).
uint16_t creatorDirection(uint32_t flags, uint32_t i) {
  if (flags & KIV_PIPE_TWO_WAY) return (i & 1) ? KIV_PIPE_WRITES : KIV_PIPE_READS;
  return (flags & KIV_PIPE_TO_OPENER) ? KIV_PIPE_WRITES : KIV_PIPE_READS;
}
uint16_t otherDirection(uint32_t flags, uint32_t i) {
  return creatorDirection(flags, i) == KIV_PIPE_READS ? KIV_PIPE_WRITES : KIV_PIPE_READS;
}

// A locked pipe object and its locked table.
struct Locked {
  KivPipeHandle handle = 0;
  KivPipeObject *o = nullptr;
  KivPipeChannel *table = nullptr;

  long lock(KivPipeHandle h) {
    if (h == 0) return KIV_IPC_BAD_ARGUMENT;
    void *p = nullptr;
    long code = _KivMMLock(h, &p, __FILE__, __LINE__);
    if (code != KIV_MM_OK || !p) return code != KIV_MM_OK ? code : KIV_MM_ERROR;
    handle = h;
    o = static_cast<KivPipeObject *>(p);
    if (o->channels) {
      void *t = nullptr;
      code = _KivMMLock(o->channels, &t, __FILE__, __LINE__);
      if (code != KIV_MM_OK || !t) {
        unlock();
        return code != KIV_MM_OK ? code : KIV_MM_ERROR;
      }
      table = static_cast<KivPipeChannel *>(t);
    }
    return KIV_IPC_OK;
  }
  // Locks h and checks that the object has the channel.
  long lockChannel(KivPipeHandle h, long channel) {
    long code = lock(h);
    if (code == KIV_IPC_OK && (channel < 0 || channel >= o->channelCount))
      code = KIV_IPC_BAD_ARGUMENT;
    return code;
  }
  void unlock() {
    if (table) _KivMMUnlock(o->channels, __FILE__, __LINE__);
    table = nullptr;
    if (o) _KivMMUnlock(handle, __FILE__, __LINE__);
    o = nullptr;
  }
  ~Locked() { unlock(); }
};

// ---------------------------------------------------------------------------
// Descriptor parsing: strict field widths, upper-case digits.
struct Cursor {
  char const *p;
  char const *end;

  bool take(char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
  }
  bool hex(int digits, uint32_t *out) {
    if (end - p < digits) return false;
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      char c = p[i];
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<uint32_t>(c - '0');
      else if (c >= 'A' && c <= 'F')
        d = static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
      v = (v << 4) | d;
    }
    p += digits;
    *out = v;
    return true;
  }
};

struct Head {
  uint32_t flags, bufferSize, value1, value2, count;
};

// "{flags,size[,v1][,v2],count": the cursor is left on the first pair.
bool parseHead(Cursor &c, Head *h) {
  *h = Head{0, 0, 0, 0, 0};
  if (!c.take('{') || !c.hex(8, &h->flags)) return false;
  h->flags &= KIV_PIPE_TEXT_FLAGS;
  if (!c.take(',') || !c.hex(8, &h->bufferSize)) return false;
  if ((h->flags & KIV_PIPE_VALUE1) && (!c.take(',') || !c.hex(8, &h->value1))) return false;
  if ((h->flags & KIV_PIPE_VALUE2) && (!c.take(',') || !c.hex(8, &h->value2))) return false;
  return c.take(',') && c.hex(4, &h->count);
}

// An end from the text: -1, or an open pipe of this process.
bool parseEnd(Cursor &c, int *end, char const **digits) {
  uint32_t v;
  if (digits) *digits = c.p + 1;
  if (!c.take(',') || !c.hex(8, &v)) return false;
  if (v == kNoEnd) {
    *end = -1;
    return true;
  }
  if (v > INT32_MAX || !kivPipeIsPipe(static_cast<int>(v))) return false;
  *end = static_cast<int>(v);
  return true;
}

// The pairs of `count` channels and the closing brace that ends the text.
bool parsePairs(Cursor &c, Head const &h, KivPipeChannel *table, char const **readDigits,
                char const **writeDigits) {
  for (uint32_t i = 0; i < h.count; ++i) {
    table[i].direction = otherDirection(h.flags, i);
    if (!parseEnd(c, &table[i].readEnd, readDigits ? &readDigits[i] : nullptr) ||
        !parseEnd(c, &table[i].writeEnd, writeDigits ? &writeDigits[i] : nullptr))
      return false;
  }
  return c.take('}') && c.p == c.end;
}

long newTable(uint32_t count, KivMemHandle *out, KivPipeChannel **table) {
  void *p = nullptr;
  size_t bytes = sizeof(KivPipeChannel) * (count ? count : 1);
  long code = _KivMMAllocLocked(bytes, out, &p, 1, __FILE__, __LINE__);
  if (code != KIV_MM_OK) {
    *out = 0;
    return code;
  }
  *table = static_cast<KivPipeChannel *>(p);
  for (uint32_t i = 0; i < count; ++i) (*table)[i] = KivPipeChannel{0, -1, -1};
  return KIV_IPC_OK;
}

bool named(KivPipeChannel const *table, uint32_t count, int end) {
  for (uint32_t i = 0; i < count; ++i)
    if (table[i].readEnd == end || table[i].writeEnd == end) return true;
  return false;
}

// Closes every open end of a table; answers the first failure.
long closeEnds(KivPipeChannel *table, uint32_t count) {
  long result = KIV_IPC_OK;
  for (uint32_t i = 0; i < count; ++i) {
    long a = kivPipeCloseEnd(&table[i].readEnd);
    long b = kivPipeCloseEnd(&table[i].writeEnd);
    if (result == KIV_IPC_OK) result = a != KIV_IPC_OK ? a : b;
  }
  return result;
}

uint32_t nextId(KivPipeObject *o) {
  uint32_t old = __atomic_load_n(&o->messageCounter, __ATOMIC_RELAXED);
  uint32_t id;
  do {
    id = old + 1;
    if (id == 0) id = 1;
  } while (!__atomic_compare_exchange_n(&o->messageCounter, &old, id, true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED));
  return id;
}

}  // namespace

size_t kivPipeDescriptorLength(uint32_t flags, uint32_t channels) {
  size_t values = ((flags & KIV_PIPE_VALUE1) ? 1 : 0) + ((flags & KIV_PIPE_VALUE2) ? 1 : 0);
  return 18 + 9 * values + 5 + 18 * size_t{channels} + 1;
}

long _KivPipeCreate(uint32_t flags, long channels, uint32_t *bufferSize, long /*timeout*/,
                    void const *userData, unsigned short userDataLength, KivPipeHandle *out) {
  if (out) *out = 0;
  if (!out || !bufferSize || channels < 0 || channels > 0xFFFF || (userDataLength && !userData))
    return KIV_IPC_BAD_ARGUMENT;
  uint64_t size = uint64_t{*bufferSize} + ((flags & KIV_PIPE_MESSAGES) ? kHeader : 0);
  if (size > UINT32_MAX) return KIV_IPC_BAD_ARGUMENT;
  uint32_t count = static_cast<uint32_t>(channels);

  KivPipeHandle h = 0;
  void *p = nullptr;
  long code = _KivMMAllocLocked(sizeof(KivPipeObject), &h, &p, 1, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  auto *o = static_cast<KivPipeObject *>(p);
  o->flags = flags | KIV_PIPE_CREATOR;
  o->channelCount = static_cast<uint16_t>(count);
  o->bufferSize = static_cast<uint32_t>(size);
  if (userDataLength) {
    void *copy = nullptr;
    code = _KivMMAllocLocked(userDataLength, &o->userData, &copy, 0, __FILE__, __LINE__);
    if (code == KIV_MM_OK) {
      std::memcpy(copy, userData, userDataLength);
      _KivMMUnlock(o->userData, __FILE__, __LINE__);
      o->userDataLength = userDataLength;
    } else {
      o->userData = 0;
    }
  }
  KivPipeChannel *table = nullptr;
  if (code == KIV_MM_OK) code = newTable(count, &o->channels, &table);
  for (uint32_t i = 0; code == KIV_IPC_OK && i < count; ++i) {
    table[i].direction = creatorDirection(flags, i);
    code = kivPipeMake(o->bufferSize, &table[i].readEnd, &table[i].writeEnd);
  }
  if (code != KIV_IPC_OK) {
    if (table) {
      closeEnds(table, count);
      _KivMMFreeLocked(&o->channels, __FILE__, __LINE__);
    }
    if (o->userData) _KivMMFreeLocked(&o->userData, __FILE__, __LINE__);
    _KivMMFreeLocked(&h, __FILE__, __LINE__);
    return code;
  }
  _KivMMUnlock(o->channels, __FILE__, __LINE__);
  *bufferSize = o->bufferSize;
  _KivMMUnlock(h, __FILE__, __LINE__);
  *out = h;
  return KIV_IPC_OK;
}

long _KivPipeClose(KivPipeHandle *pipe, long /*timeout*/) {
  if (!pipe || *pipe == 0) return KIV_IPC_BAD_ARGUMENT;
  Locked l;
  long code = l.lock(*pipe);
  if (code != KIV_IPC_OK) return code;
  KivPipeObject *o = l.o;
  if (o->userData) _KivMMFreeLocked(&o->userData, __FILE__, __LINE__);
  long result = KIV_IPC_OK;
  if (l.table) {
    result = closeEnds(l.table, o->channelCount);
    l.table = nullptr;
    _KivMMFreeLocked(&o->channels, __FILE__, __LINE__);
  }
  l.o = nullptr;
  _KivMMFreeLocked(pipe, __FILE__, __LINE__);
  return result;
}

long _KivPipeSend(KivPipeHandle pipe, long channel, long /*flags*/, void const *data,
                  uint32_t length, uint32_t const *senderId, uint32_t *messageId,
                  long /*timeout*/) {
  if (length && !data) return KIV_IPC_BAD_ARGUMENT;
  Locked l;
  long code = l.lockChannel(pipe, channel);
  if (code != KIV_IPC_OK) return code;
  bool messages = (l.o->flags & KIV_PIPE_MESSAGES) != 0;
  uint64_t block = uint64_t{length} + (messages ? kHeader : 0);
  if (block > l.o->bufferSize) return KIV_IPC_TOO_LARGE;
  unsigned char head[kHeader];
  if (messages) {
    uint32_t id = messageId ? *messageId : 0;
    if (id == 0) {
      id = nextId(l.o);
      if (messageId) *messageId = id;
    }
    std::memcpy(head, kMagic, 4);
    st32(head + 4, senderId ? *senderId : 0);
    st32(head + 8, id);
    st32(head + 12, length);
  }
  int end = l.table[channel].writeEnd;
  l.unlock();  // a full pipe makes the write wait; hold no lock meanwhile
  return kivPipeWriteAll(end, head, messages ? kHeader : 0, data, length);
}

long _KivPipeReceive(KivPipeHandle pipe, long channel, long /*flags*/, void *buffer, uint32_t size,
                     uint32_t *count, uint32_t *senderId, uint32_t *messageId, long /*timeout*/) {
  if (count) *count = 0;
  if (size && !buffer) return KIV_IPC_BAD_ARGUMENT;
  Locked l;
  long code = l.lockChannel(pipe, channel);
  if (code != KIV_IPC_OK) return code;
  bool messages = (l.o->flags & KIV_PIPE_MESSAGES) != 0;
  uint32_t bufferSize = l.o->bufferSize;
  if (!messages && size > bufferSize) return KIV_IPC_TOO_LARGE;
  int end = l.table[channel].readEnd;
  l.unlock();  // the read waits for data

  if (!messages) {
    if (size == 0) return KIV_IPC_OK;
    size_t got = 0;
    code = kivPipeReadSome(end, buffer, size, &got);
    if (code == KIV_IPC_OK && count) *count = static_cast<uint32_t>(got);
    return code;
  }
  unsigned char head[kHeader];
  code = kivPipeReadAll(end, head, sizeof head);
  if (code != KIV_IPC_OK) return code;
  if (std::memcmp(head, kMagic, 4) != 0) return KIV_IPC_DAMAGED;
  uint32_t body = ld32(head + 12);
  if (senderId) *senderId = ld32(head + 4);
  if (messageId) *messageId = ld32(head + 8);
  // No sender can write a body that its buffer size does not hold.
  if (bufferSize < kHeader || body > bufferSize - kHeader) return KIV_IPC_DAMAGED;
  if (body > size) {
    code = kivPipeSkip(end, body);  // keep the channel in step
    return code == KIV_IPC_OK ? KIV_IPC_BUFFER_SMALL : code;
  }
  code = kivPipeReadAll(end, buffer, body);
  if (code == KIV_IPC_OK && count) *count = body;
  return code;
}

long _KivPipeDescribe(KivPipeHandle pipe, KivMemHandle *text) {
  if (!text) return KIV_IPC_BAD_ARGUMENT;
  *text = 0;
  Locked l;
  long code = l.lock(pipe);
  if (code != KIV_IPC_OK) return code;
  KivPipeObject const *o = l.o;
  uint32_t flags = o->flags & KIV_PIPE_TEXT_FLAGS;
  size_t length = kivPipeDescriptorLength(flags, o->channelCount);
  void *p = nullptr;
  code = _KivMMAllocLocked(length + 1, text, &p, 0, __FILE__, __LINE__);
  if (code != KIV_MM_OK) {
    *text = 0;
    return code;
  }
  char *s = static_cast<char *>(p);
  size_t at = 0;
  auto put = [&](char const *format, uint32_t v) {
    at += static_cast<size_t>(std::snprintf(s + at, length + 1 - at, format, v));
  };
  put("{%08" PRIX32, flags);
  put(",%08" PRIX32, o->bufferSize);
  if (flags & KIV_PIPE_VALUE1) put(",%08" PRIX32, o->value1);
  if (flags & KIV_PIPE_VALUE2) put(",%08" PRIX32, o->value2);
  put(",%04" PRIX32, o->channelCount);
  for (uint32_t i = 0; i < o->channelCount; ++i) {
    put(",%08" PRIX32, static_cast<uint32_t>(l.table[i].readEnd));
    put(",%08" PRIX32, static_cast<uint32_t>(l.table[i].writeEnd));
  }
  s[at++] = '}';
  s[at] = '\0';
  _KivMMUnlock(*text, __FILE__, __LINE__);
  return KIV_IPC_OK;
}

long _KivPipeAttach(KivPipeHandle pipe, KivMemHandle text) {
  if (text == 0) return KIV_IPC_BAD_DESCRIPTOR;
  Locked l;
  long code = l.lock(pipe);
  if (code != KIV_IPC_OK) return code;
  void *p = nullptr;
  size_t capacity = 0;
  code = _KivMMLock(text, &p, __FILE__, __LINE__);
  if (code != KIV_MM_OK || !p) return code != KIV_MM_OK ? code : KIV_MM_ERROR;
  _KivMMSize(text, &capacity, __FILE__, __LINE__);
  char const *s = static_cast<char const *>(p);
  Cursor c{s, s + strnlen(s, capacity)};
  Head h;
  KivMemHandle tableHandle = 0;
  KivPipeChannel *table = nullptr;
  if (!parseHead(c, &h)) {
    code = KIV_IPC_BAD_DESCRIPTOR;
  } else if ((code = newTable(h.count, &tableHandle, &table)) == KIV_IPC_OK &&
             !parsePairs(c, h, table, nullptr, nullptr)) {
    code = KIV_IPC_BAD_DESCRIPTOR;
  }
  _KivMMUnlock(text, __FILE__, __LINE__);
  if (code != KIV_IPC_OK) {
    if (tableHandle) _KivMMFreeLocked(&tableHandle, __FILE__, __LINE__);
    return code;
  }
  // Ends of the old table that the new one does not name would be lost.
  KivPipeObject *o = l.o;
  if (l.table) {
    for (uint32_t i = 0; i < o->channelCount; ++i) {
      if (!named(table, h.count, l.table[i].readEnd)) kivPipeCloseEnd(&l.table[i].readEnd);
      if (!named(table, h.count, l.table[i].writeEnd)) kivPipeCloseEnd(&l.table[i].writeEnd);
    }
    l.table = nullptr;
    _KivMMFreeLocked(&o->channels, __FILE__, __LINE__);
  }
  _KivMMUnlock(tableHandle, __FILE__, __LINE__);
  o->channels = tableHandle;
  o->channelCount = static_cast<uint16_t>(h.count);
  o->flags = h.flags;
  o->bufferSize = h.bufferSize;
  o->value1 = h.value1;
  o->value2 = h.value2;
  return KIV_IPC_OK;
}

long _KivPipeOpen(KivMemHandle text, long /*timeout*/, void * /*userData*/,
                  unsigned short *userDataLength, KivPipeHandle *out, uint32_t *flags,
                  uint32_t *bufferSize, long *channels) {
  if (!out) return KIV_IPC_BAD_ARGUMENT;
  *out = 0;
  if (userDataLength && *userDataLength > 0) return KIV_IPC_NO_USER_DATA;
  KivPipeHandle h = 0;
  long code = _KivMMAlloc(sizeof(KivPipeObject), &h, 1, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  code = _KivPipeAttach(h, text);
  if (code != KIV_IPC_OK) {
    _KivMMFreeLocked(&h, __FILE__, __LINE__);
    return code;
  }
  void *p = nullptr;
  if (_KivMMLock(h, &p, __FILE__, __LINE__) == KIV_MM_OK && p) {
    auto const *o = static_cast<KivPipeObject const *>(p);
    if (flags) *flags = o->flags;
    if (bufferSize) *bufferSize = o->bufferSize;
    if (channels) *channels = o->channelCount;
    _KivMMUnlock(h, __FILE__, __LINE__);
  }
  *out = h;
  return KIV_IPC_OK;
}

long _KivPipeCloseChildEnds(KivPipeHandle pipe) {
  Locked l;
  long code = l.lock(pipe);
  if (code != KIV_IPC_OK) return code;
  if (!(l.o->flags & KIV_PIPE_CREATOR)) return KIV_IPC_BAD_ARGUMENT;
  long result = KIV_IPC_OK;
  for (uint32_t i = 0; i < l.o->channelCount; ++i) {
    KivPipeChannel &ch = l.table[i];
    long c = kivPipeCloseEnd(ch.direction == KIV_PIPE_READS ? &ch.writeEnd : &ch.readEnd);
    if (result == KIV_IPC_OK) result = c;
  }
  return result;
}

long _KivIPCAttachChild(char *commandLine) {
  if (!commandLine) return KIV_IPC_OK;
  char const *key = std::strstr(commandLine, "IPCTYPE");
  if (!key) return KIV_IPC_OK;
  Cursor t{key + 7, key + std::strlen(key)};
  uint32_t type = 0;
  if (!t.take('=') || !t.hex(4, &type) || type != 3) return KIV_IPC_OK;

  char *desc = std::strstr(commandLine, " /IPCDESC=");
  if (!desc) return KIV_IPC_BAD_DESCRIPTOR;
  desc += 10;
  Cursor c{desc, desc + std::strlen(desc)};
  if (c.p >= c.end || *c.p != '{') return KIV_IPC_BAD_DESCRIPTOR;
  Cursor probe = c;
  uint32_t flags = 0;
  if (!probe.take('{') || !probe.hex(8, &flags)) return KIV_IPC_BAD_DESCRIPTOR;
  if (!(flags & KIV_PIPE_REDIRECT)) return KIV_IPC_OK;

  // The whole text is checked before anything is redirected.
  Head h;
  if (!parseHead(c, &h) || h.count > 2) return KIV_IPC_BAD_DESCRIPTOR;
  KivPipeChannel table[2];
  char const *readDigits[2] = {nullptr, nullptr};
  char const *writeDigits[2] = {nullptr, nullptr};
  if (!parsePairs(c, h, table, readDigits, writeDigits)) return KIV_IPC_BAD_DESCRIPTOR;
  for (uint32_t i = 0; i < h.count; ++i) {
    int end = table[i].direction == KIV_PIPE_READS ? table[i].readEnd : table[i].writeEnd;
    if (end < 0) return KIV_IPC_LOCK_FAILED;
  }
  for (uint32_t i = 0; i < h.count; ++i) {
    if (table[i].direction == KIV_PIPE_READS) {
      long code = kivPipeRedirect(table[i].readEnd, 0);
      if (code != KIV_IPC_OK) return code;
      std::memcpy(commandLine + (readDigits[i] - commandLine), "00000000", 8);
    } else {
      long code = kivPipeRedirect(table[i].writeEnd, 1);
      if (code != KIV_IPC_OK) return code;
      std::memcpy(commandLine + (writeDigits[i] - commandLine), "00000001", 8);
    }
  }
  return KIV_IPC_OK;
}
