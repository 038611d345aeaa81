// Whether the process has one thread: the C library's own flag, which it
// clears before a second thread starts. Inline: the recursive lock's fast
// paths read it on every acquisition.
#ifndef KIV_CORE_KIVSINGLETHREADLINUX_H
#define KIV_CORE_KIVSINGLETHREADLINUX_H

#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define KIV_HAVE_SINGLE_THREADED 1
#endif
#endif

namespace kiv {

// True while the process has one thread (false where the C library does
// not say).
inline bool singleThreaded() {
#ifdef KIV_HAVE_SINGLE_THREADED
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

}  // namespace kiv

#endif
