// The memory option words: one word per child of the start-up options'
// MemoryManager element, each holding the bits of the diagnostics named under
// its Diagnostics element. The start-up options reader sets them before the
// first KivMemory::init; the library's last shut-down clears them.
#ifndef KIV_MEMORY_KIVMEMORYOPTIONS_H
#define KIV_MEMORY_KIVMEMORYOPTIONS_H

#include <KivAPI.h>

#include <cstdint>

enum KivMemOptionWord {
  KIV_MEM_OPTION_QDALLOC = 0,   // checking heap: nonzero switches it on
  KIV_MEM_OPTION_CPPALLOC = 1,  // object allocations: Count reports their leaks
  KIV_MEM_OPTION_KIVALLOC = 2,  // counting routines: nonzero counts, Count reports leaks
  KIV_MEM_OPTION_KIV = 3,       // InstanceCount: instance accounting
  KIV_MEM_OPTION_WORDS = 4
};

// Diagnostic bits.
constexpr uint32_t KIV_MEM_DIAG_COUNT = 0x01;
constexpr uint32_t KIV_MEM_DIAG_SIZES = 0x02;
constexpr uint32_t KIV_MEM_DIAG_STACK = 0x08;
constexpr uint32_t KIV_MEM_DIAG_SHIFT = 0x10;
constexpr uint32_t KIV_MEM_DIAG_CHECK = 0x100;

// Reads a word (0 for an unknown word). Any thread may read.
KIV_INTERNAL uint32_t kivMemOption(int word);
// Sets a word; unknown words are ignored.
KIV_INTERNAL void kivMemSetOption(int word, uint32_t value);
// Sets all four words to 0.
KIV_INTERNAL void kivMemClearOptions();

#endif
