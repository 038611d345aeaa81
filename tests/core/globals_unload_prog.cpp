// Registers unload hooks and exits; each hook prints its name, so the test
// sees the order in which they ran.
#include <cstdio>

#include "core/KivAttach.h"

namespace {
void first() { std::fputs("first\n", stdout); std::fflush(stdout); }
void second() { std::fputs("second\n", stdout); std::fflush(stdout); }
void third() { std::fputs("third\n", stdout); std::fflush(stdout); }
void registersAnother() {
  std::fputs("registers\n", stdout);
  kivAttachAddUnloadHook(third);
}
}  // namespace

int main() {
  if (!kivAttachAddUnloadHook(first) || !kivAttachAddUnloadHook(second) ||
      !kivAttachAddUnloadHook(registersAnother))
    return 1;
  return kivAttachAddUnloadHook(nullptr) == 0 ? 0 : 2;
}
