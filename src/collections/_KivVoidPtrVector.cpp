#include "collections/_KivVoidPtrVector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

size_t const kFirstCapacity = 32;

// Inserts into the middle of storage with room, or into new storage when the
// vector is full. Answers false, changing nothing, when storage is not there.
bool insertAux(_KivVoidPtrVector *v, void **position, void *item) {
  if (v->end != v->capacityEnd) {
    *v->end = *(v->end - 1);
    ++v->end;
    std::memmove(position + 1, position,
                 static_cast<size_t>(v->end - 2 - position) * sizeof(void *));
    *position = item;
    return true;
  }
  size_t const used = v->size();
  size_t const offset = static_cast<size_t>(position - v->begin);
  size_t const capacity = used == 0 ? kFirstCapacity : used * 2;
  if (capacity > SIZE_MAX / sizeof(void *) / 2) return false;
  void **block = static_cast<void **>(std::malloc(capacity * sizeof(void *)));
  if (!block) return false;
  if (offset) std::memcpy(block, v->begin, offset * sizeof(void *));
  block[offset] = item;
  if (used > offset) std::memcpy(block + offset + 1, position, (used - offset) * sizeof(void *));
  std::free(v->begin);
  v->begin = block;
  v->end = block + used + 1;
  v->capacityEnd = block + capacity;
  return true;
}

}  // namespace

bool _KivVoidPtrVector::push_back(_KivVoidPtrVector *vector, void *const &item) {
  if (vector->end != vector->capacityEnd) {
    *vector->end++ = item;
    return true;
  }
  return insertAux(vector, vector->end, item);
}

void **_KivVoidPtrVector::insert(_KivVoidPtrVector *vector, void **position, void *const &item) {
  size_t const offset = static_cast<size_t>(position - vector->begin);
  void *const value = item;  // the item may live in the storage that moves
  if (vector->end != vector->capacityEnd && position == vector->end) {
    *vector->end++ = value;
  } else if (!insertAux(vector, position, value)) {
    return nullptr;
  }
  return vector->begin + offset;
}

void **_KivVoidPtrVector::erase(_KivVoidPtrVector *vector, void **position) {
  if (position + 1 != vector->end)
    std::memmove(position, position + 1,
                 static_cast<size_t>(vector->end - position - 1) * sizeof(void *));
  --vector->end;
  return position;
}

void _KivVoidPtrVector::free(_KivVoidPtrVector *vector) {
  if (vector->begin) std::free(vector->begin);
}
