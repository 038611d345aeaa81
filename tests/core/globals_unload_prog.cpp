// Registers unload hooks and exits; each hook prints its name, so the test
// sees the order in which they ran.
#include <cstdio>

#include "core/KivAttach.h"

namespace {
void first() {
  std::fputs("first\n", stdout);
  std::fflush(stdout);
}
void second() {
  std::fputs("second\n", stdout);
  std::fflush(stdout);
}
void third() {
  std::fputs("third\n", stdout);
  std::fflush(stdout);
}
void registersAnother() {
  std::fputs("registers\n", stdout);
  kivAttachAddUnloadHook(third);
}
}  // namespace

int main() {
  if (kivAttachAddUnloadHook(first) != 0 || kivAttachAddUnloadHook(second) != 0 ||
      kivAttachAddUnloadHook(registersAnother) != 0)
    return 1;
  return kivAttachAddUnloadHook(nullptr) == KIV_ERR_NULL_ARGUMENT ? 0 : 2;
}
