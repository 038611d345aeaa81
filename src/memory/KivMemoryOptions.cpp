/*
 * Keeps the option words in one zero-initialised array; accesses are relaxed atomics, so a word
 * read says nothing about the order of other writes.
 */
#include "memory/KivMemoryOptions.h"

namespace {
uint32_t gWords[KIV_MEM_OPTION_WORDS];
}

uint32_t kivMemOption(int word) {
  if (word < 0 || word >= KIV_MEM_OPTION_WORDS) return 0;
  return __atomic_load_n(&gWords[word], __ATOMIC_RELAXED);
}

void kivMemSetOption(int word, uint32_t value) {
  if (word < 0 || word >= KIV_MEM_OPTION_WORDS) return;
  __atomic_store_n(&gWords[word], value, __ATOMIC_RELAXED);
}

void kivMemClearOptions() {
  for (int i = 0; i < KIV_MEM_OPTION_WORDS; ++i) kivMemSetOption(i, 0);
}
