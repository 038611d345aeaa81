// Message queues on one block: header, channel records, rings, user data.
//
// Every operation locks the queue object's memory handle, takes the queue
// lock (a lock semaphore for kind 1, the named mutex for kind 2), locks the
// block (kind 1) and releases in reverse order on every path. The block's
// fields are read and written with explicit little-endian byte stores; a
// block that another process may have written is checked before use.
#include "native/_KivIPCMessageQueue.h"

#include <cstring>
#include <mutex>

#include "core/KivRecordToken.h"
#include "native/_KivThread.h"

namespace {

constexpr uint32_t kTokenKind = 0x49504331u;  // token kind of kind-1 queue objects
constexpr uint32_t kPiece = 65535;            // largest piece of one ring copy
// Leads the header of a queued message; receive checks it before it uses the sender, ID and length
// that follow.
constexpr uint8_t kMagic[4] = {0xFF, 0x51, 0x44, 0x43};

// Kind-1 opens resolve the creator's token and use its queue object; the
// creator's close drops the token and may free the block. This mutex keeps
// the two apart (taken before any queue lock).
std::mutex gLocalQueues;

// The sizes that other processes rely on.
static_assert(KIV_MQ_HEADER_SIZE == KIV_MQ_OFF_LAST_ID + 4, "queue header");
// Five 32-bit fields: ring start, ring size, write offset, read offset and free bytes. Ring::load
// and fillBlock use them in this order.
static_assert(KIV_MQ_RECORD_SIZE == 5 * 4, "channel record");
// 16 bytes: the magic, then sender, message ID and body length.
static_assert(KIV_MQ_MESSAGE_HEADER == sizeof kMagic + 3 * 4, "message header");
// joinBlock refuses a block that carries less user data than this.
static_assert(KIV_MQ_PREFIX_SIZE == 4 * 2, "user-data prefix");

// Built from single bytes, so neither the alignment of p nor the byte order of the machine
// matters.
inline uint16_t ld16(uint8_t const *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ld32(uint8_t const *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void st16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void st32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Given the channel count instead of an index, this is the end of the records and so the start of
// the first ring; fits and fillBlock use it that way.
inline uint32_t recordOffset(uint32_t channel) {
  return KIV_MQ_HEADER_SIZE + KIV_MQ_RECORD_SIZE * channel;
}

// ---------------------------------------------------------------------------
// Access: the queue object, its lock and the block, taken in that order.
struct Access {
  KivMQHandle handle = 0;
  // Not null exactly while the handle is locked; _KivMQReceive tests it to learn whether there is
  // still something to leave.
  KivMQObject *q = nullptr;
  uint8_t *b = nullptr;
  bool locked = false;
  bool blockLocked = false;
};

// Undoes just the steps that the flags record, so enter can call it half way through, and a second
// call does nothing.
void leave(Access *a) {
  if (a->blockLocked) _KivMMUnlock(a->q->blockHandle, __FILE__, __LINE__);
  a->blockLocked = false;
  if (a->locked) {
    if (a->q->kind == 1)
      kivLocalSemRelease(&a->q->lock);
    else
      kivMutexRelease(&a->q->lock);
  }
  a->locked = false;
  // Comes last, because the lock and the block handle released above are fields of this object.
  if (a->q) _KivMMUnlock(a->handle, __FILE__, __LINE__);
  a->q = nullptr;
  a->b = nullptr;
}

// On failure nothing stays locked and a->q is null again, so the caller returns without calling
// leave.
long enter(KivMQHandle handle, long timeout, Access *a) {
  if (handle == 0) return KIV_IPC_BAD_ARGUMENT;
  void *p = nullptr;
  if (_KivMMLock(handle, &p, __FILE__, __LINE__) != KIV_MM_OK || !p) return KIV_IPC_LOCK_FAILED;
  a->handle = handle;
  a->q = static_cast<KivMQObject *>(p);
  long code =
      a->q->kind == 1 ? kivLocalSemWait(&a->q->lock, timeout) : kivMutexWait(&a->q->lock, timeout);
  // a->locked is still false here, so leave unlocks the object's handle but does not release a
  // lock that was never obtained.
  if (code != KIV_NATIVE_OK) {
    leave(a);
    return code;
  }
  a->locked = true;
  // A kind-1 block is itself a memory handle, and its address is used only while that handle is
  // locked. A kind-2 view keeps its address from create or open until close.
  if (a->q->kind == 1) {
    void *block = nullptr;
    if (_KivMMLock(a->q->blockHandle, &block, __FILE__, __LINE__) != KIV_MM_OK || !block) {
      leave(a);
      return KIV_IPC_LOCK_FAILED;
    }
    a->blockLocked = true;
    a->b = static_cast<uint8_t *>(block);
  } else {
    a->b = static_cast<uint8_t *>(a->q->view);
  }
  return KIV_IPC_OK;
}

// ---------------------------------------------------------------------------
// Checks of a block that may have been written by someone else. Another
// process can write the block at any time, so every field is read once into
// a snapshot and only the snapshot is checked and used.

// The queue's shape as its header gives it.
struct Shape {
  uint32_t mode = 0, channels = 0, ring = 0, userLength = 0;
};

// Reads the header; false unless it agrees with the block's size and owner.
bool readShape(KivMQObject const *q, uint8_t const *b, Shape *s) {
  // Keeps the reads below inside the block. It also rejects the size 0 that openShared stores for
  // a mapping larger than 32 bits can express.
  if (q->blockSize < KIV_MQ_HEADER_SIZE) return false;
  s->mode = ld16(b + KIV_MQ_OFF_MODE);
  s->channels = ld16(b + KIV_MQ_OFF_CHANNELS);
  s->ring = ld32(b + KIV_MQ_OFF_RING_SIZE);
  s->userLength = ld16(b + KIV_MQ_OFF_USER_LENGTH);
  // The sizes must add up exactly: with 116-byte rings, 2 channels and 8 bytes of user data the
  // block is the header plus 2 * (116 + 20) + 8 bytes. A sum that overflows gives 0, which cannot
  // equal a size that passed the first check.
  return ld16(b + KIV_MQ_OFF_KIND) == q->kind && s->mode <= 1 && s->channels >= 1 && s->ring >= 1 &&
         ld32(b + KIV_MQ_OFF_LOCK) == q->word12 &&
         kivMQBlockSize(s->ring, s->channels, s->userLength) == q->blockSize;
}

// ---------------------------------------------------------------------------
// Rings.
struct Ring {
  uint8_t *b = nullptr;
  uint32_t at = 0;  // record offset
  // start, wr and rd count from the start of the block, not of the ring. wr and rd stay below
  // start + size, and free tells a full ring (0) from an empty one (size), since wr equals rd in
  // both.
  uint32_t start = 0, size = 0, wr = 0, rd = 0, free = 0;

  // Takes a copy that is not yet checked; call fits before using it. Later steps change the copy,
  // and the block's record changes only in store.
  void load(uint8_t *block, uint32_t channel) {
    b = block;
    at = recordOffset(channel);
    start = ld32(b + at);
    size = ld32(b + at + 4);
    wr = ld32(b + at + 8);
    rd = ld32(b + at + 12);
    free = ld32(b + at + 16);
  }
  // The record lies where the shape puts it and its offsets agree with its count.
  bool fits(Shape const &s, uint32_t channel) const {
    // Computed in 64 bits, so that the product cannot wrap and match a wrong start by accident.
    uint64_t first = recordOffset(s.channels) + uint64_t{channel} * s.ring;
    if (start != first || size != s.ring || wr < start || wr - start >= size || rd < start ||
        rd - start >= size || free > size)
      return false;
    // With size 100, wr 10 and rd 80 bytes into the ring, (10 + 100 - 80) % 100 is 30, so free
    // must be 70. Both sides are 0 for a full and for an empty ring.
    return (uint64_t{wr} + size - rd) % size == (size - free) % size;
  }
  // Start and size are left out because no operation changes them after fillBlock.
  void store() {
    st32(b + at + 8, wr);
    st32(b + at + 12, rd);
    st32(b + at + 16, free);
  }
  uint32_t queued() const { return size - free; }

  // Walks n bytes of the ring from pos in pieces that never cross the ring's
  // end, handing each to f (its address in the ring, the bytes before it,
  // its length); answers the position after them.
  template <class F>
  uint32_t walk(uint32_t pos, uint32_t n, F f) const {
    // With start 1000, size 100, pos 1080 and n 30, f gets 20 bytes at 1080 and then 10 bytes at
    // 1000, and the answer is 1010. pos must lie inside the ring.
    uint32_t done = 0;
    while (done < n) {
      uint32_t piece = start + size - pos;
      if (piece > n - done) piece = n - done;
      if (piece > kPiece) piece = kPiece;
      f(b + pos, done, piece);
      done += piece;
      pos += piece;
      // Wrapping at once keeps the returned position below the ring's end, which fits demands of
      // stored offsets.
      if (pos == start + size) pos = start;
    }
    return pos;
  }
  uint32_t copyOut(uint32_t pos, uint8_t *to, uint32_t n) const {
    return walk(pos, n, [to](uint8_t const *p, uint32_t done, uint32_t piece) {
      std::memcpy(to + done, p, piece);
    });
  }
  uint32_t copyIn(uint32_t pos, uint8_t const *from, uint32_t n) {
    return walk(pos, n, [from](uint8_t *p, uint32_t done, uint32_t piece) {
      std::memcpy(p, from + done, piece);
    });
  }
  // Does not check for room: n must not exceed free, or the unsigned count wraps.
  void write(void const *from, uint32_t n) {
    wr = copyIn(wr, static_cast<uint8_t const *>(from), n);
    free -= n;
  }
  // n must not exceed queued(), or free would grow past size.
  void read(void *to, uint32_t n) {
    rd = copyOut(rd, static_cast<uint8_t *>(to), n);
    free += n;
  }
  // Leaves rd and free alone. The walk stays inside the ring whatever is queued, but bytes beyond
  // queued() are stale, so callers check the count.
  void peek(void *to, uint32_t n) const { copyOut(rd, static_cast<uint8_t *>(to), n); }
  // Places n bytes right before the read offset, so that they are read next.
  void front(void const *from, uint32_t n) {
    // With size 100, the read offset 10 bytes into the ring and n 30, rel is (10 + 100 - 30) % 100
    // = 80: the bytes fill 80 to 99 and then 0 to 9. Adding size first keeps the unsigned sum from
    // going below zero.
    uint64_t rel = (uint64_t{rd} - start + size - n) % size;
    rd = start + static_cast<uint32_t>(rel);
    // The position that copyIn answers is the old read offset, so it is not needed, and wr does
    // not move.
    copyIn(rd, static_cast<uint8_t const *>(from), n);
    free -= n;
  }
};

// Enters the queue and loads the channel's ring, header and record checked;
// on failure the queue is left again.
long enterChannel(KivMQHandle queue, long channel, long timeout, Access *a, Shape *s, Ring *r) {
  long code = enter(queue, timeout, a);
  if (code != KIV_IPC_OK) return code;
  // The shape comes first, because both the channel's range and the place of its ring are judged
  // by it.
  if (!readShape(a->q, a->b, s)) {
    code = KIV_IPC_DAMAGED;
  } else if (channel < 0 || channel >= static_cast<long>(s->channels)) {
    code = KIV_IPC_BAD_ARGUMENT;
  } else {
    r->load(a->b, static_cast<uint32_t>(channel));
    if (!r->fits(*s, static_cast<uint32_t>(channel))) code = KIV_IPC_DAMAGED;
  }
  if (code != KIV_IPC_OK) leave(a);
  return code;
}

struct MessageHeader {
  uint32_t sender, id, length;
  bool magicOK;
};

// Expects at least 16 queued bytes for a meaningful result. The magic is only reported, and the
// caller decides what a mismatch means.
MessageHeader peekHeader(Ring const &r) {
  uint8_t h[KIV_MQ_MESSAGE_HEADER];
  r.peek(h, sizeof h);
  return MessageHeader{ld32(h + 4), ld32(h + 8), ld32(h + 12), std::memcmp(h, kMagic, 4) == 0};
}

// length counts the body alone, without these 16 bytes.
void buildHeader(uint8_t *h, uint32_t sender, uint32_t id, uint32_t length) {
  std::memcpy(h, kMagic, 4);
  st32(h + 4, sender);
  st32(h + 8, id);
  st32(h + 12, length);
}

// The scratch block through which rotated bodies pass.
struct Scratch {
  KivMemHandle handle = 0;
  uint8_t *p = nullptr;
  uint32_t size = 0;
  // Frees the block on whichever path the owner returns; in _KivMQReceive that is after the queue
  // has been left.
  ~Scratch() {
    if (handle) _KivMMFreeLocked(&handle, __FILE__, __LINE__);
  }
  // Makes room for length bytes but does not keep the old contents, so it must be called before a
  // body is read into p.
  long fit(uint32_t length, uint32_t ringSize) {
    // The handle test matters for an empty body: length 0 would otherwise pass before a block
    // exists.
    if (length <= size && handle) return KIV_IPC_OK;
    // Rounds up in steps of 1024 so that similar messages reuse the block: 1500 gives 2048, and 0
    // gives 1024.
    uint64_t want = (uint64_t{length} / 1024 + 1) * 1024;
    // Callers have checked that the body lies within the queued bytes, so a block of the ring's
    // size is still large enough.
    if (want > ringSize) want = ringSize;
    if (handle) _KivMMFreeLocked(&handle, __FILE__, __LINE__);
    p = nullptr;
    size = 0;
    void *block = nullptr;
    long code =
        _KivMMAllocLocked(static_cast<size_t>(want), &handle, &block, 0, __FILE__, __LINE__);
    if (code != KIV_MM_OK) {
      handle = 0;
      return code;
    }
    p = static_cast<uint8_t *>(block);
    size = static_cast<uint32_t>(want);
    return KIV_IPC_OK;
  }
};

// Moves the first message (header at hand) from the read side to the write side.
long rotate(Ring &r, MessageHeader const &h, Scratch &s) {
  // Done before a byte moves, so a failed allocation leaves the ring as it was.
  long code = s.fit(h.length, r.size);
  if (code != KIV_IPC_OK) return code;
  uint8_t head[KIV_MQ_MESSAGE_HEADER];
  // Each read frees exactly the room that the next write needs, so this works on a full ring too,
  // and the queued count ends unchanged.
  r.read(head, sizeof head);
  r.write(head, sizeof head);
  r.read(s.p, h.length);
  r.write(s.p, h.length);
  return KIV_IPC_OK;
}

// On success the object comes back locked: the caller fills it in and then unlocks it, or drops it
// with freeObject.
long newObject(KivMQHandle *out, KivMQObject **q) {
  void *p = nullptr;
  long code = _KivMMAlloc(sizeof(KivMQObject), out, 1, __FILE__, __LINE__);
  if (code != KIV_MM_OK) {
    *out = 0;
    return code;
  }
  if (_KivMMLock(*out, &p, __FILE__, __LINE__) != KIV_MM_OK || !p) {
    _KivMMFreeLocked(out, __FILE__, __LINE__);
    return KIV_IPC_LOCK_FAILED;
  }
  *q = static_cast<KivMQObject *>(p);
  (*q)->self = *out;
  return KIV_IPC_OK;
}

// For an object still locked from newObject. The open functions have already unlocked theirs when
// joining fails, so they free it directly.
void freeObject(KivMQHandle *h) {
  _KivMMUnlock(*h, __FILE__, __LINE__);
  _KivMMFreeLocked(h, __FILE__, __LINE__);
}

void fillBlock(uint8_t *b, uint32_t blockSize, long kind, long mode, uint32_t channels,
               uint32_t ring, uint32_t word12, void const *userData, uint32_t length) {
  st16(b + KIV_MQ_OFF_KIND, static_cast<uint32_t>(kind));
  st16(b + KIV_MQ_OFF_MODE, static_cast<uint32_t>(mode));
  // The creator counts as the first user; joinBlock adds one for an opener and _KivMQClose takes
  // one off.
  st16(b + KIV_MQ_OFF_OPENS, 1);
  st16(b + KIV_MQ_OFF_CHANNELS, channels);
  st32(b + KIV_MQ_OFF_RING_SIZE, ring);
  st32(b + KIV_MQ_OFF_LOCK, word12);
  st32(b + KIV_MQ_OFF_RESERVED, 0);
  st16(b + KIV_MQ_OFF_USER_LENGTH, length);
  // The first number that send hands out is therefore 1.
  st32(b + KIV_MQ_OFF_LAST_ID, 0);
  uint32_t rings = recordOffset(channels);
  // The rings lie back to back behind the records: with 116-byte rings, channel 1 starts 116 bytes
  // after channel 0. Equal offsets with free equal to the ring size mean empty.
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t *r = b + recordOffset(c);
    uint32_t start = rings + c * ring;
    st32(r, start);
    st32(r + 4, ring);
    st32(r + 8, start);
    st32(r + 12, start);
    st32(r + 16, ring);
  }
  // User data sits at the very end of the block, where joinBlock finds it by counting back from
  // the block size. With length 0 the pointer may be null.
  if (length) std::memcpy(b + blockSize - length, userData, length);
}

long createLocal(KivMQObject *q, long timeout, uint32_t blockSize, long mode, uint32_t channels,
                 uint32_t ring, void const *userData, uint32_t length, uintptr_t *descriptor) {
  long code = kivLocalSemCreate(&q->lock);
  if (code != KIV_NATIVE_OK) return code;
  code = kivLocalSemWait(&q->lock, timeout);
  if (code != KIV_NATIVE_OK) {
    kivLocalSemClose(&q->lock);
    return code;
  }
  void *block = nullptr;
  code = _KivMMAllocLocked(blockSize, &q->blockHandle, &block, 1, __FILE__, __LINE__);
  if (code == KIV_MM_OK) {
    // The token stands for the object's memory handle, not its address; openLocal gets the handle
    // back and locks it to read the object.
    q->token = kivTokenPut(reinterpret_cast<void *>(q->self), kTokenKind);
    if (q->token == 0) {
      _KivMMFreeLocked(&q->blockHandle, __FILE__, __LINE__);
      code = KIV_IPC_LOCK_FAILED;
    }
  } else {
    q->blockHandle = 0;
  }
  // By now the block is gone or was never made, so only the semaphore is left to undo.
  if (code != KIV_MM_OK) {
    kivLocalSemRelease(&q->lock);
    kivLocalSemClose(&q->lock);
    return code;
  }
  q->blockSize = blockSize;
  // The same value goes into the block's header, where readShape compares it with the copy in a
  // user's object.
  q->word12 = q->token;
  fillBlock(static_cast<uint8_t *>(block), blockSize, 1, mode, channels, ring, q->word12, userData,
            length);
  // The block came back locked from its allocation; from here on enter locks it for each
  // operation.
  _KivMMUnlock(q->blockHandle, __FILE__, __LINE__);
  kivLocalSemRelease(&q->lock);
  *descriptor = q->token;
  return KIV_IPC_OK;
}

long createShared(KivMQObject *q, uint32_t blockSize, long mode, uint32_t channels, uint32_t ring,
                  void const *userData, uint32_t length, uintptr_t *descriptor) {
  // The descriptor is an input here: the ID names both the mutex and the memory, and it must be
  // nonzero and fit 32 bits.
  if (*descriptor == 0 || *descriptor > UINT32_MAX) return KIV_IPC_BAD_ARGUMENT;
  uint32_t id = static_cast<uint32_t>(*descriptor);
  // The mutex comes before the memory and is held until the block is filled. An opener that
  // already finds the memory therefore also finds the mutex, and waits in enter instead of reading
  // a half-written header.
  long code = kivMutexCreate(id, 0, &q->lock);
  if (code != KIV_NATIVE_OK) return code == KIV_ERR_MUTEX_EXISTS ? KIV_IPC_EXISTS : code;
  void *view = nullptr;
  code = kivNamedMemoryCreate(blockSize, id, &q->blockHandle, &view);
  if (code != KIV_NATIVE_OK) {
    kivMutexRelease(&q->lock);
    kivMutexClose(&q->lock);
    return code == KIV_ERR_NMEM_EXISTS ? KIV_IPC_EXISTS : KIV_IPC_NO_VIEW;
  }
  q->view = view;
  q->blockSize = blockSize;
  q->word12 = id;
  fillBlock(static_cast<uint8_t *>(view), blockSize, 2, mode, channels, ring, id, userData, length);
  kivMutexRelease(&q->lock);
  return KIV_IPC_OK;
}

// Under the lock of a fresh opener: the block checks, the count goes up and
// the caller learns the queue's shape.
long joinBlock(uint8_t *b, KivMQObject const *q, void *userData, unsigned short *length, long *mode,
               long *channels, uint32_t *ringSize) {
  Shape s;
  // Read once, so that the checks and the increment below work on the same value even if the block
  // changes meanwhile.
  uint32_t opens = ld16(b + KIV_MQ_OFF_OPENS);
  if (!readShape(q, b, &s) || opens < 1 || s.userLength < KIV_MQ_PREFIX_SIZE)
    return KIV_IPC_DAMAGED;
  // The rings are checked before the count goes up, so a refused opener leaves the block
  // unchanged.
  for (uint32_t c = 0; c < s.channels; ++c) {
    Ring r;
    r.load(b, c);
    if (!r.fits(s, c)) return KIV_IPC_DAMAGED;
  }
  // Stored in 16 bits, 0xFFFF + 1 would become 0, and the next close would misjudge who is last.
  if (opens == 0xFFFF) return KIV_IPC_BAD_ARGUMENT;  // the count cannot go higher
  st16(b + KIV_MQ_OFF_OPENS, opens + 1);
  if (mode) *mode = static_cast<long>(s.mode);
  if (channels) *channels = static_cast<long>(s.channels);
  // Undoes the addition made in _KivMQCreate: a message ring of 116 bytes is reported as the 100
  // that the creator asked for.
  if (ringSize) *ringSize = s.ring - (s.mode ? KIV_MQ_MESSAGE_HEADER : 0);
  // On entry *length is the room in userData, on return the bytes copied. With less room than data
  // the caller gets the first part; with a null userData it gets 0.
  if (length) {
    uint32_t n = *length < s.userLength ? *length : s.userLength;
    if (n && userData) std::memcpy(userData, b + q->blockSize - s.userLength, n);
    *length = static_cast<unsigned short>(userData ? n : 0);
  }
  return KIV_IPC_OK;
}

// Joins a fresh opener's queue object to its block.
long joinQueue(KivMQHandle h, long timeout, void *userData, unsigned short *length, long *mode,
               long *channels, uint32_t *ringSize) {
  Access a;
  long code = enter(h, timeout, &a);
  // When this or the join fails, the use count has not gone up, so callers drop their own handles
  // instead of going through _KivMQClose.
  if (code != KIV_IPC_OK) return code;
  code = joinBlock(a.b, a.q, userData, length, mode, channels, ringSize);
  leave(&a);
  return code;
}

long openLocal(uintptr_t descriptor, long timeout, void *userData, unsigned short *length,
               KivMQHandle *out, long *mode, long *channels, uint32_t *ringSize) {
  // Held until the count has gone up: otherwise the last user could close between the token lookup
  // and joinQueue, and the block handle copied here would name a freed block.
  std::lock_guard<std::mutex> guard(gLocalQueues);
  void *record = descriptor <= UINT32_MAX
                     ? kivTokenGet(static_cast<uint32_t>(descriptor), kTokenKind)
                     : nullptr;
  if (!record) return KIV_IPC_LOCK_FAILED;
  KivMQHandle creator = reinterpret_cast<KivMQHandle>(record);
  void *p = nullptr;
  if (_KivMMLock(creator, &p, __FILE__, __LINE__) != KIV_MM_OK || !p) return KIV_IPC_LOCK_FAILED;
  // Copied by value, so the creator's object need not stay locked while the new one is made and
  // joined.
  KivMQObject shared = *static_cast<KivMQObject *>(p);
  _KivMMUnlock(creator, __FILE__, __LINE__);

  KivMQHandle h = 0;
  KivMQObject *q = nullptr;
  long code = newObject(&h, &q);
  if (code != KIV_IPC_OK) return code;
  q->kind = 1;
  // The opener gets an object of its own but shares the semaphore and the block handle; whichever
  // user closes last frees both.
  q->lock = shared.lock;
  q->blockHandle = shared.blockHandle;
  q->blockSize = shared.blockSize;
  q->word12 = shared.word12;
  _KivMMUnlock(h, __FILE__, __LINE__);

  code = joinQueue(h, timeout, userData, length, mode, channels, ringSize);
  if (code != KIV_IPC_OK) {
    // Only the new object is freed, since the semaphore and the block still belong to the other
    // users.
    _KivMMFreeLocked(&h, __FILE__, __LINE__);
    return code;
  }
  *out = h;
  return KIV_IPC_OK;
}

long openShared(uintptr_t descriptor, long timeout, void *userData, unsigned short *length,
                KivMQHandle *out, long *mode, long *channels, uint32_t *ringSize) {
  if (descriptor == 0 || descriptor > UINT32_MAX) return KIV_IPC_BAD_ARGUMENT;
  uint32_t id = static_cast<uint32_t>(descriptor);
  KivNamedMemHandle mapping = 0;
  void *view = nullptr;
  long code = kivNamedMemoryOpen(id, &mapping, &view);
  if (code != KIV_NATIVE_OK) return code;
  KivMutexHandle mutex = 0;
  code = kivMutexOpen(id, &mutex);
  if (code != KIV_NATIVE_OK) {
    kivNamedMemoryClose(&mapping, &view);
    return code;
  }
  size_t mapped = kivNamedMemorySize(mapping);
  KivMQHandle h = 0;
  KivMQObject *q = nullptr;
  code = newObject(&h, &q);
  if (code != KIV_IPC_OK) {
    kivMutexClose(&mutex);
    kivNamedMemoryClose(&mapping, &view);
    return code;
  }
  q->kind = 2;
  q->lock = mutex;
  q->view = view;
  q->blockHandle = mapping;
  // The size comes from the mapping and not from the header, so readShape has something
  // independent to hold the header against.
  q->blockSize = mapped <= UINT32_MAX ? static_cast<uint32_t>(mapped) : 0;
  q->word12 = id;
  _KivMMUnlock(h, __FILE__, __LINE__);

  code = joinQueue(h, timeout, userData, length, mode, channels, ringSize);
  if (code != KIV_IPC_OK) {
    kivMutexClose(&mutex);
    kivNamedMemoryClose(&mapping, &view);
    _KivMMFreeLocked(&h, __FILE__, __LINE__);
    return code;
  }
  *out = h;
  return KIV_IPC_OK;
}

}  // namespace

uint32_t kivMQBlockSize(uint32_t ringSize, uint32_t channels, uint32_t userDataLength) {
  // The sum is made in 64 bits and answers 0 when it exceeds 32. The callers here pass at most
  // 65,535 channels, so the 64-bit product itself cannot wrap.
  uint64_t size =
      KIV_MQ_HEADER_SIZE + (uint64_t{ringSize} + KIV_MQ_RECORD_SIZE) * channels + userDataLength;
  return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

long _KivMQCreate(long kind, long mode, long channels, uint32_t ringSize, long timeout,
                  void const *userData, unsigned short length, uintptr_t *descriptor,
                  KivMQHandle *queue) {
  // Cleared before the checks, so that a failure leaves the caller with 0 and not a stale handle.
  if (queue) *queue = 0;
  if ((kind != 1 && kind != 2) || !queue || !descriptor) return KIV_IPC_BAD_ARGUMENT;
  if (mode < 0 || mode > 1 || channels < 1 || channels > 0xFFFF || ringSize == 0 ||
      (length && !userData))
    return KIV_IPC_BAD_ARGUMENT;
  // The header's 16 bytes are added on top, so that one message of the full requested size fits:
  // 100 becomes 116 in message mode and stays 100 in byte mode.
  uint64_t ring64 = uint64_t{ringSize} + (mode ? KIV_MQ_MESSAGE_HEADER : 0);
  if (ring64 > UINT32_MAX) return KIV_IPC_BAD_ARGUMENT;
  uint32_t ring = static_cast<uint32_t>(ring64);
  uint32_t count = static_cast<uint32_t>(channels);
  uint32_t blockSize = kivMQBlockSize(ring, count, length);
  if (blockSize == 0) return KIV_IPC_BAD_ARGUMENT;

  KivMQHandle h = 0;
  KivMQObject *q = nullptr;
  long code = newObject(&h, &q);
  if (code != KIV_IPC_OK) return code;
  q->kind = static_cast<uint16_t>(kind);
  code = kind == 1
             ? createLocal(q, timeout, blockSize, mode, count, ring, userData, length, descriptor)
             : createShared(q, blockSize, mode, count, ring, userData, length, descriptor);
  // createLocal and createShared have already undone their own steps; only the object is left.
  if (code != KIV_IPC_OK) {
    freeObject(&h);
    return code;
  }
  _KivMMUnlock(h, __FILE__, __LINE__);
  *queue = h;
  return KIV_IPC_OK;
}

long _KivMQOpen(uintptr_t descriptor, long kind, long timeout, void *userData,
                unsigned short *length, KivMQHandle *queue, long *mode, long *channels,
                uint32_t *ringSize) {
  if (queue) *queue = 0;
  if ((kind != 1 && kind != 2) || !queue) return KIV_IPC_BAD_ARGUMENT;
  return kind == 1
             ? openLocal(descriptor, timeout, userData, length, queue, mode, channels, ringSize)
             : openShared(descriptor, timeout, userData, length, queue, mode, channels, ringSize);
}

long _KivMQClose(KivMQHandle *queue, long timeout) {
  if (!queue || *queue == 0) return KIV_IPC_BAD_ARGUMENT;
  void *p = nullptr;
  if (_KivMMLock(*queue, &p, __FILE__, __LINE__) != KIV_MM_OK || !p) return KIV_IPC_LOCK_FAILED;
  // The kind is needed before enter, because gLocalQueues has to be taken ahead of the queue lock.
  bool local = static_cast<KivMQObject *>(p)->kind == 1;
  _KivMMUnlock(*queue, __FILE__, __LINE__);

  std::unique_lock<std::mutex> guard(gLocalQueues, std::defer_lock);
  if (local) guard.lock();
  Access a;
  long code = enter(*queue, timeout, &a);
  // The queue is then still open and counted, and *queue keeps its handle, so the close can be
  // tried again.
  if (code != KIV_IPC_OK) return code;
  KivMQObject *q = a.q;
  uint32_t opens = ld16(a.b + KIV_MQ_OFF_OPENS);
  if (opens > 0) --opens;
  st16(a.b + KIV_MQ_OFF_OPENS, opens);
  if (local) {
    // New opens fail from here on, but users already joined carry on: if the creator closes with
    // one opener left, the count goes from 2 to 1 and the block stays until that opener closes.
    if (q->token) kivTokenDrop(q->token);
    q->token = 0;
    _KivMMUnlock(q->blockHandle, __FILE__, __LINE__);
    a.blockLocked = false;
    if (opens == 0) _KivMMFreeLocked(&q->blockHandle, __FILE__, __LINE__);
    kivLocalSemRelease(&q->lock);
    if (opens == 0) kivLocalSemClose(&q->lock);
  } else {
    // The last user's close of the mapping and of the mutex removes both names.
    kivMutexRelease(&q->lock);
    kivNamedMemoryClose(&q->blockHandle, &q->view);
    kivMutexClose(&q->lock);
  }
  // The locks were released by hand above, so leave has only the object's handle to unlock, which
  // must happen before the object is freed.
  a.locked = false;
  leave(&a);
  _KivMMFreeLocked(queue, __FILE__, __LINE__);
  return KIV_IPC_OK;
}

long _KivMQSend(KivMQHandle queue, long channel, long flags, void const *data, uint32_t length,
                uint32_t const *senderId, uint32_t *messageId, long timeout) {
  if (length && !data) return KIV_IPC_BAD_ARGUMENT;
  Access a;
  Shape s;
  Ring r;
  long code = enterChannel(queue, channel, timeout, &a, &s, &r);
  if (code != KIV_IPC_OK) return code;
  bool messages = s.mode == 1;
  // 64 bits, because a length near the 32-bit limit plus the header would wrap and look small.
  uint64_t need = uint64_t{length} + (messages ? KIV_MQ_MESSAGE_HEADER : 0);
  // Separates what can never fit from what may fit after a receive: in a 116-byte ring a message
  // of 101 bytes needs 117 and is too large, while one of 100 bytes needs the ring empty.
  if (need > r.size) {
    code = KIV_IPC_TOO_LARGE;
  } else if (need > r.free) {
    code = KIV_IPC_FULL;
  } else {
    uint8_t head[KIV_MQ_MESSAGE_HEADER];
    if (messages) {
      uint32_t id = messageId ? *messageId : 0;
      if (id == 0) {
        // The counter lies in the block's header, so the channels and users of a queue share it.
        // It advances only once room is certain, and an ID given by the caller leaves it alone.
        id = ld32(a.b + KIV_MQ_OFF_LAST_ID) + 1;
        // After 0xFFFFFFFF the number wraps to 0, which means "any" to a selective receive, so 0
        // is skipped.
        if (id == 0) id = 1;
        st32(a.b + KIV_MQ_OFF_LAST_ID, id);
        if (messageId) *messageId = id;
      }
      buildHeader(head, senderId ? *senderId : 0, id, length);
    }
    if (flags & KIV_IPC_FRONT) {
      // The body goes in first and the header second, because each call to front places its bytes
      // ahead of those before it.
      r.front(data, length);
      if (messages) r.front(head, sizeof head);
    } else {
      if (messages) r.write(head, sizeof head);
      r.write(data, length);
    }
    r.store();
  }
  leave(&a);
  return code;
}

long _KivMQReceive(KivMQHandle queue, long channel, long flags, void *buffer, uint32_t size,
                   uint32_t *count, uint32_t *senderId, uint32_t *messageId, long timeout) {
  // Read before anything else, because the same pointers carry the results back.
  uint32_t wantSender = senderId ? *senderId : 0;
  uint32_t wantId = messageId ? *messageId : 0;
  uint32_t got = 0, gotSender = 0, lastId = 0;
  bool messages = false;
  if (count) *count = 0;
  long code;
  Access a;
  Shape s;
  Ring r;
  Scratch scratch;
  if (size && !buffer) {
    code = KIV_IPC_BAD_ARGUMENT;
  } else if ((code = enterChannel(queue, channel, timeout, &a, &s, &r)) != KIV_IPC_OK) {
  } else {
    messages = s.mode == 1;
    if (r.free == r.size) {
      code = KIV_IPC_EMPTY;
    } else if (!messages) {
      // Byte mode has no boundaries: it takes what is there, up to size, and a short read is not
      // an error.
      got = r.queued() < size ? r.queued() : size;
      r.read(buffer, got);
    } else {
      bool select = (flags & KIV_IPC_SELECT) != 0;
      // Rotating does not change the queued count, so this stays the length of one full turn and
      // bounds both loops below.
      uint32_t atEntry = r.queued();
      uint32_t passed = 0;  // bytes of messages looked at (rotated or received)
      bool rotated = false;
      for (;;) {
        if (r.queued() < KIV_MQ_MESSAGE_HEADER) {
          code = KIV_IPC_DAMAGED;
          break;
        }
        MessageHeader h = peekHeader(r);
        if (!h.magicOK) {
          code = KIV_IPC_DAMAGED;
          break;
        }
        // Kept even if the receive then fails, so the caller can learn the ID of a message that
        // was too big for its buffer.
        lastId = h.id;
        // The subtraction cannot wrap, as at least a header's worth is known to be queued.
        if (h.length > r.queued() - KIV_MQ_MESSAGE_HEADER) {
          code = KIV_IPC_DAMAGED;
          break;
        }
        bool match = !select || ((wantSender == 0 || wantSender == h.sender) &&
                                 (wantId == 0 || wantId == h.id));
        if (!match) {
          if (flags & KIV_IPC_FIRST_ONLY) {
            code = KIV_IPC_NO_MATCH;
            break;
          }
          if ((code = rotate(r, h, scratch)) != KIV_IPC_OK) break;
          rotated = true;
          passed += KIV_MQ_MESSAGE_HEADER + h.length;
          // With bodies of 10, 20 and 30 bytes, atEntry is 26 + 36 + 46 = 108, and passed runs 26,
          // 62, 108. After the full turn the messages are in their old order again; a sum beyond
          // 108 means that the lengths do not tile the ring.
          if (passed >= atEntry) {  // back where the writes began: none matched
            code = passed == atEntry ? KIV_IPC_NO_MATCH : KIV_IPC_DAMAGED;
            break;
          }
          continue;
        }
        if (h.length > size) {
          // passed does not count this message, so the restore below turns it along with those
          // behind it, and the old order returns.
          code = KIV_IPC_BUFFER_SMALL;  // it stays queued, in its place
        } else {
          uint8_t head[KIV_MQ_MESSAGE_HEADER];
          r.read(head, sizeof head);
          r.read(buffer, h.length);
          got = h.length;
          gotSender = h.sender;
          passed += KIV_MQ_MESSAGE_HEADER + h.length;
        }
        // Put the messages rotated past back behind the others, as they were.
        if (rotated && !(flags & (KIV_IPC_FIRST_ONLY | KIV_IPC_NO_RESTORE))) {
          // For A, B, C of 26, 36 and 46 bytes with B wanted: A is rotated, giving B, C, A, and B
          // is taken. passed is 62 and rest 46, so C is rotated once, which leaves A, C.
          uint32_t rest = atEntry - passed;
          while (rest > 0) {
            MessageHeader next = peekHeader(r);
            if (rest < KIV_MQ_MESSAGE_HEADER || !next.magicOK ||
                next.length > rest - KIV_MQ_MESSAGE_HEADER) {
              code = KIV_IPC_DAMAGED;
              break;
            }
            // Kept apart from code, so that a successful rotation does not overwrite
            // KIV_IPC_BUFFER_SMALL.
            long c = rotate(r, next, scratch);
            if (c != KIV_IPC_OK) {
              code = c;
              break;
            }
            rest -= KIV_MQ_MESSAGE_HEADER + next.length;
          }
        }
        break;
      }
    }
    // Also runs after a failure in the loop: rotated messages have already moved in the ring, and
    // the stored offsets must follow them.
    r.store();
  }
  // a.q is null if the arguments were refused or if enterChannel failed, as it leaves the queue
  // itself.
  if (a.q) leave(&a);
  if (code == KIV_IPC_OK) {
    if (count) *count = got;
    // In byte mode there is no sender or ID to report, so both outputs keep what the caller
    // passed.
    if (messages) {
      if (senderId) *senderId = gotSender;
      if (messageId) *messageId = lastId;
    }
  } else {
    if (senderId) *senderId = 0;
    // The last message recognised before the failure, or 0 if none was reached.
    if (messageId) *messageId = lastId;
  }
  return code;
}

long _KivMQPeek(KivMQHandle queue, long channel, void *buffer, uint32_t size, uint32_t *count,
                long timeout) {
  if (count) *count = 0;
  if (size && !buffer) return KIV_IPC_BAD_ARGUMENT;
  Access a;
  Shape s;
  Ring r;
  long code = enterChannel(queue, channel, timeout, &a, &s, &r);
  if (code != KIV_IPC_OK) return code;
  if (r.free == r.size) {
    code = KIV_IPC_EMPTY;
  } else {
    uint32_t n = r.queued() < size ? r.queued() : size;
    // Copies raw ring contents: in message mode they begin with the 16-byte header and may run on
    // into later messages. The record is not stored, because nothing has moved.
    r.peek(buffer, n);
    if (count) *count = n;
  }
  leave(&a);
  return code;
}
