// The token table: an array of slots, each with a generation, reused in
// first-in first-out order; a token is the slot and its generation mixed
// with a per-process key by an invertible 32-bit function.
#include "core/KivRecordToken.h"

#include <KivMemory.h>

#include <cstring>
#include <mutex>

#include "core/KivLogSink.h"
#include "core/KivRandomLinux.h"

namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kMaxSlots = 1u << kSlotBits;
constexpr uint32_t kGenerationMask = (1u << (32 - kSlotBits)) - 1;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMul1 = 0x9E3779B1u;
constexpr uint32_t kMul2 = 0x85EBCA77u;

struct Slot {
  void *pointer;
  uint32_t kind;
  uint32_t generation;
  uint32_t nextFree;
  bool live;
};

std::mutex gMutex;
Slot *gSlots = nullptr;
uint32_t gCapacity = 0;
uint32_t gFreeHead = kNone;
uint32_t gFreeTail = kNone;
bool gKeyed = false;
uint32_t gKey1 = 0;
uint32_t gKey2 = 0;
uint32_t gInv1 = 0;
uint32_t gInv2 = 0;
bool gFullLogged = false;

uint32_t inverse(uint32_t a) {  // of an odd number, modulo 2^32
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

uint32_t unshift(uint32_t y, int s) {
  uint32_t x = y;
  for (int i = s; i < 32; i += s) x = y ^ (x >> s);
  return x;
}

void makeKeys() {
  uint32_t k[2];
  kivRandomKey(k);
  gKey1 = k[0];
  gKey2 = k[1];
  gInv1 = inverse(kMul1);
  gInv2 = inverse(kMul2);
  gKeyed = true;
}

uint32_t encode(uint32_t slot, uint32_t generation) {
  uint32_t x = (generation << kSlotBits) | slot;
  x ^= gKey1;
  x *= kMul1;
  x ^= x >> 15;
  x *= kMul2;
  x ^= x >> 13;
  return x + gKey2;
}

void decode(uint32_t token, uint32_t *slot, uint32_t *generation) {
  uint32_t x = token - gKey2;
  x = unshift(x, 13);
  x *= gInv2;
  x = unshift(x, 15);
  x *= gInv1;
  x ^= gKey1;
  *slot = x & (kMaxSlots - 1);
  *generation = x >> kSlotBits;
}

// The live slot that a token names, or null.
Slot *find(uint32_t token) {
  if (token == 0 || !gKeyed) return nullptr;
  uint32_t slot, generation;
  decode(token, &slot, &generation);
  if (slot >= gCapacity) return nullptr;
  Slot *s = &gSlots[slot];
  if (!s->live || s->generation != generation) return nullptr;
  return s;
}

bool grow() {
  if (gCapacity >= kMaxSlots) return false;
  uint32_t capacity = gCapacity == 0 ? 64 : gCapacity * 2;
  if (capacity > kMaxSlots) capacity = kMaxSlots;
  Slot *slots = static_cast<Slot *>(kivAlloc(sizeof(Slot) * capacity));
  if (slots == nullptr) return false;
  if (gCapacity != 0) std::memcpy(slots, gSlots, sizeof(Slot) * gCapacity);
  for (uint32_t i = gCapacity; i < capacity; ++i)
    slots[i] = Slot{nullptr, 0, 1, i + 1 < capacity ? i + 1 : kNone, false};
  kivFree(gSlots);
  gSlots = slots;
  if (gFreeTail == kNone)
    gFreeHead = gCapacity;
  else
    gSlots[gFreeTail].nextFree = gCapacity;
  gFreeTail = capacity - 1;
  gCapacity = capacity;
  return true;
}

void pushFree(uint32_t slot) {
  Slot &s = gSlots[slot];
  s.live = false;
  s.pointer = nullptr;
  s.generation = (s.generation + 1) & kGenerationMask;
  s.nextFree = kNone;
  if (gFreeTail == kNone)
    gFreeHead = slot;
  else
    gSlots[gFreeTail].nextFree = slot;
  gFreeTail = slot;
}

// A new token for pointer (under the mutex); 0 when the table is full.
uint32_t issue(void *pointer, uint32_t kind) {
  if (!gKeyed) makeKeys();
  if (gFreeHead == kNone && !grow()) {
    if (!gFullLogged) kivLogLine(0, "KivToken: the token table is full");
    gFullLogged = true;
    return 0;
  }
  uint32_t slot = gFreeHead;
  Slot &s = gSlots[slot];
  gFreeHead = s.nextFree;
  if (gFreeHead == kNone) gFreeTail = kNone;
  uint32_t token = encode(slot, s.generation);
  if (token == 0) {  // never hand out 0: skip this generation
    s.generation = (s.generation + 1) & kGenerationMask;
    token = encode(slot, s.generation);
  }
  s.pointer = pointer;
  s.kind = kind;
  s.live = true;
  s.nextFree = kNone;
  return token;
}

}  // namespace

uint32_t kivTokenPut(void *record, uint32_t kind) {
  if (record == nullptr || kind == 0) return 0;
  std::lock_guard<std::mutex> guard(gMutex);
  return issue(record, kind);
}

void *kivTokenGet(uint32_t token, uint32_t kind) {
  if (kind == 0) return nullptr;
  std::lock_guard<std::mutex> guard(gMutex);
  Slot *s = find(token);
  if (s == nullptr || s->kind != kind) return nullptr;
  return s->pointer;
}

void kivTokenDrop(uint32_t token) {
  std::lock_guard<std::mutex> guard(gMutex);
  Slot *s = find(token);
  if (s == nullptr || s->kind == 0) return;
  pushFree(static_cast<uint32_t>(s - gSlots));
}

void kivTokenTableClear() {
  std::lock_guard<std::mutex> guard(gMutex);
  for (uint32_t i = 0; i < gCapacity; ++i)
    if (gSlots[i].live) pushFree(i);
}

uint32_t kivTokenPutOwned(void *owner, std::atomic<uint32_t> &field) {
  std::lock_guard<std::mutex> guard(gMutex);
  uint32_t token = field.load(std::memory_order_relaxed);
  if (token != 0) {
    Slot *s = find(token);
    if (s != nullptr && s->kind == 0 && s->pointer == owner) return token;
  }
  token = issue(owner, 0);
  field.store(token, std::memory_order_release);
  return token;
}

void *kivTokenGetOwned(uint32_t token, bool (*take)(void *owner)) {
  std::lock_guard<std::mutex> guard(gMutex);
  Slot *s = find(token);
  if (s == nullptr || s->kind != 0 || !take(s->pointer)) return nullptr;
  return s->pointer;
}

void kivTokenDropOwned(void *owner, uint32_t token) {
  std::lock_guard<std::mutex> guard(gMutex);
  Slot *s = find(token);
  if (s == nullptr || s->kind != 0 || s->pointer != owner) return;
  pushFree(static_cast<uint32_t>(s - gSlots));
}
