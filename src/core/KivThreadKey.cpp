/*
 * Issues thread keys from one atomic counter, starting at 1 because 0 means no key yet.
 */
#include "core/KivThreadKey.h"

#include <atomic>

namespace kiv {

uint64_t threadKeyNew() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kiv
