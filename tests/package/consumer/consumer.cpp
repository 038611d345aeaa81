// A host that links the installed library through its public headers.
#include <KivAPI.h>
#include <cstdio>

int main() {
  std::printf("kiv consumer built\n");
  return 0;
}
