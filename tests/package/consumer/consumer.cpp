// A host that links the installed library through its public headers: it
// makes objects and handles of the exported classes and checks them.
#include <KivObject.h>
#include <KivString.h>

#include <cstdio>

static int fail(char const *what) {
  std::fprintf(stderr, "kiv consumer: %s\n", what);
  return 1;
}

int main() {
  KivObject empty;
  if (!(empty == 0)) return fail("an empty handle is not 0");
  KivObject h(new KivRObject);
  if (h == 0) return fail("a handle on a new object is 0");
  if (h.getClassID() != 0x40024 || h.isOfType(0x40024) != 1 || h.isOfType(0x40010) != 0)
    return fail("class ID");
  KivObject copy(h);
  if (!(copy == h)) return fail("a copy designates another object");
  if (h.disablePublish() != 1 || copy.shouldPublish() != 0) return fail("publish flag");
  KivObject other = h.createAnother();
  if (other == 0 || other == h || other.equals(h) != 0) return fail("createAnother");
  if (h.lock() != 1) return fail("lock");
  h.unlock();
  KivString text;
  if (text.getActualClassID() != 0x4002C || !(text == 0)) return fail("string handle");
  KivObject *heap = h.newBridge();
  if (heap == nullptr || !(*heap == h)) return fail("newBridge");
  heap->freeBridge();
  std::printf("kiv consumer built\n");
  return 0;
}
