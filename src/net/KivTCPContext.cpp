// The counted process-wide TCP/IP context.
#include "net/KivTCPContext.h"

#include <mutex>

#include "native/_KivTCPIP.h"

namespace {

// Shares one native context among its users by counting them. Acquire and release work on the same
// record under its mutex, so a load and an unload never overlap.
struct SharedContext {
  std::mutex lock;
  KivMemHandle handle = 0;
  long references = 0;
};

SharedContext &shared() {
  static SharedContext *context = new SharedContext();  // never destroyed: used at exit
  return *context;
}

}  // namespace

long kivTcpContextAcquire(KivMemHandle *context) {
  if (context == nullptr) return KIV_TCPIP_NO_CONTEXT;
  *context = 0;
  SharedContext &s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.references == 0) {
    KivMemHandle made = 0;
    long code = _KivTCPIPLoad(nullptr, nullptr, &made);
    // Returns before the count goes up: a failed load leaves it at 0, and the caller has nothing
    // to release.
    if (code != 0) return code;
    s.handle = made;
  }
  ++s.references;
  *context = s.handle;
  return 0;
}

void kivTcpContextRelease() {
  SharedContext &s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.references == 0) return;
  // The unload runs under the lock, so an acquire arriving meanwhile waits and then loads afresh.
  if (--s.references == 0) _KivTCPIPUnload(&s.handle);
}

long kivTcpContextReferences() {
  SharedContext &s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.references;
}
