/*
 * Keeps an open-addressing hash table of dictionary entries: slots and entries run in parallel,
 * while units holds the copied names. Adding an entry points it back at this index through
 * _indexedIn, and detach undoes those links before the index goes. When the table cannot grow,
 * _complete turns false and add does nothing from then on.
 */
#include "xml/KivTagIndex.h"

#include <KivMemory.h>

#include <cstring>

KivTagIndex::~KivTagIndex() {
  kivFree(slots);
  kivFree(entries);
  kivFree(units);
}

void KivTagIndex::detach() {
  // Without slots mask is 0, which would still let the loop below run once, so the null check must
  // come first.
  if (slots == nullptr) return;
  for (uint32_t i = 0; i <= mask; ++i)
    if (slots[i].length != kFree && entries[i]->_indexedIn == this)
      entries[i]->_indexedIn = nullptr;
}

void KivTagIndex::forget(KivRTagEntry const *entry) {
  if (slots == nullptr) return;
  // The entry's hash is still the one it was added with, and slots are never
  // freed, so the probe from that hash reaches the entry's slot.
  for (uint32_t i = entry->_hash & mask; slots[i].length != kFree; i = (i + 1) & mask) {
    if (entries[i] == entry) {
      // Not kFree: a free slot ends a probe, so freeing this one would hide names placed further
      // along the same run.
      slots[i].length = kAsk;
      return;
    }
  }
}

void KivTagIndex::add(KivRTagEntry *entry) {
  if (!_complete) return;
  // At most half full.
  if (static_cast<uint64_t>(used + 1) * 2 > static_cast<uint64_t>(mask) + 1 || slots == nullptr) {
    // The size doubles from 64. With 64 slots in use the 33rd entry gives 33 * 2 = 66 > 64, so the
    // table grows to 128 before that entry is placed.
    uint64_t const capacity = slots == nullptr ? 64 : (static_cast<uint64_t>(mask) + 1) * 2;
    Slot *grown =
        capacity > (1ull << 30) ? nullptr : static_cast<Slot *>(kivAlloc(capacity * sizeof(Slot)));
    KivRTagEntry **grownEntries =
        grown == nullptr
            ? nullptr
            : static_cast<KivRTagEntry **>(kivAlloc(capacity * sizeof(KivRTagEntry *)));
    // The old arrays are still in place here, so a failure costs nothing but completeness.
    if (grownEntries == nullptr) {
      kivFree(grown);
      _complete = false;
      return;
    }
    for (uint64_t i = 0; i < capacity; ++i) {
      grown[i] = Slot{0, kFree, 0, 0};
      grownEntries[i] = nullptr;
    }
    uint32_t const newMask = static_cast<uint32_t>(capacity - 1);
    if (slots != nullptr) {
      for (uint32_t i = 0; i <= mask; ++i) {
        if (slots[i].length == kFree) continue;
        uint32_t j = slots[i].hash & newMask;
        while (grown[j].length != kFree) j = (j + 1) & newMask;
        grown[j] = slots[i];
        grownEntries[j] = entries[i];
      }
      kivFree(slots);
      kivFree(entries);
    }
    slots = grown;
    entries = grownEntries;
    mask = newMask;
  }
  // The copy of the name; without room the slot compares the entry.
  int32_t length = kAsk;
  uint32_t at = 0;
  if (entry->_text == nullptr && entry->_length >= 0) {
    uint64_t const need = static_cast<uint64_t>(unitsUsed) + static_cast<uint64_t>(entry->_length);
    if (need > unitsCapacity && need <= UINT32_MAX) {
      // Positions are 32-bit, hence the cap at UINT32_MAX. With 4096 units full, a name of 10
      // needs 4106 and gets a store of 8192.
      uint64_t capacity = unitsCapacity == 0 ? 4096 : static_cast<uint64_t>(unitsCapacity) * 2;
      while (capacity < need) capacity *= 2;
      if (capacity > UINT32_MAX) capacity = UINT32_MAX;
      auto *grown = static_cast<unsigned short *>(kivAlloc(capacity * sizeof(unsigned short)));
      if (grown != nullptr) {
        if (unitsUsed > 0) std::memcpy(grown, units, unitsUsed * sizeof(unsigned short));
        kivFree(units);
        units = grown;
        unitsCapacity = static_cast<uint32_t>(capacity);
      }
    }
    if (need <= unitsCapacity) {
      if (entry->_length > 0)
        std::memcpy(units + unitsUsed, entry->_units,
                    static_cast<size_t>(entry->_length) * sizeof(unsigned short));
      at = unitsUsed;
      unitsUsed = static_cast<uint32_t>(need);
      length = entry->_length;
    }
  }
  uint32_t j = entry->_hash & mask;
  while (slots[j].length != kFree) j = (j + 1) & mask;
  slots[j] = Slot{entry->_hash, length, entry->_tag, at};
  entries[j] = entry;
  entry->_indexedIn = this;
  ++used;
}
